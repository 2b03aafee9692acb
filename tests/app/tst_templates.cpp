// One configuration as the template of others: duplicate with new
// addresses, compare two configurations, and the commands that take several
// folders, through gc20417-cli as scripts run it.
#include "app/ConfigDiff.h"
#include "app/DuplicateConfiguration.h"
#include "app/SharedState.h"
#include "common/Paths.h"
#include "common/ShownText.h"
#include "lang/TextTable.h"

#include "CliRun.h"
#include "RuleFixture.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace clitest;
using namespace testsupport;

namespace {

// A rule that passes every check, at address, with its Mnemonic.
void setRule(S7RuleList& list, int row, const QString& address, const QString& mnemonic = QString())
{
    setValidRule(list, row, {{S7Field::PLC_Address, address}, {S7Field::Mnemonic, mnemonic}});
}

// Press 1: the converter at 192.168.0.10 (the defaults), PLCs 10.0.0.1
// (twice in the read list, once with a blank before it, once in the write
// list) and 10.0.0.2, a Mnemonic that names 10.0.0.1.
void makePress(const QString& folder)
{
    ParGenModel parameters;
    parameters.Eth_Conn_Device_Name = QStringLiteral("Press 1");
    S7ProtocolModel rules;
    setRule(rules.readList(), 1, QStringLiteral("10.0.0.1"), QStringLiteral("from 10.0.0.1"));
    setRule(rules.readList(), 2, QStringLiteral(" 10.0.0.1"));
    setRule(rules.readList(), 3, QStringLiteral("10.0.0.2"));
    setRule(rules.writeList(), 1, QStringLiteral("10.0.0.1"));
    QVERIFY(writeConfiguration(folder, parameters, rules));
}

QJsonArray jsonChanges(const Run& run)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("%s", run.out.constData());
    return document.object().value(QStringLiteral("changes")).toArray();
}

QString changeText(const QJsonObject& change)
{
    auto text = [](const QJsonValue& value) {
        return value.isNull()     ? QStringLiteral("null")
               : value.isString() ? value.toString()
                                  : QString::number(value.toInt());
    };
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(text(change.value(QStringLiteral("file"))), text(change.value(QStringLiteral("list"))),
             text(change.value(QStringLiteral("row"))), text(change.value(QStringLiteral("field"))),
             text(change.value(QStringLiteral("a"))), text(change.value(QStringLiteral("b"))));
}

} // namespace

class TestTemplates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void duplicateChangesExactlyTheAddresses();
    void duplicateRefusalsWriteNothing_data();
    void duplicateRefusalsWriteNothing();
    void addressesAndSwaps();
    void diffOfFilesAndRowsOnOneSide();
    void diffUsage_data();
    void diffUsage();
    void severalFolders();
};

