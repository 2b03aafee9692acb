// The PLC test's core: what each rule reads, how reads share requests, and
// the reads themselves against snap7's server on 127.0.0.1.
#include "PlcTestServer.h"
#include "S7TestData.h"
#include "plc/PlcReads.h"
#include "plc/PlcTest.h"
#include "plc/PlcTexts.h"

#include <QTcpServer>
#include <QtTest>

using namespace plc;
using plctest::setRule;

namespace {

PlcTestOptions testOptions(int timeLimitMs = 3000)
{
    PlcTestOptions options;
    options.timeLimitMs = timeLimitMs;
    options.libraryFolder = QStringLiteral(GC_SNAP7_FOLDER);
    return options;
}

// A port of 127.0.0.1 that nobody listens on.
int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.serverPort();
}

QString resultText(const PlcRuleResult& result, const TextTable& texts)
{
    switch (result.status) {
    case PlcRuleResult::Status::Ok:
        return QStringLiteral("ok ") + plcValueText(result.value);
    case PlcRuleResult::Status::Error:
        return QStringLiteral("error ") + describePlcFault(result.fault, texts);
    case PlcRuleResult::Status::NotTested:
        break;
    }
    return QStringLiteral("not tested");
}

} // namespace

class TestPlcTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void variables_data();
    void variables();
    void groups_data();
    void groups();
    void notTested();
    void missingLibrary(); // before any test loads snap7
    void readsEveryTypeAndNeverWrites();
    void faults_data();
    void faults();
    void unreachablePlcHoldsUpNoOther();
    void cancelFinishesAtOnce();
};

void TestPlcTest::variables_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("area");
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("bit");
    QTest::addColumn<QString>("expected"); // the address, or "fault <text index>"
    QTest::addColumn<int>("length");

    const QString flags = QStringLiteral("Flags (M) (Merker)");
    QTest::newRow("DB bit") << "Bit"
                            << "DB" << flags << 6 << "3"
                            << "DB10.DBX6.3" << 1;
    QTest::newRow("DB byte") << "Byte"
                             << "DB" << flags << 24 << "0"
                             << "DB10.DBB24" << 1;
    QTest::newRow("DB char") << "Char"
                             << "DB" << flags << 25 << "0"
                             << "DB10.DBB25" << 1;
    QTest::newRow("DB word") << "Word"
                             << "DB" << flags << 0 << "0"
                             << "DB10.DBW0" << 2;
    QTest::newRow("DB int") << "Int"
                            << "DB" << flags << 2 << "0"
                            << "DB10.DBW2" << 2;
    QTest::newRow("DB dword") << "DWord"
                              << "DB" << flags << 2 << "0"
                              << "DB10.DBD2" << 4;
    QTest::newRow("DB real") << "Real"
                             << "DB" << flags << 8 << "0"
                             << "DB10.DBD8" << 4;
    QTest::newRow("DB string") << "String"
                               << "DB" << flags << 20 << "0"
                               << "DB10.DBB20" << 12;
    QTest::newRow("M bit") << "Bit"
                           << "OB" << flags << 10 << "0"
                           << "M10.0" << 1;
    QTest::newRow("M byte") << "Byte"
                            << "FC" << flags << 10 << "0"
                            << "MB10" << 1;
    QTest::newRow("I word") << "Word"
                            << "OB"
                            << "Inputs (I)" << 4 << "0"
                            << "IW4" << 2;
    QTest::newRow("Q dword") << "DWord"
                             << "OB"
                             << "Output (Q)" << 8 << "0"
                             << "QD8" << 4;
    QTest::newRow("P word") << "Word"
                            << "OB"
                            << "Direct peripheral access (P)" << 256 << "0"
                            << "PIW256" << 2;
    // Texts match exactly, as the converter matches them.
    QTest::newRow("db in lower case is no DB") << "Byte"
                                               << "db" << flags << 3 << "0"
                                               << "MB3" << 1;
    QTest::newRow("string in lower case")
        << "string"
        << "DB" << flags << 0 << "0" << QStringLiteral("fault %1").arg(Text_Plc_Unknown_Data_Type) << 0;
    QTest::newRow("unknown area") << "Byte"
                                  << "OB"
                                  << "Merker" << 0 << "0" << QStringLiteral("fault %1").arg(Text_Plc_Unknown_Area) << 0;
    QTest::newRow("bit 8") << "Bit"
                           << "DB" << flags << 0 << "8" << QStringLiteral("fault %1").arg(Text_Plc_Bad_Bit) << 0;
}

