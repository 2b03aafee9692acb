/*
 * Tests reading and writing the program's settings XML file (Quendil.xml in the program folder)
 * and the start-up that fills a Shared_State from a program folder. Read_Setting tests write a
 * given file, or none, and compare every parsed field against the defaults. Save_Setting tests
 * compare bytes against the DefaultSettings.xml fixture, round-trip awkward values, carry window
 * sizes through, keep an unreadable file once as .bak, and report failures. Start_Shared_State
 * tests check created folders, reopening the remembered configuration, language fallback and the
 * reset of run-only values.
 */
#include "app/Settings.h"
#include "app/SharedState.h"
#include "app/StartUp.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;

namespace {

// Quendil.xml as the first start writes it.
using WindowSizes = QMap<QString, QSize>;

// Read once at static initialisation; these are the exact bytes Save_Setting must write for a
// state nobody changed.
const QByteArray kDefaultSettings =
    testsupport::readBytes(testsupport::fixture(QStringLiteral("app/DefaultSettings.xml")));

// Wraps groups in a Conf_Settings root with no XML declaration, since a file starting with a
// declaration is read as holding nothing but defaults.
QByteArray wrap(const QByteArray& groups)
{
    return "<Conf_Settings>" + groups + "</Conf_Settings>";
}

// The lastinternet group with all four flags set to exactly 1, the only text read as true.
const QByteArray kAllFlagsOn = "<lastinternet><enable_internet>1</enable_internet><enable_update>1</enable_update>"
                               "<enable_jump_field_tables>1</enable_jump_field_tables>"
                               "<Double_Click_Auto_Size>1</Double_Click_Auto_Size></lastinternet>";

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readSetting_data();
    void readSetting();
    void saveWritesTheDocumentInOrder();
    void saveAndReadRoundTrip();
    void windowSizesAreKeptAfterTheKnownSettings_data();
    void windowSizesAreKeptAfterTheKnownSettings();
    void saveFailureIsReportedAndKeepsTheOldFile_data();
    void saveFailureIsReportedAndKeepsTheOldFile();
    void unreadableFileIsKeptBeforeTheFirstSave_data();
    void unreadableFileIsKeptBeforeTheFirstSave();

    void firstStartInAnEmptyFolder();
    void reopensTheRememberedConfiguration_data();
    void reopensTheRememberedConfiguration();
    void missingLanguageFallsBackToEnglish();
    void startUpResetsTheRunOnlyValues();
};

void TestSettings::readSetting_data()
{
    QTest::addColumn<QByteArray>("file"); // "<none>": no file at all
    QTest::addColumn<QString>("confName");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QList<bool>>("flags");

    const QList<bool> off{false, false, false, false};
    const QString ip = QStringLiteral("192.168.2.205");
    const QString en = QStringLiteral("English");

    QTest::newRow("no file") << QByteArray("<none>") << "" << ip << en << off;
    QTest::newRow("malformed") << QByteArray("<Conf_Settings><lastproj>") << "" << ip << en << off;
    QTest::newRow("empty file") << QByteArray("") << "" << ip << en << off;
    QTest::newRow("empty root") << QByteArray("<Conf_Settings/>") << "" << ip << en << off;
    QTest::newRow("all set")
        << wrap("<lastproj><projectname>Plant 7</projectname></lastproj><lastipadd><ipaddress>10.0.0.7</ipaddress>"
                "</lastipadd><lastlang><language>Italiano</language></lastlang>" +
                kAllFlagsOn)
        << "Plant 7"
        << "10.0.0.7"
        << "Italiano" << QList<bool>{true, true, true, true};
    // Any root name is accepted, but a declaration or comment before the root makes the whole file
    // count as unreadable, so even present values fall back.
    QTest::newRow("root name not checked")
        << QByteArray("<Other><lastipadd><ipaddress>1.2.3.4</ipaddress></lastipadd></Other>") << ""
        << "1.2.3.4" << en << off;
    QTest::newRow("declaration first: every default")
        << QByteArray("<?xml version=\"1.0\"?>") + wrap("<lastipadd><ipaddress>1.2.3.4</ipaddress></lastipadd>") << ""
        << ip << en << off;
    QTest::newRow("comment first: every default")
        << QByteArray("<!-- mine -->") + wrap(kAllFlagsOn) << "" << ip << en << off;
    // Present but empty texts are read as empty rather than as defaults, and a lone blank is kept
    // as is.
    QTest::newRow("present but empty texts")
        << wrap("<lastproj><projectname></projectname></lastproj><lastipadd><ipaddress/></lastipadd>"
                "<lastlang><language></language></lastlang>")
        << ""
        << ""
        << "" << off;
    QTest::newRow("blank texts kept") << wrap("<lastipadd><ipaddress> </ipaddress></lastipadd>") << ""
                                      << " " << en << off;
    QTest::newRow("group missing: that setting only")
        << wrap("<lastproj><projectname>P</projectname></lastproj><lastlang><language>Deutsch</language></lastlang>")
        << "P" << ip << "Deutsch" << off;
    QTest::newRow("value element missing")
        << wrap("<lastipadd><address>1.2.3.4</address></lastipadd>") << "" << ip << en << off;
    // A value element holding child elements counts as missing, and of repeated elements only the
    // first counts.
    QTest::newRow("value holding elements counts as missing")
        << wrap("<lastipadd><ipaddress>1.2<b/>.3.4</ipaddress></lastipadd>") << "" << ip << en << off;
    QTest::newRow("first of repeated elements")
        << wrap("<lastipadd><ipaddress>1.1.1.1</ipaddress><ipaddress>2.2.2.2</ipaddress></lastipadd>") << ""
        << "1.1.1.1" << en << off;
    // Only the exact text 1 sets a flag: "true", " 1" and "01" all leave it off.
    QTest::newRow("flags only for exactly 1")
        << wrap("<lastinternet><enable_internet>true</enable_internet><enable_update> 1</enable_update>"
                "<enable_jump_field_tables>01</enable_jump_field_tables>"
                "<Double_Click_Auto_Size>1</Double_Click_Auto_Size></lastinternet>")
        << "" << ip << en << QList<bool>{false, false, false, true};
    QTest::newRow("escaped characters") << wrap("<lastproj><projectname>A&amp;B &lt;1&gt;</projectname></lastproj>")
                                        << "A&B <1>" << ip << en << off;
}

