#include "image/Compile.h"
#include "params/ParGenModel.h"
#include "s7access/S7ProtocolModel.h"
#include "update/JobFile.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

using namespace testsupport;

namespace {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runCli(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(GC_CLI_PATH), args);
    Run run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QJsonArray textsOf(const Run& run)
{
    return QJsonDocument::fromJson(run.out).array();
}

// A configuration folder as the two editing windows save it: parameters and
// one read and one write rule.
struct Configuration
{
    QTemporaryDir dir;
    ParGenModel parameters;
    std::unique_ptr<S7ProtocolModel> rules = std::make_unique<S7ProtocolModel>();

    Configuration()
    {
        parameters.Eth_Conn_Device_Name = QStringLiteral("press-7");
        parameters.Ethernet_TCP_Port = QStringLiteral("502");
        for (S7RuleList* list : {&rules->readList(), &rules->writeList()}) {
            list->setField(1, S7Field::PLC_Address, QStringLiteral("192.168.1.10"));
            list->setField(1, S7Field::PLC_Port, QStringLiteral("102"));
            list->setField(1, S7Field::PLC_Type, QStringLiteral("S71200"));
            list->setField(1, S7Field::Rack, QStringLiteral("0"));
            list->setField(1, S7Field::Slot, QStringLiteral("1"));
            list->setField(1, S7Field::Data_Type, QStringLiteral("Word"));
            list->setField(1, S7Field::Data_Identifier, QStringLiteral("DB"));
            list->setField(1, S7Field::DB_Number, QStringLiteral("5"));
            list->setField(1, S7Field::PLC_Area, QStringLiteral("Inputs (I)"));
            list->setField(1, S7Field::PLC_Add, QStringLiteral("20"));
            list->setField(1, S7Field::PLC_Bit, QStringLiteral("0"));
            list->setField(1, S7Field::PollTime, QStringLiteral("100"));
            list->setField(1, S7Field::Position, QStringLiteral("10"));
            list->setField(1, S7Field::Bit, QStringLiteral("0"));
        }
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString folder() const { return dir.path(); }
    void save()
    {
        QVERIFY(SaveParGen(parameters, path("ParGen.xml")));
        QVERIFY(rules->Save(path("S7_Protocol.xml")));
    }
};

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helpAndUsage();
    void textsPrintsTheEnglishTable();
    void textsAppliesALanguageFile();
    void textsRefusesAMissingFile();

