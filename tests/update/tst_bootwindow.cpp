/*
 * Drives the firmware update window along its whole path: address entry, the ping, the firmware
 * check, writing the job file, starting the updater, and the message that reports how the updater
 * ended. Most tests use UpdateProgram, which installs a scripted echo client, a counting clock and
 * a recording program starter before the window is shown. With those in place, each ping returns
 * at once and no process runs. The first test instead pings the loopback address for real and runs
 * the updater found at GC_UPDATER_PATH. Results are read back from the message service, the
 * program state, the job file and the window's widgets.
 */
#include "app/Projects.h"
#include "common/WaitClock.h"
#include "image/Compile.h"
#include "params/ParGenModel.h"
#include "update/IcmpEcho.h"
#include "update/JobFile.h"
#include "update/TFBoot.h"
#include "update/UpdaterEnd.h"

#include "FakePing.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QtTest>

using namespace testsupport;
using namespace guitest;

namespace {

// Reads the four address fields from left to right, so a test can compare them with a list such as
// {"10","0","0","07"}.
QStringList octets(const TFBoot& window)
{
    QStringList texts;
    for (const char* name : {"E_IP1", "E_IP2", "E_IP3", "E_IP4"})
        texts.append(child<QLineEdit>(window, name)->text());
    return texts;
}

// Writes the four address fields in order. texts must hold at least four entries, since at() is
// used for each index.
void setOctets(TFBoot& window, const QStringList& texts)
{
    const char* names[] = {"E_IP1", "E_IP2", "E_IP3", "E_IP4"};
    for (int i = 0; i < 4; ++i)
        child<QLineEdit>(window, names[i])->setText(texts.at(i));
}

// A program with an active configuration, and the update window with a
// scripted echo client on a counting clock, so pings take no time.
struct UpdateProgram : Program
{
    // Points at the client that the window owns after setEchoClient. Tests edit its script, read
    // its hosts and set duringEcho through this pointer.
    ScriptedEchoClient* echo = nullptr;
    // Given to the window by address, so it must stay alive for as long as the window pings.
    CountingClock clock;
    // Path of each program the window asked to start, in order. Empty means the updater was never
    // started.
    QStringList started;
    // How the scripted updater ends; before it ends it may leave a log.
    StartResult updaterEnd{StartOutcome::Ended, 0, {}};
    // Written as the updater log each time the updater is started, unless null. An empty but
    // non-null array still writes an empty log.
    QByteArray updaterLog;

    // Every test works on this one window instance, so state left by one click carries into the
    // next.
    TFBoot& boot() { return *window->windows().boot; }

    // The order matters. The program starts, the configuration is created, the firmware file is
    // written, and only then are the echo client, clock and starter installed, so no later ping or
    // start reaches the network or a process.
    void startWithConfiguration()
    {
        start();
        QCOMPARE(Create_New_Configuration(state, QStringLiteral("Line 3")), 0);
        // The firmware file comes with the program.
        writeBytes(firmwareFilePath(state.Master_Folder), "firmware image");
        // The raw pointer is taken before the move, because after std::move the unique_ptr is
        // empty and the window owns the client.
        auto client = std::make_unique<ScriptedEchoClient>();
        echo = client.get();
        boot().setEchoClient(std::move(client));
        boot().setPingClock(&clock);
        // The lambda captures this, so an UpdateProgram must not be copied or moved once started.
        // It records the program, writes updaterLog if one is set, and returns updaterEnd instead
        // of running anything. The directory and flag arguments are ignored.
        boot().setProgramStarter([this](const QString& program, const QString&, bool) {
            started.append(program);
            if (!updaterLog.isNull())
                writeBytes(updaterLogPath(dir.path()), updaterLog);
            return updaterEnd;
        });
    }
};

} // namespace