// The issue's own case: a duplicate with two replacements compared with the
// original lists exactly the changed fields.
void TestTemplates::duplicateChangesExactlyTheAddresses()
{
    QTemporaryDir dir;
    const QString press1 = dir.filePath(QStringLiteral("Press 1"));
    const QString press2 = dir.filePath(QStringLiteral("Press 2"));
    makePress(press1);
    writeBytes(joinPath(press1, QStringLiteral("bin/bank1.bin")), QByteArray(2048, '\x01'));

    Run run = runCli({QStringLiteral("duplicate"), press1, press2, QStringLiteral("--replace"),
                      QStringLiteral("10.0.0.1=10.0.1.1"), QStringLiteral("--replace"),
                      QStringLiteral("192.168.0.10=192.168.1.10"), QStringLiteral("--device-name"),
                      QStringLiteral("Press 2")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    QVERIFY(QFileInfo(joinPath(press2, QStringLiteral("bin"))).isDir());
    QVERIFY2(!QFileInfo::exists(joinPath(press2, QStringLiteral("bin/bank1.bin"))), "bin is made anew, not copied");

    run = runCli({QStringLiteral("diff"), QStringLiteral("--json"), press1, press2});
    QCOMPARE(run.exitCode, 1);
    QStringList changes;
    for (const QJsonValue& change : jsonChanges(run))
        changes << changeText(change.toObject());
    QCOMPARE(changes, QStringList({
                          "ParGen.xml|null|null|Eth_Conn_Device_Name|Press 1|Press 2",
                          "ParGen.xml|null|null|Ethernet_IP3|0|1",
                          "S7_Protocol.xml|read|1|PLC_Address|10.0.0.1|10.0.1.1",
                          "S7_Protocol.xml|read|2|PLC_Address| 10.0.0.1|10.0.1.1",
                          "S7_Protocol.xml|write|1|PLC_Address|10.0.0.1|10.0.1.1",
                      }));
    run = runCli({QStringLiteral("diff"), press1, press2});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray("ParGen.xml  Eth_Conn_Device_Name: Press 1 -> Press 2\n"
                                 "ParGen.xml  Ethernet_IP3: 0 -> 1\n"
                                 "read row 1  PLC_Address: 10.0.0.1 -> 10.0.1.1\n"
                                 "read row 2  PLC_Address:  10.0.0.1 -> 10.0.1.1\n"
                                 "write row 1  PLC_Address: 10.0.0.1 -> 10.0.1.1\n"));

    // A configuration compared with itself, as folders and as files.
    run = runCli({QStringLiteral("diff"), press1, press1});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.isEmpty());
    run = runCli({QStringLiteral("diff"), QStringLiteral("--json"), s7ProtocolPath(press2), s7ProtocolPath(press2)});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("{\"changes\": []}\n"));
}

void TestTemplates::duplicateRefusalsWriteNothing_data()
{
    QTest::addColumn<QStringList>("args"); // SRC and DST stand for the folders
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("errorPart");

    QTest::newRow("address nowhere") << QStringList{"SRC", "DST", "--replace", "10.0.0.9=10.0.1.9"} << 1
                                     << QByteArray("holds the address 10.0.0.9");
    QTest::newRow("a typo among good ones")
        << QStringList{"SRC", "DST", "--replace", "10.0.0.1=10.0.1.1", "--replace", "10.0.0.20=10.0.1.2"} << 1
        << QByteArray("10.0.0.20");
    QTest::newRow("new address no address") << QStringList{"SRC", "DST", "--replace", "10.0.0.1=10.0.1.256"} << 1
                                            << QByteArray("10.0.1.256 is no IPv4 address");
    QTest::newRow("existing name") << QStringList{"SRC", "SRC"} << 1 << QByteArray("already exists");
    QTest::newRow("parent missing") << QStringList{"SRC", "DST/deeper"} << 1 << QByteArray("does not exist");
    QTest::newRow("device name too long")
        << QStringList{"SRC", "DST", "--device-name", QString(32, u'x')} << 1 << QByteArray("at most 31");
    QTest::newRow("no DST") << QStringList{"SRC"} << 2 << QByteArray("usage");
    QTest::newRow("replace without =") << QStringList{"SRC", "DST", "--replace", "10.0.0.1"} << 2
                                       << QByteArray("OLD=NEW");
    QTest::newRow("source missing") << QStringList{"SRC/none", "DST"} << 2 << QByteArray("none");
}

void TestTemplates::duplicateRefusalsWriteNothing()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, errorPart);

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Press 1"));
    makePress(source);
    const QByteArray rulesBefore = readBytes(s7ProtocolPath(source));
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (QString& arg : args) {
        arg.replace(QStringLiteral("SRC"), source);
        arg.replace(QStringLiteral("DST"), dir.filePath(QStringLiteral("Press 2")));
    }
    const Run run = runCli(QStringList{QStringLiteral("duplicate")} + args);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(errorPart), run.err.constData());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(readBytes(s7ProtocolPath(source)), rulesBefore);
}