void TestSettings::readSetting()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, confName);
    QFETCH(QString, ip);
    QFETCH(QString, language);
    QFETCH(QList<bool>, flags);

    QTemporaryDir dir;
    Shared_State state;
    state.setProgramFolder(dir.path());
    // Values left from before must not leak through a missing element.
    state.Conf_Name = QStringLiteral("stale");
    state.enable_internet = true;
    if (file != "<none>")
        writeBytes(settingsFilePath(state), file);

    Read_Setting(state);
    QCOMPARE(state.Conf_Name, confName);
    QCOMPARE(state.Last_IP_Address, ip);
    QCOMPARE(state.Cur_Language, language);
    QCOMPARE((QList<bool>{state.enable_internet, state.enable_update, state.enable_jump_field_tables,
                          state.Double_Click_Auto_Size}),
             flags);
}

void TestSettings::unreadableFileIsKeptBeforeTheFirstSave_data()
{
    QTest::addColumn<QByteArray>("file"); // "<none>": no file at all
    QTest::addColumn<bool>("kept");

    // Before the first save, a file that could not be read (malformed, declaration or comment
    // first, not text) is copied to Quendil.xml.bak with its original bytes; a readable file or no
    // file leaves no backup.
    QTest::newRow("malformed") << QByteArray("<Conf_Settings><lastproj>") << true;
    QTest::newRow("declaration first") << QByteArray("<?xml version=\"1.0\"?><Conf_Settings><lastproj><projectname>"
                                                     "Line 3</projectname></lastproj></Conf_Settings>")
                                       << true;
    QTest::newRow("comment first") << QByteArray("<!-- mine --><Conf_Settings/>") << true;
    QTest::newRow("not text") << QByteArray("\x00\x01\xFF settings") << true;
    QTest::newRow("readable") << QByteArray("<Conf_Settings><lastlang><language>Deutsch</language></lastlang>"
                                            "</Conf_Settings>")
                              << false;
    QTest::newRow("no file") << QByteArray("<none>") << false;
}