    void compileWritesTheStepFourBytes();
    void compileRefusalsWriteNothing_data();
    void compileRefusalsWriteNothing();
    void validate_data();
    void validate();
    void inspect();
    void jobWritesTheWindowsJob();
    void jobUsage_data();
    void jobUsage();
};

void TestCli::helpAndUsage()
{
    const Run help = runCli({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains("texts"));

    const Run none = runCli({});
    QCOMPARE(none.exitCode, 2);
    const Run unknown = runCli({QStringLiteral("frobnicate")});
    QCOMPARE(unknown.exitCode, 2);
    QVERIFY(unknown.err.contains("frobnicate"));
}

void TestCli::textsPrintsTheEnglishTable()
{
    const Run run = runCli({QStringLiteral("texts")});
    QCOMPARE(run.exitCode, 0);
    const QJsonArray texts = textsOf(run);
    QCOMPARE(texts.size(), 2900);
    QCOMPARE(texts[0].toString(), QStringLiteral("Begin"));
    QCOMPARE(texts[5].toString(), QStringLiteral(" "));
    QCOMPARE(texts[9].toString(), QStringLiteral("None Configuration Opened "));
    QCOMPARE(texts[1270].toString(), QStringLiteral("Error row "));
    QCOMPARE(texts[1460].toString(), QStringLiteral("Are you sure to delete the Row number "));
    QCOMPARE(texts[2899].toString(), QStringLiteral(" "));
}

void TestCli::textsAppliesALanguageFile()
{
    const Run run = runCli({QStringLiteral("texts"), fixture(QStringLiteral("lang/Tricky.lng"))});
    QCOMPARE(run.exitCode, 0);
    const QJsonArray texts = textsOf(run);
    QCOMPARE(texts.size(), 2900);
    QCOMPARE(texts[12].toString(), QStringLiteral("Hello"));
    QCOMPARE(texts[13].toString(), QStringLiteral("Padded line"));
    QCOMPARE(texts[1].toString(), QStringLiteral("Hello")); // "STR15=Hello"
    QCOMPARE(texts[15].toString(), QStringLiteral("New Configuration"));
    QCOMPARE(texts[16].toString(), QStringLiteral("Spaced index"));
    QCOMPARE(texts[17].toString(), QStringLiteral("Update Device UDP")); // "str17" is no entry line
    QCOMPARE(texts[2899].toString(), QStringLiteral("Last entry"));
    QCOMPARE(texts[18].toString(), QStringLiteral("Error! Project not Valid"));
    QCOMPARE(texts[19].toString(), QStringLiteral("New Version Available. Click Here for more Details"));
    QCOMPARE(texts[20].toString(), QStringLiteral("Commented"));
    QCOMPARE(texts[21].toString(), QStringLiteral("a = b"));
    QCOMPARE(texts[9].toString(), QStringLiteral("None Configuration Opened "));
    QCOMPARE(texts[22].toString(), QStringLiteral("Leading pilcrow"));
}

void TestCli::textsRefusesAMissingFile()
{
    const Run run = runCli({QStringLiteral("texts"), QStringLiteral("/nonexistent/Nothing.lng")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    QVERIFY(run.err.contains("Nothing.lng"));
}

void TestCli::compileWritesTheStepFourBytes()
{
    Configuration configuration;
    configuration.save();
    QVERIFY(!QFileInfo::exists(configuration.path("bin"))); // made by the compile

    const Run run = runCli({QStringLiteral("compile"), configuration.folder()});
    QCOMPARE(run.exitCode, 0);
    const CompileResult inProcess =
        Compile_Images(configuration.path("ParGen.xml"), configuration.path("S7_Protocol.xml"));
    QVERIFY(inProcess.ok);
    QCOMPARE(inProcess.images.ruleCount, 2);
    QCOMPARE(readBytes(bank1Path(configuration.folder())), inProcess.images.bank1);
    QCOMPARE(readBytes(bank2Path(configuration.folder())), inProcess.images.bank2);
}

void TestCli::compileRefusalsWriteNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("malformed parameters") << "ParGen.xml" << QByteArray("<Par_Gen><S7_Protocol_IP1>");
    QTest::newRow("malformed rules") << "S7_Protocol.xml" << QByteArray("<S7_Protocol");
    QTest::newRow("rules without write section")
        << "S7_Protocol.xml" << QByteArray("<S7_Protocol><S7_Protocol_Read/></S7_Protocol>");
}

void TestCli::compileRefusalsWriteNothing()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    Configuration configuration;
    configuration.save();
    writeBytes(bank1Path(configuration.folder()), "old bank 1");
    writeBytes(bank2Path(configuration.folder()), "old bank 2");
    writeBytes(configuration.dir.filePath(file), content);

    const Run run = runCli({QStringLiteral("compile"), configuration.folder()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(file.toUtf8()), run.err.constData());
    QCOMPARE(readBytes(bank1Path(configuration.folder())), QByteArray("old bank 1"));
    QCOMPARE(readBytes(bank2Path(configuration.folder())), QByteArray("old bank 2"));

    QCOMPARE(runCli({QStringLiteral("compile"), configuration.path("missing")}).exitCode, 1);
    QCOMPARE(runCli({QStringLiteral("compile")}).exitCode, 2);
}

void TestCli::validate_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");

    QTest::newRow("valid") << "" << 0 << QByteArray();
    QTest::newRow("parameter out of range") << "port" << 1
                                            << QByteArray("Error Ethernet!! UDP Port must be between 0 and 65535 and "
                                                          "different from 10000\n");
    QTest::newRow("parameters checked before rules") << "port+rule" << 1
                                                     << QByteArray("Error Ethernet!! UDP Port must be between 0 and "
                                                                   "65535 and different from 10000\n");
    QTest::newRow("rule out of range") << "rule" << 1
                                       << QByteArray("Error row 1!! [S7comm Write] Position must be between 0 and "
                                                     "1499\n");
    QTest::newRow("malformed parameters") << "malformed" << 2 << QByteArray();
    QTest::newRow("rule without attribute") << "attribute" << 2 << QByteArray();
}

void TestCli::validate()
{
    QFETCH(QString, change);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);

    Configuration configuration;
    if (change.contains(QStringLiteral("port")))
        configuration.parameters.Ethernet_UDP_Port = QStringLiteral("10000");
    if (change.contains(QStringLiteral("rule")))
        configuration.rules->writeList().setField(1, S7Field::Position, QStringLiteral("1500"));
    configuration.save();
    if (change == QStringLiteral("malformed"))
        writeBytes(configuration.path("ParGen.xml"), "<Par_Gen>");
    if (change == QStringLiteral("attribute")) {
        QByteArray rules = readBytes(configuration.path("S7_Protocol.xml"));
        rules.replace("PLC_Port=", "Port=");
        writeBytes(configuration.path("S7_Protocol.xml"), rules);
    }

    const Run run = runCli({QStringLiteral("validate"), configuration.folder()});
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    if (exitCode == 2)
        QVERIFY(!run.err.isEmpty());
}

void TestCli::inspect()
{
    Configuration configuration;
    configuration.save();
    QCOMPARE(runCli({QStringLiteral("compile"), configuration.folder()}).exitCode, 0);

    const Run text = runCli({QStringLiteral("inspect"), configuration.folder()});
    QCOMPARE(text.exitCode, 0);
    QVERIFY2(text.out.contains("Device_Name") && text.out.contains("press-7"), text.out.constData());
    QVERIFY(text.out.contains("matches"));
    QVERIFY(text.out.contains("192.168.1.10:102"));

    const Run json = runCli({QStringLiteral("inspect"), QStringLiteral("--json"), bank1Path(configuration.folder()),
                             bank2Path(configuration.folder())});
    QCOMPARE(json.exitCode, 0);
    const QJsonObject decoded = QJsonDocument::fromJson(json.out).object();
    QCOMPARE(decoded.value(QStringLiteral("ruleCount")).toInt(), 2);
    QCOMPARE(decoded.value(QStringLiteral("block")).toObject().value(QStringLiteral("Eth_TCP_Port")).toInt(), 502);
    const QJsonArray rules = decoded.value(QStringLiteral("rules")).toArray();
    QCOMPARE(rules.at(1).toObject().value(QStringLiteral("list")).toString(), QStringLiteral("write"));
    QCOMPARE(rules.at(1).toObject().value(QStringLiteral("PLC_Area")).toString(), QStringLiteral("Inputs (I)"));
    QVERIFY(decoded.value(QStringLiteral("checksum")).toObject().value(QStringLiteral("matches")).toBool());

    writeBytes(bank2Path(configuration.folder()), "short");
    const Run damaged = runCli({QStringLiteral("inspect"), configuration.folder()});
    QCOMPARE(damaged.exitCode, 1);
    QVERIFY(damaged.err.contains("28672"));
}

void TestCli::jobWritesTheWindowsJob()
{
    Configuration configuration;
    QTemporaryDir programFolder;
    const Run run = runCli({QStringLiteral("job"), configuration.folder(), QStringLiteral("--ip"),
                            QStringLiteral("192.168.010.5.6"), QStringLiteral("--option"), QStringLiteral("0"),
                            QStringLiteral("--read-back"), QStringLiteral("0"), QStringLiteral("--program-folder"),
                            programFolder.path()});
    QCOMPARE(run.exitCode, 0);

    UpdateJob expected;
    expected.octets = {QStringLiteral("192"), QStringLiteral("168"), QStringLiteral("010"), QStringLiteral("5.6")};
    expected.updateOption = 0;
    expected.readBack = false;
    expected.Prog_Folder = programFolder.path();
    expected.Master_Folder = programFolder.filePath(QStringLiteral("MASTER"));
    expected.Conf_Folder = configuration.folder();
    QString error;
    QCOMPARE(readBytes(jobFilePath(programFolder.path())), jobDocument(expected, &error).value());
}

void TestCli::jobUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    const QString ip = QStringLiteral("--ip");
    const QString option = QStringLiteral("--option");
    const QString readBack = QStringLiteral("--read-back");
    QTest::newRow("no ip") << QStringList{"DIR", option, "1", readBack, "1"} << 2;
    QTest::newRow("option 3") << QStringList{"DIR", ip, "1.2.3.4", option, "3", readBack, "1"} << 2;
    QTest::newRow("read back yes") << QStringList{"DIR", ip, "1.2.3.4", option, "1", readBack, "yes"} << 2;
    QTest::newRow("value missing") << QStringList{"DIR", ip, "1.2.3.4", option, "1", readBack} << 2;
    QTest::newRow("unknown flag") << QStringList{"DIR", "--force", ip, "1.2.3.4", option, "1", readBack, "1"} << 2;
    QTest::newRow("no such folder") << QStringList{"DIR/missing", ip, "1.2.3.4", option, "1", readBack, "1"} << 1;
}

void TestCli::jobUsage()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    args.replaceInStrings(QStringLiteral("DIR"), dir.path());
    const Run run = runCli(QStringList{QStringLiteral("job")} + args + QStringList{"--program-folder", dir.path()});
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(!run.err.isEmpty());
    QVERIFY(!QFileInfo::exists(jobFilePath(dir.path())));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