// The addresses a configuration uses, once each in the order met; a pair
// of replacements that swap two addresses swaps them, field by field.
void TestTemplates::addressesAndSwaps()
{
    ParGenModel parameters;
    S7ProtocolModel rules;
    setRule(rules.readList(), 1, QStringLiteral("10.0.0.1"));
    setRule(rules.readList(), 2, QStringLiteral("10.0.0.2"));
    setRule(rules.readList(), 3, QStringLiteral(" 10.0.0.1"));
    setRule(rules.writeList(), 1, QStringLiteral("192.168.0.10")); // the converter's own address, as a PLC's
    QStringList shown;
    for (const ConfigAddress& address : configurationAddresses(parameters, rules))
        shown << QStringLiteral("%1 x%2").arg(address.address).arg(address.uses);
    QCOMPARE(shown, QStringList({"192.168.0.10 x2", "192.168.0.1 x2", "192.168.0.5 x1", "8.8.8.8 x2", "10.0.0.1 x2",
                                 "10.0.0.2 x1"}));

    QString bad;
    const QStringList nowhere =
        replaceAddresses(parameters, rules, {{"10.0.0.1", "10.0.0.2"}, {"10.0.0.2", "10.0.0.1"}}, &bad);
    QVERIFY(nowhere.isEmpty());
    QVERIFY(bad.isEmpty());
    QCOMPARE(rules.readList().field(1, S7Field::PLC_Address), QStringLiteral("10.0.0.2"));
    QCOMPARE(rules.readList().field(2, S7Field::PLC_Address), QStringLiteral("10.0.0.1"));
    QCOMPARE(rules.readList().field(3, S7Field::PLC_Address), QStringLiteral("10.0.0.2"));
    // Nothing changes when one replacement cannot be made.
    const QStringList missing =
        replaceAddresses(parameters, rules, {{"192.168.0.10", "10.9.9.9"}, {"1.1.1.1", "2.2.2.2"}}, &bad);
    QCOMPARE(missing, QStringList{"1.1.1.1"});
    QCOMPARE(parameters.Ethernet_IP1, QStringLiteral("192"));
    QCOMPARE(rules.writeList().field(1, S7Field::PLC_Address), QStringLiteral("192.168.0.10"));
}

// Two files of either kind, an empty file standing for an added or removed
// one, and a rule present on one side only: one line in text, one change per
// field in JSON.
void TestTemplates::diffOfFilesAndRowsOnOneSide()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("A"));
    const QString b = dir.filePath(QStringLiteral("B"));
    makePress(a);
    makePress(b);
    S7ProtocolModel rules;
    QVERIFY(rules.Load(s7ProtocolPath(b)).ok());
    setRule(rules.writeList(), 2, QStringLiteral("10.0.0.3"));
    rules.readList().setField(3, S7Field::PLC_Add, QString());
    QVERIFY(rules.Save(s7ProtocolPath(b)));

    Run run = runCli({QStringLiteral("diff"), s7ProtocolPath(a), s7ProtocolPath(b)});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray("read row 3  PLC_Add: 20 -> \"\"\nwrite row 2  (only in B)\n"));
    run = runCli({QStringLiteral("diff"), QStringLiteral("--json"), s7ProtocolPath(a), s7ProtocolPath(b)});
    const QJsonArray changes = jsonChanges(run);
    QCOMPARE(changes.size(), 1 + 21); // the emptied field, then every field of the new write rule
    QCOMPARE(changeText(changes.at(1).toObject()), QStringLiteral("S7_Protocol.xml|write|2|Enable|null|Y"));
    QCOMPARE(changeText(changes.at(21).toObject()), QStringLiteral("S7_Protocol.xml|write|2|Mnemonic|null|"));

    const QString empty = dir.filePath(QStringLiteral("empty.xml"));
    writeBytes(empty, QByteArray());
    run = runCli({QStringLiteral("diff"), empty, parGenPath(a)});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray("ParGen.xml  Eth_Conn_Device_Name: \"\" -> Press 1\n"));
}

