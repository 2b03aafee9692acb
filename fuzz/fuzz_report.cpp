// The configuration report's HTML page from one input that stands for a
// configuration folder (see fuzzsupport::configurationFiles).
//
// Whatever the files hold, the report either fails with a reason, or its page
// is well-formed XML whose rule tables give back every cell text exactly (no
// text can break out of its cell or inject markup), with the disabled rules
// after the enabled ones.

#include "FuzzSupport.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzzsupport::ConfigurationFiles files = fuzzsupport::configurationFiles(fuzzsupport::inputBytes(data, size));
    static const QDateTime when(QDate(2026, 1, 2), QTime(3, 4));
    const ReportBuild build =
        buildConfigReport(files.parGen, files.rules, fuzzsupport::scratchPath(QStringLiteral("Fuzzed")),
                          fuzzsupport::englishTexts(), when);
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
    QXmlStreamReader reader(reportToHtml(report));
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
    return 0;
}
