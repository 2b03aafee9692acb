#include "common/ConfigurationLock.h"
#include "common/Paths.h"
#include "common/SafeFile.h"
#include "common/ShownText.h"
#include "common/WaitClock.h"
#include "image/Compile.h"
#include "params/ParGenModel.h"
#include "s7access/S7Csv.h"
#include "s7access/S7ProtocolModel.h"
#include "update/JobFile.h"

#include "CliRun.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <iterator>
#include <optional>

using namespace clitest;
using namespace testsupport;

namespace {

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
    QString rulesPath() const { return path("S7_Protocol.xml"); }
    QString folder() const { return dir.path(); }
    void save()
    {
        QVERIFY(SaveParGen(parameters, path("ParGen.xml")));
        QVERIFY(rules->Save(path("S7_Protocol.xml")));
    }
};

// The rules of a folder's S7_Protocol.xml as the editor loads them.
std::unique_ptr<S7ProtocolModel> loadedRules(const QString& path)
{
    auto rules = std::make_unique<S7ProtocolModel>();
    if (!rules->Load(path).ok())
        return nullptr;
    return rules;
}

// Texts that only survive a round trip when every layer keeps them exactly.
void fillTrickyTexts(S7ProtocolModel& rules)
{
    rules.readList().setField(1, S7Field::Mnemonic, QStringLiteral("Pump, \"main\"\r\nline 2 \u00e9"));
    rules.readList().setField(1, S7Field::PLC_Type, QStringLiteral(" S7300\t"));
    rules.readList().setField(2, S7Field::PLC_Address, QStringLiteral("10.0.0.2"));
    rules.readList().setField(2, S7Field::Enable, QStringLiteral("N"));
    rules.readList().setField(2, S7Field::Data_Type, QStringLiteral("semi;colon\nLF"));
    rules.readList().setField(2, S7Field::Mnemonic, QStringLiteral("=1+1"));
    rules.writeList().setField(1, S7Field::OnChange, QStringLiteral("Y"));
    rules.writeList().setField(1, S7Field::Mnemonic, QStringLiteral("\"\"\u20ac\U0001D11E"));
}

#ifndef Q_OS_WIN
struct RawRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The command line with arguments as bytes, which QProcess would take as
// UTF-8 text and change.
RawRun runCliWithBytes(const QList<QByteArray>& args)
{
    RawRun run;
    QTemporaryDir streams;
    const QByteArray outPath = QFile::encodeName(streams.filePath(QStringLiteral("out")));
    const QByteArray errPath = QFile::encodeName(streams.filePath(QStringLiteral("err")));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QByteArray program = GC_CLI_PATH;
    std::vector<char*> argv{program.data()};
    QList<QByteArray> copies = args;
    for (QByteArray& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid)
        return run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    run.out = readBytes(streams.filePath(QStringLiteral("out")));
    run.err = readBytes(streams.filePath(QStringLiteral("err")));
    return run;
}
#endif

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
    void compilesAtOnceTakeTurns();
    void writersWaitForAConfigurationInUse_data();
    void writersWaitForAConfigurationInUse();
    void validate_data();
    void validate();
    void inspect();
    void checkFindsNothingInAPlainConfiguration();
    void checkReportsTheFindings();
    void checkRefusals_data();
    void checkRefusals();
    void terminalGetsNoActingCharacters_data();
    void terminalGetsNoActingCharacters();
    void jobWritesTheWindowsJob();
    void jobUsage_data();
    void jobUsage();

    void exportWritesTheListAsCsv();
    void exportRefusesALinkAndABrokenFile();
    void csvUsage_data();
    void csvUsage();
    void importReplacesOneList();
    void importRefusalsWriteNothing_data();
    void importRefusalsWriteNothing();
    void importThatWouldOutgrowTheLoadersWritesNothing_data();
    void importThatWouldOutgrowTheLoadersWritesNothing();
    void csvRoundTripOnBytes();
    void pathsThatAreNoUtf8_data();
    void pathsThatAreNoUtf8();
};