// Each slot is one test. A slot with a _data twin runs once for each row added there.
class TestBootWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeRoadWithTheStandInUpdater();
    void failedPingsWriteNothing_data();
    void failedPingsWriteNothing();
    void successRemembersTheChoices();
    void missingFirmwareWritesNothing_data();
    void missingFirmwareWritesNothing();
    void theUpdaterEndIsShown_data();
    void theUpdaterEndIsShown();
    void dotKeyRule();
    void tabFollowsTheOrderOnScreen();
    void showFillsTheRememberedAddress_data();
    void showFillsTheRememberedAddress();
    void secondClickDuringAPingDoesNothing();
    void thePingSaysWhatItDoes();
    void cancelDuringThePingStopsTheUpdate_data();
    void cancelDuringThePingStopsTheUpdate();
    void languageChange();
};

// Uses the real echo client and the real updater, so it checks what the scripted tests cannot: the
// job file contents, the bank file sizes and the updater's own log.
void TestBootWindow::wholeRoadWithTheStandInUpdater()
{
    {
        // A loopback echo tells whether this system allows ICMP sockets at all. If it does not,
        // the test is skipped rather than failed.
        IcmpEchoClient probe;
        SleepingWaitClock clock;
        const EchoResult result = probe.echo(QStringLiteral("127.0.0.1"), clock);
        if (result.kind == EchoResult::Kind::NotPermitted)
            QSKIP(qPrintable(QStringLiteral("this system forbids ICMP sockets here: ") + result.error));
    }
    Program program;
    program.start();
    // Copied to where the window expects its updater, so a real program runs on the click.
    QVERIFY(QFile::copy(QStringLiteral(GC_UPDATER_PATH), updaterProgramPath(program.dir.path())));
    writeBytes(firmwareFilePath(program.state.Master_Folder), "firmware image");
    QCOMPARE(Create_New_Configuration(program.state, QStringLiteral("Line 3")), 0);
    ParGenModel parameters;
    parameters.Eth_Conn_Device_Name = QStringLiteral("press-7");
    QVERIFY(SaveParGen(parameters, program.state.File_ParGen));
    program.window->show();

    // Facts are gathered in the dialog and checked after it closed, so a
    // failing check cannot leave the dialog open.
    int formType = 0;
    bool openAfterUpdate = false;
    // The update window opens modally from Btn_CreateBin, so this handler runs while it is open.
    // Any other modal dialog is closed so that the click below can return.
    whenModalOpens([&](QWidget* dialog) {
        auto* boot = qobject_cast<TFBoot*>(dialog);
        if (!boot) {
            dialog->close();
            return;
        }
        formType = boot->Form_Type;
        setOctets(*boot, {QStringLiteral("127"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1")});
        // Index 0 is Firmware + Configuration. With the firmware file written above, it yields a
        // job of three operations.
        child<QComboBox>(*boot, "CB_Update_Options")->setCurrentIndex(0);
        QTest::mouseClick(child<QPushButton>(*boot, "Btn_Update"), Qt::LeftButton);
        // Read before the Cancel click, since Cancel closes the window.
        openAfterUpdate = boot->isVisible(); // the window stays open after the update
        QTest::mouseClick(child<QPushButton>(*boot, "Btn_Cancel"), Qt::LeftButton);
    });
    // Returns only after the modal handler above has closed the update window.
    QTest::mouseClick(program.button("Btn_CreateBin"), Qt::LeftButton);
    QCOMPARE(formType, 1);
    QVERIFY(openAfterUpdate);

    // The update ends with a word: the stand-in's exit status and the end of
    // the log it left.
    QCOMPARE(program.messages.messages.size(), 1);
    const FakeMessageService::Message& end = program.messages.messages.first();
    QCOMPARE(end.kind, FakeMessageService::Kind::Information);
    QVERIFY2(
        end.text.startsWith(QStringLiteral("The updater ended with exit status 0.\n\nThe last lines of its log, ")) &&
            end.text.endsWith(QStringLiteral("The job is loadable. Nothing was written to any device.")),
        qPrintable(end.text));
    // Exact sizes of the two bank files in the configuration folder. A change to their layout
    // changes these numbers.
    QCOMPARE(QFileInfo(bank1Path(program.state.Conf_Folder)).size(), 2048);
    QCOMPARE(QFileInfo(bank2Path(program.state.Conf_Folder)).size(), 28672);
    const QByteArray job = readBytes(jobFilePath(program.dir.path()));
    // Three operations for option 0, against two for option 2 in successRemembersTheChoices.
    QCOMPARE(job.count("<Operation>"), 3);
    QVERIFY(job.contains("<IP_Address_Dev>127.0.0.1</IP_Address_Dev>"));
    // The updater writes its own log in the program directory. The log must reach the third
    // operation and judge the job loadable.
    const QString log = QString::fromUtf8(readBytes(program.path(QStringLiteral("Ethernet_Update.log"))));
    QVERIFY2(log.contains(QStringLiteral("Operation 3")) && log.contains(QStringLiteral("The job is loadable")),
             qPrintable(log));
    // A successful update stores the typed address as the remembered one.
    QCOMPARE(program.state.Last_IP_Address, QStringLiteral("127.0.0.1"));
}

// Each row scripts the echo replies and gives the expected message kind and the exact text.
void TestBootWindow::failedPingsWriteNothing_data()
{
    QTest::addColumn<QList<int>>("script");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    // No answer: a second line names the address and the usual causes.
    const QString causes = QStringLiteral("\nNo answer from 192.168.2.205. Check the address, the cable, that the "
                                          "converter is in update mode, and that no firewall drops ping (ICMP) "
                                          "messages.");
    // An empty script makes every request time out after 400 counted ms. The window reports that
    // as a warning, not an error.
    QTest::newRow("device not found") << QList<int>{} << int(FakeMessageService::Kind::Warning)
                                      << QStringLiteral("Device Not Found!") + causes;
    // -1 makes the first request report an unusable host, which is shown as an error with the same
    // causes line.
    QTest::newRow("host is no address") << QList<int>{-1} << int(FakeMessageService::Kind::Error)
                                        << QStringLiteral("Error!!! Check the Ip Address") + causes;
    // -2 reports a forbidden socket. The expected text puts the system error in brackets and names
    // this test binary's own path for setcap.
    QTest::newRow("system forbids ICMP")
        << QList<int>{-2} << int(FakeMessageService::Kind::Error)
        << QStringLiteral("This system does not let the configurator send ICMP echo requests (Operation not "
                          "permitted), so it cannot ping the device. To allow it, either let your group use ping "
                          "sockets:\n  sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"\nor give the program "
                          "the raw-socket capability:\n  sudo setcap cap_net_raw+ep \"%1\"")
               .arg(QCoreApplication::applicationFilePath());
}

// Whatever the ping failure, the window shows exactly one message and stays open. It starts
// nothing, writes no job, and keeps the remembered address and update option.
void TestBootWindow::failedPingsWriteNothing()
{
    QFETCH(QList<int>, script);
    QFETCH(int, kind);
    QFETCH(QString, text);

    UpdateProgram program;
    program.startWithConfiguration();
    program.echo->script = script;
    program.boot().show();
    // Option 2 needs no firmware file, so only the ping can stop the update here.
    child<QComboBox>(program.boot(), "CB_Update_Options")->setCurrentIndex(2);
    QTest::mouseClick(child<QPushButton>(program.boot(), "Btn_Update"), Qt::LeftButton);

    QCOMPARE(program.messages.messages.size(), 1);
    QCOMPARE(int(program.messages.messages.first().kind), kind);
    QCOMPARE(program.messages.messages.first().text, text);
    QVERIFY(program.started.isEmpty());
    QVERIFY(!QFileInfo::exists(jobFilePath(program.dir.path())));
    // The causes line names this same address. The fields were never edited, and a failed ping
    // leaves the remembered value as it was.
    QCOMPARE(program.state.Last_IP_Address, QStringLiteral("192.168.2.205"));
    QCOMPARE(program.state.Update_Option, 0); // a failed ping remembers nothing
    QVERIFY(program.boot().isVisible());
}

// Checks three things: a successful update stores the address, option and read-back choice;
// reopening shows them again; and a job file that cannot be written stops the start.
void TestBootWindow::successRemembersTheChoices()
{
    UpdateProgram program;
    program.startWithConfiguration();
    // Two replies of 1024 bytes each. The ping sends two requests and both are answered, as the
    // hosts check below confirms.
    program.echo->script = {1024, 1024};
    program.boot().show();
    // The leading zero in "07" is kept. The host is the four texts joined with dots, giving
    // 10.0.0.07.
    setOctets(program.boot(), {QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("07")});
    child<QComboBox>(program.boot(), "CB_Update_Options")->setCurrentIndex(2);
    child<QCheckBox>(program.boot(), "CB_Update_Option_Read_Back")->setChecked(false);
    QTest::mouseClick(child<QPushButton>(program.boot(), "Btn_Update"), Qt::LeftButton);

    QCOMPARE(program.messages.messages.size(), 1);
    QCOMPARE(program.messages.messages.first().text, QStringLiteral("The updater ended with exit status 0."));
    // Cleared so that the later one-message check counts only the second click.
    program.messages.messages.clear();
    QCOMPARE(program.echo->hosts, (QStringList{QStringLiteral("10.0.0.07"), QStringLiteral("10.0.0.07")}));
    QCOMPARE(program.started, QStringList{updaterProgramPath(program.dir.path())});
    QCOMPARE(program.state.Last_IP_Address, QStringLiteral("10.0.0.07"));
    QCOMPARE(program.state.Update_Option, 2);
    QCOMPARE(program.state.Update_Read_Back, false);
    const QByteArray job = readBytes(jobFilePath(program.dir.path()));
    // Configuration only, so two operations, and the unchecked read-back is written as 0.
    QCOMPARE(job.count("<Operation>"), 2);
    QVERIFY(job.contains("<Ope_Read_Back>0</Ope_Read_Back>"));

    // Reopened, the window shows the remembered choices again.
    program.boot().hide();
    program.boot().show();
    QCOMPARE(child<QComboBox>(program.boot(), "CB_Update_Options")->currentIndex(), 2);
    QVERIFY(!child<QCheckBox>(program.boot(), "CB_Update_Option_Read_Back")->isChecked());
    QCOMPARE(octets(program.boot()),
             (QStringList{QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("07")}));

    // A job file that cannot be written is reported and nothing is started.
    QVERIFY(QFile::remove(jobFilePath(program.dir.path())));
    // A directory in the job file's place makes the write fail. The message must then name the
    // file.
    QVERIFY(QDir(program.dir.path()).mkdir(QStringLiteral("Ethernet_Update.xml")));
    // A fresh script is needed because the earlier replies were used up, and the record of starts
    // is cleared.
    program.echo->script = {1024, 1024};
    program.started.clear();
    QTest::mouseClick(child<QPushButton>(program.boot(), "Btn_Update"), Qt::LeftButton);
    QCOMPARE(program.messages.messages.size(), 1);
    QVERIFY(program.messages.messages.first().text.contains(QStringLiteral("Ethernet_Update.xml")));
    QVERIFY(program.started.isEmpty());
}

// Options 0 and 1 load firmware and need the file. Option 2 does not, so it goes ahead without the
// file.
void TestBootWindow::missingFirmwareWritesNothing_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("firmwareThere");
    QTest::addColumn<bool>("refused");
    QTest::newRow("firmware + configuration, no firmware") << 0 << false << true;
    QTest::newRow("firmware, no firmware") << 1 << false << true;
    QTest::newRow("configuration, no firmware") << 2 << false << false;
    QTest::newRow("firmware + configuration, firmware there") << 0 << true << false;
}

// A missing firmware file must stop any option that loads firmware, before any ping. A present
// file, or the configuration-only option, lets the update start.
void TestBootWindow::missingFirmwareWritesNothing()
{
    QFETCH(int, option);
    QFETCH(bool, firmwareThere);
    QFETCH(bool, refused);

    UpdateProgram program;
    program.startWithConfiguration();
    if (!firmwareThere)
        QVERIFY(QFile::remove(firmwareFilePath(program.state.Master_Folder)));
    program.echo->script = {1024, 1024};
    program.boot().show();
    child<QComboBox>(program.boot(), "CB_Update_Options")->setCurrentIndex(option);
    QTest::mouseClick(child<QPushButton>(program.boot(), "Btn_Update"), Qt::LeftButton);

    if (!refused) {
        QCOMPARE(program.started.size(), 1);
        QVERIFY(QFileInfo::exists(jobFilePath(program.dir.path())));
        return;
    }
    // Said before the ping, so the user does not wait for a job that cannot
    // be loaded; nothing is written or started.
    QCOMPARE(program.messages.messages.size(), 1);
    QCOMPARE(program.messages.messages.first().kind, FakeMessageService::Kind::Error);
    // The expected text names the option by its label: index 0 is Firmware + Configuration and
    // index 1 is Firmware.
    const QString chosen = option == 0 ? QStringLiteral("Firmware + Configuration") : QStringLiteral("Firmware");
    QCOMPARE(program.messages.messages.first().text,
             QStringLiteral("The firmware file %1 is missing, so \"%2\" cannot load the firmware. Copy the file "
                            "there, or choose \"Configuration\" to load the configuration only. No job was written.")
                 .arg(QDir::toNativeSeparators(firmwareFilePath(program.state.Master_Folder)), chosen));
    // No recorded host shows that the check came before the ping.
    QVERIFY(program.echo->hosts.isEmpty());
    QVERIFY(program.started.isEmpty());
    QVERIFY(!QFileInfo::exists(jobFilePath(program.dir.path())));
}

// Each row sets how the scripted updater ends and whether it leaves a log, and gives the message
// kind and text. %LOG% and %PROGRAM% are paths the test fills in.
void TestBootWindow::theUpdaterEndIsShown_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("exitCode");   // -1: none
    QTest::addColumn<QByteArray>("log"); // null: the updater leaves none
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    const int ended = int(StartOutcome::Ended);
    const int information = int(FakeMessageService::Kind::Information);
    const int error = int(FakeMessageService::Kind::Error);
    QTest::newRow("status 0, no log") << ended << 0 << QByteArray() << information
                                      << QStringLiteral("The updater ended with exit status 0.");
    // The log's CRLF and its blank line do not appear in the text. Lines are shown without empty
    // ones and without the final newline.
    QTest::newRow("status 1 with a log")
        << ended << 1 << QByteArray("first\r\n\nProblem: operation 1: the file is missing\nThe job is not loadable.\n")
        << error
        << QStringLiteral("The updater ended with exit status 1.\n\nThe last lines of its log, %LOG%:\nfirst\n"
                          "Problem: operation 1: the file is missing\nThe job is not loadable.");
    // An ended updater with no exit code is reported as stopped from outside.
    QTest::newRow("stopped from outside")
        << ended << -1 << QByteArray() << error
        << QStringLiteral("The updater ended without an exit status: it was stopped from "
                          "outside.");
    // An updater that is still running gives a warning together with the log written so far.
    QTest::newRow("left running") << int(StartOutcome::StillRunning) << -1 << QByteArray("loading bank 2\n")
                                  << int(FakeMessageService::Kind::Warning)
                                  << QStringLiteral("The updater is still running after 150 seconds and was left "
                                                    "running; it finishes the update on its own.\n\nThe last lines "
                                                    "of its log, %LOG%:\nloading bank 2");
    // Only this row shows the error text, which the test sets to Permission denied for every row.
    QTest::newRow("not started") << int(StartOutcome::NotStarted) << -1 << QByteArray() << error
                                 << QStringLiteral("The updater %PROGRAM% could not be started: Permission denied");
}

void TestBootWindow::theUpdaterEndIsShown()
{
    QFETCH(int, outcome);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, log);
    QFETCH(int, kind);
    QFETCH(QString, text);

    UpdateProgram program;
    program.startWithConfiguration();
    program.updaterEnd.outcome = StartOutcome(outcome);
    // -1 in the table means no exit code at all, passed on as an empty optional.
    program.updaterEnd.exitCode = exitCode < 0 ? std::nullopt : std::optional<int>(exitCode);
    program.updaterEnd.error = QStringLiteral("Permission denied");
    program.updaterLog = log;
    program.echo->script = {1024, 1024};
    program.boot().show();
    child<QComboBox>(program.boot(), "CB_Update_Options")->setCurrentIndex(2);
    QTest::mouseClick(child<QPushButton>(program.boot(), "Btn_Update"), Qt::LeftButton);

    QCOMPARE(program.started.size(), 1);
    QCOMPARE(program.messages.messages.size(), 1);
    QCOMPARE(int(program.messages.messages.first().kind), kind);
    // The placeholders become paths with native separators, the form the expected text is written
    // in.
    text.replace(QStringLiteral("%LOG%"), QDir::toNativeSeparators(updaterLogPath(program.dir.path())));
    text.replace(QStringLiteral("%PROGRAM%"), QDir::toNativeSeparators(updaterProgramPath(program.dir.path())));
    QCOMPARE(program.messages.messages.first().text, text);
    // Whatever the end, the window stays open.
    QVERIFY(program.boot().isVisible());
}