void TestPlcTest::variables()
{
    QFETCH(QString, type);
    QFETCH(QString, identifier);
    QFETCH(QString, area);
    QFETCH(int, byte);
    QFETCH(QString, bit);
    QFETCH(QString, expected);
    QFETCH(int, length);

    S7RuleList list(S7ListKind::Read);
    setRule(list, 1, 102, type, byte, 10,
            {{S7Field::Data_Identifier, identifier}, {S7Field::PLC_Area, area}, {S7Field::PLC_Bit, bit}});
    const auto variable = plcVariableOf(list, 1);
    if (expected.startsWith(QLatin1String("fault "))) {
        QVERIFY(std::holds_alternative<PlcFault>(variable));
        QCOMPARE(std::get<PlcFault>(variable).textIndex, expected.mid(6).toInt());
        return;
    }
    QVERIFY(std::holds_alternative<PlcVariable>(variable));
    QCOMPARE(s7AddressText(std::get<PlcVariable>(variable)), expected);
    QCOMPARE(std::get<PlcVariable>(variable).byteLength(), length);
}

void TestPlcTest::groups_data()
{
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<int>("pdu");
    QTest::addColumn<QString>("expected"); // item counts per request; "a" marks a read alone

    QTest::newRow("twenty words in one request") << QList<int>(20, 2) << 480 << "20";
    QTest::newRow("at most twenty items") << QList<int>(21, 2) << 480 << "20 1";
    QTest::newRow("request bound at 240") << QList<int>(25, 1) << 240 << "19 6";
    QTest::newRow("reply bound") << QList<int>{100, 100, 100} << 240 << "2 1";
    // 14 + 13 + 1 + 13 + 1 + 13 = 55: the pad bytes of odd data count.
    QTest::newRow("pad bytes count") << QList<int>{9, 9, 9} << 54 << "2 1";
    QTest::newRow("long string alone") << QList<int>{2, 252, 2} << 240 << "1 1a 1";
    QTest::newRow("nothing") << QList<int>{} << 240 << "";
}

void TestPlcTest::groups()
{
    QFETCH(QList<int>, lengths);
    QFETCH(int, pdu);
    QFETCH(QString, expected);

    const std::vector<int> input(lengths.begin(), lengths.end());
    QStringList shape;
    int next = 0;
    for (const ReadGroup& group : groupReads(input, pdu)) {
        shape << QString::number(group.items.size()) + (group.alone ? QStringLiteral("a") : QString());
        int requestSize = Request_Header_Size;
        int replySize = Reply_Header_Size;
        for (std::size_t k = 0; k < group.items.size(); ++k) {
            QCOMPARE(group.items[k], next++); // in order, none left out
            requestSize += Request_Item_Size;
            replySize += Reply_Item_Header_Size + input[std::size_t(group.items[k])] +
                         (k + 1 < group.items.size() ? input[std::size_t(group.items[k])] % 2 : 0);
        }
        if (!group.alone) {
            QVERIFY(requestSize <= pdu);
            QVERIFY(replySize <= pdu);
        }
    }
    QCOMPARE(next, int(input.size()));
    QCOMPARE(shape.join(QLatin1Char(' ')), expected);
}