void TestCli::helpAndUsage()
{
    const Run help = runCli({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains("texts"));
    QVERIFY(help.out.contains("export DIR --list read|write [--output FILE]"));
    QVERIFY(help.out.contains("import DIR --list read|write FILE"));
    QVERIFY(help.out.contains("check [--json] DIR"));
    QVERIFY(help.out.contains("report DIR --output FILE [--language LANGUAGE_FILE]"));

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

void TestCli::compilesAtOnceTakeTurns()
{
    if (runningUnderWine())
        QSKIP("Under wine the bank pair is swapped in by setting bin aside; a reader looking into bin at that "
              "moment can make the rename fail (\"File already exists\"), seen once in many runs");
    // Two scripts compile one configuration over and over at the same time,
    // while a reader looks at bin: every compile succeeds, every look finds
    // a whole pair, and the user's file in bin stays where it is.
    Configuration configuration;
    configuration.save();
    const QString folder = configuration.folder();
    const CompileResult expected =
        Compile_Images(configuration.path("ParGen.xml"), configuration.path("S7_Protocol.xml"));
    QVERIFY(expected.ok);
    QCOMPARE(runCli({QStringLiteral("compile"), folder}).exitCode, 0);
    const QString notes = joinPath(configuration.path("bin"), QStringLiteral("notes.txt"));
    writeBytes(notes, "mine");

    // Each script runs the command line 40 times in a row and stops at the
    // first failure; started from here rather than from a shell, so the test
    // runs the same on every system.
    constexpr int Runs = 40;
    struct Script
    {
        QProcess process;
        int started = 0;
        QByteArray failure; // the standard error of a compile that failed
    };
    Script scripts[2];
    const auto goOn = [&folder](Script& script) {
        if (!script.failure.isNull() || script.process.state() != QProcess::NotRunning)
            return;
        if (script.started > 0 &&
            (script.process.exitStatus() != QProcess::NormalExit || script.process.exitCode() != 0)) {
            script.failure =
                "compile " + QByteArray::number(script.started) + ": " + script.process.readAllStandardError();
            return;
        }
        if (script.started == Runs)
            return;
        ++script.started;
        script.process.setStandardOutputFile(QProcess::nullDevice());
        script.process.start(QStringLiteral(GC_CLI_PATH), {QStringLiteral("compile"), folder});
    };
    const auto running = [&scripts] {
        return std::any_of(std::begin(scripts), std::end(scripts), [](const Script& script) {
            return script.failure.isNull() && (script.started < Runs || script.process.state() != QProcess::NotRunning);
        });
    };
    // Where folders cannot be exchanged in one step (Windows), bin is missing
    // for a moment while the new one takes its place, so a look may find no
    // file; it never finds a file of another length or content.
#ifdef Q_OS_WIN
    constexpr bool MayBeMissing = true;
#else
    constexpr bool MayBeMissing = false;
#endif
    const auto whole = [](const QByteArray& found, const QByteArray& written) {
        return found == written || (MayBeMissing && found.isEmpty());
    };
    for (Script& script : scripts)
        goOn(script);
    int looks = 0;
    while (running()) {
        const QByteArray bank1 = readBytes(bank1Path(folder));
        const QByteArray bank2 = readBytes(bank2Path(folder));
        QVERIFY2(whole(bank1, expected.images.bank1) && whole(bank2, expected.images.bank2),
                 qPrintable(QStringLiteral("look %1 found bank files of %2 and %3 bytes")
                                .arg(looks)
                                .arg(bank1.size())
                                .arg(bank2.size())));
        ++looks;
        for (Script& script : scripts) {
            script.process.waitForFinished(5);
            goOn(script);
        }
    }
    for (Script& script : scripts) {
        goOn(script); // the last compile's end
        QVERIFY2(script.failure.isNull(), script.failure.constData());
        QCOMPARE(script.started, Runs);
    }
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("bin"), QStringLiteral("ParGen.xml"), QStringLiteral("S7_Protocol.xml")}));
    QCOMPARE(QDir(configuration.path("bin")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("bank1.bin"), QStringLiteral("bank2.bin"), QStringLiteral("notes.txt")}));
    QCOMPARE(readBytes(notes), QByteArray("mine"));
}

void TestCli::writersWaitForAConfigurationInUse_data()
{
    QTest::addColumn<int>("heldMs"); // how long the other writer keeps the configuration
    QTest::addColumn<bool>("written");
    QTest::newRow("released meanwhile") << 1000 << true;
    // Long past the wait: a process that starts slowly (a loaded machine,
    // wine) still gives up well before; a passing run does not wait for it.
    QTest::newRow("held past the wait") << Configuration_Lock_Wait_Ms + 20000 << false;
}

