/*
 * Tests the network-settings record end to end: LoadParGen reads an XML file into a ParGenModel
 * with a status and error text, SaveParGen writes a model back and reports a WriteResult, and
 * Controllo_Dati checks values in a fixed order, naming the first failing field with a message
 * index. Two helpers walk the ParGen_Fields table, whose entries carry a name, a kind and a
 * pointer to a text or flag member. One builds records from name/value overrides and the other
 * lists every field that differs, so each failure names its field. Each test works in its own
 * QTemporaryDir and compares bytes on disk before and after, because a save must either write the
 * whole file or leave the old one. An unreadable old file is kept as a ".bak" copy. Tests that
 * rely on permission bits skip on Windows and when run as root.
 */
#include "common/Conversion.h"
#include "params/ParGenModel.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <utility>

using namespace testsupport;

namespace {

using Overrides = QList<std::pair<QString, QString>>;

// The defaults with some fields changed by element name; a flag is set by
// "1" or "0".
ParGenModel withValues(const Overrides& overrides)
{
    // Starts from the defaults a default-constructed model holds, so each row only names the
    // fields it changes.
    ParGenModel model;
    for (const auto& [name, value] : overrides) {
        // An unknown name aborts the whole run through qFatal, so a misspelt name in a test table
        // cannot pass quietly with the default left in place.
        const ParGenField* field = findParGenField(name);
        if (!field)
            qFatal("no field %s", qPrintable(name));
        // The entry's kind decides which pointer-to-member is used through .* on the model. A flag
        // becomes true only for the exact text "1", so "0", "" or any other text clears it.
        if (field->kind == ParGenField::Kind::Text)
            model.*field->text = value;
        else
            model.*field->flag = value == QStringLiteral("1");
    }
    return model;
}

// Every difference between two records, by element name, so a failing
// comparison says which field went wrong.
QString differences(const ParGenModel& actual, const ParGenModel& expected)
{
    // One line per differing field. An empty result means the records agree, which is exactly what
    // COMPARE_MODELS tests.
    QStringList lines;
    // Walking the table covers every field, text and flag alike, without listing them, so a field
    // added to the table is compared here as well.
    for (const ParGenField& field : ParGen_Fields) {
        if (field.kind == ParGenField::Kind::Text) {
            if (actual.*field.text != expected.*field.text) {
                lines << QStringLiteral("%1: \"%2\" instead of \"%3\"")
                             .arg(field.name, actual.*field.text, expected.*field.text);
            }
        } else if (actual.*field.flag != expected.*field.flag) {
            // Flags are printed through flagOneText so both sides of a mismatch read the same way
            // in the failure text.
            lines << QStringLiteral("%1: %2 instead of %3")
                         .arg(field.name, flagOneText(actual.*field.flag), flagOneText(expected.*field.flag));
        }
    }
    // Joined with newlines so QVERIFY2 prints each differing field on its own line.
    return lines.join(u'\n');
}

// Kept as a macro because QVERIFY2 returns from the enclosing function, and a helper function
// would only return from itself. The do/while(false) wrapper makes it one statement that is safe
// inside an unbraced if/else.
#define COMPARE_MODELS(actual, expected)                                                                               \
    do {                                                                                                               \
        const QString diff = differences(actual, expected);                                                            \
        QVERIFY2(diff.isEmpty(), qPrintable(diff));                                                                    \
    } while (false)

} // namespace

// Each private slot is one QtTest case. A slot ending in _data supplies rows to the slot of the
// same name, and that slot runs once per row.
class TestParams : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Loading: absent, default, round-tripped, partial, hand-edited, malformed and unreadable
    // files.
    void missingFileGivesDocumentedDefaults();
    void defaultsPassChecksAndSaveAsTheKnownFile();
    void everyFieldRoundTripsExactly_data();
    void everyFieldRoundTripsExactly();
    void loadTakesFirstElementOfEachName_data();
    void loadTakesFirstElementOfEachName();
    void handEditedFileLoads();
    void malformedFileFailsWithParserText_data();
    void malformedFileFailsWithParserText();
    void unreadableFileFailsWithSystemText();

    // Checking: the order of the checks, then single ranges and conditions.
    void checksRunInTheirOrder();
    void checkCases_data();
    void checkCases();

    // Saving: failures must change nothing on disk, and an unreadable old file must be kept as a
    // backup before it is replaced.
    void saveFailureLosesNothing_data();
    void saveFailureLosesNothing();
    void saveRefusesTextXmlCannotHold();
    void saveKeepsUnreadableFileAsBackup_data();
    void saveKeepsUnreadableFileAsBackup();
    void saveReplacesNothingWhenBackupFails();
    void saveKeepsUnreadableFileWhenAlsoUnreadable();
};