// Rules that would not pass the editor's checks, and rules the converter would
// read another way than written, are reported, never guessed at.
void TestPlcTest::notTested()
{
    const TextTable texts = plctest::englishTexts();
    S7ProtocolModel model;
    S7RuleList& read = model.readList();
    // Ten connections, then an eleventh in row 11.
    for (int row = 1; row <= 11; ++row)
        setRule(read, row, 1000 + row, QStringLiteral("Word"), 0);
    setRule(read, 12, 1001, QStringLiteral("Word"), 0, 10, {{S7Field::PLC_Port, QStringLiteral("70000")}});
    setRule(read, 13, 1001, QStringLiteral("Word"), 0, 10, {{S7Field::Enable, QStringLiteral("N")}});
    setRule(read, 14, 1001, QStringLiteral("Word"), 0, 10, {{S7Field::PLC_Type, QStringLiteral("S7-1200")}});
    setRule(read, 15, 1001, QStringLiteral("string"), 0);
    // Row 16 is empty: row 17 is past the list's end.
    setRule(read, 17, 1001, QStringLiteral("Word"), 0);
    read.setField(16, S7Field::PLC_Address, QString());
    // The write list's first rule takes a connection the read list left free
    // of... none: it is the twelfth.
    setRule(model.writeList(), 1, 2000, QStringLiteral("Word"), 0);

    const PlcTestPlan plan = planPlcTest(model, PlcLists::Both, texts);
    QStringList rows;
    for (const PlcRuleRead& rule : plan.rules)
        rows << QStringLiteral("%1%2").arg(rule.list == S7ListKind::Read ? "r" : "w").arg(rule.row);
    QCOMPARE(rows.join(QLatin1Char(' ')), QStringLiteral("r1 r2 r3 r4 r5 r6 r7 r8 r9 r10 r11 r12 r14 r15 w1"));
    QCOMPARE(plan.plcs.size(), std::size_t(10));
    auto notTestedText = [&](int index) { return plan.rules[std::size_t(index)].notTested; };
    QVERIFY(notTestedText(0).isEmpty());
    QVERIFY(notTestedText(9).isEmpty());
    QCOMPARE(notTestedText(10), texts.text(1287)); // Device support 10 connection
    QCOMPARE(notTestedText(11), texts.text(1272)); // port
    QCOMPARE(notTestedText(12), describePlcFault({Text_Plc_Unknown_Plc_Type, {QStringLiteral("S7-1200")}}, texts));
    QCOMPARE(notTestedText(13), describePlcFault({Text_Plc_Unknown_Data_Type, {QStringLiteral("string")}}, texts));
    QCOMPARE(notTestedText(14), texts.text(1288));
    for (const PlcRuleRead& rule : plan.rules)
        QCOMPARE(rule.plc < 0, !rule.notTested.isEmpty());

    // Testing the write list alone still counts the read list's connections.
    const PlcTestPlan writeOnly = planPlcTest(model, PlcLists::Write, texts);
    QCOMPARE(writeOnly.rules.size(), std::size_t(1));
    QCOMPARE(writeOnly.rules[0].notTested, texts.text(1288));
    QVERIFY(writeOnly.plcs.empty());
}