void TestCli::writersWaitForAConfigurationInUse()
{
    // While another compile or save holds the configuration, the commands
    // that write it wait; past the wait they say so and write nothing.
    QFETCH(int, heldMs);
    QFETCH(bool, written);
    Configuration configuration;
    configuration.save();
    const QString folder = configuration.folder();
    QCOMPARE(runCli({QStringLiteral("compile"), folder}).exitCode, 0);
    writeBytes(bank1Path(folder), "old bank 1");
    const QByteArray rulesBefore = readBytes(configuration.rulesPath());
    const QString csv = configuration.path("rules.csv");
    writeBytes(csv, "PLC_Address\r\n10.0.0.9\r\n");

    SleepingWaitClock clock;
    std::optional<ConfigurationLock> held = ConfigurationLock::take(folder, configuration.rulesPath(), clock);
    QVERIFY(held->held());
    QProcess compile;
    QProcess import;
    compile.start(QStringLiteral(GC_CLI_PATH), {QStringLiteral("compile"), folder});
    import.start(QStringLiteral(GC_CLI_PATH),
                 {QStringLiteral("import"), folder, QStringLiteral("--list"), QStringLiteral("read"), csv});
    QVERIFY(compile.waitForStarted() && import.waitForStarted());
    // Released in time, the compile still waits then; held too long, it has
    // given up by then, and so has the import (started a moment later)
    // before the configuration is let go.
    QCOMPARE(compile.waitForFinished(heldMs), !written);
    QVERIFY(written || import.waitForFinished(heldMs));
    held.reset();

    for (QProcess* command : {&compile, &import}) {
        QVERIFY(command->state() == QProcess::NotRunning || command->waitForFinished(60000));
        const QByteArray err = command->readAllStandardError();
        QCOMPARE(command->exitCode(), written ? 0 : 1);
        if (!written) {
            QVERIFY2(err.contains("Another compile or save of the configuration") &&
                         err.contains(QDir::toNativeSeparators(folder).toUtf8()),
                     err.constData());
        }
    }
    QCOMPARE(readBytes(bank1Path(folder)) == "old bank 1", !written);
    QCOMPARE(readBytes(configuration.rulesPath()) == rulesBefore, !written);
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

void TestCli::checkFindsNothingInAPlainConfiguration()
{
    // The same Word at the same position in both lists: two arrays, no overlap.
    Configuration configuration;
    configuration.save();
    const Run text = runCli({QStringLiteral("check"), configuration.folder()});
    QCOMPARE(text.exitCode, 0);
    QCOMPARE(text.out, QByteArray());
    QCOMPARE(text.err, QByteArray());

    const Run json = runCli({QStringLiteral("check"), QStringLiteral("--json"), configuration.folder()});
    QCOMPARE(json.exitCode, 0);
    const QJsonObject object = QJsonDocument::fromJson(json.out).object();
    QCOMPARE(object.keys(), (QStringList{"bytes_used", "connections", "findings"}));
    QCOMPARE(object.value(QStringLiteral("findings")).toArray(), QJsonArray());
    const QJsonArray connections = object.value(QStringLiteral("connections")).toArray();
    QCOMPARE(connections.size(), 1);
    const QJsonObject connection = connections.at(0).toObject();
    QCOMPARE(connection.value(QStringLiteral("address")).toString(), QStringLiteral("192.168.1.10"));
    QCOMPARE(connection.value(QStringLiteral("port")).toInt(), 102);
    QCOMPARE(connection.value(QStringLiteral("read_rules")).toInt(), 1);
    QCOMPARE(connection.value(QStringLiteral("write_rules")).toInt(), 1);
    const QJsonObject used = object.value(QStringLiteral("bytes_used")).toObject();
    QCOMPARE(used.value(QStringLiteral("read")).toInt(), 2);
    QCOMPARE(used.value(QStringLiteral("write")).toInt(), 2);

    // Nothing is written into the folder.
    QVERIFY(!QFileInfo::exists(configuration.path("bin")));
}

void TestCli::checkReportsTheFindings()
{
    // Read row 3 overlaps row 1 (row 2 is disabled and no record); write
    // row 2 runs past the end of its array; a hand-added read row 513 is
    // compiled although the editor never shows it.
    Configuration configuration;
    S7RuleList& read = configuration.rules->readList();
    S7RuleList& write = configuration.rules->writeList();
    for (int row : {2, 3}) {
        for (S7Field field : read.fields())
            read.setField(row, field, read.field(1, field));
    }
    read.setField(2, S7Field::Enable, QStringLiteral("N"));
    read.setField(3, S7Field::Data_Type, QStringLiteral("Bit"));
    read.setField(3, S7Field::Position, QStringLiteral("11"));
    read.setField(3, S7Field::Bit, QStringLiteral("7"));
    read.setField(3, S7Field::PLC_Port, QStringLiteral("1102"));
    for (S7Field field : write.fields())
        write.setField(2, field, write.field(1, field));
    write.setField(2, S7Field::Data_Type, QStringLiteral("String"));
    write.setField(2, S7Field::String_Len, QStringLiteral("20"));
    write.setField(2, S7Field::Position, QStringLiteral("1490"));
    configuration.save();
    QByteArray xml = readBytes(configuration.rulesPath());
    const qsizetype readEnd = xml.indexOf("</S7_Protocol_Read>");
    const qsizetype firstRow = xml.indexOf("<row");
    const QByteArray row = xml.mid(firstRow, xml.indexOf("/>", firstRow) + 2 - firstRow);
    QByteArray disabled = row;
    disabled.replace("Enable=\"Y\"", "Enable=\"N\"");
    QByteArray added;
    for (int i = 4; i <= 512; ++i)
        added += disabled;
    added += QByteArray(row).replace("Position=\"10\"", "Position=\"100\"");
    xml.insert(readEnd, added);
    writeBytes(configuration.rulesPath(), xml);

    const Run text = runCli({QStringLiteral("check"), configuration.folder()});
    QCOMPARE(text.exitCode, 1);
    QCOMPARE(text.err, QByteArray());
    QCOMPARE(QString::fromUtf8(text.out).split(u'\n'),
             (QStringList{"read row 3 (record 1): overlap, byte 11 bit 7 is also used by row 1 (record 0)",
                          "read row 513 (record 2): unedited, bytes 100-101 come from a row past the 512th, which the "
                          "editor neither shows nor checks",
                          "write row 2 (record 4): overflow, bytes 1490-1509 run past the last byte, 1499", ""}));

    const Run json = runCli({QStringLiteral("check"), configuration.folder(), QStringLiteral("--json")});
    QCOMPARE(json.exitCode, 1);
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray findings = object.value(QStringLiteral("findings")).toArray();
    QCOMPARE(findings.size(), 3);
    struct Expected
    {
        const char* kind;
        const char* list;
        int row;
        int record;
        int firstByte;
        int lastByte;
        int otherRow; // 0: no other_row and other_record
        int otherRecord;
    };
    const Expected expected[] = {{"overlap", "read", 3, 1, 11, 11, 1, 0},
                                 {"unedited", "read", 513, 2, 100, 101, 0, 0},
                                 {"overflow", "write", 2, 4, 1490, 1509, 0, 0}};
    for (int i = 0; i < findings.size(); ++i) {
        const QJsonObject f = findings.at(i).toObject();
        const Expected& e = expected[i];
        QCOMPARE(f.value(QStringLiteral("kind")).toString(), QString::fromLatin1(e.kind));
        QCOMPARE(f.value(QStringLiteral("list")).toString(), QString::fromLatin1(e.list));
        QCOMPARE(f.value(QStringLiteral("row")).toInt(), e.row);
        QCOMPARE(f.value(QStringLiteral("record")).toInt(), e.record);
        QCOMPARE(f.value(QStringLiteral("first_byte")).toInt(), e.firstByte);
        QCOMPARE(f.value(QStringLiteral("last_byte")).toInt(), e.lastByte);
        if (e.otherRow) {
            QCOMPARE(f.size(), 8);
            QCOMPARE(f.value(QStringLiteral("other_row")).toInt(), e.otherRow);
            QCOMPARE(f.value(QStringLiteral("other_record")).toInt(), e.otherRecord);
        } else {
            QCOMPARE(f.size(), 6);
            QVERIFY(!f.contains(QStringLiteral("other_row")) && !f.contains(QStringLiteral("other_record")));
        }
    }
    const QJsonArray connections = object.value(QStringLiteral("connections")).toArray();
    QCOMPARE(connections.size(), 2);
    const QJsonObject first = connections.at(0).toObject();
    const QJsonObject second = connections.at(1).toObject();
    QCOMPARE(first.value(QStringLiteral("address")).toString(), QStringLiteral("192.168.1.10"));
    QCOMPARE(first.value(QStringLiteral("port")).toInt(), 102);
    QCOMPARE(first.value(QStringLiteral("read_rules")).toInt(), 2);
    QCOMPARE(first.value(QStringLiteral("write_rules")).toInt(), 2);
    QCOMPARE(second.value(QStringLiteral("address")).toString(), QStringLiteral("192.168.1.10"));
    QCOMPARE(second.value(QStringLiteral("port")).toInt(), 1102);
    QCOMPARE(second.value(QStringLiteral("read_rules")).toInt(), 1);
    QCOMPARE(second.value(QStringLiteral("write_rules")).toInt(), 0);
    const QJsonObject used = object.value(QStringLiteral("bytes_used")).toObject();
    QCOMPARE(used.value(QStringLiteral("read")).toInt(), 2 + 2);
    QCOMPARE(used.value(QStringLiteral("write")).toInt(), 2 + 10);
}

void TestCli::checkRefusals_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("malformed rules") << "rules" << QByteArray("S7_Protocol.xml");
    QTest::newRow("rules without write section") << "section" << QByteArray("S7_Protocol_Write");
    QTest::newRow("malformed parameters") << "parameters" << QByteArray("ParGen.xml");
    QTest::newRow("no such folder") << "folder" << QByteArray("no configuration folder");
    QTest::newRow("no folder given") << "usage" << QByteArray("usage: gc20417-cli check");
    QTest::newRow("unknown flag") << "flag" << QByteArray("usage: gc20417-cli check");
}