// An absent file is not an error: the status is Missing, ok() still holds, the error is empty and
// the model carries the defaults.
void TestParams::missingFileGivesDocumentedDefaults()
{
    QTemporaryDir dir;
    // The folder is new and empty, so the path names a file that does not exist.
    const ParGenLoad load = LoadParGen(dir.filePath(QStringLiteral("ParGen.xml")));
    QCOMPARE(load.status, ParGenLoad::Status::Missing);
    QVERIFY(load.ok());
    QVERIFY(load.error.isEmpty());

    const ParGenModel& m = load.model;
    QCOMPARE(m.Eth_Conn_Device_Name, QString());
    QVERIFY(!m.Eth_Conn_DHCP_Cable);
    QVERIFY(!m.Eth_Conn_DHCP_WiFi);
    QVERIFY(!m.Eth_Conn_Enable_DNS);
    // The eight DNS octets are joined with dots so one comparison checks all of them, giving
    // "8.8.8.8.8.8.8.8".
    const QStringList dns = {m.Eth_Conn_Primary_DNS1,   m.Eth_Conn_Primary_DNS2,   m.Eth_Conn_Primary_DNS3,
                             m.Eth_Conn_Primary_DNS4,   m.Eth_Conn_Secondary_DNS1, m.Eth_Conn_Secondary_DNS2,
                             m.Eth_Conn_Secondary_DNS3, m.Eth_Conn_Secondary_DNS4};
    QCOMPARE(dns.join(u'.'), QStringLiteral("8.8.8.8.8.8.8.8"));
    QCOMPARE(QStringList({m.S7_Protocol_IP1, m.S7_Protocol_IP2, m.S7_Protocol_IP3, m.S7_Protocol_IP4}).join(u'.'),
             QStringLiteral("192.168.0.5"));
    QCOMPARE(QStringList({m.S7_Protocol_SM1, m.S7_Protocol_SM2, m.S7_Protocol_SM3, m.S7_Protocol_SM4}).join(u'.'),
             QStringLiteral("255.255.255.0"));
    QCOMPARE(QStringList({m.S7_Protocol_GAT1, m.S7_Protocol_GAT2, m.S7_Protocol_GAT3, m.S7_Protocol_GAT4}).join(u'.'),
             QStringLiteral("192.168.0.1"));
    QVERIFY(!m.S7_Protocol_EN_GAT);
    QCOMPARE(m.S7_Protocol_TimeOut, QStringLiteral("100"));
    QVERIFY(!m.S7_Protocol_Enable_Reset_TimeOut);
    QCOMPARE(m.S7_Protocol_Reset_TimeOut, QStringLiteral("100"));
    QCOMPARE(QStringList({m.Ethernet_IP1, m.Ethernet_IP2, m.Ethernet_IP3, m.Ethernet_IP4}).join(u'.'),
             QStringLiteral("192.168.0.10"));
    QCOMPARE(QStringList({m.Ethernet_SM1, m.Ethernet_SM2, m.Ethernet_SM3, m.Ethernet_SM4}).join(u'.'),
             QStringLiteral("255.255.255.0"));
    QCOMPARE(QStringList({m.Ethernet_GAT1, m.Ethernet_GAT2, m.Ethernet_GAT3, m.Ethernet_GAT4}).join(u'.'),
             QStringLiteral("192.168.0.1"));
    QVERIFY(!m.Ethernet_EN_GAT);
    QCOMPARE(m.Ethernet_TCP_Port, QStringLiteral("10001"));
    QCOMPARE(m.Ethernet_UDP_Port, QStringLiteral("10001"));
    // After the documented values are checked one by one, the whole model is compared with a fresh
    // ParGenModel, so the defaults listed here and those in the type cannot drift apart.
    COMPARE_MODELS(m, ParGenModel());

    // Loading writes nothing.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// The defaults must pass the checks, and saving them must give a file byte for byte equal to the
// Defaults.xml fixture.
void TestParams::defaultsPassChecksAndSaveAsTheKnownFile()
{
    const ParGenModel defaults;
    // ParGenCheck converts to bool here, true when the record passes.
    QVERIFY(Controllo_Dati(defaults));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    // WriteResult converts to bool for success, and its error text is printed when it is false.
    const WriteResult saved = SaveParGen(defaults, path);
    QVERIFY2(saved, qPrintable(saved.error));
    // The 43 elements in file order, flags as "0", the version comment after
    // the root, no declaration and no indentation.
    QCOMPARE(readBytes(path), readBytes(fixture(QStringLiteral("params/Defaults.xml"))));

    const ParGenLoad load = LoadParGen(path);
    QCOMPARE(load.status, ParGenLoad::Status::Loaded);
    COMPARE_MODELS(load.model, defaults);
    // No earlier file existed, so no backup may appear.
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".bak")));
}

// Each row gives one text to spread over every text field and a flag pattern selector.
void TestParams::everyFieldRoundTripsExactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("flags");

    // Characters XML must escape, plus the sequence that ends a CDATA section, so the writer
    // cannot simply wrap values in CDATA.
    QTest::newRow("xml reserved characters") << "a&b<c>\"d'e]]>" << true;
    // Text that already looks like entity references must be escaped again on save, so loading
    // returns it literally and does not decode it.
    QTest::newRow("entity look-alike") << "&amp; &#65; &lt;" << false;
    QTest::newRow("blanks around") << "  7 " << true;
    QTest::newRow("blank only") << " " << false;
    // An empty value must come back empty.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("number forms") << "007" << false;
    QTest::newRow("tab inside") << "a\tb" << true;
    // Built from UTF-8 bytes so the row exercises characters outside Latin-1, as its name says.
    QTest::newRow("non-latin") << QString::fromUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E") << false;
    QTest::newRow("long text") << QString(200, u'x') << true;
}

