#include "app/DataFolders.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "app/StartUp.h"
#include "common/Paths.h"
#include "platform/Installation.h"
#include "update/JobFile.h"
#include "update/UpdaterEnd.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;

namespace {

void makeFile(const QString& path, const QByteArray& bytes = QByteArray())
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every file below folder, as paths relative to it, sorted.
QStringList filesBelow(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    found.sort();
    return found;
}

} // namespace

class TestDataFolders : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_program;
    DataFolderRequest request() const
    {
        DataFolderRequest r;
        r.programFolder = m_program;
        r.userConfigFolder = m_dir.filePath(QStringLiteral("home/.config/gc20417"));
        r.userDataFolder = m_dir.filePath(QStringLiteral("home/.local/share/gc20417"));
        r.installedFolder = m_dir.filePath(QStringLiteral("share/gc20417"));
        return r;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        m_program = m_dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(m_program);
    }

    void theRuleDecides_data();
    void theRuleDecides();
    void oldProjectsBesideTheProgramAreNamedOnce();
    void unusableFoldersStopTheProgram_data();
    void unusableFoldersStopTheProgram();
    void theOptionIsTakenOutOfTheArguments_data();
    void theOptionIsTakenOutOfTheArguments();
    void shippedFilesComeFromTheUserFirst();
    void aStartPerUserWritesNothingBesideTheProgram();
    void theCommandLineAndTheUpdaterUseTheUsersFolder();
    void theInstalledPartsAreFoundFromTheProgramsFolder();
};

void TestDataFolders::theRuleDecides_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("settings"); // relative to the temporary folder
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("installed");

    QTest::newRow("per user") << QString() << QString() << false << int(DataFolderMode::PerUser)
                              << "home/.config/gc20417"
                              << "home/.local/share/gc20417"
                              << "share/gc20417";
    QTest::newRow("marker: the program folder")
        << QString() << QString() << true << int(DataFolderMode::Portable) << "bin"
        << "bin"
        << "bin";
    QTest::newRow("variable") << QString() << "named" << false << int(DataFolderMode::Named) << "named"
                              << "named"
                              << "share/gc20417";
    QTest::newRow("option before variable") << "option"
                                            << "named" << false << int(DataFolderMode::Named) << "option"
                                            << "option"
                                            << "share/gc20417";
    // A portable program ships its files beside itself wherever it writes.
    QTest::newRow("option before marker") << "option" << QString() << true << int(DataFolderMode::Named) << "option"
                                          << "option"
                                          << "bin";
}

void TestDataFolders::theRuleDecides()
{
    QFETCH(QString, option);
    QFETCH(QString, variable);
    QFETCH(bool, marker);
    QFETCH(int, mode);
    QFETCH(QString, settings);
    QFETCH(QString, data);
    QFETCH(QString, installed);
    if (marker)
        makeFile(joinPath(m_program, QString::fromLatin1(Portable_Marker_Name)));
    DataFolderRequest r = request();
    r.optionFolder = option.isEmpty() ? QString() : m_dir.filePath(option);
    r.variableFolder = variable.isEmpty() ? QString() : m_dir.filePath(variable);

    const DataFolders folders = resolveDataFolders(r);
    QVERIFY2(folders.ok(), qPrintable(folders.error));
    QCOMPARE(int(folders.mode), mode);
    QCOMPARE(folders.programFolder, m_program);
    QCOMPARE(folders.settingsFolder, m_dir.filePath(settings));
    QCOMPARE(folders.dataFolder, m_dir.filePath(data));
    QCOMPARE(folders.installedFolder, m_dir.filePath(installed));
    // The folders written to are there, made when missing.
    QVERIFY(QFileInfo(folders.settingsFolder).isDir());
    QVERIFY(QFileInfo(folders.dataFolder).isDir());
}