void TestCli::checkRefusals()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, message);
    Configuration configuration;
    configuration.save();
    QStringList args{QStringLiteral("check"), configuration.folder()};
    if (change == QStringLiteral("rules"))
        writeBytes(configuration.rulesPath(), "<S7_Protocol><S7_Protocol_Read>");
    else if (change == QStringLiteral("section"))
        writeBytes(configuration.rulesPath(), "<S7_Protocol><S7_Protocol_Read/></S7_Protocol>");
    else if (change == QStringLiteral("parameters"))
        writeBytes(configuration.path("ParGen.xml"), "<Par_Gen>");
    else if (change == QStringLiteral("folder"))
        args[1] = configuration.path("missing");
    else if (change == QStringLiteral("usage"))
        args.removeLast();
    else if (change == QStringLiteral("flag"))
        args.append(QStringLiteral("--verbose"));

    for (bool json : {false, true}) {
        const Run run = runCli(json ? args + QStringList{QStringLiteral("--json")} : args);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.contains(message), run.err.constData());
    }
}

void TestCli::terminalGetsNoActingCharacters_data()
{
    QTest::addColumn<QStringList>("args"); // "@": the configuration folder, "#": a language file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("onStandardError");
    QTest::addColumn<QByteArray>("shown");
    const QString json = QStringLiteral("--json");
    QTest::newRow("inspect, the device name")
        << QStringList{"inspect", "@"} << 0 << false << QByteArray("Device_Name           \\x1b]0;owned\\x07\\u009b");
    QTest::newRow("inspect --json, the device name")
        << QStringList{"inspect", json, "@"} << 0 << false
        << QByteArray("\"Device_Name\": \"\\u001b]0;owned\\u0007\\u009b\"");
    QTest::newRow("validate, a loader's message quoting the file")
        << QStringList{"validate", "@"} << 2 << true << QByteArray("Entity 'x\\u202e\\u009b2J' not declared");
    QTest::newRow("check, a loader's message quoting the file")
        << QStringList{"check", "@"} << 2 << true << QByteArray("Entity 'x\\u202e\\u009b2J' not declared");
    QTest::newRow("check, a path") << QStringList{"check", "@/\x1b[2J"} << 2 << true
                                   << QByteArray("no configuration folder at ");
    QTest::newRow("texts, a language file's text")
        << QStringList{"texts", "#"} << 0 << false << QByteArray("\"clear\\u001b[2J \\u202eright to left\"");
}

// Whatever a bank file, a configuration file, a language file or an argument
// holds, what a command prints holds no control character (but the line
// ends of its own layout) and no bidirectional override: each is escaped as
// the text shows it, or as JSON escapes it.
void TestCli::terminalGetsNoActingCharacters()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(bool, onStandardError);
    QFETCH(QByteArray, shown);

    Configuration configuration;
    configuration.save();
    QCOMPARE(runCli({QStringLiteral("compile"), configuration.folder()}).exitCode, 0);
    // The device name as a bank file may hold it: any byte up to its 31st.
    QByteArray bank1 = readBytes(bank1Path(configuration.folder()));
    const qsizetype name = bank1.indexOf("press-7");
    QVERIFY(name > 0);
    bank1.replace(name, 11, QByteArray("\x1b]0;owned\x07\x9b"));
    writeBytes(bank1Path(configuration.folder()), bank1);
    // A reference to an undeclared entity, which the loader quotes.
    writeBytes(configuration.path("ParGen.xml"), "<Par_Gen>&x\xE2\x80\xAE\xC2\x9B"
                                                 "2J;</Par_Gen>");
    const QString language = configuration.path("Hostile.lng");
    writeBytes(language, "STR1 = clear\x1b[2J \xE2\x80\xAEright to left\r\n");
    for (QString& arg : args) {
        arg.replace(u'@', configuration.folder());
        arg.replace(u'#', language);
    }

    const Run run = runCli(args);
    QCOMPARE(run.exitCode, exitCode);
    const QByteArray& printed = onStandardError ? run.err : run.out;
    QVERIFY2(printed.contains(shown), printed.constData());
    for (const QByteArray& stream : {run.out, run.err}) {
        const QString text = QString::fromUtf8(stream);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            QVERIFY2(c == u'\n' || !isEscapedWhenShown(c.unicode()),
                     qPrintable(QStringLiteral("U+%1 at %2").arg(c.unicode(), 4, 16).arg(i)));
        }
    }
    if (args.contains(QStringLiteral("--json"))) {
        const QJsonObject block = QJsonDocument::fromJson(run.out).object().value(QStringLiteral("block")).toObject();
        QCOMPARE(block.value(QStringLiteral("Device_Name")).toString(), QStringLiteral("\x1b]0;owned\x07\u009b"));
    } else if (args.first() == u"texts") {
        QCOMPARE(textsOf(run).at(1).toString(), QStringLiteral("clear\x1b[2J \u202eright to left"));
    } else if (args.first() == u"check" && !args.last().endsWith(u"[2J")) {
        QVERIFY(run.out.isEmpty());
    }
    if (args.last().endsWith(u"[2J"))
        QVERIFY2(run.err.contains("\\x1b[2J"), run.err.constData());
}

