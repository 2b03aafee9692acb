// Load_Lang_File on any bytes: the table keeps its 2900 entries, and every
// entry the file changed holds one cleaned-up text: no line break, no pilcrow
// and no comment mark. Loading the file and applying its decoded text must
// give the same table.

#include "FuzzSupport.h"

#include "lang/TextTable.h"

namespace {

const QString kFileName = QStringLiteral("Fuzz.lng");
const QString kPilcrow = QStringLiteral("\u00B6");
const QString kCommentMark = QStringLiteral("/#/");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const TextTable kEnglish = [] {
        TextTable t;
        t.Fill_Default_Texts();
        return t;
    }();
    const QByteArray bytes = fuzzsupport::inputBytes(data, size);
    const QString path = fuzzsupport::writeScratchFile(kFileName, bytes);

    TextTable table = kEnglish; // shares the English entries until one changes
    FUZZ_CHECK(table.Load_Lang_File(path));
    FUZZ_CHECK(table.count() == TextTable::Entry_Count);
    FUZZ_CHECK(table.entries().size() == TextTable::Entry_Count);

    for (int i = 0; i < TextTable::Entry_Count; ++i) {
        const QString& entry = table.entries().at(i);
        if (entry == kEnglish.entries().at(i))
            continue;
        const QString where = QStringLiteral("entry %1: \"%2\"").arg(i).arg(entry);
        FUZZ_CHECK_MSG(!entry.contains(u'\r') && !entry.contains(u'\n'), where);
        FUZZ_CHECK_MSG(!entry.contains(kPilcrow), where);
        FUZZ_CHECK_MSG(!entry.contains(kCommentMark), where);
    }

    TextTable applied = kEnglish;
    applied.applyLanguageText(decodeLanguageFile(bytes));
    FUZZ_CHECK(applied.entries() == table.entries());
    return 0;
}
