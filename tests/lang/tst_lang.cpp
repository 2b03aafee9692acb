#include "lang/TextTable.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <set>
#include <sys/stat.h>

using namespace testsupport;

namespace {

const QString kPilcrow = QStringLiteral("\u00B6");

TextTable englishTable()
{
    TextTable table;
    table.Fill_Default_Texts();
    return table;
}

// Indexes whose entries differ between two tables.
QList<int> changedIndexes(const TextTable& a, const TextTable& b)
{
    QList<int> changed;
    for (int i = 0; i < a.count(); ++i) {
        if (a.text(i) != b.text(i))
            changed.append(i);
    }
    return changed;
}

} // namespace

class TestLang : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void englishTableShape();
    void englishTextsKeepTheirBlanks_data();
    void englishTextsKeepTheirBlanks();

    void languageLine_data();
    void languageLine();
    void lastLineWinsAndOtherLinesAreSkipped();
    void lineEndings_data();
    void lineEndings();
    void encodings_data();
    void encodings();
    void unreadableFileLeavesTheTable();

    void selectLang();
    void selectLangStaysInTheLanguageFolder_data();
    void selectLangStaysInTheLanguageFolder();
};

void TestLang::englishTableShape()
{
    const TextTable table = englishTable();
    QCOMPARE(table.count(), 2900);
    QCOMPARE(table.entries().size(), 2900);

    // The blocks windows use hold a text at every index, except the few the
    // program never shows; every index outside them holds one blank.
    const QList<std::pair<int, int>> used = {
        {0, 40},      {100, 110},   {200, 207},   {300, 321},   {400, 422},   {451, 462},   {660, 676},   {683, 698},
        {703, 704},   {929, 962},   {1000, 1050}, {1100, 1102}, {1200, 1363}, {1370, 1385}, {1460, 1460}, {1500, 1525},
        {1600, 1620}, {1700, 1718}, {1720, 1741}, {1750, 1787}, {1790, 1796}, {1800, 1808}, {1810, 1820}, {1825, 1837}};
    const std::set<int> unstated = {5,    6,    7,    8,    1000, 1001, 1004, 1005, 1007, 1008, 1009,
                                    1010, 1011, 1012, 1013, 1025, 1026, 1027, 1028, 1029, 1030, 1031};
    for (int i = 0; i < table.count(); ++i) {
        bool inBlock = false;
        for (const auto& [first, last] : used)
            inBlock = inBlock || (i >= first && i <= last);
        const bool expectText = inBlock && !unstated.count(i);
        if (expectText)
            QVERIFY2(!table.text(i).trimmed().isEmpty(), qPrintable(QString::number(i)));
        else
            QVERIFY2(table.text(i) == QStringLiteral(" "), qPrintable(QString::number(i)));
    }
    QCOMPARE(table.text(-1), QString());
    QCOMPARE(table.text(2900), QString());
}

void TestLang::englishTextsKeepTheirBlanks_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "Begin";
    QTest::newRow("9") << 9 << "None Configuration Opened ";
    QTest::newRow("11") << 11 << "Opened Configuration of the Converter : ";
    QTest::newRow("18") << 18 << "Error! Project not Valid";
    QTest::newRow("106") << 106 << "Error! Name project is not valid because directory already exists";
    QTest::newRow("304") << 304 << "Selected Language : ";
    QTest::newRow("305") << 305 << "Page ";
    QTest::newRow("306") << 306 << " / ";
    QTest::newRow("316") << 316 << "Do you want to change the Language from ";
    QTest::newRow("317") << 317 << " to ";
    QTest::newRow("318") << 318 << "?";
    QTest::newRow("703") << 703 << "Error Ethernet!! TCP Port must be between 0 and 65535 and different from 10000";
    QTest::newRow("962") << 962 << "Error S7comm!! Reset TimeOut must be between 10 and 3600 seconds";
    QTest::newRow("1037") << 1037 << "Error!!! Check the Ip Address";
    QTest::newRow("1101") << 1101 << "Error in the Copy values!!! Copy a valid row before Paste it";
    QTest::newRow("1264") << 1264
                          << "Enable or Disable the Possibility to Send the Write S7 Request when Arrive a Commnad";
    QTest::newRow("1270") << 1270 << "Error row ";
    QTest::newRow("1277") << 1277 << "!! [S7comm Read] Position must be between 0 and ";
    QTest::newRow("1285") << 1285 << "!! [S7comm Write] Position must be between 0 and ";
    QTest::newRow("1330") << 1330 << "!! [S7 Protocol Write] String Length must be between 1 and 250";
    QTest::newRow("1460") << 1460 << "Are you sure to delete the Row number ";
}

void TestLang::englishTextsKeepTheirBlanks()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QCOMPARE(englishTable().text(index), text);
}

