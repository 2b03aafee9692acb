// The CSV reader of an S7 list on any bytes: it must never crash, must place
// every refusal inside the input, and every list it accepts must be one that
// S7_Protocol.xml can hold and that export writes back so that reading the
// export gives the same rules and exporting again the same bytes.

#include "FuzzSupport.h"

#include "lang/TextTable.h"
#include "s7access/S7Csv.h"
#include "s7access/S7ProtocolModel.h"

#include <algorithm>

namespace {

FUZZ_NO_COVERAGE int lineCount(const QByteArray& input)
{
    // Every LF and every CR not followed by LF ends a line; the last line
    // needs no end.
    int lines = 1;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (input[i] == '\n' || (input[i] == '\r' && (i + 1 == input.size() || input[i + 1] != '\n')))
            ++lines;
    }
    return lines;
}

FUZZ_NO_COVERAGE void checkSameRules(const S7RuleList& first, const S7RuleList& second)
{
    // Rules from knownNewFrom on are fresh in a list; past both lists' bounds
    // there is nothing left to compare.
    const int last = std::min(S7RuleList::Rule_Count, std::max(first.knownNewFrom(true), second.knownNewFrom(true)));
    for (int rule = 1; rule <= last; ++rule) {
        for (int column = 1; column < first.columnCount(); ++column) {
            FUZZ_CHECK_MSG(first.cell(rule, column) == second.cell(rule, column),
                           QStringLiteral("%1 list, rule %2, column %3: \"%4\" read, \"%5\" after the export")
                               .arg(s7ListName(first.kind()))
                               .arg(rule)
                               .arg(column)
                               .arg(first.cell(rule, column), second.cell(rule, column)));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Large (2 x 512 rules); s7SetListRows sets every rule, so one pair
    // serves every run.
    static S7ProtocolModel& imported = *new S7ProtocolModel;
    static S7ProtocolModel& reimported = *new S7ProtocolModel;

    const QByteArray input = fuzzsupport::inputBytes(data, size);
    for (S7ListKind kind : {S7ListKind::Read, S7ListKind::Write}) {
        const S7CsvRows read = s7ListFromCsv(input, kind);
        if (read.error) {
            const S7CsvError& error = *read.error;
            FUZZ_CHECK(read.rows.empty());
            if (error.kind == S7CsvError::Kind::Empty || error.kind == S7CsvError::Kind::TooLarge) {
                FUZZ_CHECK(error.line == 0 && error.column == 0);
            } else {
                FUZZ_CHECK_MSG(error.line >= 1 && error.line <= lineCount(input),
                               QStringLiteral("line %1 of %2").arg(error.line).arg(lineCount(input)));
                FUZZ_CHECK(error.column >= 1 && error.column <= S7_Field_Count + 1);
            }
            FUZZ_CHECK(!describeCsvError(error, fuzzsupport::englishTexts()).isEmpty());
            continue;
        }

        const std::size_t fieldCount = imported.list(kind).fields().size();
        FUZZ_CHECK(read.rows.size() <= std::size_t(S7RuleList::Rule_Count));
        for (const QStringList& row : read.rows)
            FUZZ_CHECK(std::size_t(row.size()) == fieldCount);

        S7RuleList& list = imported.list(kind);
        s7SetListRows(list, read.rows);
        // Whatever was taken in can be saved.
        QString error;
        FUZZ_CHECK_MSG(imported.toXml(&error).has_value(), error);

        const QByteArray csv = s7ListToCsv(list);
        const S7CsvRows again = s7ListFromCsv(csv, kind);
        FUZZ_CHECK_MSG(again.ok(), describeCsvError(*again.error, fuzzsupport::englishTexts()));
        S7RuleList& copy = reimported.list(kind);
        s7SetListRows(copy, again.rows);
        checkSameRules(list, copy);
        FUZZ_CHECK(s7ListToCsv(copy) == csv);
    }
    return 0;
}