void TestPlcTest::readsEveryTypeAndNeverWrites()
{
    plctest::TestServer server;
    QVERIFY(server.start(1));
    const int port = server.plcPort();
    const TextTable texts = plctest::englishTexts();

    using namespace s7test;
    struct Case
    {
        QString type;
        int byte;
        int db;
        QString bit;
        QString area;
        QString expected;
    };
    const QString flags = QStringLiteral("Flags (M) (Merker)");
    const std::vector<Case> cases = {
        {"Bit", Bits_At, Db_Values, "0", flags, "ok 1"},
        {"Bit", Bits_At, Db_Values, "1", flags, "ok 0"},
        {"Bit", Bits_At, Db_Values, "7", flags, "ok 1"},
        {"Byte", Byte_At, Db_Values, "0", flags, "ok 200"},
        {"Word", Word_At, Db_Values, "0", flags, "ok 4660"},
        {"Int", Int_At, Db_Values, "0", flags, "ok -2"},
        {"DWord", DWord_At, Db_Values, "0", flags, "ok 3735928559"},
        {"DInt", DInt_At, Db_Values, "0", flags, "ok -123456"},
        {"Real", Real_At, Db_Values, "0", flags, "ok 3.1"},
        {"Char", Char_At, Db_Values, "0", flags, QStringLiteral("ok ") + QChar(0xE9)},
        {"String", String_At, Db_Values, "0", flags, QStringLiteral("ok Gr") + QChar(0xFC) + QChar(0xDF) + "e"},
        {"String", Bad_String_At, Db_Values, "0", flags,
         "error " + describePlcFault({Text_Plc_Not_A_String, {"3", "9", "10"}}, texts)},
        {"Word", 10, -1, "0", flags, "ok 2571"}, // MW10: bytes 10 and 11
        {"Bit", 3, -1, "1", flags, "ok 1"},      // M3.1
        {"Byte", 7, -1, "0", "Inputs (I)", "ok 7"},
        {"DWord", 4, -1, "0", "Output (Q)", "ok 67438087"},
        {"Word", 0, 99, "0", flags, "error " + describePlcFault({Text_Plc_No_Db, {"99"}}, texts)},
        {"DWord", Db_Values_Size - 2, Db_Values, "0", flags,
         "error " + describePlcFault({Text_Plc_Out_Of_Range, {}}, texts)},
        {"Word", 1000, Db_Large, "0", flags, "ok " + QString::number((1000 * 7 % 256) * 256 + 1001 * 7 % 256)},
    };
    S7ProtocolModel model;
    int row = 0;
    for (const Case& c : cases) {
        ++row;
        setRule(model.readList(), row, port, c.type, c.byte, c.db,
                {{S7Field::PLC_Bit, c.bit}, {S7Field::PLC_Area, c.area}});
    }
    // A write rule is tested by reading its address.
    setRule(model.writeList(), 1, port, QStringLiteral("Word"), Word_At);

    const PlcTestPlan plan = planPlcTest(model, PlcLists::Both, texts);
    QCOMPARE(plan.plcs.size(), std::size_t(1));
    const auto outcome = runPlcTest(plan, testOptions());
    QVERIFY(std::holds_alternative<std::vector<PlcRuleResult>>(outcome));
    const auto& results = std::get<std::vector<PlcRuleResult>>(outcome);
    QCOMPARE(results.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i)
        QCOMPARE(QStringLiteral("%1 %2").arg(plan.rules[i].address, resultText(results[i], texts)),
                 QStringLiteral("%1 %2").arg(plan.rules[i].address, cases[i].expected));
    QCOMPARE(resultText(results.back(), texts), QStringLiteral("ok 4660"));
    QCOMPARE(plan.rules.back().list, S7ListKind::Write);

    const auto [reads, writes] = server.counts();
    QVERIFY(reads > 0);
    QCOMPARE(writes, 0);
}

void TestPlcTest::faults_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("textIndex");
    QTest::newRow("closed port") << "closed" << Text_Plc_Refused;
    QTest::newRow("never answers") << "silent" << Text_Plc_No_Answer;
    QTest::newRow("answers with a disconnect") << "rejecting" << Text_Plc_Rejected;
}

void TestPlcTest::faults()
{
    QFETCH(QString, where);
    QFETCH(int, textIndex);

    plctest::TestServer server;
    QVERIFY(server.start(0, 1, 1));
    const int port = where == QLatin1String("silent")      ? server.silentPort()
                     : where == QLatin1String("rejecting") ? server.rejectingPort()
                                                           : closedPort();
    S7ProtocolModel model;
    setRule(model.readList(), 1, port, QStringLiteral("Word"), 0);
    setRule(model.readList(), 2, port, QStringLiteral("Byte"), 3);
    const TextTable texts = plctest::englishTexts();
    const PlcTestPlan plan = planPlcTest(model, PlcLists::Read, texts);
    const auto outcome = runPlcTest(plan, testOptions(500));
    const auto& results = std::get<std::vector<PlcRuleResult>>(outcome);
    QCOMPARE(results.size(), std::size_t(2));
    for (const PlcRuleResult& result : results) {
        QCOMPARE(result.status, PlcRuleResult::Status::Error);
        QCOMPARE(result.fault.textIndex, textIndex);
        QCOMPARE(result.fault.args.value(0), QStringLiteral("127.0.0.1"));
        QCOMPARE(result.fault.args.value(1), QString::number(port));
    }
    if (textIndex == Text_Plc_No_Answer)
        QCOMPARE(results[0].fault.args.value(2), QStringLiteral("500"));
    if (textIndex == Text_Plc_Rejected)
        QCOMPARE(results[0].fault.args.value(2), QStringLiteral("0101")); // rack 0, slot 1
}