void TestParams::everyFieldRoundTripsExactly()
{
    QFETCH(QString, text);
    QFETCH(bool, flags);

    // Each field gets its own value, so a swapped pair of elements shows.
    ParGenModel model;
    // The index counts every field, text and flag alike, in table order.
    int index = 0;
    for (const ParGenField& field : ParGen_Fields) {
        // Blank or empty texts are stored unchanged, because appending the index would make them
        // non-blank. Other texts get the index: "007" on the field at index 3 becomes "0073". With
        // flags true the even-indexed flags are on and the odd ones off, and false inverts that.
        if (field.kind == ParGenField::Kind::Text)
            model.*field.text = text.isEmpty() || text.trimmed().isEmpty() ? text : text + QString::number(index);
        else
            model.*field.flag = (index % 2 == 0) == flags;
        // Moves on to the next field's index whatever its kind.
        ++index;
    }
    // Forced on to show that saving writes the Wi-Fi flag as 0 whatever the model holds.
    model.Eth_Conn_DHCP_WiFi = true;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    const WriteResult saved = SaveParGen(model, path);
    QVERIFY2(saved, qPrintable(saved.error));
    // The check is on the raw bytes, since loading alone could not tell a written 0 from an
    // ignored element.
    QVERIFY(readBytes(path).contains("<Eth_Conn_DHCP_WiFi>0</Eth_Conn_DHCP_WiFi>"));

    // Every field is loaded back and compared, so a lost escape or a swapped pair of elements
    // fails with the field's name.
    const ParGenLoad load = LoadParGen(path);
    QCOMPARE(load.status, ParGenLoad::Status::Loaded);
    ParGenModel expected = model;
    expected.Eth_Conn_DHCP_WiFi = false; // never carried by the file
    COMPARE_MODELS(load.model, expected);
}

// Each row is raw XML and the fields expected to differ from the defaults after loading.
void TestParams::loadTakesFirstElementOfEachName_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<Overrides>("expected");

    const Overrides none;
    // A root with no children loads as the plain defaults.
    QTest::newRow("empty root") << QByteArray("<Par_Gen/>") << none;
    QTest::newRow("only the time-out") << QByteArray(
                                              "<Par_Gen><S7_Protocol_TimeOut>250</S7_Protocol_TimeOut></Par_Gen>")
                                       << Overrides{{"S7_Protocol_TimeOut", "250"}};
    // Any root name is accepted and its attributes are ignored; only the children are read.
    QTest::newRow("root name not checked")
        << QByteArray("<Other a='1'><Ethernet_IP4>77</Ethernet_IP4></Other>") << Overrides{{"Ethernet_IP4", "77"}};
    // A flag written as 0 matches its default of off, so only the gateway appears among the
    // overrides.
    QTest::newRow("gateway on, reset off")
        << QByteArray("<Par_Gen><S7_Protocol_EN_GAT>1</S7_Protocol_EN_GAT>"
                      "<S7_Protocol_Enable_Reset_TimeOut>0</S7_Protocol_Enable_Reset_TimeOut></Par_Gen>")
        << Overrides{{"S7_Protocol_EN_GAT", "1"}};
    // All six flags are on in the file, but the Wi-Fi element is not read, so only five overrides
    // are expected.
    QTest::newRow("every flag on")
        << QByteArray("<Par_Gen><S7_Protocol_EN_GAT>1</S7_Protocol_EN_GAT><Ethernet_EN_GAT>1</Ethernet_EN_GAT>"
                      "<S7_Protocol_Enable_Reset_TimeOut>1</S7_Protocol_Enable_Reset_TimeOut>"
                      "<Eth_Conn_DHCP_Cable>1</Eth_Conn_DHCP_Cable><Eth_Conn_DHCP_WiFi>1</Eth_Conn_DHCP_WiFi>"
                      "<Eth_Conn_Enable_DNS>1</Eth_Conn_Enable_DNS></Par_Gen>")
        << Overrides{{"S7_Protocol_EN_GAT", "1"},
                     {"Ethernet_EN_GAT", "1"},
                     {"S7_Protocol_Enable_Reset_TimeOut", "1"},
                     {"Eth_Conn_DHCP_Cable", "1"},
                     {"Eth_Conn_Enable_DNS", "1"}}; // Wi-Fi stays off
    // Only the exact text "1" turns a flag on. Spaces around it, a leading zero, a sign, other
    // words and the empty text all read as off.
    for (const char* text : {"true", " 1", "1 ", "01", "+1", "Y", ""}) {
        QTest::addRow("flag text \"%s\" is off", text)
            << QByteArray("<Par_Gen><Eth_Conn_DHCP_Cable>") + text + "</Eth_Conn_DHCP_Cable></Par_Gen>" << none;
    }
    // With a declaration, comment or processing instruction before the root, no values are read at
    // all, so these rows expect the plain defaults and not the 77.
    QTest::newRow("declaration comes first")
        << QByteArray("<?xml version=\"1.0\"?><Par_Gen><Ethernet_IP4>77</Ethernet_IP4></Par_Gen>") << none;
    QTest::newRow("comment comes first") << QByteArray("<!--x--><Par_Gen><Ethernet_IP4>77</Ethernet_IP4></Par_Gen>")
                                         << none;
    QTest::newRow("instruction comes first")
        << QByteArray("<?app go?><Par_Gen><Ethernet_IP4>77</Ethernet_IP4></Par_Gen>") << none;
    // When a name repeats, the first element wins: 1, not 2.
    QTest::newRow("first of two counts")
        << QByteArray("<Par_Gen><Ethernet_IP4>1</Ethernet_IP4><Ethernet_IP4>2</Ethernet_IP4></Par_Gen>")
        << Overrides{{"Ethernet_IP4", "1"}};
    // An element that contains an element counts as absent, so its default stays, while the
    // sibling after it is still read.
    QTest::newRow("element holding elements counts as missing")
        << QByteArray("<Par_Gen><Ethernet_IP4>5<b/></Ethernet_IP4><Ethernet_IP3>9</Ethernet_IP3></Par_Gen>")
        << Overrides{{"Ethernet_IP3", "9"}};
    // The same rule for a flag gives off, even though its text starts with 1.
    QTest::newRow("flag holding elements counts as off")
        << QByteArray("<Par_Gen><Ethernet_EN_GAT>1<b/></Ethernet_EN_GAT></Par_Gen>") << none;
    // Only children of the root are looked at; nested elements with a known name are ignored.
    QTest::newRow("only direct children count")
        << QByteArray("<Par_Gen><Group><Ethernet_IP4>77</Ethernet_IP4></Group></Par_Gen>") << none;
    // A comment inside a value is dropped and the text on both sides is joined: "1" and "2" give
    // "12".
    QTest::newRow("comment inside a value is skipped")
        << QByteArray("<Par_Gen><Ethernet_IP4>1<!--c-->2</Ethernet_IP4></Par_Gen>")
        << Overrides{{"Ethernet_IP4", "12"}};
    // Values are taken verbatim, with no trimming and no number parsing. Spaces, leading zeros,
    // blank and empty texts come back as written.
    QTest::newRow("texts kept as they are")
        << QByteArray("<Par_Gen><S7_Protocol_TimeOut> 1.5 </S7_Protocol_TimeOut><Ethernet_IP1>007</Ethernet_IP1>"
                      "<Eth_Conn_Device_Name>  </Eth_Conn_Device_Name><Ethernet_IP2></Ethernet_IP2></Par_Gen>")
        << Overrides{{"S7_Protocol_TimeOut", " 1.5 "},
                     {"Ethernet_IP1", "007"},
                     {"Eth_Conn_Device_Name", "  "},
                     {"Ethernet_IP2", ""}};
    // Entity and character references are decoded, and CDATA content is taken literally, so the
    // pieces join into one text.
    QTest::newRow("references and CDATA restored")
        << QByteArray("<Par_Gen><Eth_Conn_Device_Name>a&amp;b&lt;&#233;<![CDATA[<x>]]></Eth_Conn_Device_Name>"
                      "</Par_Gen>")
        << Overrides{{"Eth_Conn_Device_Name", QString::fromUtf8("a&b<\xC3\xA9<x>")}};
    // Unknown elements are skipped without stopping the load.
    QTest::newRow("other elements ignored")
        << QByteArray("<Par_Gen><Unknown>1</Unknown><Ethernet_TCP_Port>502</Ethernet_TCP_Port></Par_Gen>")
        << Overrides{{"Ethernet_TCP_Port", "502"}};
}