void TestCli::jobWritesTheWindowsJob()
{
    Configuration configuration;
    QTemporaryDir programFolder;
    const Run run =
        runCli({QStringLiteral("job"), configuration.folder(), QStringLiteral("--ip"), QStringLiteral("192.168.010.5"),
                QStringLiteral("--option"), QStringLiteral("0"), QStringLiteral("--read-back"), QStringLiteral("0"),
                QStringLiteral("--program-folder"), programFolder.path()});
    QCOMPARE(run.exitCode, 0);

    UpdateJob expected;
    expected.octets = {QStringLiteral("192"), QStringLiteral("168"), QStringLiteral("010"), QStringLiteral("5")};
    expected.updateOption = 0;
    expected.readBack = false;
    expected.Job_Folder = programFolder.path();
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
    // An address the update window would not ping is refused as it would be.
    QTest::newRow("octet over 255") << QStringList{"DIR", ip, "999.0.0.1", option, "1", readBack, "1"} << 2;
    QTest::newRow("no address") << QStringList{"DIR", ip, "abc", option, "1", readBack, "1"} << 2;
    QTest::newRow("five parts") << QStringList{"DIR", ip, "192.168.1.5.6", option, "1", readBack, "1"} << 2;
    QTest::newRow("three parts") << QStringList{"DIR", ip, "192.168.1", option, "1", readBack, "1"} << 2;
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

void TestCli::exportWritesTheListAsCsv()
{
    Configuration configuration;
    fillTrickyTexts(*configuration.rules);
    configuration.save();
    const QByteArray rulesBefore = readBytes(configuration.rulesPath());
    const auto rules = loadedRules(configuration.rulesPath());
    QVERIFY(rules);

    // Standard output carries the bytes unchanged: CRLF, quotes, UTF-8.
    const Run read =
        runCli({QStringLiteral("export"), configuration.folder(), QStringLiteral("--list"), QStringLiteral("read")});
    QCOMPARE(read.exitCode, 0);
    QVERIFY(read.err.isEmpty());
    QCOMPARE(read.out, s7ListToCsv(rules->readList()));
    QVERIFY(read.out.startsWith("Enable,PLC_Address,PLC_Port,"));
    QVERIFY(read.out.contains(",\"Pump, \"\"main\"\"\r\nline 2 \xC3\xA9\"\r\n"));
    QCOMPARE(read.out.count("\r\n"), 4); // header, two rules, one line break inside quotes
    // A spreadsheet finds no formula to run.
    QVERIFY(read.out.contains(",'=1+1\r\n"));

    const QString output = configuration.path("write.csv");
    const Run write = runCli({QStringLiteral("export"), QStringLiteral("--output"), output, QStringLiteral("--list"),
                              QStringLiteral("write"), configuration.folder()});
    QCOMPARE(write.exitCode, 0);
    QCOMPARE(readBytes(output), s7ListToCsv(rules->writeList()));
    QVERIFY(readBytes(output).contains(",100,Y,,10,0,,,\"\"\"\"\"\xE2\x82\xAC\xF0\x9D\x84\x9E\"\r\n"));
    QCOMPARE(readBytes(configuration.rulesPath()), rulesBefore);

    // No S7_Protocol.xml: the lists are fresh, and nothing is created.
    QTemporaryDir empty;
    const Run fresh =
        runCli({QStringLiteral("export"), empty.path(), QStringLiteral("--list"), QStringLiteral("write")});
    QCOMPARE(fresh.exitCode, 0);
    QCOMPARE(fresh.out, s7ListToCsv(S7RuleList(S7ListKind::Write)));
    QVERIFY(fresh.out.endsWith(",SwapWord,Mnemonic\r\n"));
    QCOMPARE(QDir(empty.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestCli::exportRefusesALinkAndABrokenFile()
{
    Configuration configuration;
    configuration.save();
    const QString target = configuration.path("elsewhere.csv");
    writeBytes(target, "not ours");
    const QString link = configuration.path("list.csv");
    GC_MAKE_LINK(target, link);

    const Run linked = runCli({QStringLiteral("export"), configuration.folder(), QStringLiteral("--list"),
                               QStringLiteral("read"), QStringLiteral("--output"), link});
    QCOMPARE(linked.exitCode, 1);
    QVERIFY2(linked.err.contains("link"), linked.err.constData());
    QCOMPARE(readBytes(target), QByteArray("not ours"));
    QVERIFY(QFileInfo(link).isSymLink());

    writeBytes(configuration.rulesPath(), "<S7_Protocol><S7_Protocol_Read>");
    const Run broken =
        runCli({QStringLiteral("export"), configuration.folder(), QStringLiteral("--list"), QStringLiteral("read")});
    QCOMPARE(broken.exitCode, 1);
    QVERIFY(broken.out.isEmpty());
    QVERIFY2(broken.err.contains("S7_Protocol.xml"), broken.err.constData());
}

void TestCli::csvUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    const QString list = QStringLiteral("--list");
    QTest::newRow("export without list") << QStringList{"export", "DIR"} << 2;
    QTest::newRow("export list both") << QStringList{"export", "DIR", list, "both"} << 2;
    QTest::newRow("export list twice") << QStringList{"export", "DIR", list, "read", list, "write"} << 2;
    QTest::newRow("export output without value") << QStringList{"export", "DIR", list, "read", "--output"} << 2;
    QTest::newRow("export two folders") << QStringList{"export", "DIR", "DIR", list, "read"} << 2;
    QTest::newRow("export unknown flag") << QStringList{"export", "DIR", list, "read", "--force"} << 2;
    QTest::newRow("export no such folder") << QStringList{"export", "DIR/missing", list, "read"} << 1;
    QTest::newRow("import without file") << QStringList{"import", "DIR", list, "read"} << 2;
    QTest::newRow("import with output") << QStringList{"import", "DIR", list, "read", "FILE", "--output", "x"} << 2;
    QTest::newRow("import list capitalised") << QStringList{"import", "DIR", list, "Read", "FILE"} << 2;
    QTest::newRow("import no such folder") << QStringList{"import", "DIR/missing", list, "read", "FILE"} << 1;
}

void TestCli::csvUsage()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rules.csv"));
    writeBytes(file, "PLC_Address\n1.2.3.4\n");
    args.replaceInStrings(QStringLiteral("DIR"), dir.path());
    args.replaceInStrings(QStringLiteral("FILE"), file);
    const Run run = runCli(args);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(run.out.isEmpty());
    QVERIFY(!run.err.isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("S7_Protocol.xml"))));
}