void TestDataFolders::oldProjectsBesideTheProgramAreNamedOnce()
{
    QDir().mkpath(joinPath(m_program, QStringLiteral("PROJECTS/Press 1")));
    DataFolders folders = resolveDataFolders(request());
    QCOMPARE(folders.oldProjectsFolder, joinPath(m_program, QStringLiteral("PROJECTS")));

    // The first start makes the user's PROJECTS; from then on it is no news.
    Shared_State state;
    Start_Shared_State(state, folders);
    QVERIFY(QFileInfo(state.Projects_Folder).isDir());
    QCOMPARE(resolveDataFolders(request()).oldProjectsFolder, QString());
    // Nothing of the old folder moved.
    QVERIFY(QFileInfo(joinPath(m_program, QStringLiteral("PROJECTS/Press 1"))).isDir());

    // A portable or named program uses the folder itself: nothing to tell.
    DataFolderRequest named = request();
    named.optionFolder = m_dir.filePath(QStringLiteral("elsewhere"));
    QCOMPARE(resolveDataFolders(named).oldProjectsFolder, QString());
}

void TestDataFolders::unusableFoldersStopTheProgram_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("named folder is a file") << "file";
    QTest::newRow("portable program folder read-only") << "read-only program";
    QTest::newRow("user's data folder below a file") << "user below file";
}

void TestDataFolders::unusableFoldersStopTheProgram()
{
    QFETCH(QString, what);
    DataFolderRequest r = request();
    QString named;
    if (what == u"file") {
        named = m_dir.filePath(QStringLiteral("a file"));
        makeFile(named, "x");
        r.optionFolder = named;
    } else if (what == u"read-only program") {
        GC_SKIP_ON_WINDOWS(GC_NO_PERMISSION_BITS);
        if (runningAsRoot())
            QSKIP("root writes into a read-only folder");
        makeFile(joinPath(m_program, QString::fromLatin1(Portable_Marker_Name)));
        named = m_program;
        QVERIFY(QFile::setPermissions(m_program, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    } else {
        makeFile(m_dir.filePath(QStringLiteral("home/.local")), "x");
        named = r.userDataFolder;
    }
    const DataFolders folders = resolveDataFolders(r);
    QFile::setPermissions(m_program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!folders.ok());
    // The folder is named, and no other place was taken instead.
    QVERIFY2(folders.error.contains(QDir::toNativeSeparators(named)), qPrintable(folders.error));
    QVERIFY(!QFileInfo(r.userConfigFolder).exists() || what == u"user below file");
}

void TestDataFolders::theOptionIsTakenOutOfTheArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("rest");
    QTest::addColumn<bool>("error");
    QTest::newRow("none") << QStringList{"job", "DIR"} << QString() << QStringList{"job", "DIR"} << false;
    QTest::newRow("before the command") << QStringList{"--data-folder", "D", "job", "DIR"} << "D"
                                        << QStringList{"job", "DIR"} << false;
    QTest::newRow("after, with =") << QStringList{"job", "DIR", "--data-folder=D 2"} << "D 2"
                                   << QStringList{"job", "DIR"} << false;
    QTest::newRow("no value") << QStringList{"job", "--data-folder"} << QString() << QStringList{"job"} << true;
    QTest::newRow("empty value") << QStringList{"--data-folder=", "job"} << QString() << QStringList{"job"} << true;
}

void TestDataFolders::theOptionIsTakenOutOfTheArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(QStringList, rest);
    QFETCH(bool, error);
    QString why;
    QCOMPARE(takeDataFolderOption(arguments, &why), folder);
    QCOMPARE(arguments, rest);
    QCOMPARE(!why.isEmpty(), error);
}

