/*
 * Tests creating, listing, searching and preselecting configuration folders, and starting external
 * programs through Start_Program. Each configuration test builds a Shared_State rooted in its own
 * temporary folder, so the projects folder exists before any create, list or preselect call. The
 * program-start tests first pair a fake launcher with a clock that only counts, so wait limits are
 * checked in no real time. They then use the real child launcher with POSIX tools, ending with a
 * reaper-of-orphans run that checks no zombie child is left. Results are compared as numeric codes
 * (0, 105, 106, 107) or as StartOutcome values.
 */
#include "app/Projects.h"
#include "app/SharedState.h"
#include "app/StartProgram.h"
#include "common/Paths.h"
#include "common/WaitClock.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#ifndef Q_OS_WIN
#include <sys/prctl.h>
#include <unistd.h>
#endif

using namespace testsupport;

namespace {

// Points a fresh state at the temporary folder and creates its Projects_Folder with mkpath, so
// tests start with an existing, empty projects folder; newConfigurationWithoutProjectsFolder sets
// the folder by hand instead, to leave it absent.
Shared_State stateIn(const QTemporaryDir& dir)
{
    Shared_State state;
    state.setProgramFolder(dir.path());
    QDir().mkpath(state.Projects_Folder);
    return state;
}

#ifndef Q_OS_WIN
// Children of this process that have ended and were not reaped.
int zombieChildren()
{
    // Walks each /proc folder entry, reads its stat line and counts entries whose state is Z and
    // whose parent pid is this process; entries that cannot be opened, such as processes gone in
    // between, are skipped.
    int zombies = 0;
    const QString self = QString::number(::getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...; the name may hold blanks and brackets.
        const QByteArray line = stat.readAll();
        // Fields after the name start two bytes past the last ')', the bracket and one blank, so
        // "123 (a) b) Z 456 ..." gives rest = {"Z", "456", ...}: state first, parent pid second.
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // The size check keeps a short or empty read from indexing past the end; the parent pid is
        // compared as decimal text.
        if (rest.size() > 1 && rest.at(0) == "Z" && rest.at(1) == self.toLatin1())
            ++zombies;
    }
    return zombies;
}
#endif

// A clock that only counts: each pause moves time on by its length.
class CountingClock : public WaitClock
{
public:
    // Only pause moves this value, so elapsedMs stays fixed between pauses and a wait loop
    // advances solely through its own pauses.
    qint64 now = 1000;
    // Compared against the expected pause count in startProgramWaitsOnTheClock.
    int pauses = 0;
    qint64 elapsedMs() const override { return now; }
    // The rows of startProgramWaitsOnTheClock expect 15000 pauses for the 150000 ms limit, i.e. 10
    // ms a pause, all passing without any real sleep.
    void pause(int ms) override
    {
        ++pauses;
        now += ms;
    }
};

// A program that ends after a number of polls, or never (-1).
class FakeLauncher : public ProgramLauncher
{
public:
    // Returned by start; false makes the start fail.
    bool startable = true;
    // Polls left that report running; a negative value means the program never ends.
    int runningPolls = -1;
    // program, parameter and hidden record the arguments of the last start call, so the test can
    // check they were passed on unchanged.
    QString program;
    QString parameter;
    bool hidden = false;

    bool start(const QString& p, const QString& param, bool h) override
    {
        program = p;
        parameter = param;
        hidden = h;
        return startable;
    }
    bool isRunning() override
    {
        if (runningPolls < 0)
            return true;
        // Post-decrement: with 3 the first three polls return true and the fourth returns false;
        // with 0 the very first poll returns false.
        return runningPolls-- > 0;
    }
};

} // namespace

class TestProjects : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newConfiguration_data();
    void newConfiguration();
    void newConfigurationWithoutProjectsFolder();
    void listingAndSearch();
    void preselection_data();
    void preselection();
    void activeConfigurationChanges();

    void startProgramWaitsOnTheClock_data();
    void startProgramWaitsOnTheClock();
    void startProgramRunsARealProgram();
    void startProgramLeavesALongProgramRunning();
    void startProgramNoticesTheEndWhereNobodyReaps();
};