void TestCli::importReplacesOneList()
{
    Configuration configuration;
    fillTrickyTexts(*configuration.rules);
    configuration.save();
    const QString csv = configuration.path("write.csv");
    writeBytes(csv, "\xEF\xBB\xBFMnemonic;PLC_ADDRESS;Enable\n\"Valve \"\"3\"\"\";10.1.1.1;N\n\"a;b\";10.1.1.2\n");

    const Run run = runCli(
        {QStringLiteral("import"), configuration.folder(), QStringLiteral("--list"), QStringLiteral("write"), csv});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.err.isEmpty());

    // The file as the editor's OK writes it: the read list as it was, the
    // write list from the CSV, fresh values where the CSV has no column.
    auto expected = std::make_unique<S7ProtocolModel>();
    for (int rule = 1; rule <= 2; ++rule) {
        for (S7Field field : expected->readList().fields())
            expected->readList().setField(rule, field, configuration.rules->readList().field(rule, field));
    }
    expected->writeList().setField(1, S7Field::Mnemonic, QStringLiteral("Valve \"3\""));
    expected->writeList().setField(1, S7Field::PLC_Address, QStringLiteral("10.1.1.1"));
    expected->writeList().setField(1, S7Field::Enable, QStringLiteral("N"));
    expected->writeList().setField(2, S7Field::Mnemonic, QStringLiteral("a;b"));
    expected->writeList().setField(2, S7Field::PLC_Address, QStringLiteral("10.1.1.2"));
    QString error;
    QCOMPARE(readBytes(configuration.rulesPath()), expected->toXml(&error).value());

    // A folder without S7_Protocol.xml gets one.
    QTemporaryDir empty;
    QCOMPARE(runCli({QStringLiteral("import"), empty.path(), QStringLiteral("--list"), QStringLiteral("read"), csv})
                 .exitCode,
             0);
    const auto created = loadedRules(QDir(empty.path()).filePath(QStringLiteral("S7_Protocol.xml")));
    QVERIFY(created);
    QCOMPARE(created->readList().extent(), 2);
    QCOMPARE(created->readList().field(2, S7Field::Mnemonic), QStringLiteral("a;b"));
    QCOMPARE(created->writeList().extent(), 0);

    // Rules after a rule without an address are not saved, as in the editor;
    // the command says so.
    writeBytes(csv, "PLC_Address,Mnemonic\n1.1.1.1,one\n,two\n3.3.3.3,three\n");
    const Run gap =
        runCli({QStringLiteral("import"), empty.path(), QStringLiteral("--list"), QStringLiteral("read"), csv});
    QCOMPARE(gap.exitCode, 0);
    QVERIFY2(gap.err.contains("ends at row 1,") && gap.err.contains("row 2 of"), gap.err.constData());
    QCOMPARE(loadedRules(QDir(empty.path()).filePath(QStringLiteral("S7_Protocol.xml")))->readList().extent(), 1);

    // A spreadsheet's ANSI CSV is read as Windows-1252, and the command says so.
    writeBytes(csv, "PLC_Address;Mnemonic\r\n1.1.1.1;K\xFChlwasser 40\xB0\r\n");
    const Run ansi =
        runCli({QStringLiteral("import"), empty.path(), QStringLiteral("--list"), QStringLiteral("read"), csv});
    QCOMPARE(ansi.exitCode, 0);
    QVERIFY2(ansi.err.contains("is not UTF-8 and was read as Windows-1252"), ansi.err.constData());
    QCOMPARE(loadedRules(QDir(empty.path()).filePath(QStringLiteral("S7_Protocol.xml")))
                 ->readList()
                 .field(1, S7Field::Mnemonic),
             QStringLiteral("K\u00FChlwasser 40\u00B0"));
}

