// The PLC test of full lists: 512 read and 512 write rules of every data
// type read from snap7's server on 127.0.0.1, from one PLC and from ten.
//
//   build/bench/bench_plctest -median 9
#include "plc/PlcTest.h"
#include "plc/PlcTestServer.h"
#include "plc/PlcTexts.h"
#include "plc/S7TestData.h"

#include <QtTest>

using namespace plc;

namespace {

const QStringList kTypes = {"Bit", "Byte", "Char", "Word", "Int", "DWord", "DInt", "Real", "String"};

// Rules of every type one after another in DB 1, spread over the ports.
void fillList(S7RuleList& list, const std::vector<int>& ports)
{
    int byte = 0;
    for (int row = 1; row <= S7RuleList::Rule_Count; ++row) {
        const QString& type = kTypes[(row - 1) % kTypes.size()];
        plctest::setRule(
            list, row, ports[std::size_t(row) % ports.size()], type, byte, s7test::Db_Large,
            {{S7Field::String_Len, QStringLiteral("20")}, {S7Field::Position, QString::number(row % 1500)}});
        byte = (byte + (type == QLatin1String("String") ? 22 : 4)) % (s7test::Db_Large_Size - 32);
    }
}

} // namespace

class BenchPlcTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fullLists_data();
    void fullLists();
};

void BenchPlcTest::fullLists_data()
{
    QTest::addColumn<int>("plcs");
    QTest::newRow("512 + 512 rules, one PLC") << 1;
    QTest::newRow("512 + 512 rules, ten PLCs") << 10;
}

void BenchPlcTest::fullLists()
{
    QFETCH(int, plcs);
    plctest::TestServer server;
    QVERIFY(server.start(plcs));
    std::vector<int> ports;
    for (int i = 0; i < plcs; ++i)
        ports.push_back(server.plcPort(i));
    S7ProtocolModel model;
    fillList(model.readList(), ports);
    fillList(model.writeList(), ports);
    const PlcTestPlan plan = planPlcTest(model, PlcLists::Both, plctest::englishTexts());
    QCOMPARE(plan.rules.size(), std::size_t(2 * S7RuleList::Rule_Count));
    PlcTestOptions options;
    options.libraryFolder = QStringLiteral(GC_SNAP7_FOLDER);

    QBENCHMARK
    {
        const auto outcome = runPlcTest(plan, options);
        const auto& results = std::get<std::vector<PlcRuleResult>>(outcome);
        // DB 1 holds a pattern, not strings: a String rule reads its bytes
        // and finds no S7 string there.
        for (const PlcRuleResult& result : results)
            QVERIFY(result.status == PlcRuleResult::Status::Ok || result.fault.textIndex == Text_Plc_Not_A_String);
    }
}

QTEST_GUILESS_MAIN(BenchPlcTest)
#include "bench_plctest.moc"
