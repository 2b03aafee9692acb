#include "datamap/DataFindings.h"
#include "image/Compile.h"
#include "s7access/S7ProtocolModel.h"

#include "FullRules.h"

#include <QtTest>

#include <memory>

// The data-array findings on full lists (512 read and 512 write rules, every
// field set). The editor asks for them after every edit, so analyseLists
// (save to memory, compile, analyse) must stay within a few milliseconds;
// the analysis of compiled records alone well under one.
class BenchDataMap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void analyseLists();
    void analyseImages();
    void analyseImagesLongStrings();

private:
    std::unique_ptr<S7ProtocolModel> m_rules = std::make_unique<S7ProtocolModel>();
    BankImages m_images;
    BankImages m_longStrings;
};

namespace {

BankImages compiled(const S7ProtocolModel& rules)
{
    QString error;
    const CompileResult result =
        Compile_Images(FileBytes::absent(QStringLiteral("ParGen.xml")),
                       FileBytes::held(QStringLiteral("S7_Protocol.xml"), rules.toXml(&error).value()));
    return result.images;
}

} // namespace

void BenchDataMap::initTestCase()
{
    // Mixed types at close positions: many overlaps, some bits, some strings.
    fillFullRules(*m_rules,
                  {QStringLiteral("Word"), QStringLiteral("Real"), QStringLiteral("String"), QStringLiteral("Bit")},
                  QStringLiteral("32"), 3);
    m_images = compiled(*m_rules);
    QCOMPARE(m_images.ruleCount, 1024);

    // The most work a span can ask for: 1024 strings of 250 bytes.
    auto longStrings = std::make_unique<S7ProtocolModel>();
    fillFullRules(*longStrings, {QStringLiteral("String")}, QStringLiteral("250"), 7);
    m_longStrings = compiled(*longStrings);
    QCOMPARE(m_longStrings.ruleCount, 1024);
}

void BenchDataMap::analyseLists()
{
    QBENCHMARK
    {
        const DataMapResult result = ::analyseLists(*m_rules);
        QVERIFY(result.ok);
        QCOMPARE(result.map.records.size(), std::size_t(1024));
    }
}

void BenchDataMap::analyseImages()
{
    QBENCHMARK
    {
        const DataMap map = ::analyseImages(m_images);
        QVERIFY(!map.findings.empty());
    }
}

void BenchDataMap::analyseImagesLongStrings()
{
    QBENCHMARK
    {
        const DataMap map = ::analyseImages(m_longStrings);
        QVERIFY(!map.findings.empty());
    }
}

QTEST_GUILESS_MAIN(BenchDataMap)
#include "bench_datamap.moc"