void TestCli::importRefusalsWriteNothing_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("not text") << QByteArray("Enable,Mnemonic\nY,Ventil \x01\n")
                              << QByteArray("Line 2, column 2: the file is not UTF-8 text");
    QTest::newRow("unknown header") << QByteArray("Enable,OnChange\n")
                                    << QByteArray("Line 1, column 2: the column name \"OnChange\" is no field");
    QTest::newRow("repeated header") << QByteArray("Enable;Rack;RACK\n")
                                     << QByteArray("Line 1, column 3: the column name \"RACK\" comes more than once");
    QTest::newRow("too many fields") << QByteArray("Enable,Rack\r\nY,0\r\nY,0,1\r\n")
                                     << QByteArray("Line 3, column 3: the line has more fields");
    QTest::newRow("broken quoting") << QByteArray("Enable,Mnemonic\nY,\"never closed\nY,x\n")
                                    << QByteArray("Line 2, column 2: broken quoting");
    QByteArray many = "PLC_Address\n";
    for (int i = 0; i < 513; ++i)
        many += "1.1.1.1\n";
    QTest::newRow("too many rows") << many << QByteArray("Line 514, column 1: more than 512 rows");
    QTest::newRow("empty") << QByteArray("\xEF\xBB\xBF") << QByteArray("The file is empty");
    QTest::newRow("too large") << QByteArray("LARGE") << QByteArray("The file is larger than 16 MB");
    QTest::newRow("no file") << QByteArray("MISSING") << QByteArray("no file at");
    QTest::newRow("broken S7_Protocol.xml") << QByteArray("BROKEN") << QByteArray("S7_Protocol.xml");
}

void TestCli::importRefusalsWriteNothing()
{
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, message);
    Configuration configuration;
    fillTrickyTexts(*configuration.rules);
    configuration.save();
    if (csv == "BROKEN")
        writeBytes(configuration.rulesPath(), "<S7_Protocol><S7_Protocol_Read/></S7_Protocol>");
    const QByteArray before = readBytes(configuration.rulesPath());
    const QString file = configuration.path("rules.csv");
    if (csv == "LARGE") {
        QFile large(file);
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.resize(Max_Read_File_Size + 1)); // sparse: nothing to write
    } else if (csv == "BROKEN") {
        writeBytes(file, "PLC_Address\n1.1.1.1\n");
    } else if (csv != "MISSING") {
        writeBytes(file, csv);
    }

    const Run run = runCli(
        {QStringLiteral("import"), configuration.folder(), QStringLiteral("--list"), QStringLiteral("read"), file});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(message), run.err.constData());
    if (csv != "BROKEN" && csv != "MISSING")
        QVERIFY2(run.err.contains("The list was not changed."), run.err.constData());
    QCOMPARE(readBytes(configuration.rulesPath()), before);
    QVERIFY(!QFileInfo::exists(configuration.rulesPath() + QStringLiteral(".bak")));
}

void TestCli::importThatWouldOutgrowTheLoadersWritesNothing_data()
{
    // CSV files within the import's limits whose list, written as XML,
    // would be larger than any loader of the program reads.
    QTest::addColumn<QByteArray>("csv");
    QTest::newRow("3.5 million ampersands")
        << "PLC_Address,Mnemonic\r\n10.0.0.1," + QByteArray(3'500'000, '&') + "\r\n";
    QTest::newRow("doubled quotes just under 16 MB")
        << "PLC_Address,Mnemonic\r\n10.0.0.1,\"" + QByteArray("\"\"").repeated(7'900'000) + "\"\r\n";
}

void TestCli::importThatWouldOutgrowTheLoadersWritesNothing()
{
    QFETCH(QByteArray, csv);
    QVERIFY(csv.size() < Max_Read_File_Size);
    Configuration configuration;
    configuration.save();
    const QByteArray before = readBytes(configuration.rulesPath());
    const QString file = configuration.path("rules.csv");
    writeBytes(file, csv);

    const Run run = runCli(
        {QStringLiteral("import"), configuration.folder(), QStringLiteral("--list"), QStringLiteral("read"), file});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("S7_Protocol.xml") && run.err.contains("16 MB") &&
                 run.err.contains(QByteArray::number(Max_Read_File_Size)),
             run.err.left(400).constData());
    QCOMPARE(readBytes(configuration.rulesPath()), before);
    // The configuration is as usable as before.
    QCOMPARE(runCli({QStringLiteral("validate"), configuration.folder()}).exitCode, 0);
    QCOMPARE(runCli({QStringLiteral("compile"), configuration.folder()}).exitCode, 0);
}

void TestCli::csvRoundTripOnBytes()
{
    Configuration configuration;
    fillTrickyTexts(*configuration.rules);
    configuration.save();
    const QByteArray saved = readBytes(configuration.rulesPath());
    QTemporaryDir other;

    for (const char* list : {"read", "write"}) {
        const QString name = QString::fromLatin1(list);
        const QString csv = configuration.path("list.csv");
        QCOMPARE(runCli({QStringLiteral("export"), configuration.folder(), QStringLiteral("--list"), name,
                         QStringLiteral("--output"), csv})
                     .exitCode,
                 0);
        const QByteArray exported = readBytes(csv);

        // Back into its own folder: the file does not change by a byte.
        QCOMPARE(
            runCli({QStringLiteral("import"), configuration.folder(), QStringLiteral("--list"), name, csv}).exitCode,
            0);
        QCOMPARE(readBytes(configuration.rulesPath()), saved);

        // Into another folder, and out again: the same CSV.
        QCOMPARE(runCli({QStringLiteral("import"), other.path(), QStringLiteral("--list"), name, csv}).exitCode, 0);
        const Run again = runCli({QStringLiteral("export"), other.path(), QStringLiteral("--list"), name});
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.out, exported);
    }
    // Both lists moved over: the other folder now holds the same file.
    QCOMPARE(readBytes(QDir(other.path()).filePath(QStringLiteral("S7_Protocol.xml"))), saved);
}