void TestTemplates::diffUsage_data()
{
    QTest::addColumn<QStringList>("args"); // A stands for a configuration folder
    QTest::addColumn<QByteArray>("file");  // written to A/other.xml when not empty
    QTest::addColumn<QByteArray>("errorPart");
    QTest::newRow("one side") << QStringList{"A"} << QByteArray() << QByteArray("usage");
    QTest::newRow("three sides") << QStringList{"A", "A", "A"} << QByteArray() << QByteArray("usage");
    QTest::newRow("folder and file") << QStringList{"A", "A/ParGen.xml"} << QByteArray()
                                     << QByteArray("compare two configuration folders");
    QTest::newRow("two kinds of file") << QStringList{"A/S7_Protocol.xml", "A/ParGen.xml"} << QByteArray()
                                       << QByteArray("compare two");
    QTest::newRow("neither kind") << QStringList{"A/other.xml", "A/ParGen.xml"} << QByteArray("<Other/>")
                                  << QByteArray("neither");
    QTest::newRow("malformed") << QStringList{"A/other.xml", "A/S7_Protocol.xml"}
                               << QByteArray("<S7_Protocol><S7_Protocol_Read>") << QByteArray("other.xml");
    QTest::newRow("missing") << QStringList{"A/none.xml", "A/ParGen.xml"} << QByteArray() << QByteArray("none.xml");
    QTest::newRow("unknown option") << QStringList{"A", "A", "--text"} << QByteArray() << QByteArray("unknown option");
}

void TestTemplates::diffUsage()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, errorPart);
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("A"));
    makePress(a);
    if (!file.isEmpty())
        writeBytes(joinPath(a, QStringLiteral("other.xml")), file);
    for (QString& arg : args)
        arg.replace(QStringLiteral("A"), a);
    const Run run = runCli(QStringList{QStringLiteral("diff")} + args);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(errorPart), run.err.constData());
}

// validate, compile and check on several folders: each folder's name before
// its lines, the worst exit code.
void TestTemplates::severalFolders()
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("Good"));
    const QString bad = dir.filePath(QStringLiteral("Bad"));
    makePress(good);
    makePress(bad);
    S7ProtocolModel rules;
    QVERIFY(rules.Load(s7ProtocolPath(bad)).ok());
    rules.readList().setField(2, S7Field::PLC_Port, QStringLiteral("70000"));
    QVERIFY(rules.Save(s7ProtocolPath(bad)));
    TextTable texts;
    texts.Fill_Default_Texts();

    Run run = runCli({QStringLiteral("validate"), good, bad});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(
        QString::fromUtf8(run.out),
        QStringLiteral("%1: %2%3%4\n").arg(shownPath(bad), texts.text(1270), QStringLiteral("2"), texts.text(1272)));
    run = runCli({QStringLiteral("validate"), good, dir.filePath(QStringLiteral("None")), bad});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.startsWith(shownPath(dir.filePath(QStringLiteral("None"))).toUtf8() + ": "), run.err.constData());

    run = runCli({QStringLiteral("compile"), good, good});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.count(shownPath(good).toUtf8() + ": wrote "), 2);

    run = runCli({QStringLiteral("check"), QStringLiteral("--json"), good, good});
    QCOMPARE(run.exitCode, 0);
    QJsonParseError error;
    const QJsonArray folders =
        QJsonDocument::fromJson(run.out, &error).object().value(QStringLiteral("folders")).toArray();
    QVERIFY2(error.error == QJsonParseError::NoError, run.out.constData());
    QCOMPARE(folders.size(), 2);
    QCOMPARE(folders.at(1).toObject().value(QStringLiteral("folder")).toString(), good);
    QVERIFY(folders.at(1).toObject().value(QStringLiteral("result")).toObject().contains(QStringLiteral("findings")));
}

QTEST_GUILESS_MAIN(TestTemplates)
#include "tst_templates.moc"