void TestDataFolders::shippedFilesComeFromTheUserFirst()
{
    const DataFolderRequest r = request();
    makeFile(joinPath(r.installedFolder, QStringLiteral("LANGUAGE/Deutsch.lng")), "STR1 = Hallo\n");
    DataFolders folders = resolveDataFolders(r);
    Shared_State state;
    state.setFolders(folders);
    // An empty folder of the user's hides nothing.
    QDir().mkpath(joinPath(folders.dataFolder, QStringLiteral("LANGUAGE")));
    state.setFolders(folders);
    QCOMPARE(state.Language_Folder, joinPath(r.installedFolder, QStringLiteral("LANGUAGE")));
    QCOMPARE(state.Master_Folder, joinPath(r.installedFolder, QStringLiteral("MASTER")));
    // The user's own files come first.
    makeFile(joinPath(folders.dataFolder, QStringLiteral("LANGUAGE/Mine.lng")), "STR1 = Mine\n");
    makeFile(joinPath(folders.dataFolder, QStringLiteral("MASTER/Sim20417.sim")), "firmware");
    state.setFolders(folders);
    QCOMPARE(state.Language_Folder, joinPath(folders.dataFolder, QStringLiteral("LANGUAGE")));
    QCOMPARE(state.Master_Folder, joinPath(folders.dataFolder, QStringLiteral("MASTER")));
}

void TestDataFolders::aStartPerUserWritesNothingBesideTheProgram()
{
    const DataFolderRequest r = request();
    makeFile(joinPath(r.installedFolder, QStringLiteral("LANGUAGE/Deutsch.lng")), "STR1 = Hallo\n");
    const DataFolders folders = resolveDataFolders(r);
    Shared_State state;
    Start_Shared_State(state, folders);
    state.Cur_Language = QStringLiteral("Deutsch");
    QVERIFY(Save_Setting(state));

    QCOMPARE(filesBelow(m_program), QStringList());
    QCOMPARE(filesBelow(r.installedFolder), QStringList{QStringLiteral("LANGUAGE/Deutsch.lng")});
    QCOMPARE(filesBelow(r.userConfigFolder), QStringList{QStringLiteral("Quendil.xml")});
    QVERIFY(QFileInfo(joinPath(r.userDataFolder, QStringLiteral("PROJECTS"))).isDir());
    QVERIFY(QFileInfo(joinPath(r.userDataFolder, QStringLiteral("MASTER"))).isDir());

    // The next start reads those settings back, and the shipped language.
    Shared_State again;
    Start_Shared_State(again, resolveDataFolders(r));
    QCOMPARE(again.Cur_Language, QStringLiteral("Deutsch"));
    QCOMPARE(again.Text_Table.text(1), QStringLiteral("Hallo"));
}