void TestSettings::unreadableFileIsKeptBeforeTheFirstSave()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, kept);

    QTemporaryDir dir;
    Shared_State state;
    state.setProgramFolder(dir.path());
    const QString path = settingsFilePath(state);
    if (file != "<none>")
        writeBytes(path, file);
    Read_Setting(state);
    state.Conf_Name = QStringLiteral("Line 4");
    QVERIFY(Save_Setting(state));
    QCOMPARE(QFileInfo::exists(path + QStringLiteral(".bak")), kept);
    if (kept)
        QCOMPARE(readBytes(path + QStringLiteral(".bak")), file);
    QVERIFY(readBytes(path).contains("Line 4"));

    // Later saves replace only the program's own file.
    state.Conf_Name = QStringLiteral("Line 5");
    // The second save must not overwrite the backup with the file the program wrote itself.
    QVERIFY(Save_Setting(state));
    if (kept)
        QCOMPARE(readBytes(path + QStringLiteral(".bak")), file);
    QVERIFY(readBytes(path).contains("Line 5"));
}

void TestSettings::saveWritesTheDocumentInOrder()
{
    QTemporaryDir dir;
    Shared_State state;
    state.setProgramFolder(dir.path());
    // Saving an untouched state reproduces the fixture byte for byte, so element order, layout and
    // every default are fixed.
    QVERIFY(Save_Setting(state));
    QCOMPARE(readBytes(settingsFilePath(state)), kDefaultSettings);
}

void TestSettings::saveAndReadRoundTrip()
{
    QTemporaryDir dir;
    Shared_State state;
    state.setProgramFolder(dir.path());
    // Leading and trailing blanks, &, <, > and quotes, and a non-ASCII letter, must all be saved
    // and read back unchanged.
    state.Conf_Name = QStringLiteral(" Line A&B <\"x\"> ");
    state.Last_IP_Address = QStringLiteral("  10.0.0.7 ");
    state.Cur_Language = QStringLiteral("Fran\u00E7ais");
    state.enable_internet = true;
    state.enable_update = false;
    state.enable_jump_field_tables = true;
    state.Double_Click_Auto_Size = true;
    QVERIFY(Save_Setting(state));
    // The file holds the language name's UTF-8 bytes directly.
    QVERIFY(readBytes(settingsFilePath(state))
                .contains("Fran\xC3\xA7"
                          "ais"));

    Shared_State back;
    back.setProgramFolder(dir.path());
    Read_Setting(back);
    QCOMPARE(back.Conf_Name, state.Conf_Name);
    QCOMPARE(back.Last_IP_Address, state.Last_IP_Address);
    QCOMPARE(back.Cur_Language, state.Cur_Language);
    QCOMPARE(back.enable_internet, true);
    QCOMPARE(back.enable_update, false);
    QCOMPARE(back.enable_jump_field_tables, true);
    QCOMPARE(back.Double_Click_Auto_Size, true);
}

void TestSettings::windowSizesAreKeptAfterTheKnownSettings_data()
{
    // Each row gives the group inserted into the file and the map Read_Setting must build from it.
    QTest::addColumn<QByteArray>("group"); // the windowsizes element as a file holds it
    QTest::addColumn<WindowSizes>("sizes");

    const WindowSizes none;
    QTest::newRow("two windows") << QByteArray(
                                        "<windowsizes><FDataMap>1000x600</FDataMap><FS7>800x500</FS7></windowsizes>")
                                 << WindowSizes{{"FDataMap", {1000, 600}}, {"FS7", {800, 500}}};
    QTest::newRow("no group") << QByteArray() << none;
    // Only e survives: a leading blank is tolerated, but a lone number, a lone x, 10x10 and
    // 99999x500, a negative width, three parts and an empty element are all dropped.
    QTest::newRow("not sizes") << QByteArray(
                                      "<windowsizes><a>1000</a><b>x</b><c>10x10</c><d>99999x500</d><e> 800x600</e>"
                                      "<f>-800x600</f><g>800x600x1</g><h/></windowsizes>")
                               << WindowSizes{{"e", {800, 600}}};
}

void TestSettings::windowSizesAreKeptAfterTheKnownSettings()
{
    QFETCH(QByteArray, group);
    QFETCH(WindowSizes, sizes);

    QTemporaryDir dir;
    Shared_State state;
    state.setProgramFolder(dir.path());
    QByteArray file = kDefaultSettings;
    // Inserts the group just before the closing root tag, after the four known groups.
    file.insert(file.lastIndexOf("</Conf_Settings>"), group);
    writeBytes(settingsFilePath(state), file);
    Read_Setting(state);
    QCOMPARE(state.Window_Sizes, sizes);
    QCOMPARE(state.Cur_Language, QStringLiteral("English"));

    // Written back after the four groups every reader knows, so a reader
    // that looks for those finds the file as it always was.
    QVERIFY(Save_Setting(state));
    const QByteArray written = readBytes(settingsFilePath(state));
    if (sizes.isEmpty()) {
        // With no sizes the save writes exactly the fixture, so no empty windowsizes element is
        // added.
        QCOMPARE(written, kDefaultSettings);
        return;
    }
    // Everything up to the fixture's closing tag comes first unchanged; the sizes follow and read
    // back the same.
    QVERIFY(written.startsWith(kDefaultSettings.left(kDefaultSettings.lastIndexOf("</Conf_Settings>"))));
    QVERIFY(written.contains("<windowsizes>"));
    Shared_State back;
    back.setProgramFolder(dir.path());
    Read_Setting(back);
    QCOMPARE(back.Window_Sizes, sizes);
}

void TestSettings::saveFailureIsReportedAndKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("how");
    // Three ways a save fails: the program folder does not exist, a folder sits at the settings
    // path, or a name holds a control character XML cannot carry.
    QTest::newRow("program folder gone") << "gone";
    QTest::newRow("settings path is a folder") << "folder";
    QTest::newRow("text XML cannot hold") << "text";
}

void TestSettings::saveFailureIsReportedAndKeepsTheOldFile()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    Shared_State state;
    state.setProgramFolder(dir.path());
    if (how == QStringLiteral("gone")) {
        state.setProgramFolder(dir.filePath(QStringLiteral("gone")));
    } else if (how == QStringLiteral("folder")) {
        QVERIFY(QDir().mkdir(settingsFilePath(state)));
    } else {
        writeBytes(settingsFilePath(state), kDefaultSettings);
        state.Conf_Name = QStringLiteral("bad\x01name");
    }
    const WriteResult result = Save_Setting(state);
    // WriteResult is false on failure and carries a non-empty error message.
    QVERIFY(!result);
    QVERIFY(!result.error.isEmpty());
    if (how == QStringLiteral("text"))
        QCOMPARE(readBytes(settingsFilePath(state)), kDefaultSettings);
}

void TestSettings::firstStartInAnEmptyFolder()
{
    QTemporaryDir dir;
    Shared_State state;
    // A first start creates MASTER, PROJECTS and LANGUAGE, opens no configuration and uses English
    // from a built-in table of 2900 texts with no language file present.
    Start_Shared_State(state, dir.path());

    for (const char* folder : {"MASTER", "PROJECTS", "LANGUAGE"})
        QVERIFY2(QFileInfo(dir.filePath(QString::fromLatin1(folder))).isDir(), folder);
    QCOMPARE(state.Prog_Folder, dir.path());
    QCOMPARE(state.Projects_Folder, dir.filePath(QStringLiteral("PROJECTS")));
    QVERIFY(!state.configurationActive());
    QCOMPARE(state.File_ParGen, QString());
    QCOMPARE(state.Cur_Language, QStringLiteral("English"));
    QCOMPARE(state.Text_Table.count(), 2900);
    QCOMPARE(state.Text_Table.text(9), QStringLiteral("None Configuration Opened "));
    // The settings file is not written at start; the following save then writes exactly the
    // fixture.
    QVERIFY(!QFileInfo::exists(settingsFilePath(state))); // written at close only

    QVERIFY(Save_Setting(state));
    QCOMPARE(readBytes(settingsFilePath(state)), kDefaultSettings);

    // A second start keeps existing folders and their contents.
    writeBytes(dir.filePath(QStringLiteral("PROJECTS/Keep/x.txt")), "x");
    Shared_State again;
    Start_Shared_State(again, dir.path());
    // A second start in the same folder leaves existing folders and files in place.
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("PROJECTS/Keep/x.txt"))));
}

void TestSettings::reopensTheRememberedConfiguration_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folderToCreate"); // below the program folder
    QTest::addColumn<bool>("active");

    // A remembered name reopens only when PROJECTS holds a folder of exactly that name; a file, an
    // empty name, or a name reaching outside or below PROJECTS stays inactive even when a folder
    // exists at that path.
    QTest::newRow("folder exists") << "Plant 7"
                                   << "PROJECTS/Plant 7" << true;
    QTest::newRow("empty folder is enough") << "Empty"
                                            << "PROJECTS/Empty" << true;
    QTest::newRow("folder deleted") << "Gone"
                                    << "" << false;
    QTest::newRow("a file of that name") << "File"
                                         << "" << false;
    QTest::newRow("never opened") << ""
                                  << "" << false;
    QTest::newRow("path outside PROJECTS") << "../Outside"
                                           << "Outside" << false;
    QTest::newRow("nested path") << "a/b"
                                 << "PROJECTS/a/b" << false;
    QTest::newRow("backslash") << "a\\b"
                               << "PROJECTS/a" << false;
    QTest::newRow("parent") << ".."
                            << "" << false;
    // Names a new configuration may not take, but the open dialog lists.
    QTest::newRow("device name") << "aux"
                                 << "PROJECTS/aux" << true;
    QTest::newRow("final dot") << "Line 2."
                               << "PROJECTS/Line 2." << true;
    QTest::newRow("blank at the end") << "Line 3 "
                                      << "PROJECTS/Line 3 " << true;
}

