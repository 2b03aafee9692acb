/*
 * Checks the update side of the program: the XML job file that Compile_XML_Parameter_New_Boot
 * writes, the Send_Ping session against a scripted client and the real ICMP client, the reader
 * that takes the tail of the updater log, and the updater program run as a child process. The XML
 * tests parse the written bytes back with parseXml and compare elements by name, order and text.
 * The ping tests drive Send_Ping with a clock object, so a whole session of time-outs runs without
 * real waiting. The updater tests build a full job (bank files, firmware file, job XML) in a
 * temporary folder, run the program there, and read its exit code, output and log.
 */
#include "common/Paths.h"
#include "common/WaitClock.h"
#include "common/XmlDom.h"
#include "image/Compile.h"
#include "update/IcmpEcho.h"
#include "update/JobFile.h"
#include "update/PingSession.h"
#include "update/UpdaterEnd.h"

#include "FakePing.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace testsupport;

namespace {

// Exact child element names of every Operation, in order; jobShapes compares with QCOMPARE, so a
// reordered or extra child fails the test.
const QStringList kOperationChildren = {"Ope_Protection_Enabled",
                                        "Ope_GoToBoot_Before",
                                        "Ope_GoToApp_Before",
                                        "Ope_IP_Address",
                                        "Ope_Port",
                                        "Ope_Port_Sec",
                                        "Ope_Erase_Memory",
                                        "Ope_FileName",
                                        "Ope_Start_Address",
                                        "Ope_Memory_Type",
                                        "Ope_Bank_Type",
                                        "Ope_Read_Back",
                                        "Ope_Write_CSS",
                                        "Ope_Address_CSS",
                                        "Ope_Command_CSS",
                                        "Ope_Write_Internal_Data",
                                        "Ope_WID_Address",
                                        "Ope_WID_Command",
                                        "Ope_WID_Data",
                                        "Ope_GoToApp_After"};

// Only element children are kept, so whitespace text between tags never shows up in the name
// comparisons.
QStringList elementNames(const XmlNode& node)
{
    QStringList names;
    for (const XmlNode& child : node.children) {
        if (child.isElement())
            names.append(child.name);
    }
    return names;
}

// A missing child and a child holding elements give distinct placeholders, so a failed QCOMPARE
// shows which case occurred; an empty element gives an empty string, which the
// Ope_Protection_Enabled check expects.
QString text(const XmlNode& node, const char* name)
{
    const XmlNode* child = node.firstChildElement(QString::fromLatin1(name));
    return child ? child->textContent().value_or(QStringLiteral("<holds elements>")) : QStringLiteral("<missing>");
}

UpdateJob jobIn(const QString& folder, int option, bool readBack)
{
    UpdateJob job;
    job.octets = {QStringLiteral("192"), QStringLiteral("168"), QStringLiteral("2"), QStringLiteral("205")};
    job.updateOption = option;
    job.readBack = readBack;
    job.Job_Folder = folder;
    job.Master_Folder = joinPath(folder, QStringLiteral("MASTER"));
    job.Conf_Folder = joinPath(folder, QStringLiteral("PROJECTS/Line 3"));
    return job;
}

// exitCode stays -1 when the program could not be copied and becomes -2 when it did not exit
// normally, so both differ from any real exit code.
struct UpdaterRun
{
    int exitCode = -1;
    QString output;
    QString log;
};

// Runs a copy of the stand-in updater placed in folder, as the configurator does.
UpdaterRun runUpdater(const QString& folder)
{
    const QString copy = updaterProgramPath(folder);
    // QFile::copy does not overwrite an existing file, so a copy left by an earlier run is removed
    // first.
    QFile::remove(copy);
    if (!QFile::copy(QStringLiteral(GC_UPDATER_PATH), copy))
        return {};
    QProcess process;
    process.start(copy, {});
    process.waitForFinished(30000);
    UpdaterRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    // Standard output comes before standard error in the joined text; updaterStandIn compares this
    // text with the log.
    run.output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    // The log is read from the same folder the copy ran in; an absent log reads as empty.
    run.log = QString::fromUtf8(readBytes(joinPath(folder, QStringLiteral("Ethernet_Update.log"))));
    return run;
}

} // namespace

