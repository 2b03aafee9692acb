// The configuration report's HTML page from one input that stands for a
// configuration folder (see fuzzsupport::configurationFiles) and, after a
// second NUL, a language file (XML can hold no NUL, so the split costs the
// fuzzer nothing; without it the texts are the built-in English ones).
//
// Whatever the files hold, the report either fails with a reason, or its page
// is well-formed XML whose rule tables give back every cell text exactly (no
// text can break out of its cell or inject markup), with the disabled rules
// after the enabled ones, and no text of the page holds a character that
// would act rather than show (a control character, a bidirectional override:
// see shownText).

#include "FuzzSupport.h"

#include "common/ShownText.h"
#include "lang/TextTable.h"
#include "report/ConfigReport.h"
#include "report/ReportHtml.h"

#include <QXmlStreamReader>

namespace {

// XML reads every line end in text as LF.
QString xmlLineEnds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// The first character of text that shownText would escape, other than the
// line ends the page's own markup is laid out with; -1 when there is none.
FUZZ_NO_COVERAGE qsizetype firstActingCharacter(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (unit != u'\n' && isEscapedWhenShown(unit))
            return i;
    }
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = fuzzsupport::inputBytes(data, size);
    const qsizetype firstNul = input.indexOf('\0');
    const qsizetype secondNul = firstNul < 0 ? -1 : input.indexOf('\0', firstNul + 1);
    const fuzzsupport::ConfigurationFiles files =
        fuzzsupport::configurationFiles(secondNul < 0 ? input : input.first(secondNul));
    TextTable texts = fuzzsupport::englishTexts();
    if (secondNul >= 0)
        texts.Load_Lang_File(
            FileBytes::held(fuzzsupport::scratchPath(QStringLiteral("Fuzzed.lng")), input.sliced(secondNul + 1)));

    static const QDateTime when(QDate(2026, 1, 2), QTime(3, 4));
    const ReportBuild build =
        buildConfigReport(files.parGen, files.rules, fuzzsupport::scratchPath(QStringLiteral("Fuzzed")), texts, when);
    if (!build.ok) {
        FUZZ_CHECK(!build.error.isEmpty());
        return 0;
    }
    const ConfigReport& report = build.report;
    QStringList expected;
    for (const ReportRules& section : report.rules) {
        FUZZ_CHECK(section.table.rows.size() <= 512);
        bool dimmed = false;
        for (const ReportTable::Row& row : section.table.rows) {
            FUZZ_CHECK(row.cells.size() == section.table.headers.size());
            FUZZ_CHECK(!dimmed || row.dimmed);
            dimmed = row.dimmed;
            for (const QString& cell : row.cells)
                expected.append(xmlLineEnds(cell));
        }
    }
    FUZZ_CHECK(report.compileError.isEmpty() == (report.maps.size() == 2));

    // The cells of the rule tables, read back in order.
    const QByteArray html = reportToHtml(report);
    QXmlStreamReader reader(html);
    QStringList cells;
    int ruleSection = 0;
    int depth = 0;
    int sectionDepth = -1;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView id = reader.attributes().value(QLatin1StringView("id"));
            if (reader.name() == u"section" && (id == u"read-rules" || id == u"write-rules")) {
                ++ruleSection;
                sectionDepth = depth;
            } else if (sectionDepth > 0 && reader.name() == u"td") {
                cells.append(reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement));
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == sectionDepth)
                sectionDepth = -1;
            --depth;
        }
    }
    FUZZ_CHECK_MSG(!reader.hasError(), reader.errorString());
    FUZZ_CHECK(ruleSection == 2);
    FUZZ_CHECK(cells == expected);

    const QString page = QString::fromUtf8(html);
    const qsizetype acting = firstActingCharacter(page);
    FUZZ_CHECK_MSG(acting < 0, QStringLiteral("U+%1 at %2").arg(page[acting].unicode(), 4, 16).arg(acting));
    return 0;
}