void TestSettings::reopensTheRememberedConfiguration()
{
    QFETCH(QString, name);
    QFETCH(QString, folderToCreate);
    QFETCH(bool, active);

#ifdef Q_OS_WIN
    // The skip message names the Windows limit on device-named folders.
    if (name == QStringLiteral("aux"))
        QSKIP("Windows cannot hold a folder named after a device");
#endif
    QTemporaryDir dir;
    if (!folderToCreate.isEmpty())
        QVERIFY(QDir(dir.path()).mkpath(folderToCreate));
    if (name == QStringLiteral("File"))
        writeBytes(dir.filePath(QStringLiteral("PROJECTS/File")), "not a folder");
    Shared_State state;
    state.setProgramFolder(dir.path());
    state.Conf_Name = name;
    // The name reaches Start_Shared_State only through the saved settings file.
    QVERIFY(Save_Setting(state));

    Shared_State started;
    Start_Shared_State(started, dir.path());
    QCOMPARE(started.configurationActive(), active);
    // The name is kept as read whether or not it reopened.
    QCOMPARE(started.Conf_Name, name);
    if (active) {
        const QString folder = dir.filePath(QStringLiteral("PROJECTS/") + name);
        QCOMPARE(started.Conf_Folder, folder);
        // The derived paths are joined with forward slashes.
        QCOMPARE(started.File_ParGen, folder + QStringLiteral("/ParGen.xml"));
        QCOMPARE(started.File_S7_Protocol, folder + QStringLiteral("/S7_Protocol.xml"));
    } else {
        QCOMPARE(started.Conf_Folder, QString());
        // The name is written back unchanged, so it reopens once its folder returns.
        QVERIFY(Save_Setting(started));
        Shared_State reread;
        reread.setProgramFolder(dir.path());
        Read_Setting(reread);
        QCOMPARE(reread.Conf_Name, name);
    }
}

void TestSettings::missingLanguageFallsBackToEnglish()
{
    QTemporaryDir dir;
    // An unknown language and a LANGUAGE folder holding only Italiano.lng: the start falls back to
    // built-in English, and the next save writes English.
    writeBytes(dir.filePath(QStringLiteral("Quendil.xml")), wrap("<lastlang><language>Klingon</language></lastlang>"));
    writeBytes(dir.filePath(QStringLiteral("LANGUAGE/Italiano.lng")), "STR0 = Inizio");
    Shared_State state;
    Start_Shared_State(state, dir.path());
    QCOMPARE(state.Cur_Language, QStringLiteral("English"));
    QCOMPARE(state.Text_Table.text(0), QStringLiteral("Begin"));
    QVERIFY(Save_Setting(state));
    QVERIFY(readBytes(settingsFilePath(state)).contains("<language>English</language>"));

    // Naming Italiano loads its file, where the STR0 entry becomes text 0.
    writeBytes(dir.filePath(QStringLiteral("Quendil.xml")), wrap("<lastlang><language>Italiano</language></lastlang>"));
    Shared_State italian;
    Start_Shared_State(italian, dir.path());
    QCOMPARE(italian.Cur_Language, QStringLiteral("Italiano"));
    QCOMPARE(italian.Text_Table.text(0), QStringLiteral("Inizio"));
}

void TestSettings::startUpResetsTheRunOnlyValues()
{
    QTemporaryDir dir;
    Shared_State state;
    // Start_Shared_State resets these run-only values to 0, true and empty, whatever they held
    // before.
    state.Update_Option = 2;
    state.Update_Read_Back = false;
    state.Row_Copy_Buffer = QStringList{QStringLiteral("Y")};
    Start_Shared_State(state, dir.path());
    QCOMPARE(state.Update_Option, 0);
    QCOMPARE(state.Update_Read_Back, true);
    QVERIFY(state.Row_Copy_Buffer.isEmpty());
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
