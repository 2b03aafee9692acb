// Load_Lang_File on any bytes: the table keeps its 2900 entries, and every
// entry the file changed holds one cleaned-up text: no line break, no pilcrow
// and no comment mark.

#include "FuzzSupport.h"

#include "lang/TextTable.h"

namespace {

const QString kFileName = QStringLiteral("Fuzz.lng");
const QString kPilcrow = QStringLiteral("\u00B6");
const QString kCommentMark = QStringLiteral("/#/");

// Every entry the file changed holds one cleaned-up text.
FUZZ_NO_COVERAGE void checkChangedEntries(const TextTable& table, const TextTable& english)
{
    const QString* entries = table.entries().constData();
    const QString* originals = english.entries().constData();
    for (int i = 0; i < TextTable::Entry_Count; ++i) {
        const QString& entry = entries[i];
        // An entry the file left alone still shares the English text.
        if (entry.constData() == originals[i].constData())
            continue;
        FUZZ_CHECK_MSG(!entry.contains(u'\r') && !entry.contains(u'\n') && !entry.contains(kPilcrow) &&
                           !entry.contains(kCommentMark),
                       QStringLiteral("entry %1: \"%2\"").arg(i).arg(entry));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const TextTable kEnglish = [] {
        TextTable t;
        t.Fill_Default_Texts();
        return t;
    }();
    const QByteArray bytes = fuzzsupport::inputBytes(data, size);
    TextTable table = kEnglish; // shares the English entries until one changes
    FUZZ_CHECK(table.Load_Lang_File(FileBytes::held(fuzzsupport::scratchPath(kFileName), bytes)));
    FUZZ_CHECK(table.count() == TextTable::Entry_Count);
    FUZZ_CHECK(table.entries().size() == TextTable::Entry_Count);

    checkChangedEntries(table, kEnglish);
    return 0;
}