// Writes the row's bytes, loads them, and compares the result with the defaults plus the row's
// overrides.
void TestParams::loadTakesFirstElementOfEachName()
{
    QFETCH(QByteArray, xml);
    QFETCH(Overrides, expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    writeBytes(path, xml);
    const ParGenLoad load = LoadParGen(path);
    // If the status is not Loaded, the loader's error text is printed as the failure reason.
    QVERIFY2(load.status == ParGenLoad::Status::Loaded, qPrintable(load.error));
    COMPARE_MODELS(load.model, withValues(expected));
}

// A fixture file formatted by hand must load like one written by SaveParGen.
void TestParams::handEditedFileLoads()
{
    // Indented, with line breaks and a comment between the elements: none of
    // it carries meaning.
    const ParGenLoad load = LoadParGen(fixture(QStringLiteral("params/HandEdited.xml")));
    QVERIFY2(load.status == ParGenLoad::Status::Loaded, qPrintable(load.error));
    COMPARE_MODELS(load.model, withValues({{"Eth_Conn_Device_Name", "Line 3 & press"},
                                           {"S7_Protocol_IP4", "7"},
                                           {"S7_Protocol_EN_GAT", "1"},
                                           {"Ethernet_UDP_Port", "20000"},
                                           {"Eth_Conn_Enable_DNS", "1"},
                                           {"Eth_Conn_Secondary_DNS3", "4"},
                                           {"Eth_Conn_Secondary_DNS4", "4"}}));
    // The hand-edited values must also pass the checks, so the fixture stays a valid
    // configuration.
    QVERIFY(Controllo_Dati(load.model));
}

// Inputs the XML parser rejects, each of which must fail the load rather than fall back to the
// defaults.
void TestParams::malformedFileFailsWithParserText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("cut off") << readBytes(fixture(QStringLiteral("params/Truncated.xml")));
    QTest::newRow("unclosed element") << QByteArray("<Par_Gen><S7_Protocol_IP1>1</Par_Gen>");
    QTest::newRow("two roots") << QByteArray("<Par_Gen/><Par_Gen/>");
    QTest::newRow("bare ampersand") << QByteArray(
        "<Par_Gen><Eth_Conn_Device_Name>a & b</Eth_Conn_Device_Name></Par_Gen>");
    QTest::newRow("not xml") << QByteArray("192.168.0.5");
    // An empty file counts as malformed, unlike an absent one, which gives Missing.
    QTest::newRow("empty file") << QByteArray();
}