void TestLang::languageLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("index"); // -1: the line sets nothing
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << "STR12 = Hello" << 12 << "Hello";
    QTest::newRow("surrounding blanks and tabs") << "  \tSTR12 = Hello \t " << 12 << "Hello";
    QTest::newRow("no blank before equals drops a digit") << "STR12=Hello" << 1 << "Hello";
    QTest::newRow("blank after STR") << "STR 12 = Hello" << 12 << "Hello";
    QTest::newRow("lower case ignored") << "str12 = Hello" << -1 << "";
    QTest::newRow("STR not at the start") << "xSTR12 = Hello" << -1 << "";
    QTest::newRow("no equals") << "STR12 Hello" << -1 << "";
    QTest::newRow("index not a number") << "STRab = Hello" << -1 << "";
    QTest::newRow("nothing before equals") << "STR= Hello" << -1 << "";
    QTest::newRow("last index") << "STR2899 = Last" << 2899 << "Last";
    QTest::newRow("index 2900 ignored") << "STR2900 = Out" << -1 << "";
    QTest::newRow("negative index ignored") << "STR-1 = Out" << -1 << "";
    QTest::newRow("empty text ignored") << "STR12 =" << -1 << "";
    QTest::newRow("blank text ignored") << "STR12 =    " << -1 << "";
    QTest::newRow("only a comment ignored") << "STR12 = /#/ note" << -1 << "";
    QTest::newRow("comment dropped") << "STR12 = Hello /#/ note" << 12 << "Hello";
    QTest::newRow("equals in the text") << "STR12 = a = b" << 12 << "a = b";
    QTest::newRow("pilcrows keep blanks")
        << "STR9 = " + kPilcrow + "None Configuration Opened " + kPilcrow << 9 << "None Configuration Opened ";
    QTest::newRow("pilcrows keep leading blanks") << "STR12 = " + kPilcrow + "  both  " + kPilcrow << 12 << "  both  ";
    QTest::newRow("leading pilcrow only") << "STR12 = " + kPilcrow + "Hello" << 12 << "Hello";
    QTest::newRow("two pilcrows store empty") << "STR12 = " + kPilcrow + kPilcrow << 12 << "";
    QTest::newRow("pilcrow cuts the rest") << "STR12 = ab" + kPilcrow + "cd" << 12 << "ab";
    QTest::newRow("pilcrows then comment") << "STR12 = " + kPilcrow + " x " + kPilcrow + " /#/ c" << 12 << " x ";
    QTest::newRow("plus sign index") << "STR+12 = Plus" << 12 << "Plus";
}

void TestLang::languageLine()
{
    QFETCH(QString, line);
    QFETCH(int, index);
    QFETCH(QString, text);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Test.lng"));
    writeBytes(path, line.toUtf8() + "\r\n");

    const TextTable english = englishTable();
    TextTable table = englishTable();
    QVERIFY(table.Load_Lang_File(path));
    QCOMPARE(table.count(), 2900);
    if (index < 0) {
        QCOMPARE(changedIndexes(english, table), QList<int>());
    } else {
        QCOMPARE(table.text(index), text);
        QVERIFY(changedIndexes(english, table).size() <= 1);
    }
}

void TestLang::lastLineWinsAndOtherLinesAreSkipped()
{
    TextTable table = englishTable();
    table.applyLanguageText(QStringLiteral("; a comment line\n\nSTR0 = Inizio\nrandom text\nSTR0 = Avvio\n"
                                           "STR15 = Nuova Configurazione"));
    QCOMPARE(table.text(0), QStringLiteral("Avvio"));
    QCOMPARE(table.text(15), QStringLiteral("Nuova Configurazione"));
    QCOMPARE(table.text(16), QStringLiteral("Open Configuration"));
    QCOMPARE(changedIndexes(englishTable(), table), (QList<int>{0, 15}));
}

void TestLang::lineEndings_data()
{
    QTest::addColumn<QByteArray>("separator");
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR") << QByteArray("\r");
}

void TestLang::lineEndings()
{
    QFETCH(QByteArray, separator);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Test.lng"));
    writeBytes(path, "STR1 = One" + separator + "STR2 = Two" + separator + separator + "STR3 = Three");
    TextTable table = englishTable();
    QVERIFY(table.Load_Lang_File(path));
    QCOMPARE(table.text(1), QStringLiteral("One"));
    QCOMPARE(table.text(2), QStringLiteral("Two"));
    QCOMPARE(table.text(3), QStringLiteral("Three"));
}