// Each row pairs a name with the code Create_New_Configuration must return: 0 on success, 107 for
// an empty name, 106 when a folder of that name exists ignoring case, 105 for names the checks
// refuse. COM0 and CONSOLE show that only the device names themselves are refused, not names that
// merely start with them; NUL.txt shows the part before an extension is checked too.
void TestProjects::newConfiguration_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result");

    QTest::newRow("plain") << "Line 3" << 0;
    QTest::newRow("accents and digits") << QString::fromUtf8("Caldaia n\xC2\xB0 2 - \xC3\xA8") << 0;
    QTest::newRow("COM0 is no device") << "COM0" << 0;
    QTest::newRow("CONSOLE is no device") << "CONSOLE" << 0;
    QTest::newRow("empty") << "" << 107;
    QTest::newRow("exists") << "Existing" << 106;
    QTest::newRow("exists in other case") << "EXISTING" << 106;
    QTest::newRow("slash") << "a/b" << 105;
    QTest::newRow("backslash") << "a\\b" << 105;
    QTest::newRow("dot") << "." << 105;
    QTest::newRow("dot dot") << ".." << 105;
    QTest::newRow("leading blank") << " Line" << 105;
    QTest::newRow("trailing blank") << "Line " << 105;
    QTest::newRow("trailing dot") << "Line." << 105;
    QTest::newRow("less than") << "a<b" << 105;
    QTest::newRow("greater than") << "a>b" << 105;
    QTest::newRow("colon") << "C:x" << 105;
    QTest::newRow("quote") << "a\"b" << 105;
    QTest::newRow("pipe") << "a|b" << 105;
    QTest::newRow("question mark") << "a?" << 105;
    QTest::newRow("star") << "a*" << 105;
    QTest::newRow("tab") << "a\tb" << 105;
    QTest::newRow("CON") << "CON" << 105;
    QTest::newRow("con lower case") << "con" << 105;
    QTest::newRow("NUL with extension") << "NUL.txt" << 105;
    QTest::newRow("COM1") << "COM1" << 105;
    QTest::newRow("LPT9") << "lpt9" << 105;
}

void TestProjects::newConfiguration()
{
    QFETCH(QString, name);
    QFETCH(int, result);

    QTemporaryDir dir;
    Shared_State state = stateIn(dir);
    // Gives the 106 rows a folder to collide with; before snapshots the listing so a failed call
    // can be shown to have created nothing.
    QVERIFY(QDir(state.Projects_Folder).mkdir(QStringLiteral("Existing")));
    const QStringList before = QDir(state.Projects_Folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QCOMPARE(Create_New_Configuration(state, name), result);
    if (result == 0) {
        // On success the configuration folder holds a bin subfolder and every state path points
        // into that folder.
        const QString folder = joinPath(state.Projects_Folder, name);
        QVERIFY(QFileInfo(joinPath(folder, QStringLiteral("bin"))).isDir());
        QCOMPARE(state.Conf_Name, name);
        QCOMPARE(state.Conf_Folder, folder);
        QCOMPARE(state.File_ParGen, joinPath(folder, QStringLiteral("ParGen.xml")));
        QCOMPARE(state.File_S7_Protocol, joinPath(folder, QStringLiteral("S7_Protocol.xml")));
    } else {
        QVERIFY(!state.configurationActive());
        // The projects listing is unchanged, and the program folder still holds only PROJECTS, so
        // names like "a/b" or ".." created nothing beside it either.
        QCOMPARE(QDir(state.Projects_Folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() == 1);
    }
}

void TestProjects::newConfigurationWithoutProjectsFolder()
{
    QTemporaryDir dir;
    Shared_State state;
    state.setProgramFolder(dir.path()); // PROJECTS was never created
    // A missing projects folder gives the same code, 105, as an unusable name.
    QCOMPARE(Create_New_Configuration(state, QStringLiteral("Line 3")), 105);
    QVERIFY(!state.configurationActive());
}

void TestProjects::listingAndSearch()
{
    QTemporaryDir dir;
    const Shared_State state = stateIn(dir);
    for (const char* folder : {"beta", "Alpha", "gamma 2", ".hidden", "Zulu"})
        QVERIFY(QDir(state.Projects_Folder).mkdir(QString::fromLatin1(folder)));
    writeBytes(joinPath(state.Projects_Folder, QStringLiteral("notes.txt")), "a file is no configuration");

    // Only folders are listed: the dot-prefixed folder and the plain file are left out, and the
    // order ignores case (Alpha before beta before Zulu).
    const QStringList SL = Load_Existing_Configuration(state.Projects_Folder);
    QCOMPARE(SL, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma 2"),
                              QStringLiteral("Zulu")}));
    // Search matches whole names ignoring case and returns the index; a prefix such as "gamma" or
    // an empty name gives -1, as does listing a folder that does not exist.
    QCOMPARE(Search_Open_Conf(SL, QStringLiteral("ALPHA")), 0);
    QCOMPARE(Search_Open_Conf(SL, QStringLiteral("Gamma 2")), 2);
    QCOMPARE(Search_Open_Conf(SL, QStringLiteral("gamma")), -1);
    QCOMPARE(Search_Open_Conf(SL, QString()), -1);
    QCOMPARE(Load_Existing_Configuration(joinPath(dir.path(), QStringLiteral("missing"))), QStringList());
}