void TestParams::malformedFileFailsWithParserText()
{
    QFETCH(QByteArray, bytes);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    writeBytes(path, bytes);
    const ParGenLoad load = LoadParGen(path);
    // The status is Failed and ok() is false, unlike the Missing case.
    QCOMPARE(load.status, ParGenLoad::Status::Failed);
    QVERIFY(!load.ok());
    // The parser's own words with the place, and which file it was.
    QVERIFY2(load.error.contains(QStringLiteral("line")), qPrintable(load.error));
    QVERIFY2(load.error.contains(QStringLiteral("ParGen.xml")), qPrintable(load.error));
    // A failed load must leave the file's bytes exactly as they were.
    QCOMPARE(readBytes(path), bytes);
}

void TestParams::unreadableFileFailsWithSystemText()
{
    // Permission bits do not exist on Windows in this form, so the case is skipped there.
    GC_SKIP_ON_WINDOWS(GC_NO_PERMISSION_BITS);
    if (runningAsRoot())
        QSKIP("root reads any file, so an unreadable file cannot be produced");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    writeBytes(path, readBytes(fixture(QStringLiteral("params/Defaults.xml"))));
    // Mode 0200 leaves the owner with write permission only, so opening the file for reading
    // fails.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0200) == 0);
    // Permissions are restored right after the load and before any check, so a failing check
    // cannot leave an unreadable file behind.
    const ParGenLoad load = LoadParGen(path);
    ::chmod(QFile::encodeName(path).constData(), 0644);
    QCOMPARE(load.status, ParGenLoad::Status::Failed);
    // Matching "ermission" accepts the system's text with either "Permission" or "permission".
    QVERIFY2(load.error.contains(QStringLiteral("ermission")), qPrintable(load.error));
}

void TestParams::checksRunInTheirOrder()
{
    // Every checked value wrong and every flag on; correcting the reported
    // field each time must walk through all 36 checks in their order.
    const QList<std::pair<QString, int>> order = {
        {"Eth_Conn_Primary_DNS1", 948},
        {"Eth_Conn_Primary_DNS2", 949},
        {"Eth_Conn_Primary_DNS3", 950},
        {"Eth_Conn_Primary_DNS4", 951},
        {"Eth_Conn_Secondary_DNS1", 952},
        {"Eth_Conn_Secondary_DNS2", 953},
        {"Eth_Conn_Secondary_DNS3", 954},
        {"Eth_Conn_Secondary_DNS4", 955},
        {"S7_Protocol_IP1", 451},
        {"S7_Protocol_IP2", 452},
        {"S7_Protocol_IP3", 453},
        {"S7_Protocol_IP4", 454},
        {"S7_Protocol_SM1", 455},
        {"S7_Protocol_SM2", 456},
        {"S7_Protocol_SM3", 457},
        {"S7_Protocol_SM4", 458},
        {"S7_Protocol_GAT1", 459},
        {"S7_Protocol_GAT2", 460},
        {"S7_Protocol_GAT3", 461},
        {"S7_Protocol_GAT4", 462},
        {"S7_Protocol_TimeOut", 958},
        {"S7_Protocol_Reset_TimeOut", 962},
        {"Ethernet_IP1", 687},
        {"Ethernet_IP2", 688},
        {"Ethernet_IP3", 689},
        {"Ethernet_IP4", 690},
        {"Ethernet_SM1", 691},
        {"Ethernet_SM2", 692},
        {"Ethernet_SM3", 693},
        {"Ethernet_SM4", 694},
        {"Ethernet_GAT1", 695},
        {"Ethernet_GAT2", 696},
        {"Ethernet_GAT3", 697},
        {"Ethernet_GAT4", 698},
        {"Ethernet_TCP_Port", 703},
        {"Ethernet_UDP_Port", 704},
    };
    // Every text is "-1", which fails every range, and every flag is on, so the DNS, gateway and
    // reset checks that depend on a flag also run.
    ParGenModel model;
    for (const ParGenField& field : ParGen_Fields) {
        if (field.kind == ParGenField::Kind::Text)
            model.*field.text = QStringLiteral("-1");
        else
            model.*field.flag = true;
    }
    // Each call must report the next field in the list with its message index. Setting that field
    // to "10" then clears it, so the following call reaches the next check; 36 rounds walk every
    // check.
    for (const auto& [field, message] : order) {
        const ParGenCheck check = Controllo_Dati(model);
        QVERIFY2(!check.ok, qPrintable(field));
        QCOMPARE(check.field, field);
        QCOMPARE(check.messageIndex, message);
        model.*findParGenField(field)->text = QStringLiteral("10"); // within every range
    }
    // Once all checked fields are fixed, the record passes with index 0 and no field. The device
    // name and the flags keep their values, so they are not checked.
    const ParGenCheck last = Controllo_Dati(model);
    QVERIFY2(last.ok, qPrintable(last.field));
    QCOMPARE(last.messageIndex, 0);
    QVERIFY(last.field.isEmpty());
}

