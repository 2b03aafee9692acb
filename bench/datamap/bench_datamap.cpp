#include "datamap/DataFindings.h"
#include "image/Compile.h"
#include "s7access/S7ProtocolModel.h"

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

void fill(S7ProtocolModel& rules, const QStringList& types, const QString& stringLen, int positionStep)
{
    for (S7RuleList* list : {&rules.readList(), &rules.writeList()}) {
        for (int row = 1; row <= S7RuleList::Rule_Count; ++row) {
            auto set = [&](S7Field field, const QString& text) { list->setField(row, field, text); };
            set(S7Field::PLC_Address, QStringLiteral("10.0.0.%1").arg(row % 10 + 1));
            set(S7Field::PLC_Port, QStringLiteral("102"));
            set(S7Field::PLC_Type, QStringLiteral("S71500"));
            set(S7Field::Rack, QStringLiteral("0"));
            set(S7Field::Slot, QStringLiteral("1"));
            set(S7Field::Data_Type, types.at(row % types.size()));
            set(S7Field::String_Len, stringLen);
            set(S7Field::Data_Identifier, QStringLiteral("DB"));
            set(S7Field::DB_Number, QString::number(row));
            set(S7Field::PLC_Area, QStringLiteral("Flags (M) (Merker)"));
            set(S7Field::PLC_Add, QString::number(row * 4));
            set(S7Field::PLC_Bit, QStringLiteral("3"));
            set(S7Field::PollTime, QStringLiteral("250"));
            set(S7Field::OnChange, QStringLiteral("Y"));
            set(S7Field::OnCMD, QStringLiteral("N"));
            set(S7Field::Position, QString::number(row * positionStep % 1500));
            set(S7Field::Bit, QString::number(row % 8));
            set(S7Field::Swap, QStringLiteral("Y"));
            set(S7Field::SwapWord, QStringLiteral("N"));
            set(S7Field::Mnemonic, QStringLiteral("Tank %1 level").arg(row));
        }
    }
}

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
    fill(*m_rules, {QStringLiteral("Word"), QStringLiteral("Real"), QStringLiteral("String"), QStringLiteral("Bit")},
         QStringLiteral("32"), 3);
    m_images = compiled(*m_rules);
    QCOMPARE(m_images.ruleCount, 1024);

    // The most work a span can ask for: 1024 strings of 250 bytes.
    auto longStrings = std::make_unique<S7ProtocolModel>();
    fill(*longStrings, {QStringLiteral("String")}, QStringLiteral("250"), 7);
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