// A period key in an address field moves focus to the next field without typing the dot. In the
// last field it does nothing.
void TestBootWindow::dotKeyRule()
{
    UpdateProgram program;
    program.startWithConfiguration();
    program.boot().show();
    QApplication::setActiveWindow(&program.boot());
    setOctets(program.boot(), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    auto* first = child<QLineEdit>(program.boot(), "E_IP1");
    auto* second = child<QLineEdit>(program.boot(), "E_IP2");
    auto* fourth = child<QLineEdit>(program.boot(), "E_IP4");
    first->setFocus();
    // All four texts stay 1, 2, 3 and 4: the dot neither moves text nor adds a character.
    QTest::keyClick(first, Qt::Key_Period);
    QVERIFY(second->hasFocus());
    QCOMPARE(octets(program.boot()), (QStringList{"1", "2", "3", "4"}));

    fourth->setFocus();
    // Puts the cursor at the end, so a typed character is appended.
    fourth->end(false);
    QTest::keyClick(fourth, Qt::Key_Period);
    QVERIFY(fourth->hasFocus());
    QTest::keyClicks(fourth, QStringLiteral("x"));
    QCOMPARE(fourth->text(), QStringLiteral("4x")); // letters pass; the check comes with the ping
}

// Eight Tab presses visit the eight controls in screen order, and focus then lands back on E_IP1.
void TestBootWindow::tabFollowsTheOrderOnScreen()
{
    UpdateProgram program;
    program.startWithConfiguration();
    program.boot().show();
    QApplication::setActiveWindow(&program.boot());
    // Key events go to the focused widget of the active window, so the test waits until the window
    // is active.
    QVERIFY(QTest::qWaitForWindowActive(&program.boot()));
    child<QLineEdit>(program.boot(), "E_IP1")->setFocus();
    QStringList order;
    for (int i = 0; i < 8; ++i) {
        order.append(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order, (QStringList{"E_IP1", "E_IP2", "E_IP3", "E_IP4", "CB_Update_Options", "CB_Update_Option_Read_Back",
                                 "Btn_Update", "Btn_Cancel"}));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("E_IP1"));
    // Closed through reject so the window does not stay open after the test.
    program.boot().reject();
}

// Any text that does not read as four parts from 0 to 255, with blanks around the parts allowed,
// leaves the fields as they were.
void TestBootWindow::showFillsTheRememberedAddress_data()
{
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("valid") << "10.0.0.7" << QStringList{"10", "0", "0", "7"};
    QTest::newRow("blanks around the dots") << " 10 . 0 . 0 . 7 " << QStringList{"10", "0", "0", "7"};
    QTest::newRow("not an address") << "abc" << QStringList{"9", "9", "9", "9"};
    QTest::newRow("empty") << "" << QStringList{"9", "9", "9", "9"};
    QTest::newRow("part out of range") << "10.0.0.300" << QStringList{"9", "9", "9", "9"};
}

void TestBootWindow::showFillsTheRememberedAddress()
{
    QFETCH(QString, remembered);
    QFETCH(QStringList, shown);
    UpdateProgram program;
    program.startWithConfiguration();
    setOctets(program.boot(), {QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("9")});
    program.state.Last_IP_Address = remembered;
    program.boot().show();
    QCOMPARE(octets(program.boot()), shown);
}

// A click on Btn_Update during the ping must be ignored rather than start a second ping or a
// second updater.
void TestBootWindow::secondClickDuringAPingDoesNothing()
{
    UpdateProgram program;
    program.startWithConfiguration();
    program.boot().show();
    program.echo->script = {1024, 1024};
    int clicksDuringPing = 0;
    // The counter lets only the first echo click, so the nested click happens once.
    program.echo->duringEcho = [&] {
        if (clicksDuringPing++ == 0)
            QTest::mouseClick(child<QPushButton>(program.boot(), "Btn_Update"), Qt::LeftButton);
    };
    QTest::mouseClick(child<QPushButton>(program.boot(), "Btn_Update"), Qt::LeftButton);
    QCOMPARE(program.echo->hosts.size(), 2); // one ping of two requests, not two pings
    QCOMPARE(program.started.size(), 1);
}

// While the ping runs, the status text with the address and the busy bar are shown and Btn_Update
// is disabled. Afterwards all three return to their earlier state.
void TestBootWindow::thePingSaysWhatItDoes()
{
    UpdateProgram program;
    program.startWithConfiguration();
    program.boot().show();
    setOctets(program.boot(), {QStringLiteral("127"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("9")});
    auto* status = child<QLabel>(program.boot(), "L_Ping_Status");
    auto* busy = child<QProgressBar>(program.boot(), "PB_Ping");
    auto* execute = child<QPushButton>(program.boot(), "Btn_Update");
    QVERIFY(!status->isVisible() && !busy->isVisible());

    QStringList seen;
    // Two time-outs, so the ping fails and the window then shows one message.
    program.echo->script = {0, 0};
    program.echo->duringEcho = [&] {
        // The booleans pass through arg as 1 or 0. The string packs status visible, status text,
        // bar visible and button enabled.
        seen.append(QStringLiteral("%1|%2|%3|%4")
                        .arg(status->isVisible())
                        .arg(status->text())
                        .arg(busy->isVisible())
                        .arg(execute->isEnabled()));
    };
    QTest::mouseClick(execute, Qt::LeftButton);
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.first(), QStringLiteral("1|Looking for the device at 127.0.0.9 \u2026|1|0"));
    // The text goes with the ping, whatever it found.
    QCOMPARE(program.messages.messages.size(), 1);
    QVERIFY(!status->isVisible() && !busy->isVisible());
    QVERIFY(execute->isEnabled());
}

// Three ways of leaving the window, each run once with a reply that comes back after the cancel
// and once with a time-out.
void TestBootWindow::cancelDuringThePingStopsTheUpdate_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("reply"); // what the request under way brings back after the cancel

    for (const char* how : {"Cancel", "Esc", "close"}) {
        QTest::addRow("%s, the device answers after it", how) << QString::fromLatin1(how) << 1024;
        QTest::addRow("%s, the device never answers", how) << QString::fromLatin1(how) << 0;
    }
}

