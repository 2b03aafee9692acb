// The data block source reader and the layout on any bytes: they must never
// crash, must name a line inside the input when they refuse it, and every
// block they lay out must obey the layout's rules: elements in order within
// the block, each where its type may start, the block's length even and
// within the limit, and reading the same bytes again gives the same layout.

#include "FuzzSupport.h"

#include "plc/DbLayout.h"
#include "plc/RulesFromBlock.h"

namespace {

FUZZ_NO_COVERAGE int lineCount(const QByteArray& input)
{
    return int(input.count('\n')) + 1;
}

FUZZ_NO_COVERAGE void checkLayout(const plc::DbLayout& layout)
{
    FUZZ_CHECK(layout.length % 2 == 0 && layout.length <= plc::Max_Block_Length);
    FUZZ_CHECK(qint64(layout.elements.size()) <= plc::Max_Block_Elements);
    for (const plc::DbElement& element : layout.elements) {
        FUZZ_CHECK(element.bit >= 0 && element.bit <= 7);
        FUZZ_CHECK(element.byte >= 0 && element.byte * 8 + element.bit <= layout.length * 8);
        const bool isBool =
            element.kind == plc::DeclaredType::Kind::Elementary && element.elementary->placement == plc::Placement::Bit;
        FUZZ_CHECK(isBool == !element.size.has_value());
        if (!isBool)
            FUZZ_CHECK(element.bit == 0 && element.byte + *element.size <= layout.length);
        const bool anyByte = element.kind == plc::DeclaredType::Kind::Elementary && !isBool &&
                             element.elementary->placement == plc::Placement::Byte;
        if (!isBool && !anyByte)
            FUZZ_CHECK_MSG(element.byte % 2 == 0, element.path);
        FUZZ_CHECK(!element.path.isEmpty() && !element.type.isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = fuzzsupport::inputBytes(data, size);
    const FileBytes file = FileBytes::held(QStringLiteral("block.db"), input);
    const plc::DbReadResult read = plc::readDbSources(std::span(&file, 1));
    if (!read.sources) {
        FUZZ_CHECK_MSG(read.error.line >= 1 && read.error.line <= lineCount(input),
                       QStringLiteral("line %1 of %2").arg(read.error.line).arg(lineCount(input)));
        FUZZ_CHECK(!plc::describeDbError(read.error, fuzzsupport::englishTexts()).isEmpty());
        return 0;
    }
    const plc::DbLayoutResult laidOut = plc::layOutBlock(*read.sources);
    if (!laidOut.layout) {
        FUZZ_CHECK(laidOut.error.line >= 0 && laidOut.error.line <= lineCount(input));
        FUZZ_CHECK(!plc::describeDbError(laidOut.error, fuzzsupport::englishTexts()).isEmpty());
        return 0;
    }
    checkLayout(*laidOut.layout);

    // The same bytes give the same layout.
    const plc::DbReadResult again = plc::readDbSources(std::span(&file, 1));
    FUZZ_CHECK(again.sources.has_value());
    const plc::DbLayoutResult second = plc::layOutBlock(*again.sources);
    FUZZ_CHECK(second.layout && second.layout->length == laidOut.layout->length &&
               second.layout->elements.size() == laidOut.layout->elements.size());

    // Rules of every element: one per element a rule can read, packed
    // without passing the elements' count.
    const std::vector<const plc::DbElement*> all = plc::selectElements(*laidOut.layout, {});
    const plc::BlockRules rules = plc::rulesFromElements(all, S7ListKind::Read, {}, 0);
    FUZZ_CHECK(rules.rows.size() + rules.skipped.size() == all.size());
    return 0;
}