// Expected index: the active name found ignoring case, otherwise 0 for the first entry when the
// list has any, and -1 for an empty list.
void TestProjects::preselection_data()
{
    QTest::addColumn<QStringList>("SL");
    QTest::addColumn<QString>("active"); // a name below PROJECTS, or empty
    QTest::addColumn<int>("expected");

    const QStringList three{QStringLiteral("Alpha"), QStringLiteral("Line 3"), QStringLiteral("Zulu")};
    QTest::newRow("active listed") << three << "Line 3" << 1;
    QTest::newRow("active in other case") << three << "LINE 3" << 1;
    QTest::newRow("no active: first") << three << "" << 0;
    QTest::newRow("active gone: first") << three << "Deleted" << 0;
    QTest::newRow("empty list") << QStringList() << "Line 3" << -1;
}

void TestProjects::preselection()
{
    QFETCH(QStringList, SL);
    QFETCH(QString, active);
    QFETCH(int, expected);
    QTemporaryDir dir;
    Shared_State state = stateIn(dir);
    // An empty name leaves no configuration active; "Deleted" makes active a name absent from the
    // list.
    Set_Active_Configuration(state, active);
    QCOMPARE(Preselected_Configuration(SL, state), expected);
}

void TestProjects::activeConfigurationChanges()
{
    QTemporaryDir dir;
    Shared_State state = stateIn(dir);
    Set_Active_Configuration(state, QStringLiteral("Line 3"));
    QVERIFY(state.configurationActive());
    QCOMPARE(state.Conf_Folder, joinPath(state.Projects_Folder, QStringLiteral("Line 3")));
    QCOMPARE(state.File_ParGen, joinPath(state.Conf_Folder, QStringLiteral("ParGen.xml")));
    Set_Active_Configuration(state, QString());
    QVERIFY(!state.configurationActive());
    QCOMPARE(state.Conf_Name, QString());
    QCOMPARE(state.File_ParGen, QString());
}

void TestProjects::startProgramWaitsOnTheClock_data()
{
    QTest::addColumn<bool>("startable");
    QTest::addColumn<int>("runningPolls");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("pauses");

    // Not startable means no wait at all; zero polls ends without a pause, so isRunning is asked
    // before the first pause; 14999 polls still ends in time, while a program that never ends is
    // left StillRunning after 15000 pauses.
    QTest::newRow("cannot start: no wait") << false << -1 << int(StartOutcome::NotStarted) << 0;
    QTest::newRow("ends at once") << true << 0 << int(StartOutcome::Ended) << 0;
    QTest::newRow("ends after three polls") << true << 3 << int(StartOutcome::Ended) << 3;
    QTest::newRow("ends just before the limit") << true << 14999 << int(StartOutcome::Ended) << 14999;
    QTest::newRow("never ends: 150000 ms") << true << -1 << int(StartOutcome::StillRunning) << 15000;
}

void TestProjects::startProgramWaitsOnTheClock()
{
    QFETCH(bool, startable);
    QFETCH(int, runningPolls);
    QFETCH(int, outcome);
    QFETCH(int, pauses);

    // Start arguments are checked on every row, including the one whose start fails.
    FakeLauncher launcher;
    launcher.startable = startable;
    launcher.runningPolls = runningPolls;
    CountingClock clock;
    const StartResult result =
        Start_Program(launcher, clock, QStringLiteral("/opt/x/Ethernet_Update"), QStringLiteral("-a b"), true);
    QCOMPARE(int(result.outcome), outcome);
    QCOMPARE(clock.pauses, pauses);
    QCOMPARE(launcher.program, QStringLiteral("/opt/x/Ethernet_Update"));
    QCOMPARE(launcher.parameter, QStringLiteral("-a b"));
    QVERIFY(launcher.hidden);
}