void TestParams::checkCases_data()
{
    QTest::addColumn<Overrides>("values");
    QTest::addColumn<int>("message"); // 0: passes
    QTest::addColumn<QString>("field");

    // TCP port rows: the range is 0 to 65535, but 10000 is refused, and -1 or an empty text fail
    // as well.
    QTest::newRow("tcp port 10000") << Overrides{{"Ethernet_TCP_Port", "10000"}} << 703 << "Ethernet_TCP_Port";
    QTest::newRow("tcp port 0") << Overrides{{"Ethernet_TCP_Port", "0"}} << 0 << "";
    QTest::newRow("tcp port 65535") << Overrides{{"Ethernet_TCP_Port", "65535"}} << 0 << "";
    QTest::newRow("tcp port 65536") << Overrides{{"Ethernet_TCP_Port", "65536"}} << 703 << "Ethernet_TCP_Port";
    QTest::newRow("tcp port -1") << Overrides{{"Ethernet_TCP_Port", "-1"}} << 703 << "Ethernet_TCP_Port";
    QTest::newRow("tcp port empty") << Overrides{{"Ethernet_TCP_Port", ""}} << 703 << "Ethernet_TCP_Port";
    // UDP port rows: the same rule with message 704; 9999 passes.
    QTest::newRow("udp port 10000") << Overrides{{"Ethernet_UDP_Port", "10000"}} << 704 << "Ethernet_UDP_Port";
    QTest::newRow("udp port 9999") << Overrides{{"Ethernet_UDP_Port", "9999"}} << 0 << "";
    // "+10000" is still read as 10000 and refused, so the number reader accepts a leading plus
    // sign.
    QTest::newRow("udp port 10000 written +10000")
        << Overrides{{"Ethernet_UDP_Port", "+10000"}} << 704 << "Ethernet_UDP_Port";
    // The two ports may be equal; only 10000 is excluded.
    QTest::newRow("equal ports pass") << Overrides{{"Ethernet_TCP_Port", "502"}, {"Ethernet_UDP_Port", "502"}} << 0
                                      << "";

    // The time-out must be a whole number from 1 to 60000; "1.5" fails, so decimals are not
    // accepted.
    QTest::newRow("time-out 0") << Overrides{{"S7_Protocol_TimeOut", "0"}} << 958 << "S7_Protocol_TimeOut";
    QTest::newRow("time-out 1") << Overrides{{"S7_Protocol_TimeOut", "1"}} << 0 << "";
    QTest::newRow("time-out 60000") << Overrides{{"S7_Protocol_TimeOut", "60000"}} << 0 << "";
    QTest::newRow("time-out 60001") << Overrides{{"S7_Protocol_TimeOut", "60001"}} << 958 << "S7_Protocol_TimeOut";
    QTest::newRow("time-out 1.5") << Overrides{{"S7_Protocol_TimeOut", "1.5"}} << 958 << "S7_Protocol_TimeOut";

    // The reset time-out is checked only while its flag is on, and then must lie from 10 to 3600.
    QTest::newRow("reset 5, flag off") << Overrides{{"S7_Protocol_Reset_TimeOut", "5"}} << 0 << "";
    QTest::newRow("reset 5, flag on") << Overrides{{"S7_Protocol_Enable_Reset_TimeOut", "1"},
                                                   {"S7_Protocol_Reset_TimeOut", "5"}}
                                      << 962 << "S7_Protocol_Reset_TimeOut";
    QTest::newRow("reset 10, flag on") << Overrides{{"S7_Protocol_Enable_Reset_TimeOut", "1"},
                                                    {"S7_Protocol_Reset_TimeOut", "10"}}
                                       << 0 << "";
    QTest::newRow("reset 3600, flag on") << Overrides{{"S7_Protocol_Enable_Reset_TimeOut", "1"},
                                                      {"S7_Protocol_Reset_TimeOut", "3600"}}
                                         << 0 << "";
    QTest::newRow("reset 3601, flag on") << Overrides{{"S7_Protocol_Enable_Reset_TimeOut", "1"},
                                                      {"S7_Protocol_Reset_TimeOut", "3601"}}
                                         << 962 << "S7_Protocol_Reset_TimeOut";

    // While DNS is off, its octets are not checked at all, not even for being numbers.
    QTest::newRow("dns 300, dns off") << Overrides{{"Eth_Conn_Primary_DNS1", "300"}, {"Eth_Conn_Secondary_DNS4", "x"}}
                                      << 0 << "";
    QTest::newRow("dns 300, dns on") << Overrides{{"Eth_Conn_Enable_DNS", "1"}, {"Eth_Conn_Primary_DNS1", "300"}} << 948
                                     << "Eth_Conn_Primary_DNS1";
    // The secondary octets are checked too once DNS is on: 256 fails with message 955.
    QTest::newRow("secondary dns, dns on")
        << Overrides{{"Eth_Conn_Enable_DNS", "1"}, {"Eth_Conn_Secondary_DNS4", "256"}} << 955
        << "Eth_Conn_Secondary_DNS4";
    // Gateway octets are checked only while that side's gateway flag is on; an empty octet then
    // fails.
    QTest::newRow("s7 gateway 999, off") << Overrides{{"S7_Protocol_GAT1", "999"}} << 0 << "";
    QTest::newRow("s7 gateway 999, on") << Overrides{{"S7_Protocol_EN_GAT", "1"}, {"S7_Protocol_GAT1", "999"}} << 459
                                        << "S7_Protocol_GAT1";
    QTest::newRow("ethernet gateway empty, on")
        << Overrides{{"Ethernet_EN_GAT", "1"}, {"Ethernet_GAT4", ""}} << 698 << "Ethernet_GAT4";

    // Octet parsing: letters after digits fail, a trailing blank fails, a leading blank and a sign
    // pass ("-0" is 0), and hexadecimal is refused.
    QTest::newRow("1a") << Overrides{{"S7_Protocol_IP1", "1a"}} << 451 << "S7_Protocol_IP1";
    QTest::newRow("trailing blank") << Overrides{{"Ethernet_SM4", "0 "}} << 694 << "Ethernet_SM4";
    QTest::newRow("leading blank and sign pass")
        << Overrides{{"Ethernet_SM4", " 0"}, {"Ethernet_IP1", "+192"}, {"S7_Protocol_IP1", "-0"}} << 0 << "";
    QTest::newRow("hexadecimal") << Overrides{{"S7_Protocol_SM1", "0xFF"}} << 455 << "S7_Protocol_SM1";
    // 4294967297 is 2^32 + 1; if it were truncated to 32 bits it would pass as 1, so it must fail
    // instead.
    QTest::newRow("beyond int range does not wrap")
        << Overrides{{"S7_Protocol_IP2", "4294967297"}} << 452 << "S7_Protocol_IP2";
    QTest::newRow("256") << Overrides{{"Ethernet_IP3", "256"}} << 689 << "Ethernet_IP3";
    // The DHCP flag does not skip the address checks in Controllo_Dati; only the window greys
    // those controls.
    QTest::newRow("dhcp does not skip addresses")
        << Overrides{{"Eth_Conn_DHCP_Cable", "1"}, {"Ethernet_IP1", "-5"}} << 687 << "Ethernet_IP1";
    // Neither the device name nor the Wi-Fi flag is checked.
    QTest::newRow("device name unchecked")
        << Overrides{{"Eth_Conn_Device_Name", QString(40, u'&')}, {"Eth_Conn_DHCP_WiFi", "1"}} << 0 << "";
    // Only the first failure in check order is reported; the bad UDP port behind it stays hidden.
    QTest::newRow("first failure hides later ones")
        << Overrides{{"Eth_Conn_Enable_DNS", "1"}, {"Eth_Conn_Primary_DNS2", "x"}, {"Ethernet_UDP_Port", "10000"}}
        << 949 << "Eth_Conn_Primary_DNS2";
}