// The cancel happens inside the first echo. The window must close, send no more requests, write
// and start nothing, show no message and keep the remembered address.
void TestBootWindow::cancelDuringThePingStopsTheUpdate()
{
    QFETCH(QString, how);
    QFETCH(int, reply);

    UpdateProgram program;
    program.startWithConfiguration();
    TFBoot& boot = program.boot();
    boot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&boot));
    const QString remembered = program.state.Last_IP_Address;
    // Three replies are more than the first request needs, so any request after the cancel would
    // show up in hosts.
    program.echo->script = {reply, reply, reply};
    bool cancelled = false;
    program.echo->duringEcho = [&] {
        if (cancelled)
            return;
        // Set before acting, so the cancel runs only once even if another echo follows.
        cancelled = true;
        if (how == QStringLiteral("Cancel"))
            QTest::mouseClick(child<QPushButton>(boot, "Btn_Cancel"), Qt::LeftButton);
        else if (how == QStringLiteral("Esc"))
            QTest::keyClick(&boot, Qt::Key_Escape);
        else
            boot.close();
    };
    QTest::mouseClick(child<QPushButton>(boot, "Btn_Update"), Qt::LeftButton);
    QTest::qWait(50); // nothing shows up later either

    QVERIFY(cancelled);
    QVERIFY(!boot.isVisible());
    QCOMPARE(program.echo->hosts.size(), 1); // no request after the cancel
    QVERIFY(program.started.isEmpty());
    QVERIFY(!QFileInfo::exists(jobFilePath(program.dir.path())));
    QVERIFY2(program.messages.messages.isEmpty(), qPrintable(program.messages.messages.value(0).text));
    QCOMPARE(program.state.Last_IP_Address, remembered);

    // Opened again, the window updates as before.
    boot.show();
    // Cleared so that the second update runs through without a cancel.
    program.echo->duringEcho = nullptr;
    program.echo->script = {1024, 1024};
    QTest::mouseClick(child<QPushButton>(boot, "Btn_Update"), Qt::LeftButton);
    QCOMPARE(program.started.size(), 1);
    QVERIFY(QFileInfo::exists(jobFilePath(program.dir.path())));
}