// Each _data slot supplies rows to the test slot of the same name.
class TestUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void jobShapes_data();
    void jobShapes();
    void jobKeepsOctetsAsTypedAndReplacesTheOldJob();
    void jobWriteFailureIsReported();

    void pingSession_data();
    void pingSession();
    void realPingOfLoopback();
    void realClientRefusesAHostThatIsNoAddress();

    void updaterStandIn();
    void logTailTakesTheEndOfAFreshLog_data();
    void logTailTakesTheEndOfAFreshLog();
    void updaterWritesNoLogThroughALink();
};

// Rows cover options 0, 1 and 2 with and without read back, listing the Operation start addresses
// expected in order; option 3 must produce an Operations element with no Operation at all.
void TestUpdate::jobShapes_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("readBack");
    QTest::addColumn<QStringList>("addresses");

    for (bool readBack : {true, false}) {
        const char* rb = readBack ? "read back" : "no read back";
        QTest::addRow("firmware + configuration, %s", rb)
            << 0 << readBack << QStringList{"0x8000", "0x07000", "0x80000"};
        QTest::addRow("firmware, %s", rb) << 1 << readBack << QStringList{"0x8000"};
        QTest::addRow("configuration, %s", rb) << 2 << readBack << QStringList{"0x07000", "0x80000"};
    }
    QTest::addRow("option outside 0 to 2") << 3 << true << QStringList();
}