void TestParams::checkCases()
{
    QFETCH(Overrides, values);
    QFETCH(int, message);
    QFETCH(QString, field);

    const ParGenModel model = withValues(values);
    const ParGenCheck check = Controllo_Dati(model);
    // ok must agree with the index: it holds only when the index is 0.
    QCOMPARE(check.ok, message == 0);
    QCOMPARE(check.messageIndex, message);
    QCOMPARE(check.field, field);
}

// target is a path relative to the temporary folder, and kind says what is placed there before
// saving.
void TestParams::saveFailureLosesNothing_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing folder") << "missing/ParGen.xml"
                                    << "none";
    QTest::newRow("target is a folder") << "ParGen.xml"
                                        << "folder";
    QTest::newRow("read-only file") << "ParGen.xml"
                                    << "read-only";
    QTest::newRow("read-only malformed file") << "ParGen.xml"
                                              << "read-only malformed";
}

void TestParams::saveFailureLosesNothing()
{
    QFETCH(QString, target);
    QFETCH(QString, kind);

    // Both kinds starting with "read-only" rely on permission bits.
    const bool readOnly = kind.startsWith(QStringLiteral("read-only"));
    if (readOnly)
        GC_SKIP_ON_WINDOWS(GC_NO_PERMISSION_BITS);
    if (readOnly && runningAsRoot())
        QSKIP("root writes any file, so a read-only file cannot be produced");

    QTemporaryDir dir;
    const QString path = dir.filePath(target);
    // The malformed kind makes the old file unreadable XML, which SaveParGen would otherwise back
    // up; the save must still fail and leave it as it is.
    const QByteArray before =
        kind.endsWith(QStringLiteral("malformed")) ? QByteArray("<Par_Gen>") : QByteArray("<Par_Gen/>");
    if (kind == QStringLiteral("folder"))
        QVERIFY(QDir().mkpath(path));
    if (readOnly) {
        writeBytes(path, before);
        // Mode 0444 makes the file read-only for everyone.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    }

    // Permissions are restored before the checks so a failing check cannot leave the file
    // read-only.
    const WriteResult saved = SaveParGen(ParGenModel(), path);
    if (readOnly)
        ::chmod(QFile::encodeName(path).constData(), 0644);

    QVERIFY(!saved.ok);
    QVERIFY2(saved.error.contains(QStringLiteral("ParGen.xml")), qPrintable(saved.error));
    if (kind == QStringLiteral("none")) {
        // namesAMissingFolder checks that the error names the absent folder, and the save must not
        // create that folder.
        QVERIFY2(namesAMissingFolder(saved.error), qPrintable(saved.error));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
    } else if (kind == QStringLiteral("folder")) {
        // The folder in the file's place is left untouched.
        QVERIFY(QFileInfo(path).isDir());
    } else {
        QVERIFY2(saved.error.contains(QStringLiteral("ermission")), qPrintable(saved.error));
        // The read-only file keeps its old bytes, and the error carries the system's permission
        // text.
        QCOMPARE(readBytes(path), before);
    }
}

// A control character cannot appear in XML 1.0 text, so the save is refused with the field's name
// and the old file is left byte for byte.
void TestParams::saveRefusesTextXmlCannotHold()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    const QByteArray before = readBytes(fixture(QStringLiteral("params/HandEdited.xml")));
    writeBytes(path, before);

    ParGenModel model;
    model.Ethernet_TCP_Port = QStringLiteral("50\x01");
    const WriteResult saved = SaveParGen(model, path);
    QVERIFY(!saved.ok);
    QVERIFY2(saved.error.contains(QStringLiteral("Ethernet_TCP_Port")), qPrintable(saved.error));
    QCOMPARE(readBytes(path), before);
}