void TestCli::pathsThatAreNoUtf8_data()
{
    // "@" stands for the bytes of a folder named "caf" E9, holding a
    // configuration with its bank files, "%" for the folder around it.
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("written"); // a file the command makes, below "%"
    QTest::addColumn<QByteArray>("printed"); // on standard output or error
    using Args = QList<QByteArray>;
    QTest::newRow("compile") << Args{"compile", "@"} << 0 << QByteArray("caf\xE9/bin/bank1.bin")
                             << QByteArray("wrote %/caf\\xe9/bin/bank1.bin");
    QTest::newRow("validate") << Args{"validate", "@"} << 0 << QByteArray() << QByteArray();
    QTest::newRow("check") << Args{"check", "@"} << 0 << QByteArray() << QByteArray();
    QTest::newRow("inspect a folder") << Args{"inspect", "@"} << 0 << QByteArray() << QByteArray("press-7");
    QTest::newRow("inspect two files") << Args{"inspect", "@/bin/bank1.bin", "@/bin/bank2.bin"} << 0 << QByteArray()
                                       << QByteArray("press-7");
    QTest::newRow("export") << Args{"export", "@", "--list", "read", "--output", "%/out\xFF.csv"} << 0
                            << QByteArray("out\xFF.csv") << QByteArray("to %/out\\xff.csv");
    QTest::newRow("import") << Args{"import", "@", "--list", "write", "%/list\xE9.csv"} << 0 << QByteArray()
                            << QByteArray("imported %/list\\xe9.csv");
    QTest::newRow("report") << Args{"report", "@", "--output", "%/report\xE9.html", "--language", "%/lang\xE9.lng"} << 0
                            << QByteArray("report\xE9.html") << QByteArray();
    QTest::newRow("texts") << Args{"texts", "%/lang\xE9.lng"} << 0 << QByteArray() << QByteArray("\"Anfang\"");
    QTest::newRow("job: XML cannot name the folder")
        << Args{"job", "@", "--ip", "10.0.0.7", "--option", "2", "--read-back", "0", "--program-folder", "%"} << 1
        << QByteArray() << QByteArray("cannot name %/caf\\xe9: the name is not UTF-8");
    QTest::newRow("a folder that is not there")
        << Args{"check", "%/caf\xE8"} << 2 << QByteArray() << QByteArray("no configuration folder at %/caf\\xe8");
}

// Paths are taken as the bytes given: a folder or file whose name is no UTF-8
// is found, and a file is written under its own name, not under the name Qt
// makes of it ("caf" U+FFFD), and messages show the odd byte as \xHH.
void TestCli::pathsThatAreNoUtf8()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names paths in UTF-16: no name there is bytes");
#else
    QFETCH(QList<QByteArray>, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, printed);

    Configuration configuration;
    configuration.save();
    QVERIFY(Write_Bank_Files(Compile_Images(configuration.path("ParGen.xml"), configuration.rulesPath()).images,
                             configuration.folder()));
    writeBytes(configuration.path("list.csv"), "Enable,PLC_Address,Mnemonic\r\nN,10.0.0.9,from the CSV\r\n");
    writeBytes(configuration.path("lang.lng"), "STR1 = Anfang\r\n");
    const QByteArray root = QFile::encodeName(configuration.folder());
    const QByteArray folder = root + "/caf\xE9";
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    for (const char* name : {"ParGen.xml", "S7_Protocol.xml", "bin"})
        QCOMPARE(::rename((root + '/' + name).constData(), (folder + '/' + name).constData()), 0);
    QCOMPARE(::rename((root + "/list.csv").constData(), (root + "/list\xE9.csv").constData()), 0);
    QCOMPARE(::rename((root + "/lang.lng").constData(), (root + "/lang\xE9.lng").constData()), 0);
    for (QByteArray& arg : args)
        arg.replace('@', folder).replace('%', root);

    const RawRun run = runCliWithBytes(args);
    QVERIFY2(run.exitCode == exitCode, run.err.constData());
    const QByteArray expected = QByteArray(printed).replace('%', root);
    QVERIFY2((run.out + run.err).contains(expected), (run.out + run.err).constData());
    struct stat info;
    if (!written.isEmpty())
        QVERIFY2(::stat((root + '/' + written).constData(), &info) == 0, written.constData());
    // Nothing is made under the name Qt gives such a path.
    if (DIR* listing = ::opendir(root.constData())) {
        while (const dirent* entry = ::readdir(listing))
            QVERIFY2(!QByteArrayView(entry->d_name).contains("\xEF\xBF\xBD"), entry->d_name);
        ::closedir(listing);
    }
    if (args.first() == "export")
        QCOMPARE(readWholeFile(pathFromBytes(root + '/' + written)).bytes,
                 s7ListToCsv(configuration.rules->readList()));
    if (args.first() == "import") {
        const auto rules = loadedRules(pathFromBytes(folder + "/S7_Protocol.xml"));
        QVERIFY(rules);
        QCOMPARE(rules->writeList().field(1, S7Field::Mnemonic), QStringLiteral("from the CSV"));
    }
    if (args.first() == "report") {
        const QByteArray html = readWholeFile(pathFromBytes(root + '/' + written)).bytes;
        QVERIFY(html.contains("<td>caf\\xe9</td>"));
    }
#endif
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
