#include "app/SharedState.h"
#include "lang/TextTable.h"
#include "report/ConfigReport.h"
#include "report/ReportHtml.h"
#include "report/ReportPdf.h"
#include "s7access/S7ProtocolModel.h"

#include "FullRules.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The report of a full configuration (512 read and 512 write rules, every
// field set, many overlaps): the user waits for it after clicking Report, so
// the whole of it (loading, compiling, laying out some 35 pages) should stay
// well under a second.
class BenchReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void build();
    void html();
    void pdf();

private:
    QTemporaryDir m_dir;
    QString m_folder;
    TextTable m_texts;
    ConfigReport m_report;
};

void BenchReport::initTestCase()
{
    m_folder = m_dir.filePath(QStringLiteral("Full"));
    QVERIFY(QDir().mkpath(m_folder));
    auto rules = std::make_unique<S7ProtocolModel>();
    fillFullRules(*rules,
                  {QStringLiteral("Word"), QStringLiteral("Real"), QStringLiteral("String"), QStringLiteral("Bit")},
                  QStringLiteral("32"), 3);
    QVERIFY(rules->Save(s7ProtocolPath(m_folder)));
    m_texts.Fill_Default_Texts();
    const ReportBuild built = buildConfigReport(m_folder, m_texts, QDateTime::currentDateTime());
    QVERIFY(built.ok);
    m_report = built.report;
}

void BenchReport::build()
{
    QBENCHMARK
    {
        const ReportBuild built = buildConfigReport(m_folder, m_texts, QDateTime::currentDateTime());
        QCOMPARE(built.report.rules[0].table.rows.size(), std::size_t(512));
    }
}

void BenchReport::html()
{
    QBENCHMARK
    {
        QVERIFY(!reportToHtml(m_report).isEmpty());
    }
}

void BenchReport::pdf()
{
    QBENCHMARK
    {
        QVERIFY(!reportToPdf(m_report).isEmpty());
    }
}

QTEST_MAIN(BenchReport)
#include "bench_report.moc"