// Checks that, with a marked language file selected, the window's title, labels, items, tooltips
// and accessible names all take their texts from the language table.
void TestBootWindow::languageChange()
{
    UpdateProgram program;
    program.startWithConfiguration();
    // The language file is written before Select_Lang reads it. Change_Language is then called on
    // the main window so the update window takes the new texts.
    writeBytes(program.path(QStringLiteral("LANGUAGE/Test.lng")), markedLanguage({{1000, 1037}}));
    QString current = QStringLiteral("Test");
    Select_Lang(program.state.Text_Table, program.state.Language_Folder, current);
    program.window->Change_Language();

    TFBoot& boot = program.boot();
    QCOMPARE(boot.windowTitle(), QStringLiteral("T1002"));
    QCOMPARE(labelText(boot, "L_SW_Desc"), QStringLiteral("T1003"));
    QCOMPARE(labelText(boot, "L_IP_Address"), QStringLiteral("T1006"));
    QCOMPARE(labelText(boot, "L_Update_Option"), QStringLiteral("T1014"));
    auto* options = child<QComboBox>(boot, "CB_Update_Options");
    // Item 2 is the configuration-only option.
    QCOMPARE(options->itemText(2), QStringLiteral("T1017"));
    QCOMPARE(options->toolTip(), QStringLiteral("T1032"));
    QCOMPARE(child<QCheckBox>(boot, "CB_Update_Option_Read_Back")->text(), QStringLiteral("T1018"));
    QCOMPARE(child<QPushButton>(boot, "Btn_Update")->text(), QStringLiteral("T1020"));
    QCOMPARE(child<QPushButton>(boot, "Btn_Cancel")->toolTip(), QStringLiteral("T1034"));
    QCOMPARE(child<QLineEdit>(boot, "E_IP4")->toolTip(), QStringLiteral("T1024"));
    QCOMPARE(child<QLineEdit>(boot, "E_IP1")->accessibleName(), QStringLiteral("T1021"));
}

QTEST_MAIN(TestBootWindow)
#include "tst_bootwindow.moc"
