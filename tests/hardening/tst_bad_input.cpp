/*
 * Feeds malformed, hostile and oversized files to each loader in turn: the parameter file, the S7
 * protocol model, the image compiler, the settings reader and the language table. The data-driven
 * test writes the same bytes to all four files in a temporary folder, then checks that each loader
 * fails in its own way: an error text, defaults kept, or a false return. Further tests show that
 * large inputs within the limits still load, and that UTF-16 files and a million-line language
 * file are read. They also show that XML special characters survive a save and load, and that
 * non-Latin names round-trip through settings and into the compiled image.
 */
#include "app/Projects.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "image/Compile.h"
#include "lang/TextTable.h"
#include "params/ParGenModel.h"
#include "s7access/S7ProtocolModel.h"

#include "TestSupport.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace testsupport;

// What hand-edited, mailed or damaged files do to the loaders: each gives its
// documented outcome quickly, whatever the bytes.

namespace {

// Opens 200000 Par_Gen tags and closes none, far deeper than the 255 levels that load in
// largeFilesWithinTheLimitsLoad.
QByteArray deeplyNested()
{
    QByteArray xml;
    for (int i = 0; i < 200000; ++i)
        xml += "<Par_Gen>";
    return xml;
}

QByteArray garbage()
{
    QByteArray bytes(64 * 1024, '\0');
    // A fixed seed gives the same 64 KiB on every run, so a failure can be repeated.
    QRandomGenerator generator(20417);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

// Entities that would grow to gigabytes if expanded without a limit.
QByteArray billionLaughs()
{
    // Each entity aN holds ten references to aN-1, so a1 expands to 30 characters, a2 to 300, and
    // a9 to 3,000,000,000.
    QByteArray xml = "<!DOCTYPE Par_Gen [<!ENTITY a0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        xml += "<!ENTITY a" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            xml += "&a" + QByteArray::number(i - 1) + ";";
        xml += "\">";
    }
    return xml + "]><Par_Gen><Eth_Conn_Device_Name>&a9;</Eth_Conn_Device_Name></Par_Gen>";
}

// One element with count distinct attributes, inside a root.
QByteArray manyAttributes(int count)
{
    // The attribute names a0, a1 and so on are all distinct, which keeps the document well formed,
    // since XML forbids a repeated attribute.
    QByteArray xml = "<Par_Gen><Eth_Conn_Device_Name";
    for (int i = 0; i < count; ++i)
        xml += " a" + QByteArray::number(i) + "=\"\"";
    return xml + ">press</Eth_Conn_Device_Name></Par_Gen>";
}

// count empty elements, inside a root.
QByteArray manyElements(int count)
{
    // With count 0 this gives the smallest valid document, whose device name is "press"; several
    // rows use it as a valid tail.
    QByteArray xml = "<Par_Gen>";
    for (int i = 0; i < count; ++i)
        xml += "<x/>";
    return xml + "<Eth_Conn_Device_Name>press</Eth_Conn_Device_Name></Par_Gen>";
}

// Each QChar is one UTF-16 code unit, written low byte first after the little-endian byte order
// mark FF FE.
QByteArray utf16le(const QString& text)
{
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// The temporary directory and its files are removed when the Folder is destroyed, at the end of
// each test.
struct Folder
{
    QTemporaryDir dir;
    QString parGen() const { return dir.filePath(QStringLiteral("ParGen.xml")); }
    QString s7() const { return dir.filePath(QStringLiteral("S7_Protocol.xml")); }
    QString settings() const { return dir.filePath(QStringLiteral("Quendil.xml")); }
    QString language() const { return dir.filePath(QStringLiteral("Test.lng")); }
    void everywhere(const QByteArray& bytes) const
    {
        // The same bytes go to all four files, so every loader sees one input.
        for (const QString& path : {parGen(), s7(), settings(), language()})
            writeBytes(path, bytes);
    }
};

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unreadableContentIsRefusedByEveryLoader_data();
    void unreadableContentIsRefusedByEveryLoader();
    void oversizedFilesAreRefusedBeforeReading();
    void largeFilesWithinTheLimitsLoad_data();
    void largeFilesWithinTheLimitsLoad();
    void utf16FilesLoad();
    void languageFileOfAMillionLines();
    void everyXmlSpecialCharacterSurvives();
    void nonLatinNamesAndValues();
};

void TestBadInput::unreadableContentIsRefusedByEveryLoader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("deeply nested") << deeplyNested();
    QTest::newRow("binary garbage") << garbage();
    QTest::newRow("entity expansion") << billionLaughs();
    // One 4000-character entity used 1000 times would expand to 4,000,000 characters.
    QTest::newRow("one entity, referenced often")
        << "<!DOCTYPE Par_Gen [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]><Par_Gen><Eth_Conn_Device_Name>" +
               QByteArray("&e;").repeated(1000) + "</Eth_Conn_Device_Name></Par_Gen>";
    QTest::newRow("an undeclared entity")
        << QByteArray("<Par_Gen><Eth_Conn_Device_Name>&e;</Eth_Conn_Device_Name></Par_Gen>");
    // 200001 is just past the limit; 150000 loads in largeFilesWithinTheLimitsLoad.
    QTest::newRow("attributes past the limit") << manyAttributes(200001);
    QTest::newRow("tags past the limit") << manyElements(200001);
    QTest::newRow("truncated") << QByteArray("<Par_Gen><S7_Protocol_IP1>19");
    // Quotes and brackets in a document type's comments and processing
    // instructions, or a declaration that runs on, once hid from the limits
    // and the checks all that followed them.
    QTest::newRow("entity declared between comments holding quotes")
        << "<!DOCTYPE Par_Gen [<!-- ' --><!ENTITY e \"v\"><!-- ' -->]>" + manyElements(0);
    // Each of these rows puts a quote or bracket inside a comment or processing instruction within
    // the document type, in front of content that must still be refused.
    QTest::newRow("tags past the limit after <!-- ' -->") << "<!DOCTYPE Par_Gen [<!-- ' -->]>" + manyElements(200001);
    QTest::newRow("tags past the limit after <!-- [ -->") << "<!DOCTYPE Par_Gen [<!-- [ -->]>" + manyElements(200001);
    QTest::newRow("tags past the limit after <?pi \" ?>") << "<!DOCTYPE Par_Gen [<?pi \" ?>]>" + manyElements(200001);
    QTest::newRow("attributes past the limit after <!-- \" -->")
        << "<!DOCTYPE Par_Gen [<!-- \" -->]>" + manyAttributes(200001);
    QTest::newRow("an undeclared entity after <!-- ' -->")
        << QByteArray("<!DOCTYPE Par_Gen [<!-- ' -->]><Par_Gen><Eth_Conn_Device_Name>&e;</Eth_Conn_Device_Name>"
                      "</Par_Gen>");
    // The body is otherwise valid, so the reference to an external document type alone must cause
    // the refusal.
    QTest::newRow("an external document type") << "<!DOCTYPE Par_Gen SYSTEM \"ParGen.dtd\">" + manyElements(0);
    // The declaration is not closed until after 200001 tags, so every tag sits inside it.
    QTest::newRow("tags past the limit inside the declaration")
        << "<?xml version=\"1.0\">" + QByteArray("<x/>").repeated(200001) + "?></xml>" + manyElements(0);
    QTest::newRow("nul bytes") << QByteArray(4096, '\0');
}