void TestDataFolders::theCommandLineAndTheUpdaterUseTheUsersFolder()
{
    // The command line copied where no marker lies: an installed program.
    const QString cli = joinPath(m_program, QFileInfo(QStringLiteral(GC_CLI_PATH)).fileName());
    const QString updater = joinPath(m_program, QFileInfo(QStringLiteral(GC_UPDATER_PATH)).fileName());
    QVERIFY(QFile::copy(QStringLiteral(GC_CLI_PATH), cli));
    QVERIFY(QFile::copy(QStringLiteral(GC_UPDATER_PATH), updater));
    const QString configuration = m_dir.filePath(QStringLiteral("Press 1"));
    QVERIFY(QDir().mkpath(configuration));
    QVERIFY(QFile::copy(fixture(QStringLiteral("params/Defaults.xml")), parGenPath(configuration)));
    QVERIFY(QFile::copy(fixture(QStringLiteral("s7access/defaults.xml")), s7ProtocolPath(configuration)));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("home/.config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("home/.local/share")));
    environment.remove(QString::fromLatin1(Data_Folder_Variable));
    const auto run = [&](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        process.waitForFinished(60000);
        return std::pair{process.exitCode(), QString::fromUtf8(process.readAll() + process.readAllStandardError())};
    };

    const auto compiled = run(cli, {QStringLiteral("compile"), configuration});
    QVERIFY2(compiled.first == 0, qPrintable(compiled.second));
    const QStringList jobArguments{
        QStringLiteral("job"),      configuration,       QStringLiteral("--ip"),        QStringLiteral("127.0.0.1"),
        QStringLiteral("--option"), QStringLiteral("2"), QStringLiteral("--read-back"), QStringLiteral("0")};
    // Windows names the user's folders itself (known folders), not through
    // the environment, so only the named folder below is checked there.
#ifndef Q_OS_WIN
    const auto job = run(cli, jobArguments);
    QVERIFY2(job.first == 0, qPrintable(job.second));
    const QString userData = m_dir.filePath(QStringLiteral("home/.local/share/gc20417"));
    QVERIFY2(QFileInfo(jobFilePath(userData)).isFile(), qPrintable(job.second));

    // The updater is given the folder, as the configurator gives it.
    const auto updated = run(updater, QProcess::splitCommand(updaterParameter(userData)));
    QVERIFY2(updated.first == 0, qPrintable(updated.second));
    QVERIFY(QFileInfo(updaterLogPath(userData)).isFile());
#endif

    // --data-folder names another folder for the job.
    const QString named = m_dir.filePath(QStringLiteral("named"));
    const auto jobNamed = run(cli, QStringList{QStringLiteral("--data-folder"), named} + jobArguments);
    QVERIFY2(jobNamed.first == 0, qPrintable(jobNamed.second));
    QVERIFY(QFileInfo(jobFilePath(named)).isFile());

    // Only the copied programs are in the program folder.
    QStringList programs{QFileInfo(cli).fileName(), QFileInfo(updater).fileName()};
    programs.sort();
    QCOMPARE(filesBelow(m_program), programs);
}

void TestDataFolders::theInstalledPartsAreFoundFromTheProgramsFolder()
{
    // A build folder, or one copied from it: everything beside the programs.
    QCOMPARE(platform::moduleFolder(m_program), m_program);
    QCOMPARE(platform::helperProgramFolder(m_program), m_program);
    QCOMPARE(QFileInfo(updaterProgramPath(m_program)).path(), m_program);
#ifdef Q_OS_WIN
    // Windows keeps the installed program in one folder as well.
    QCOMPARE(platform::installedDataFolder(m_program), m_program);
#else
    // Installed: <prefix>/bin beside <prefix>/lib/.../gc20417,
    // <prefix>/libexec/gc20417 and <prefix>/share/gc20417, wherever the
    // prefix is.
    const auto installed = [&](const char* relative) {
        return QDir::cleanPath(m_program + u'/' + QString::fromUtf8(relative));
    };
    const QString modules = installed(GC_RELATIVE_MODULEDIR);
    const QString helpers = installed(GC_RELATIVE_HELPERDIR);
    QVERIFY(modules.startsWith(m_dir.path() + u'/') && modules.endsWith(QStringLiteral("/gc20417")));
    QVERIFY(helpers.startsWith(m_dir.path() + u'/') && helpers.endsWith(QStringLiteral("/gc20417")));
    QCOMPARE(platform::installedDataFolder(m_program), m_dir.filePath(QStringLiteral("share/gc20417")));
    QVERIFY(QDir().mkpath(modules));
    QCOMPARE(platform::moduleFolder(m_program), modules);
    QCOMPARE(platform::helperProgramFolder(m_program), m_program);
    QVERIFY(QDir().mkpath(helpers));
    QCOMPARE(platform::helperProgramFolder(m_program), helpers);
    QCOMPARE(updaterProgramPath(m_program), joinPath(helpers, QStringLiteral("Ethernet_Update")));
    // A file of that name is no installed folder.
    QVERIFY(QDir(modules).removeRecursively());
    makeFile(modules);
    QCOMPARE(platform::moduleFolder(m_program), m_program);
#endif
}

QTEST_GUILESS_MAIN(TestDataFolders)
#include "tst_datafolders.moc"