void TestUpdate::jobShapes()
{
    QFETCH(int, option);
    QFETCH(bool, readBack);
    QFETCH(QStringList, addresses);

    QTemporaryDir dir;
    const UpdateJob job = jobIn(dir.path(), option, readBack);
    // WriteResult converts to bool; it is false when the file could not be written.
    QVERIFY(Compile_XML_Parameter_New_Boot(job));
    const QByteArray bytes = readBytes(jobFilePath(dir.path()));
    // The root tag must be the very first bytes, so no XML declaration or byte order mark may come
    // before it.
    QVERIFY(bytes.startsWith("<Ethernet_Update>"));
    QString error;
    const std::optional<XmlDocument> document = parseXml(bytes, &error);
    QVERIFY2(document, qPrintable(error));
    QCOMPARE(document->nodes.size(), std::size_t(1));
    const XmlNode& root = *document->firstNode();
    QCOMPARE(elementNames(root), (QStringList{"Version", "Title", "IP_Address_Dev", "Application_Port", "Boot_Port",
                                              "Boot_Port_Sec", "Address_Protection", "Protections", "Operations"}));
    QCOMPARE(text(root, "Version"), QStringLiteral("1000"));
    QCOMPARE(text(root, "Title"), QStringLiteral("Brelvo - GC20417 Ethernet Update"));
    QCOMPARE(text(root, "IP_Address_Dev"), QStringLiteral("192.168.2.205"));
    QCOMPARE(text(root, "Application_Port"), QStringLiteral("10000"));
    QCOMPARE(text(root, "Boot_Port"), QStringLiteral("2008"));
    QCOMPARE(text(root, "Boot_Port_Sec"), QStringLiteral("2007"));
    QCOMPARE(text(root, "Address_Protection"), QStringLiteral("0x07800"));
    // Dereferencing without a check is sound here because the name comparison above already proved
    // Protections exists.
    QCOMPARE(text(*root.firstChildElement(u"Protections"), "Protection"), QStringLiteral("0x2E0"));

    const XmlNode& operations = *root.firstChildElement(u"Operations");
    QCOMPARE(elementNames(operations).size(), addresses.size());
    int index = 0;
    // Non-element children are skipped so index counts only Operation elements and stays aligned
    // with the expected addresses.
    for (const XmlNode& op : operations.children) {
        if (!op.isElement())
            continue;
        const QString address = addresses.at(index);
        const bool last = index == addresses.size() - 1;
        QCOMPARE(elementNames(op), kOperationChildren);
        QCOMPARE(text(op, "Ope_Start_Address"), address);
        // The file follows the address: 0x8000 is the firmware in the Master folder, 0x07000 is
        // bank1.bin and any other address is bank2.bin, both under the Conf folder's bin.
        const QString file = address == QStringLiteral("0x8000") ? job.Master_Folder + QStringLiteral("/Sim20417.sim")
                             : address == QStringLiteral("0x07000")
                                 ? job.Conf_Folder + QStringLiteral("/bin/bank1.bin")
                                 : job.Conf_Folder + QStringLiteral("/bin/bank2.bin");
        QCOMPARE(text(op, "Ope_FileName"), QDir::toNativeSeparators(file));
        QCOMPARE(text(op, "Ope_Bank_Type"),
                 address == QStringLiteral("0x8000") ? QStringLiteral("1") : QStringLiteral("2"));
        QCOMPARE(text(op, "Ope_Write_CSS"),
                 address == QStringLiteral("0x8000") ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(text(op, "Ope_Read_Back"), readBack ? QStringLiteral("1") : QStringLiteral("0"));
        // Only the last operation returns to the application; for option 0 the three values are 0,
        // 0, 1, and for option 1 the single one is 1.
        QCOMPARE(text(op, "Ope_GoToApp_After"), last ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(text(op, "Ope_Protection_Enabled"), QString());
        QCOMPARE(text(op, "Ope_WID_Data"), QStringLiteral("0x00, 0x00, 0x00, 0x01"));
        QCOMPARE(text(op, "Ope_Port"), QStringLiteral("2008"));
        ++index;
    }
}

void TestUpdate::jobKeepsOctetsAsTypedAndReplacesTheOldJob()
{
    QTemporaryDir dir;
    UpdateJob job = jobIn(dir.path(), 0, true);
    // Octets go out exactly as typed, with no trimming or number parsing: "010", "0", " 0", "7"
    // become "010.0. 0.7".
    job.octets = {QStringLiteral("010"), QStringLiteral("0"), QStringLiteral(" 0"), QStringLiteral("7")};
    QVERIFY(Compile_XML_Parameter_New_Boot(job));
    QVERIFY(readBytes(jobFilePath(dir.path())).contains("<IP_Address_Dev>010.0. 0.7</IP_Address_Dev>"));

    // Writing again with option 1 must replace the file, not append: one Operation and no
    // bank1.bin remain.
    job.updateOption = 1;
    QVERIFY(Compile_XML_Parameter_New_Boot(job));
    const QByteArray second = readBytes(jobFilePath(dir.path()));
    QCOMPARE(second.count("<Operation>"), 1);
    QVERIFY(!second.contains("bank1.bin"));
}

void TestUpdate::jobWriteFailureIsReported()
{
    QTemporaryDir dir;
    // The folder "gone" does not exist, so the write fails and the error must name the job file.
    const UpdateJob job = jobIn(dir.filePath(QStringLiteral("gone")), 2, false);
    const WriteResult written = Compile_XML_Parameter_New_Boot(job);
    QVERIFY(!written);
    QVERIFY2(written.error.contains(QStringLiteral("Ethernet_Update.xml")), qPrintable(written.error));

    // A folder taking the job file's name must also make the write fail.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Ethernet_Update.xml")));
    QVERIFY(!Compile_XML_Parameter_New_Boot(jobIn(dir.path(), 2, false)));
}

void TestUpdate::pingSession_data()
{
    // As these rows use it, a script entry of 1024 is a reply, 0 or an exhausted script is
    // silence, -1 is an unusable host and -2 is ICMP forbidden.
    QTest::addColumn<QList<int>>("script");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("pingRes");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("notPermitted");

    // ping_res follows the last result: 1 after a reply, 2 after a time-out, and an error leaves
    // it as it was (0 before any reply).
    QTest::newRow("answers at once") << QList<int>{1024, 1024} << true << 1 << 2 << false;
    // Thirteen time-outs of 400 ms: the thirteenth attempt passes 5000 ms.
    QTest::newRow("no answer") << QList<int>{} << false << 2 << 13 << false;
    QTest::newRow("two replies, not in a row") << QList<int>{1024, 0, 0, 1024} << true << 1 << 4 << false;
    // A reply takes 1 ms, so one more time-out is needed to pass 5000 ms.
    QTest::newRow("one reply, then silence") << QList<int>{1024} << false << 2 << 14 << false;
    // Twelve time-outs reach 4800 ms, the reply brings 4801 ms, and the fourteenth request, a
    // time-out, passes 5000 ms before a second reply comes.
    QTest::newRow("a single late reply is not enough")
        << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1024} << false << 2 << 14 << false;
    QTest::newRow("host is no address") << QList<int>{-1} << false << 0 << 1 << false;
    QTest::newRow("error after a reply keeps ping_res") << QList<int>{1024, -1} << false << 1 << 2 << false;
    QTest::newRow("system forbids ICMP") << QList<int>{-2} << false << 0 << 1 << true;
}

void TestUpdate::pingSession()
{
    QFETCH(QList<int>, script);
    QFETCH(bool, answered);
    QFETCH(int, pingRes);
    QFETCH(int, requests);
    QFETCH(bool, notPermitted);

    // The scripted client records every host it is asked to echo, so hosts.size() counts the
    // requests actually sent.
    ScriptedEchoClient client;
    client.script = script;
    CountingClock clock;
    const PingOutcome outcome = Send_Ping(client, clock, QStringLiteral("192.168.0.7"));
    QCOMPARE(outcome.answered, answered);
    QCOMPARE(outcome.ping_res, pingRes);
    QCOMPARE(outcome.requests, requests);
    QCOMPARE(client.hosts.size(), requests);
    QCOMPARE(client.hosts.first(), QStringLiteral("192.168.0.7"));
    QCOMPARE(outcome.notPermitted, notPermitted);
    // Error text must be set exactly when the script held an error entry, and stay empty for
    // replies and time-outs.
    QCOMPARE(outcome.error.isEmpty(), !(script.contains(-1) || script.contains(-2)));
}

void TestUpdate::realPingOfLoopback()
{
    IcmpEchoClient client;
    SleepingWaitClock clock;
    const EchoResult first = client.echo(QStringLiteral("127.0.0.1"), clock);
    // Systems that refuse ICMP sockets to this process skip the test instead of failing it.
    if (first.kind == EchoResult::Kind::NotPermitted)
        QSKIP(qPrintable(QStringLiteral("this system forbids ICMP sockets here: ") + first.error));
    QCOMPARE(first.kind, EchoResult::Kind::Reply);
    QVERIFY(first.bytesReceived >= 1024);

    // Loopback answers every request, so the session ends after the two requests it needs.
    const PingOutcome ping = Send_Ping(client, clock, QStringLiteral("127.0.0.1"));
    QVERIFY(ping.answered);
    QCOMPARE(ping.requests, 2);
}

void TestUpdate::realClientRefusesAHostThatIsNoAddress()
{
    IcmpEchoClient client;
    CountingClock clock;
    // The hosts are an octet over 255, an empty octet, an empty string, names and five octets;
    // each must be refused as UnusableHost with a message, not resolved or sent.
    for (const char* host : {"300.1.1.1", "192.168..1", "", "a.b.c.d", "1.2.3.4.5"}) {
        const EchoResult result = client.echo(QString::fromLatin1(host), clock);
        QCOMPARE(result.kind, EchoResult::Kind::UnusableHost);
        QVERIFY(!result.error.isEmpty());
    }
    QCOMPARE(clock.now, 1000); // refused at once
}

void TestUpdate::logTailTakesTheEndOfAFreshLog_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("ageSeconds"); // how long before the start the log was written
    QTest::addColumn<QStringList>("lines");

    // About 600 KB of numbered lines; only the last eight come back, in file order.
    QByteArray big;
    for (int i = 1; i <= 50000; ++i)
        big += "line " + QByteArray::number(i) + "\n";
    QTest::newRow("the end of a large log")
        << big << 0 << QStringList{"line 49993", "line 49994", "line 49995", "line 49996",
                                   "line 49997", "line 49998", "line 49999", "line 50000"};
    // Line ends are stripped and blank or whitespace-only lines dropped.
    QTest::newRow("CRLF and empty lines") << QByteArray("one\r\n\r\ntwo\r\n  \r\n") << 0 << QStringList{"one", "two"};
    // These bytes are not valid UTF-8; they must come back as the Windows-1252 characters shown.
    QTest::newRow("Windows-1252") << QByteArray("Gr\xFC\xDF"
                                                "e\n")
                                  << 0
                                  << QStringList{"Gr\u00FC\u00DF"
                                                 "e"};
    // A 5000-character line is cut to 200 characters plus an ellipsis.
    QTest::newRow("a long line is cut") << QByteArray(5000, 'x') << 0 << QStringList{QString(200, u'x') + "\u2026"};
    // Only the unterminated last line is expected; nothing of the 100000-byte line before it may
    // appear.
    QTest::newRow("one line without a line end, one huge line before it")
        << QByteArray(100000, 'y') + "\nlast" << 0 << QStringList{"last"};
    // With age 60 the run starts 60 s after the log was written, so the log belongs to an earlier
    // run and yields nothing.
    QTest::newRow("a log from an earlier run") << QByteArray("old\n") << 60 << QStringList();
}