void TestBadInput::unreadableContentIsRefusedByEveryLoader()
{
    QFETCH(QByteArray, bytes);
    Folder folder;
    folder.everywhere(bytes);

    // Every loader must report Failed with a non-empty error, rather than a partly filled model.
    const ParGenLoad parameters = LoadParGen(folder.parGen());
    QCOMPARE(parameters.status, ParGenLoad::Status::Failed);
    QVERIFY(!parameters.error.isEmpty());

    auto rules = std::make_unique<S7ProtocolModel>();
    const S7LoadResult loaded = rules->Load(folder.s7());
    QCOMPARE(loaded.status, S7LoadResult::Status::Failed);
    QVERIFY(!loaded.error.isEmpty());

    const CompileResult compiled = Compile_Images(folder.parGen(), folder.s7());
    QVERIFY(!compiled.ok);
    QVERIFY(!compiled.error.isEmpty());

    // A settings file that cannot be read counts as missing.
    Shared_State state;
    state.setProgramFolder(folder.dir.path());
    // A non-default value is preset, so the check below shows that Read_Setting replaced it with
    // the default.
    state.Last_IP_Address = QStringLiteral("stale");
    Read_Setting(state);
    QCOMPARE(state.Last_IP_Address, QStringLiteral("192.168.2.205"));

    // A language file sets what its lines set; garbage sets nothing sane, but
    // the table keeps its 2900 entries.
    TextTable table;
    // Defaults are filled first; loading garbage over them may change texts but never the entry
    // count.
    table.Fill_Default_Texts();
    table.Load_Lang_File(folder.language());
    QCOMPARE(table.count(), 2900);
    QCOMPARE(table.entries().size(), 2900);
}