// before is the old file's content; backedUp says whether saving must keep it as ".bak".
void TestParams::saveKeepsUnreadableFileAsBackup_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("backedUp");

    // Files that are not readable XML are kept as a backup before being replaced, since their
    // values could not be shown.
    QTest::newRow("cut off") << readBytes(fixture(QStringLiteral("params/Truncated.xml"))) << true;
    QTest::newRow("not xml") << QByteArray("S7 = 192.168.0.7\n") << true;
    QTest::newRow("empty file") << QByteArray() << true;
    // Well-formed files, even with another root name, are replaced without a backup.
    QTest::newRow("well-formed, other values") << readBytes(fixture(QStringLiteral("params/HandEdited.xml"))) << false;
    QTest::newRow("well-formed, other root name")
        << QByteArray("<Other><Ethernet_IP4>7</Ethernet_IP4></Other>") << false;
    // Values behind a declaration or comment are never read, so the user saw
    // defaults instead: keep the file they would otherwise lose.
    QTest::newRow("declaration first") << QByteArray("<?xml version=\"1.0\"?><Par_Gen><Ethernet_IP4>77</Ethernet_IP4>"
                                                     "</Par_Gen>")
                                       << true;
    QTest::newRow("comment first") << QByteArray("<!--only a comment--><x/>") << true;
}

// An older ".bak" is planted in the rows that expect a backup, to show that it is overwritten by
// the current file.
void TestParams::saveKeepsUnreadableFileAsBackup()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, backedUp);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    const QString backup = path + QStringLiteral(".bak");
    writeBytes(path, before);
    if (backedUp)
        writeBytes(backup, "an older copy");

    // The new values, which must load back exactly from the saved file.
    const ParGenModel model = withValues({{"Ethernet_IP4", "33"}});
    const WriteResult saved = SaveParGen(model, path);
    QVERIFY2(saved, qPrintable(saved.error));
    COMPARE_MODELS(LoadParGen(path).model, model);
    // In backup rows the ".bak" must now hold the old file; in the others none may exist.
    if (backedUp)
        QCOMPARE(readBytes(backup), before);
    else
        QVERIFY(!QFileInfo::exists(backup));
}

// When the backup cannot be written, the unreadable file must not be replaced.
void TestParams::saveReplacesNothingWhenBackupFails()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    const QByteArray before = readBytes(fixture(QStringLiteral("params/Truncated.xml")));
    writeBytes(path, before);
    // A folder where the copy should go: the copy cannot be written.
    QVERIFY(QDir().mkpath(path + QStringLiteral(".bak")));

    const WriteResult saved = SaveParGen(ParGenModel(), path);
    QVERIFY(!saved.ok);
    // The error names the backup file and says the original was not replaced.
    QVERIFY2(saved.error.contains(QStringLiteral("ParGen.xml.bak")), qPrintable(saved.error));
    QVERIFY2(saved.error.contains(QStringLiteral("not replaced")), qPrintable(saved.error));
    // The original bytes are still in place.
    QCOMPARE(readBytes(path), before);
}

// A write-only old file can be neither read nor copied, so it must not be replaced.
void TestParams::saveKeepsUnreadableFileWhenAlsoUnreadable()
{
    GC_SKIP_ON_WINDOWS(GC_NO_PERMISSION_BITS);
    if (runningAsRoot())
        QSKIP("root reads any file, so an unreadable file cannot be produced");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ParGen.xml"));
    const QByteArray before = readBytes(fixture(QStringLiteral("params/HandEdited.xml")));
    writeBytes(path, before);
    // Writable but not readable: its values cannot be shown, and no copy can
    // be made, so it must not be replaced.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0200) == 0);
    const WriteResult saved = SaveParGen(ParGenModel(), path);
    ::chmod(QFile::encodeName(path).constData(), 0644);
    // The save fails with the system's permission text, the file keeps its bytes, and no backup
    // appears.
    QVERIFY(!saved.ok);
    QVERIFY2(saved.error.contains(QStringLiteral("ermission")), qPrintable(saved.error));
    QCOMPARE(readBytes(path), before);
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".bak")));
}

// A test main with no GUI, as nothing here creates widgets.
QTEST_GUILESS_MAIN(TestParams)
#include "tst_params.moc"