// Ten PLCs, one of which never answers: the nine are read while the tenth
// is still waited for.
void TestPlcTest::unreachablePlcHoldsUpNoOther()
{
    plctest::TestServer server;
    QVERIFY(server.start(9, 1));
    S7ProtocolModel model;
    int row = 0;
    setRule(model.readList(), ++row, server.silentPort(), QStringLiteral("Word"), 0);
    for (int plc = 0; plc < 9; ++plc)
        for (int k = 0; k < 5; ++k)
            setRule(model.readList(), ++row, server.plcPort(plc), QStringLiteral("Word"), s7test::Word_At);
    const TextTable texts = plctest::englishTexts();
    // Time enough for the nine on a machine busy with other tests.
    PlcTestRun run(planPlcTest(model, PlcLists::Read, texts), testOptions(5000));
    QCOMPARE(run.plan().plcs.size(), std::size_t(10));
    QVERIFY(!run.start());

    std::vector<std::optional<PlcRuleResult>> results(run.plan().rules.size());
    int reachableRead = 0;
    bool finishedBeforeTheNine = false;
    while (reachableRead < 45) {
        const PlcTestUpdate update = run.takeUpdate(200);
        for (const auto& [rule, result] : update.results) {
            results[rule] = result;
            if (rule > 0) {
                QCOMPARE(resultText(result, texts), QStringLiteral("ok 4660"));
                ++reachableRead;
            }
        }
        finishedBeforeTheNine = finishedBeforeTheNine || (update.finished && reachableRead < 45);
        if (update.finished)
            break;
    }
    QCOMPARE(reachableRead, 45);
    QVERIFY(!finishedBeforeTheNine);
    QVERIFY2(!results[0], "the PLC that never answers was waited for last");
    for (;;) {
        const PlcTestUpdate update = run.takeUpdate(1000);
        for (const auto& [rule, result] : update.results)
            results[rule] = result;
        if (update.finished)
            break;
    }
    QVERIFY(results[0]);
    QCOMPARE(results[0]->fault.textIndex, Text_Plc_No_Answer);
}

void TestPlcTest::cancelFinishesAtOnce()
{
    plctest::TestServer server;
    QVERIFY(server.start(0, 1));
    S7ProtocolModel model;
    setRule(model.readList(), 1, server.silentPort(), QStringLiteral("Word"), 0);
    auto run =
        std::make_unique<PlcTestRun>(planPlcTest(model, PlcLists::Read, plctest::englishTexts()), testOptions(10000));
    QVERIFY(!run->start());
    QVERIFY(!run->takeUpdate(300).finished); // connected, waiting for an answer
    run->cancel();
    const PlcTestUpdate update = run->takeUpdate(0);
    QVERIFY(update.finished);
    QVERIFY(update.results.empty());
    QVERIFY(run->cancelled());
    // The run may go while its thread still waits: the thread ends by itself.
    run.reset();
}

void TestPlcTest::missingLibrary()
{
    S7ProtocolModel model;
    setRule(model.readList(), 1, 102, QStringLiteral("Word"), 0);
    PlcTestOptions options = testOptions();
    options.libraryFolder = QDir::temp().filePath(QStringLiteral("no-snap7-here"));
    const auto outcome = runPlcTest(planPlcTest(model, PlcLists::Read, plctest::englishTexts()), options);
    // Once loaded, snap7 stays loaded: this runs before any test loads it.
    QVERIFY(std::holds_alternative<PlcFault>(outcome));
    QCOMPARE(std::get<PlcFault>(outcome).textIndex, Text_Plc_No_Library);
}

QTEST_GUILESS_MAIN(TestPlcTest)
#include "tst_plctest.moc"