void TestBadInput::oversizedFilesAreRefusedBeforeReading()
{
    Folder folder;
    for (const QString& path : {folder.parGen(), folder.s7(), folder.settings(), folder.language()}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Resizing a new file extends it with zeros without writing them; 50 × 1024 × 1024 =
        // 52428800, the number the error must quote.
        QVERIFY(file.resize(50 * 1024 * 1024)); // 50 MB, sparse
    }
    const ParGenLoad parameters = LoadParGen(folder.parGen());
    QCOMPARE(parameters.status, ParGenLoad::Status::Failed);
    QVERIFY2(parameters.error.contains(QStringLiteral("52428800")), qPrintable(parameters.error));
    auto rules = std::make_unique<S7ProtocolModel>();
    QCOMPARE(rules->Load(folder.s7()).status, S7LoadResult::Status::Failed);
    QVERIFY(!Compile_Images(folder.parGen(), folder.s7()).ok);
    Shared_State state;
    state.setProgramFolder(folder.dir.path());
    Read_Setting(state);
    QCOMPARE(state.Cur_Language, QStringLiteral("English"));
    TextTable table;
    table.Fill_Default_Texts();
    // The language load returns false, and entry 0 keeps its default text.
    QVERIFY(!table.Load_Lang_File(folder.language()));
    QCOMPARE(table.text(0), QStringLiteral("Begin"));
}

void TestBadInput::largeFilesWithinTheLimitsLoad_data()
{
    // Shapes that took the old reader seconds to minutes, kept within the
    // limits: they load, and the value beside them is read.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("deviceName");
    QTest::newRow("150 000 attributes on one element") << manyAttributes(150000) << "press";
    QTest::newRow("150 000 elements") << manyElements(150000) << "press";
    // 4 MiB of 'n' as the element's text; the expected device name is that same text.
    const QByteArray text(4 * 1024 * 1024, 'n');
    QTest::newRow("a 4 MB text") << "<Par_Gen><Eth_Conn_Device_Name>" + text + "</Eth_Conn_Device_Name></Par_Gen>"
                                 << QString::fromLatin1(text);
    // The root plus 254 nested a elements makes 255 levels.
    QTest::newRow("nested 255 deep") << "<Par_Gen><Eth_Conn_Device_Name>press</Eth_Conn_Device_Name>" +
                                            QByteArray("<a>").repeated(254) + QByteArray("</a>").repeated(254) +
                                            "</Par_Gen>"
                                     << "press";
}

void TestBadInput::largeFilesWithinTheLimitsLoad()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, deviceName);
    Folder folder;
    writeBytes(folder.parGen(), bytes);
    const ParGenLoad parameters = LoadParGen(folder.parGen());
    QVERIFY2(parameters.ok(), qPrintable(parameters.error));
    QCOMPARE(parameters.model.Eth_Conn_Device_Name, deviceName);
    // Only the parameter file is written here, and compiling still succeeds.
    QVERIFY(Compile_Images(folder.parGen(), folder.s7()).ok);
}

void TestBadInput::utf16FilesLoad()
{
    Folder folder;
    writeBytes(folder.parGen(), utf16le(QStringLiteral("<Par_Gen><Eth_Conn_Device_Name>Pr\u00E9sse \u2116 7"
                                                       "</Eth_Conn_Device_Name></Par_Gen>")));
    const ParGenLoad parameters = LoadParGen(folder.parGen());
    QCOMPARE(parameters.status, ParGenLoad::Status::Loaded);
    QCOMPARE(parameters.model.Eth_Conn_Device_Name, QStringLiteral("Pr\u00E9sse \u2116 7"));

    // A line that sets STR0, ending in CR LF; the load returns true and entry 0 takes the new
    // text.
    writeBytes(folder.language(), utf16le(QStringLiteral("STR0 = \u041D\u0430\u0447\u0430\u043B\u043E\r\n")));
    TextTable table;
    table.Fill_Default_Texts();
    QVERIFY(table.Load_Lang_File(folder.language()));
    QCOMPARE(table.text(0), QStringLiteral("\u041D\u0430\u0447\u0430\u043B\u043E"));
}