void TestUpdate::logTailTakesTheEndOfAFreshLog()
{
    QFETCH(QByteArray, log);
    QFETCH(int, ageSeconds);
    QFETCH(QStringList, lines);

    QTemporaryDir dir;
    const QString path = updaterLogPath(dir.path());
    writeBytes(path, log);
    const QDateTime written = QFileInfo(path).lastModified();
    // The start time passed is the log's own modification time plus ageSeconds; at 0 the two are
    // equal and the log still counts as fresh.
    QCOMPARE(updaterLogTail(path, written.addSecs(ageSeconds)), lines);

    // Under that name a folder or a pipe is no log; a pipe would never end.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Ethernet_Update.log")));
    QVERIFY(updaterLogTail(path, written).isEmpty());
#ifndef Q_OS_WIN
    QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("Ethernet_Update.log")));
    // The FIFO is created in place of the removed folder; even with a null start time the call
    // must return an empty list rather than block.
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QVERIFY(updaterLogTail(path, QDateTime()).isEmpty());
#endif
}

void TestUpdate::updaterStandIn()
{
    QTemporaryDir dir;
    const UpdateJob job = jobIn(dir.path(), 0, true);
    // Empty arguments give the bank images used here; the job needs both bank files and a firmware
    // file present for the updater to accept it.
    const CompileResult compiled = Compile_Images(QString(), QString());
    QVERIFY(compiled.ok);
    QVERIFY(QDir().mkpath(job.Conf_Folder));
    QVERIFY(Write_Bank_Files(compiled.images, job.Conf_Folder));
    writeBytes(firmwareFilePath(job.Master_Folder), "firmware image");
    QVERIFY(Compile_XML_Parameter_New_Boot(job));

    UpdaterRun run = runUpdater(dir.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    for (const char* part : {"Sim20417.sim", "bank1.bin", "bank2.bin", "0x8000", "0x07000", "0x80000", "192.168.2.205",
                             "The job is loadable"})
        QVERIFY2(run.log.contains(QString::fromLatin1(part)), qPrintable(run.log));
    // Output and log must match exactly, so everything logged is printed and nothing else is.
    QCOMPARE(run.log, run.output);

    // A damaged parameter block makes the job not loadable.
    QByteArray damaged = compiled.images.bank1;
    // Flipping one bit of bank1 must make the updater exit with 1 and name a checksum problem in
    // the log.
    damaged[40] = char(damaged[40] ^ 1);
    writeBytes(bank1Path(job.Conf_Folder), damaged);
    run = runUpdater(dir.path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.log.contains(QStringLiteral("checksum")), qPrintable(run.log));

    // So do a missing firmware file and a missing job.
    QVERIFY(Write_Bank_Files(compiled.images, job.Conf_Folder));
    QVERIFY(QFile::remove(firmwareFilePath(job.Master_Folder)));
    run = runUpdater(dir.path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.log.contains(QStringLiteral("missing")), qPrintable(run.log));
    // With the job file gone the updater must still exit with 1.
    QVERIFY(QFile::remove(jobFilePath(dir.path())));
    QCOMPARE(runUpdater(dir.path()).exitCode, 1);
}

void TestUpdate::updaterWritesNoLogThroughALink()
{
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    writeBytes(outside, "not the updater's");
    const QString prog = dir.filePath(QStringLiteral("prog"));
    QVERIFY(QDir().mkpath(prog));
    const QString log = joinPath(prog, QStringLiteral("Ethernet_Update.log"));
    // The updater's log name in prog becomes a symbolic link to a file outside prog.
    GC_MAKE_LINK(outside, log);

    // No job is written in prog, so exit code 1 is expected; the checks concern only the log link.
    const UpdaterRun run = runUpdater(prog);
    QCOMPARE(run.exitCode, 1); // there is no job
    // The link target and the link itself must both be left as they were, and the output must name
    // the log path and the symbolic link.
    QCOMPARE(readBytes(outside), QByteArray("not the updater's"));
    QVERIFY(QFileInfo(log).isSymLink());
    QVERIFY2(run.output.contains(QDir::toNativeSeparators(log)) && run.output.contains(QStringLiteral("symbolic link")),
             qPrintable(run.output));
}

// Runs the tests with a QCoreApplication; the moc include is needed because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestUpdate)
#include "tst_update.moc"