void TestLang::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    const QString text = QStringLiteral("Gr\u00FC\u00DFe \u20AC");
    const QString line = QStringLiteral("STR12 = ") + text;
    auto utf16 = [&](bool littleEndian) {
        QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (const QChar c : line) {
            const char lo = char(c.unicode() & 0xFF);
            const char hi = char(c.unicode() >> 8);
            bytes.append(littleEndian ? lo : hi);
            bytes.append(littleEndian ? hi : lo);
        }
        return bytes;
    };
    QTest::newRow("utf-8 with mark") << "\xEF\xBB\xBF" + line.toUtf8() << text;
    QTest::newRow("utf-16le with mark") << utf16(true) << text;
    QTest::newRow("utf-16be with mark") << utf16(false) << text;
    QTest::newRow("utf-8 without mark") << line.toUtf8() << text;
    // Windows-1252: 0xFC = u-umlaut, 0xDF = sharp s, 0x80 = euro sign.
    QTest::newRow("windows-1252 without mark") << QByteArray("STR12 = Gr\xFC\xDF"
                                                             "e \x80")
                                               << text;
    QTest::newRow("windows-1252 quotes") << QByteArray("STR12 = \x93q\x94 \xE9t\xE9")
                                         << QStringLiteral("\u201Cq\u201D \u00E9t\u00E9");
}

void TestLang::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Test.lng"));
    writeBytes(path, bytes);
    TextTable table = englishTable();
    QVERIFY(table.Load_Lang_File(path));
    QCOMPARE(table.text(12), expected);
}

void TestLang::unreadableFileLeavesTheTable()
{
    QTemporaryDir dir;
    TextTable table = englishTable();
    QVERIFY(!table.Load_Lang_File(dir.filePath(QStringLiteral("missing.lng"))));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Folder.lng")));
    QVERIFY(!table.Load_Lang_File(dir.filePath(QStringLiteral("Folder.lng"))));
    QCOMPARE(changedIndexes(englishTable(), table), QList<int>());

    GC_SKIP_ON_WINDOWS(GC_NO_PERMISSION_BITS);
    if (runningAsRoot())
        QSKIP("root reads files without read permission, so an unreadable file cannot be produced");
    const QString locked = dir.filePath(QStringLiteral("Locked.lng"));
    writeBytes(locked, "STR0 = Locked");
    QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0) == 0);
    QVERIFY(!table.Load_Lang_File(locked));
    QCOMPARE(table.text(0), QStringLiteral("Begin"));
}

void TestLang::selectLang()
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    writeBytes(dir.filePath(QStringLiteral("Italiano.lng")), "STR0 = Inizio\nSTR15 = Nuova");

    TextTable table;
    QString language = QStringLiteral("Italiano");
    Select_Lang(table, folder, language);
    QCOMPARE(language, QStringLiteral("Italiano"));
    QCOMPARE(table.text(0), QStringLiteral("Inizio"));
    QCOMPARE(table.text(16), QStringLiteral("Open Configuration"));

    // A language whose file is gone: English, and nothing of Italian remains.
    language = QStringLiteral("Deutsch");
    Select_Lang(table, folder, language);
    QCOMPARE(language, QStringLiteral("English"));
    QCOMPARE(table.text(0), QStringLiteral("Begin"));
    QCOMPARE(table.text(15), QStringLiteral("New Configuration"));

    // English.lng, when present, is laid over the built-in texts.
    writeBytes(dir.filePath(QStringLiteral("English.lng")), "STR0 = Start here");
    language = QStringLiteral("Deutsch");
    Select_Lang(table, folder, language);
    QCOMPARE(language, QStringLiteral("English"));
    QCOMPARE(table.text(0), QStringLiteral("Start here"));
    QCOMPARE(table.count(), 2900);
}

void TestLang::selectLangStaysInTheLanguageFolder_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("parent folder") << "../Outside";
    QTest::newRow("parent folder, Windows separator") << "..\\Outside";
    QTest::newRow("subfolder") << "sub/Italiano";
    QTest::newRow("absolute path") << "/OUTSIDE_ABSOLUTE";
    QTest::newRow("empty") << "";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
}

void TestLang::selectLangStaysInTheLanguageFolder()
{
    QFETCH(QString, language);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("LANGUAGE"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
    // Files a path out of the folder would reach, each of them readable.
    writeBytes(dir.filePath(QStringLiteral("Outside.lng")), "STR0 = Outside");
    writeBytes(dir.filePath(QStringLiteral("LANGUAGE/sub/Italiano.lng")), "STR0 = Inizio");
    writeBytes(dir.filePath(QStringLiteral("LANGUAGE/.lng")), "STR0 = Hidden");
    writeBytes(dir.filePath(QStringLiteral("LANGUAGE/..lng")), "STR0 = Dot");
    writeBytes(dir.filePath(QStringLiteral("LANGUAGE/...lng")), "STR0 = Dots");
    writeBytes(dir.filePath(QStringLiteral("LANGUAGE.lng")), "STR0 = Folder");
    language.replace(QStringLiteral("/OUTSIDE_ABSOLUTE"), dir.filePath(QStringLiteral("Outside")));

    TextTable table;
    Select_Lang(table, folder, language);
    QCOMPARE(language, QStringLiteral("English"));
    QCOMPARE(table.text(0), QStringLiteral("Begin"));
}

QTEST_GUILESS_MAIN(TestLang)
#include "tst_lang.moc"