void TestBadInput::languageFileOfAMillionLines()
{
    Folder folder;
    QByteArray lines;
    // Each line is about 12 bytes, so the buffer is reserved once.
    lines.reserve(12 * 1000000);
    for (int i = 0; i < 1000000; ++i)
        lines += "STR" + QByteArray::number(i % 3000) + " = x\n";
    lines += "STR0 = Last\n";
    writeBytes(folder.language(), lines);
    TextTable table;
    table.Fill_Default_Texts();
    QVERIFY(table.Load_Lang_File(folder.language()));
    QCOMPARE(table.count(), 2900);
    QCOMPARE(table.text(0), QStringLiteral("Last"));
    QCOMPARE(table.text(2899), QStringLiteral("x"));
}

void TestBadInput::everyXmlSpecialCharacterSurvives()
{
    Folder folder;
    // Holds markup, an entity, both quote kinds, tab, CR LF, a CDATA terminator, a character
    // reference, and leading and trailing spaces.
    const QString awkward = QStringLiteral(" <a href=\"x\">&amp;</a> 'q' \t\r\n ]]> &#13; ");
    auto rules = std::make_unique<S7ProtocolModel>();
    for (S7Field field : s7ListFields(S7ListKind::Write))
        rules->writeList().setField(1, field, awkward);
    // PLC_Address is then given a plain value before saving.
    rules->writeList().setField(1, S7Field::PLC_Address, QStringLiteral("10.0.0.1"));
    QVERIFY(rules->Save(folder.s7()));
    auto back = std::make_unique<S7ProtocolModel>();
    QCOMPARE(back->Load(folder.s7()).status, S7LoadResult::Status::Loaded);
    // Every write field must come back exactly as it was set.
    for (S7Field field : s7ListFields(S7ListKind::Write))
        QCOMPARE(back->writeList().field(1, field), rules->writeList().field(1, field));

    ParGenModel parameters;
    parameters.Eth_Conn_Device_Name = awkward;
    parameters.Ethernet_TCP_Port = awkward;
    QVERIFY(SaveParGen(parameters, folder.parGen()));
    // The whole parameter model is compared, covering both awkward fields.
    QCOMPARE(LoadParGen(folder.parGen()).model, parameters);
}

void TestBadInput::nonLatinNamesAndValues()
{
    Folder folder;
    Shared_State state;
    state.setProgramFolder(folder.dir.path());
    // The projects folder is created before the configuration is.
    QVERIFY(QDir().mkpath(state.Projects_Folder));
    // The name mixes scripts and includes a character outside the Basic Multilingual Plane.
    const QString name = QStringLiteral("\u041B\u0438\u043D\u0438\u044F 3 \u30E9\u30A4\u30F3 \U0001F527");
    QCOMPARE(Create_New_Configuration(state, name), 0);
    QCOMPARE(Load_Existing_Configuration(state.Projects_Folder), QStringList{name});
    state.Cur_Language = QStringLiteral("\u0420\u0443\u0441\u0441\u043A\u0438\u0439");
    QVERIFY(Save_Setting(state));

    // A fresh state reads the settings back and must match what was saved.
    Shared_State again;
    again.setProgramFolder(folder.dir.path());
    Read_Setting(again);
    QCOMPARE(again.Conf_Name, name);
    QCOMPARE(again.Cur_Language, state.Cur_Language);

    // The device name reaches the block one byte per character: Latin-1 as
    // itself, anything beyond as '?'.
    ParGenModel parameters;
    // The string holds K, a Latin-1 ö, "ln-", a Cyrillic letter and a character encoded as two
    // UTF-16 code units.
    parameters.Eth_Conn_Device_Name = QStringLiteral("K\u00F6ln-\u041B\U0001F527");
    QVERIFY(SaveParGen(parameters, state.File_ParGen));
    const CompileResult compiled = Compile_Images(state.File_ParGen, state.File_S7_Protocol);
    QVERIFY(compiled.ok);
    // At offset 1300 of bank 1: K, byte F6, l, n, -, '?' for the Cyrillic letter, one '?' for the
    // two-unit character, then a nul, which makes 8 bytes.
    QCOMPARE(compiled.images.bank1.mid(1300, 8), QByteArray("K\xF6ln-??\0", 8));
}

QTEST_GUILESS_MAIN(TestBadInput)
#include "tst_bad_input.moc"