// The real launcher's tests run POSIX tools; the Windows launcher is tested
// with the Windows build of the launcher itself.
#define GC_SKIP_POSIX_LAUNCHER()                                                                                       \
    GC_SKIP_ON_WINDOWS("runs /bin/sh, /bin/sleep and /bin/true, which a Windows system does not have")

void TestProjects::startProgramRunsARealProgram()
{
    GC_SKIP_POSIX_LAUNCHER();
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("ran"));
    ChildProgramLauncher launcher;
    SleepingWaitClock clock;
    const StartResult ended = Start_Program(launcher, clock, QStringLiteral("/bin/sh"),
                                            QStringLiteral("-c \"sleep 0.2; echo done > '%1'\"").arg(marker), false);
    QCOMPARE(ended.outcome, StartOutcome::Ended);
    QCOMPARE(ended.exitCode, std::optional<int>(0));
    QCOMPARE(readBytes(marker), QByteArray("done\n"));

    // The exit status comes back, and a program killed by a signal has none.
    QCOMPARE(Start_Program(launcher, clock, QStringLiteral("/bin/sh"), QStringLiteral("-c \"exit 7\""), false).exitCode,
             std::optional<int>(7));
    const StartResult killed =
        Start_Program(launcher, clock, QStringLiteral("/bin/sh"), QStringLiteral("-c \"kill -9 $$\""), false);
    QCOMPARE(killed.outcome, StartOutcome::Ended);
    // A shell killing itself with signal 9 still counts as Ended, but its exitCode optional is
    // empty.
    QVERIFY(!killed.exitCode);

    // A program that cannot be started says why, and nothing is waited for.
    const qint64 before = clock.elapsedMs();
    const StartResult missing =
        Start_Program(launcher, clock, dir.filePath(QStringLiteral("no-such-program")), QString(), false);
    QCOMPARE(missing.outcome, StartOutcome::NotStarted);
    QCOMPARE(missing.error, QStringLiteral("No such file or directory"));
    // Failing to start returns at once with the system's error text instead of waiting on the
    // clock.
    QVERIFY(clock.elapsedMs() - before < 2000);
}

void TestProjects::startProgramLeavesALongProgramRunning()
{
    GC_SKIP_POSIX_LAUNCHER();
    ChildProgramLauncher launcher;
    CountingClock clock; // 150000 ms pass on this clock in no time
    // The counting clock lets the whole wait limit pass instantly, so a 3-second sleep comes back
    // StillRunning and is still running afterwards.
    QCOMPARE(Start_Program(launcher, clock, QStringLiteral("/bin/sleep"), QStringLiteral("3"), false).outcome,
             StartOutcome::StillRunning);
    QVERIFY(launcher.isRunning());
}

void TestProjects::startProgramNoticesTheEndWhereNobodyReaps()
{
    // Made a reaper of orphans, this test stands for a system whose first
    // process never reaps: a program that has ended stays a zombie until its
    // parent waits for it. Start_Program must see the end of the updater all
    // the same, and leave no zombie behind.
#ifdef Q_OS_WIN
    QSKIP("zombies and reapers of orphans (prctl PR_SET_CHILD_SUBREAPER) are Linux's; a Windows process ends whole");
#else
    // Makes this process the reaper for orphaned descendants, so an ended child stays a zombie
    // here until someone waits for it.
    QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ChildProgramLauncher launcher;
    SleepingWaitClock clock;
    QCOMPARE(
        Start_Program(launcher, clock, QStringLiteral("/bin/sh"), QStringLiteral("-c \"exit 3\""), false, 5000).outcome,
        StartOutcome::Ended);
    QCOMPARE(zombieChildren(), 0);

    // A program left running is reaped once it has ended, at the next start.
    CountingClock counting;
    QCOMPARE(Start_Program(launcher, counting, QStringLiteral("/bin/sleep"), QStringLiteral("0.2"), false).outcome,
             StartOutcome::StillRunning);
    // 600 ms is well past the 0.2 s sleep, so that program has ended and sits as a zombie until
    // the next Start_Program call.
    QTest::qWait(600);
    QCOMPARE(Start_Program(launcher, clock, QStringLiteral("/bin/true"), QString(), false, 5000).outcome,
             StartOutcome::Ended);
    QCOMPARE(zombieChildren(), 0);
    // Clears the reaper attribute so the process ends as it started.
    QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 0), 0);
#endif
}

// Runs the test slots in declaration order under a core application with no GUI.
QTEST_GUILESS_MAIN(TestProjects)
#include "tst_projects.moc"
