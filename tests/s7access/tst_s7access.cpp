/*
 * Tests the S7 protocol model with Qt Test: its read and write rule lists of 512 rules each, their
 * column layout and editors, the Controllo_dati check, the connection table behind Check_IP_Port,
 * Load and Save of the XML file, and the backup copy kept of a file that was not loaded whole.
 * Helpers in the anonymous namespace fill lists (setValidRule, applyEdits), compare them cell by
 * cell (cells, isFresh) and build XML input (validRowXml, fileWithRows). Each data-driven slot is
 * paired with a _data slot that Qt Test runs first to fill its table, and QFETCH then reads one
 * row per run. Each test builds its own S7ProtocolModel and temporary folder, so the only state
 * the tests share is m_texts, filled once in initTestCase.
 */
#include "common/XmlDom.h"
#include "lang/TextTable.h"
#include "s7access/S7ProtocolModel.h"
#include "s7access/S7ValueSets.h"

#include "TestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace testsupport;

// The S7 access lists: their layout, checks, file and backups.
class TestS7Access : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before any other slot, so every test can look texts up by index.
    void initTestCase();

    void listsHaveTheFieldsAsColumns();
    void freshListsCheckAndSaveEmpty();

    // Each _data slot declares columns and rows, and the slot of the same name runs once per row,
    // reading its values with QFETCH.
    void checkRules_data();
    void checkRules();
    void connections_data();
    void connections();
    void checkIpPortRegistersConnections();
    void connectionTableStartsOverAtEveryCheck();

    void loadFillsMissingAttributesWithDefaults();
    void loadStopsAtTheFirstFault_data();
    void loadStopsAtTheFirstFault();
    void loadReadsOnlyElementsAndAtMost512();
    void loadStartsFromFreshLists();

    void saveThenLoadKeepsEveryText();
    void saveWritesFieldOrderUpToTheExtent();
    void rowsBelowTheExtentAreReported_data();
    void rowsBelowTheExtentAreReported();
    void saveRefusesTextsAFileCannotHold();
    void saveReportsWriteFailures();

    void incompleteFileIsKeptBeforeItsFirstReplacement_data();
    void incompleteFileIsKeptBeforeItsFirstReplacement();
    void noBackupNoReplacement();

    void rowOperationsOnTheLists();

private:
    // The text table that check messages are built from; tests compare result.message with
    // m_texts.text(textIndex), so it must be filled before the first check runs.
    TextTable m_texts;
};

namespace {

// Finds a field by name with a linear search over all S7_Field_Count fields; an unknown name
// reaches qFatal and stops the run, so a mistyped field in a data row cannot quietly address some
// other field.
S7Field fieldNamed(const QString& name)
{
    for (int i = 0; i < S7_Field_Count; ++i) {
        if (s7FieldName(S7Field(i)) == name)
            return S7Field(i);
    }
    qFatal("unknown field %s", qPrintable(name));
}

S7ListKind listNamed(const QString& name)
{
    // Any name other than "read" maps to the write list, so the data rows only ever use "read" and
    // "write".
    return name == QLatin1String("read") ? S7ListKind::Read : S7ListKind::Write;
}

// A rule that passes every check.
void setValidRule(S7RuleList& list, int rule, const QString& address = "192.168.1.10", const QString& port = "102")
{
    // Covers every field of both lists; setField's result is not looked at, so fields the list
    // lacks (OnChange and OnCMD in the read list, whose setField returns false for them) are
    // skipped without error.
    const std::pair<S7Field, QString> values[] = {
        {S7Field::Enable, "Y"},
        {S7Field::PLC_Address, address},
        {S7Field::PLC_Port, port},
        {S7Field::PLC_Type, "S71200"},
        {S7Field::Rack, "0"},
        {S7Field::Slot, "1"},
        {S7Field::Data_Type, "Word"},
        {S7Field::String_Len, ""},
        {S7Field::Data_Identifier, "DB"},
        {S7Field::DB_Number, "5"},
        {S7Field::PLC_Area, "Direct peripheral access (P)"},
        {S7Field::PLC_Add, "20"},
        {S7Field::PLC_Bit, "0"},
        {S7Field::PollTime, "1000"},
        {S7Field::OnChange, "N"},
        {S7Field::OnCMD, "Y"},
        {S7Field::Position, "10"},
        {S7Field::Bit, "0"},
        {S7Field::Swap, "Y"},
        {S7Field::SwapWord, "N"},
        {S7Field::Mnemonic, "Tank level"},
    };
    // Fields the list does not hold are skipped by setField itself, so the same table serves both
    // list kinds.
    for (const auto& [field, text] : values)
        list.setField(rule, field, text);
}

// Applies edits written "list:rows:Field=text" or "list:rows:valid", where
// rows is one row number or a range "1-3".
void applyEdits(S7ProtocolModel& model, const QStringList& edits)
{
    // Example: "read:1-3:PLC_Port=7" splits into "read", "1-3" and "PLC_Port=7", giving first 1,
    // last 3, and the port set to 7 in rules 1, 2 and 3.
    for (const QString& edit : edits) {
        const QStringList parts = edit.split(u':');
        S7RuleList& list = model.list(listNamed(parts[0]));
        const QStringList range = parts[1].split(u'-');
        const int first = range[0].toInt();
        // A single number has no second range part, so value(1, ...) falls back to the first and
        // "2" gives first = last = 2.
        const int last = range.value(1, range[0]).toInt();
        // Rejoins everything after the row part with ':' so a text that holds colons survives the
        // split, e.g. "read:2:Mnemonic=a:b" keeps "Mnemonic=a:b".
        const QString change = parts.mid(2).join(u':');
        for (int rule = first; rule <= last; ++rule) {
            if (change == QLatin1String("valid")) {
                setValidRule(list, rule);
            } else {
                // Splits at the first '=' only, so the text may itself contain '=' and may be
                // empty: "PLC_Port=" sets an empty port.
                const qsizetype equals = change.indexOf(u'=');
                // Records a test failure when setField refuses the field, as it does for a field
                // the list lacks, so a bad data row is caught.
                QVERIFY(list.setField(rule, fieldNamed(change.left(equals)), change.mid(equals + 1)));
            }
        }
    }
}

// Every data cell of a list as "rule:column=text" lines, for comparing lists.
QStringList cells(const S7RuleList& list, int lastRule = S7RuleList::Rule_Count)
{
    // Column 0 is skipped because it holds the row number (cell(512, 0) reads "512"), and each
    // line names its rule and column so a failed QCOMPARE shows which cell differs.
    QStringList out;
    for (int rule = 1; rule <= lastRule; ++rule) {
        for (int column = 1; column < list.columnCount(); ++column)
            out.append(QStringLiteral("%1:%2=%3").arg(rule).arg(column).arg(list.cell(rule, column)));
    }
    return out;
}

// A fresh rule has "Y" in column 1 (Enable, the first field of both lists) and every other data
// column empty; the rules from fromRule through 512 must all be fresh.
bool isFresh(const S7RuleList& list, int fromRule = 1)
{
    for (int rule = fromRule; rule <= S7RuleList::Rule_Count; ++rule) {
        for (int column = 1; column < list.columnCount(); ++column) {
            const QString expected = column == 1 ? QStringLiteral("Y") : QString();
            if (list.cell(rule, column) != expected)
                return false;
        }
    }
    return true;
}

// Builds a row element with attributes in the order of the list's own fields, taking the values
// from a throwaway list filled by setValidRule, so read rows carry no OnChange or OnCMD attribute.
QByteArray validRowXml(S7ListKind kind, const QString& address)
{
    S7RuleList list(kind);
    setValidRule(list, 1, address);
    QByteArray xml = "<row";
    for (S7Field field : list.fields())
        xml += ' ' + s7FieldName(field).toLatin1() + "=\"" + list.field(1, field).toUtf8() + '"';
    return xml + "/>";
}

QByteArray fileWithRows(int readRows, int writeRows)
{
    QByteArray xml = "<S7_Protocol><S7_Protocol_Read>";
    for (int i = 0; i < readRows; ++i)
        xml += validRowXml(S7ListKind::Read, QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256));
    xml += "</S7_Protocol_Read><S7_Protocol_Write>";
    for (int i = 0; i < writeRows; ++i)
        xml += validRowXml(S7ListKind::Write, QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256));
    return xml + "</S7_Protocol_Write></S7_Protocol><!--SW_VERSION = 1.004-->";
}

// The exact bytes Save writes when both lists have an extent of 0, as freshListsCheckAndSaveEmpty
// compares byte for byte.
const QByteArray Empty_File = "<S7_Protocol><S7_Protocol_Read/><S7_Protocol_Write/></S7_Protocol>"
                              "<!--SW_VERSION = 1.004-->";

} // namespace

void TestS7Access::initTestCase()
{
    m_texts.Fill_Default_Texts();
}

void TestS7Access::listsHaveTheFieldsAsColumns()
{
    // Rules are numbered from 1 with the row number in column 0, so 512 rules give rowCount 513,
    // 19 read fields give 20 columns and 21 write fields give 22.
    S7ProtocolModel model;
    const S7RuleList& read = model.readList();
    const S7RuleList& write = model.writeList();
    QCOMPARE(read.rowCount(), 513);
    QCOMPARE(read.columnCount(), 20);
    QCOMPARE(write.columnCount(), 22);
    QCOMPARE(read.cell(512, 0), QString("512"));

    QStringList readNames;
    for (S7Field field : read.fields())
        readNames.append(s7FieldName(field).toString());
    QCOMPARE(readNames, QStringList({"Enable", "PLC_Address", "PLC_Port", "PLC_Type", "Rack", "Slot", "Data_Type",
                                     "String_Len", "Data_Identifier", "DB_Number", "PLC_Area", "PLC_Add", "PLC_Bit",
                                     "PollTime", "Position", "Bit", "Swap", "SwapWord", "Mnemonic"}));
    // In the write list OnChange and OnCMD sit before Position, which moves Position from column
    // 15 in the read list to 17.
    QCOMPARE(write.columnOf(S7Field::OnChange), 15);
    QCOMPARE(write.columnOf(S7Field::OnCMD), 16);
    QCOMPARE(write.columnOf(S7Field::Position), 17);
    QCOMPARE(read.columnOf(S7Field::Position), 15);
    // A field the list lacks has no column and answers -1.
    QCOMPARE(read.columnOf(S7Field::OnChange), -1);
    QCOMPARE(read.field(1, S7Field::OnChange), QString()); // a field the list lacks reads empty
    // Setting a field the list lacks reports false and changes nothing.
    QVERIFY(!model.readList().setField(1, S7Field::OnCMD, "Y"));
    // columnOf and fieldAt are inverse on every data column of the write list.
    for (int column = 1; column < write.columnCount(); ++column)
        QCOMPARE(write.columnOf(write.fieldAt(column)), column);

    // Editors: check boxes for the flags, fixed lists for the picked values.
    QCOMPARE(read.editorKind(read.columnOf(S7Field::Enable)), EditorKind::CheckBox);
    // Flags such as Enable and OnCMD get check boxes, free texts like the address and String_Len
    // plain text editors, and the picked values a fixed list of entries.
    QCOMPARE(write.editorKind(write.columnOf(S7Field::OnCMD)), EditorKind::CheckBox);
    QCOMPARE(read.editorKind(read.columnOf(S7Field::PLC_Address)), EditorKind::Text);
    QCOMPARE(read.editorKind(read.columnOf(S7Field::String_Len)), EditorKind::Text);
    QCOMPARE(read.columnEditor(read.columnOf(S7Field::PLC_Type)).entries,
             QStringList({"Logo0BA8", "S7200", "S7300", "S7400", "S71200", "S71500"}));
    QCOMPARE(read.columnEditor(read.columnOf(S7Field::PLC_Area)).entries,
             QStringList({"Direct peripheral access (P)", "Inputs (I)", "Output (Q)", "Flags (M) (Merker)"}));
    // Only the number of entries is compared for Data_Type and Data_Identifier, not the entries
    // themselves.
    QCOMPARE(read.columnEditor(read.columnOf(S7Field::Data_Type)).entries.size(), 9);
    QCOMPARE(read.columnEditor(read.columnOf(S7Field::Data_Identifier)).entries.size(), 7);
    QCOMPARE(write.columnEditor(write.columnOf(S7Field::Bit)).entries,
             QStringList({"0", "1", "2", "3", "4", "5", "6", "7"}));
    // Position choices run from "0" to "1499", and their count must equal S7ValueSets::NByte_OUT.
    const QStringList positions = write.columnEditor(write.columnOf(S7Field::Position)).entries;
    QCOMPARE(positions.size(), S7ValueSets::NByte_OUT);
    QCOMPARE(positions.first(), QString("0"));
    QCOMPARE(positions.last(), QString("1499"));

    // Headers and hints point at the list's own texts.
    QCOMPARE(s7HeaderTextIndex(S7ListKind::Read, S7Field::Rack), 1313);
    // The same field has a different header text index in each list, so each list shows its own
    // texts.
    QCOMPARE(s7HeaderTextIndex(S7ListKind::Write, S7Field::Rack), 1315);
    QCOMPARE(s7HintTextIndex(S7ListKind::Write, S7Field::OnCMD), 1264);
    QCOMPARE(s7HintTextIndex(S7ListKind::Read, S7Field::Mnemonic), 1255);
    // The one place a text's content is compared, which proves the index reaches the filled table.
    QCOMPARE(m_texts.text(s7HeaderTextIndex(S7ListKind::Write, S7Field::String_Len)), QString("Str Len"));
}

void TestS7Access::freshListsCheckAndSaveEmpty()
{
    // A new model holds fresh lists whose rules have no address, so the extent is 0 and the check
    // has nothing to reject.
    S7ProtocolModel model;
    QVERIFY(isFresh(model.readList()));
    QVERIFY(isFresh(model.writeList()));
    QCOMPARE(model.readList().extent(), 0);
    QVERIFY(model.Controllo_dati(m_texts).ok);

    QTemporaryDir dir;
    const QString path = dir.filePath("S7_Protocol.xml");
    // Saving fresh lists writes empty sections plus the trailing comment, exactly Empty_File.
    const WriteResult saved = model.Save(path);
    QVERIFY2(saved.ok, qPrintable(saved.error));
    QCOMPARE(readBytes(path), Empty_File);

    QString error;
    // Parsing the saved bytes shows two top-level nodes: the S7_Protocol root element and the
    // comment after it.
    const std::optional<XmlDocument> document = parseXml(readBytes(path), &error);
    QVERIFY2(document, qPrintable(error));
    QCOMPARE(document->nodes.size(), std::size_t(2));
    QCOMPARE(document->nodes[0].name, QString("S7_Protocol"));
    QCOMPARE(document->nodes[1].kind, XmlNode::Kind::Comment);
    QCOMPARE(document->nodes[1].value, QString("SW_VERSION = 1.004"));
    // Nothing was loaded incompletely, so Save makes no backup copy.
    QVERIFY(!QFileInfo::exists(path + ".bak"));
}

void TestS7Access::checkRules_data()
{
    // One row per case: the edits to apply, then where the check must stop (list, row, field and
    // text index) and optionally the full message.
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("list"); // empty when the check passes
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("textIndex");
    QTest::addColumn<QString>("message"); // checked when given

    // Two valid rules in each list put every failing row inside the extent; rules after an empty
    // address are not checked, so without them a fault in row 2 would go unseen.
    const QStringList base = {"read:1-2:valid", "write:1-2:valid"};
    // A passing case has an empty list, which checkRules reads as "result.ok expected".
    auto pass = [&](const char* name, const QStringList& edits) {
        QTest::newRow(name) << base + edits << QString() << 0 << QString() << 0 << QString();
    };
    // A failing case names the list, row, field and text index the check must report.
    auto fail = [&](const char* name, const QStringList& edits, const char* list, int row, const char* field,
                    int textIndex, const QString& message = QString()) {
        QTest::newRow(name) << base + edits << QString(list) << row << QString(field) << textIndex << message;
    };

    pass("valid rules", {});
    // Lists left fresh, without the two valid rules, pass the check.
    QTest::newRow("fresh lists") << QStringList() << QString() << 0 << QString() << 0 << QString();

    // Every check, in its order, on the read list.
    fail("address out of range", {"read:2:PLC_Address=300.1.1.1"}, "read", 2, "PLC_Address", 1271,
         "Error row 2!! [S7comm Read] PLC Address must be a valid TCP IP Address (Ex. 192.168.1.125)");
    // An address must have four parts within range; a blank after it fails while a blank before it
    // passes.
    fail("address with three parts", {"read:2:PLC_Address=192.168.1"}, "read", 2, "PLC_Address", 1271);
    fail("address with a blank after it", {"read:2:PLC_Address=192.168.1.10 "}, "read", 2, "PLC_Address", 1271);
    pass("address with a blank before it", {"read:2:PLC_Address= 192.168.1.10"});
    fail("port above 65535", {"read:2:PLC_Port=65536"}, "read", 2, "PLC_Port", 1272,
         "Error row 2!! [S7comm Read] PLC Port must be between 0 and 65535");
    // Empty ports and ports with a trailing blank fail; the limits 0 and 65535 themselves pass.
    fail("port empty", {"read:2:PLC_Port="}, "read", 2, "PLC_Port", 1272);
    fail("port with a blank after it", {"read:2:PLC_Port=102 "}, "read", 2, "PLC_Port", 1272);
    pass("port 0 and 65535", {"read:1:PLC_Port=0", "read:2:PLC_Port=65535"});
    fail("PLC type blank", {"read:2:PLC_Type=  "}, "read", 2, "PLC_Type", 1273);
    // PLC_Type only has to be non-blank; a value outside the editor's list is accepted.
    pass("PLC type outside the list", {"read:2:PLC_Type=S7-1200"});
    fail("rack 2 then a blank", {"read:2:Rack=2 "}, "read", 2, "Rack", 1321,
         "Error row 2!! [S7comm Read] Rack must be between 0 and 3");
    // As with address and port, a leading blank is accepted and a trailing one is not: " 2"
    // passes, "2 " fails.
    pass("rack a blank then 2", {"read:2:Rack= 2"});
    fail("rack 4", {"read:2:Rack=4"}, "read", 2, "Rack", 1321);
    fail("slot 32", {"read:2:Slot=32"}, "read", 2, "Slot", 1322);
    pass("slot 31", {"read:2:Slot=31"});
    fail("data type empty", {"read:2:Data_Type="}, "read", 2, "Data_Type", 1274);
    // Data_Type is matched ignoring case and surrounding blanks: " string " counts as String and
    // then needs String_Len from 1 to 250, while Char passes with an empty length.
    fail("string in lower case with blanks, empty length", {"read:2:Data_Type= string ", "read:2:String_Len="}, "read",
         2, "String_Len", 1329, "Error row 2!! [S7 Protocol Read] String Length must be between 1 and 250");
    pass("char with empty length", {"read:2:Data_Type=Char", "read:2:String_Len="});
    pass("string of 1 and of 250",
         {"read:1:Data_Type=String", "read:1:String_Len=1", "read:2:Data_Type=STRING", "read:2:String_Len=250"});
    fail("string of 251", {"read:2:Data_Type=String", "read:2:String_Len=251"}, "read", 2, "String_Len", 1329);
    fail("data identifier empty", {"read:2:Data_Identifier="}, "read", 2, "Data_Identifier", 1275);
    fail("DB number negative", {"read:2:DB_Number=-1"}, "read", 2, "DB_Number", 1305);
    fail("PLC area blank", {"read:2:PLC_Area= "}, "read", 2, "PLC_Area", 1306);
    fail("PLC add hexadecimal", {"read:2:PLC_Add=0x10"}, "read", 2, "PLC_Add", 1307);
    fail("PLC bit empty", {"read:2:PLC_Bit="}, "read", 2, "PLC_Bit", 1308);
    // Poll time must be at least 1 in the read list, while the write list also allows 0, and both
    // end at 100000000.
    fail("read poll time 0", {"read:2:PollTime=0"}, "read", 2, "PollTime", 1276,
         "Error row 2!! [S7comm Read] Poll Time must be between 1 and 100000000");
    pass("write poll time 0", {"write:2:PollTime=0"});
    pass("poll time 100000000", {"read:2:PollTime=100000000", "write:2:PollTime=100000000"});
    fail("poll time above the limit", {"read:2:PollTime=100000001"}, "read", 2, "PollTime", 1276);
    fail("write poll time negative", {"write:2:PollTime=-1"}, "write", 2, "PollTime", 1284,
         "Error row 2!! [S7comm Write] Poll Time must be between 0 and 100000000");
    // Rule 3 is made valid first because the base covers only rules 1 and 2, and an empty address
    // in rule 3 would put it beyond the checked extent.
    fail("position 1500 in the read list", {"read:3:valid", "read:3:Position=1500"}, "read", 3, "Position", 1277,
         "Error row 3!! [S7comm Read] Position must be between 0 and 1499");
    fail("position 1500 in the write list", {"write:1:Position=1500"}, "write", 1, "Position", 1285,
         "Error row 1!! [S7comm Write] Position must be between 0 and 1499");
    pass("position 0 and 1499", {"read:1:Position=0", "read:2:Position=1499", "write:2:Position=1499"});
    fail("start bit blank", {"read:2:Bit= "}, "read", 2, "Bit", 1278);

    // Order: checks within a rule, rules within a list, the read list first.
    fail("port reported before rack", {"read:2:Rack=9", "read:2:PLC_Port=x"}, "read", 2, "PLC_Port", 1272);
    // Rules are checked in row order, so rule 1 is reported although its edit is listed after rule
    // 2's.
    fail("first failing rule reported", {"read:2:Bit=", "read:1:Slot=99"}, "read", 1, "Slot", 1322);
    // The whole read list is checked before the write list, so a read fault wins over a write
    // fault in an earlier row.
    fail("read list before write list", {"write:1:PLC_Type=", "read:2:PLC_Bit="}, "read", 2, "PLC_Bit", 1308);
    fail("write list failure", {"write:2:PLC_Port=70000"}, "write", 2, "PLC_Port", 1280,
         "Error row 2!! [S7comm Write] PLC Port must be between 0 and 65535");

    // Which rules are checked.
    pass("disabled rule with bad data", {"read:2:Enable=N", "read:2:PLC_Address=300.1.1.1"});
    pass("lower-case enable is not enabled", {"read:2:Enable=y", "read:2:PollTime=0"});
    pass("empty enable is not enabled", {"read:2:Enable=", "read:2:PollTime=0"});
    fail("enable with blanks is checked", {"read:2:Enable= Y ", "read:2:PollTime=0"}, "read", 2, "PollTime", 1276);
    // Checking stops at the first rule with an empty or blank address, so rule 3 beyond it is
    // never checked.
    pass("rule beyond an empty address", {"read:2:PLC_Address=", "read:3:valid", "read:3:Position=9999"});
    pass("rule beyond a blank address", {"write:1:PLC_Address=   ", "write:2:PollTime=x"});
    // Swap, SwapWord, OnChange, OnCMD and Mnemonic are not checked at all.
    pass("unchecked fields take any text",
         {"read:2:Swap=maybe", "read:2:SwapWord=?", "write:2:OnChange=x", "write:2:OnCMD=", "read:2:Mnemonic=&<>"});
}

void TestS7Access::checkRules()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, list);
    QFETCH(int, row);
    QFETCH(QString, field);
    QFETCH(int, textIndex);
    QFETCH(QString, message);

    // A new model per row keeps one case from leaking into the next.
    S7ProtocolModel model;
    applyEdits(model, edits);
    // The first four rules cover every row the data rows touch (at most row 3), so comparing them
    // shows whether the check wrote to the lists.
    const QStringList readBefore = cells(model.readList(), 4);
    const QStringList writeBefore = cells(model.writeList(), 4);

    // The result tells whether all rules passed and, if not, the list, row, field, text index and
    // message of the first fault.
    const S7CheckResult result = model.Controllo_dati(m_texts);
    QCOMPARE(result.ok, list.isEmpty());
    if (!list.isEmpty()) {
        QCOMPARE(result.list, listNamed(list));
        QCOMPARE(result.row, row);
        QCOMPARE(s7FieldName(result.field).toString(), field);
        QCOMPARE(result.textIndex, textIndex);
        // Field faults start their message with "Error row N!!" and include the text at the
        // reported index.
        QVERIFY2(result.message.startsWith(QStringLiteral("Error row %1!!").arg(row)), qPrintable(result.message));
        QVERIFY(result.message.contains(m_texts.text(textIndex)));
        // The full message is compared only in the cases that give one.
        if (!message.isEmpty())
            QCOMPARE(result.message, message);
    }
    // Checking never changes the lists.
    QCOMPARE(cells(model.readList(), 4), readBefore);
    QCOMPARE(cells(model.writeList(), 4), writeBefore);
}

void TestS7Access::connections_data()
{
    // Each entry becomes one valid rule in order; the text after the last ':' is the port.
    QTest::addColumn<QStringList>("read");  // "address:port" per rule; "-" marks a disabled rule
    QTest::addColumn<QStringList>("write"); // the same
    QTest::addColumn<QString>("list");      // empty when the check passes
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("textIndex");

    // Ten distinct address and port pairs, the most the check accepts.
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten.append(QStringLiteral("10.0.0.%1:102").arg(i));

    QTest::newRow("ten connections") << ten << QStringList() << QString() << 0 << 0;
    // An eleventh distinct pair fails at read row 11 with text 1287.
    QTest::newRow("eleven addresses on one port")
        << ten + QStringList{"10.0.0.11:102"} << QStringList() << "read" << 11 << 1287;
    // A pair repeated in every rule of both lists takes one connection only.
    QTest::newRow("eleven rules on one connection")
        << QStringList(11, "10.0.0.1:102") << QStringList(11, "10.0.0.1:102") << QString() << 0 << 0;
    QStringList ports;
    for (int i = 0; i < 11; ++i)
        ports.append(QStringLiteral("10.0.0.1:%1").arg(102 + i));
    // The port alone tells connections apart: one address on eleven ports is eleven connections.
    QTest::newRow("one address, eleven ports") << ports << QStringList() << "read" << 11 << 1287;
    // Both lists share one table: ten from the read list fill it, so a new pair in write row 2
    // fails, with text 1288 instead of 1287.
    QTest::newRow("ten read, a new one in write")
        << ten << QStringList{"10.0.0.1:102", "10.0.0.99:102"} << "write" << 2 << 1288;
    QTest::newRow("ten read, write reuses them")
        << ten << QStringList{"10.0.0.10:102", "10.0.0.1:102"} << QString() << 0 << 0;
    // A disabled rule takes no connection, so an eleventh pair in it passes.
    QTest::newRow("disabled rule takes no connection")
        << ten + QStringList{"-10.0.0.50:102"} << QStringList() << QString() << 0 << 0;
    QTest::newRow("same address written differently is the same connection")
        << ten + QStringList{" 10.0.0.1:102", "10.0.0.001:102", "10.0.0.1:+102"} << QStringList() << QString() << 0
        << 0;
}

void TestS7Access::connections()
{
    QFETCH(QStringList, read);
    QFETCH(QStringList, write);
    QFETCH(QString, list);
    QFETCH(int, row);
    QFETCH(int, textIndex);

    S7ProtocolModel model;
    // Fills the read list and then the write list from their strings, rule i + 1 from entry i.
    for (const auto& [kind, rules] : {std::pair{S7ListKind::Read, read}, std::pair{S7ListKind::Write, write}}) {
        for (int i = 0; i < rules.size(); ++i) {
            QString rule = rules[i];
            // A leading '-' marks a disabled rule; it is stripped before the address is parsed.
            const bool disabled = rule.startsWith(u'-');
            if (disabled)
                rule.remove(0, 1);
            // Splits at the last ':' so everything before it is the address.
            const qsizetype colon = rule.lastIndexOf(u':');
            setValidRule(model.list(kind), i + 1, rule.left(colon), rule.mid(colon + 1));
            // The rule is first made valid and then disabled, so only Enable differs from an
            // enabled rule.
            if (disabled)
                model.list(kind).setField(i + 1, S7Field::Enable, "N");
        }
    }
    const S7CheckResult result = model.Controllo_dati(m_texts);
    QCOMPARE(result.ok, list.isEmpty());
    if (!list.isEmpty()) {
        QCOMPARE(result.list, listNamed(list));
        QCOMPARE(result.row, row);
        QCOMPARE(result.textIndex, textIndex);
        // Connection faults are reported on PLC_Address.
        QCOMPARE(result.field, S7Field::PLC_Address);
        // This message is "Error row N" followed directly by the text, without the "!!" that field
        // faults carry.
        QCOMPARE(result.message, QStringLiteral("Error row %1%2").arg(row).arg(m_texts.text(textIndex)));
    }
}

void TestS7Access::checkIpPortRegistersConnections()
{
    S7ProtocolModel model;
    // All ten slots start empty, marked by -1 in IP1 and Port.
    for (const TIPPort& entry : model.array_ip_Port) {
        QCOMPARE(entry.IP1, -1);
        QCOMPARE(entry.Port, -1);
    }
    // Returns the slot of the pair: a new pair takes the next free slot (0, then 1), a known one
    // returns its slot again, and a new port on a known address takes slot 2.
    QCOMPARE(model.Check_IP_Port(192, 168, 1, 10, 102), 0);
    QCOMPARE(model.Check_IP_Port(192, 168, 1, 11, 102), 1);
    QCOMPARE(model.Check_IP_Port(192, 168, 1, 10, 102), 0);
    QCOMPARE(model.Check_IP_Port(192, 168, 1, 10, 103), 2);
    // The slot keeps the four address parts and the port as separate numbers.
    QCOMPARE(model.array_ip_Port[2].IP1, 192);
    QCOMPARE(model.array_ip_Port[2].IP2, 168);
    QCOMPARE(model.array_ip_Port[2].IP3, 1);
    QCOMPARE(model.array_ip_Port[2].IP4, 10);
    QCOMPARE(model.array_ip_Port[2].Port, 103);
    // Slots 3 to 9 fill up, ten in all.
    for (int i = 3; i < 10; ++i)
        QCOMPARE(model.Check_IP_Port(10, 0, 0, i, 102), i);
    // With every slot taken a new pair gets -1, while known pairs are still found in their slots.
    QCOMPARE(model.Check_IP_Port(10, 0, 0, 99, 102), -1);
    QCOMPARE(model.Check_IP_Port(10, 0, 0, 9, 102), 9);
    QCOMPARE(model.Check_IP_Port(192, 168, 1, 11, 102), 1);
}

void TestS7Access::connectionTableStartsOverAtEveryCheck()
{
    // Ten distinct addresses fill the connection table during the first check.
    S7ProtocolModel model;
    for (int i = 1; i <= 10; ++i)
        setValidRule(model.readList(), i, QStringLiteral("10.0.0.%1").arg(i));
    QVERIFY(model.Controllo_dati(m_texts).ok);
    // Ten other PLCs: still ten connections, not twenty.
    for (int i = 1; i <= 10; ++i)
        model.readList().setField(i, S7Field::PLC_Address, QStringLiteral("10.0.1.%1").arg(i));
    QVERIFY(model.Controllo_dati(m_texts).ok);
    QCOMPARE(model.array_ip_Port[0].IP3, 1);
}

void TestS7Access::loadFillsMissingAttributesWithDefaults()
{
    // The defaults.xml rows leave out some attributes that Load then fills in.
    S7ProtocolModel model;
    const S7LoadResult result = model.Load(fixture("s7access/defaults.xml"));
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.status, S7LoadResult::Status::Loaded);

    const S7RuleList& read = model.readList();
    // Rule 1 lacks Enable, Rack, Slot and String_Len, which load as "Y", "0", "0" and empty.
    QCOMPARE(read.field(1, S7Field::Enable), QString("Y"));
    QCOMPARE(read.field(1, S7Field::Rack), QString("0"));
    QCOMPARE(read.field(1, S7Field::Slot), QString("0"));
    QCOMPARE(read.field(1, S7Field::String_Len), QString(""));
    QCOMPARE(read.field(1, S7Field::Mnemonic), QString("no Enable, Rack, Slot, String_Len"));
    // Present attributes are taken as they stand, empty and blanks included.
    QCOMPARE(read.field(2, S7Field::Enable), QString(""));
    QCOMPARE(read.field(2, S7Field::Rack), QString(" 2"));
    QCOMPARE(read.field(2, S7Field::Slot), QString("3 "));
    QCOMPARE(read.field(2, S7Field::String_Len), QString("x"));
    QCOMPARE(read.field(2, S7Field::PLC_Address), QString(" 10.0.0.1"));
    // Two rules loaded; every rule after them stays fresh.
    QCOMPARE(read.extent(), 2);
    QVERIFY(isFresh(read, 3));

    const S7RuleList& write = model.writeList();
    QCOMPARE(write.field(1, S7Field::Enable), QString("Y"));
    QCOMPARE(write.field(1, S7Field::Rack), QString("0"));
    QCOMPARE(write.field(1, S7Field::OnChange), QString("Y"));
    QCOMPARE(write.field(1, S7Field::Position), QString("1499"));
    QVERIFY(isFresh(write, 2));
    // The file was read whole, so nothing is remembered for a backup.
    QVERIFY(model.incompletelyLoadedFile().isEmpty());
}

void TestS7Access::loadStopsAtTheFirstFault_data()
{
    // Where Load must stop, what its error says, and how many rules each list holds afterwards.
    QTest::addColumn<QString>("file");      // a fixture, or inline XML when it starts with "<"
    QTest::addColumn<QString>("section");   // where loading stopped: section,
    QTest::addColumn<int>("row");           // row element (0: before any row)
    QTest::addColumn<QString>("attribute"); // and attribute
    QTest::addColumn<QString>("errorPart"); // a piece of the error text
    QTest::addColumn<int>("readLoaded");    // rules (partly) loaded into each list
    QTest::addColumn<int>("writeLoaded");

    // Rule 2 of the read section lacks PLC_Port: loading stops there with rule 1 whole and rule 2
    // partly filled, so the read extent is 2.
    QTest::newRow("read row without a required attribute") << "missing_attribute.xml"
                                                           << "S7_Protocol_Read" << 2 << "PLC_Port"
                                                           << "Row 2 of the section \"S7_Protocol_Read\"" << 2 << 0;
    // The row also lacks Rack, Slot and String_Len, which take defaults, so the first missing
    // required attribute is OnCMD.
    QTest::newRow("write row without OnCMD")
        << "<S7_Protocol><S7_Protocol_Read/><S7_Protocol_Write><row Enable=\"Y\" PLC_Address=\"1.2.3.4\" "
           "PLC_Port=\"1\" PLC_Type=\"\" Data_Type=\"\" Data_Identifier=\"\" DB_Number=\"\" PLC_Area=\"\" "
           "PLC_Add=\"\" PLC_Bit=\"\" PollTime=\"\" OnChange=\"Y\" Position=\"\" Bit=\"\" Swap=\"\" SwapWord=\"\" "
           "Mnemonic=\"\"/></S7_Protocol_Write></S7_Protocol>"
        << "S7_Protocol_Write" << 1 << "OnCMD"
        << "has no attribute \"OnCMD\"" << 0 << 1;
    // Without a write section loading stops after the read section, with one read rule loaded.
    QTest::newRow("no write section") << "no_write_section.xml"
                                      << "S7_Protocol_Write" << 0 << ""
                                      << "no section \"S7_Protocol_Write\"" << 1 << 0;
    // Without a read section loading stops before any rule; row 0 marks a stop outside any row.
    QTest::newRow("no read section") << "<S7_Protocol><S7_Protocol_Write/></S7_Protocol>"
                                     << "S7_Protocol_Read" << 0 << ""
                                     << "no section \"S7_Protocol_Read\"" << 0 << 0;
    // The root element must be the first node of the file; a declaration or comment before it
    // fails.
    QTest::newRow("declaration before the root") << "declaration_first.xml"
                                                 << "S7_Protocol_Read" << 0 << ""
                                                 << "must begin with its root element" << 0 << 0;
    QTest::newRow("comment before the root")
        << "<!--x--><S7_Protocol><S7_Protocol_Read/><S7_Protocol_Write/></S7_Protocol>"
        << "S7_Protocol_Read" << 0 << ""
        << "must begin with its root element" << 0 << 0;
    // A file that does not parse reports no section, and its error names a line.
    QTest::newRow("malformed file") << "malformed.xml"
                                    << "" << 0 << ""
                                    << "line" << 0 << 0;
    // "<" marks an empty file here, since inline XML is told apart by its leading '<'.
    QTest::newRow("empty file") << "<"
                                << "" << 0 << ""
                                << "line" << 0 << 0;
}

void TestS7Access::loadStopsAtTheFirstFault()
{
    QFETCH(QString, file);
    QFETCH(QString, section);
    QFETCH(int, row);
    QFETCH(QString, attribute);
    QFETCH(QString, errorPart);
    QFETCH(int, readLoaded);
    QFETCH(int, writeLoaded);

    QTemporaryDir dir;
    // Names from the data are fixture files, while inline XML is first written to a temporary
    // file.
    QString path = fixture("s7access/" + file);
    if (file.startsWith(u'<')) {
        path = dir.filePath("S7_Protocol.xml");
        writeBytes(path, file == QLatin1String("<") ? QByteArray() : file.toUtf8());
    }

    S7ProtocolModel model;
    // Rule 7 is set before loading so the checks below prove that a failed Load still clears
    // earlier data.
    setValidRule(model.readList(), 7); // anything from before the load must go
    const S7LoadResult result = model.Load(path);
    QCOMPARE(result.status, S7LoadResult::Status::Failed);
    QVERIFY(!result.ok());
    QCOMPARE(result.section, section);
    QCOMPARE(result.row, row);
    QCOMPARE(result.attribute, attribute);
    QVERIFY2(result.error.contains(errorPart), qPrintable(result.error));
    // The error names the file with the platform's separators.
    QVERIFY2(result.error.contains(QDir::toNativeSeparators(path)), qPrintable(result.error));

    // What came before the fault stays; the rest is fresh.
    QCOMPARE(model.readList().extent(), readLoaded);
    QCOMPARE(model.writeList().extent(), writeLoaded);
    QVERIFY(isFresh(model.readList(), readLoaded + 1));
    QVERIFY(isFresh(model.writeList(), writeLoaded + 1));
    // Only faults about a missing attribute leave a partly loaded rule to inspect.
    if (!attribute.isEmpty()) {
        // The stopping rule keeps the fields read before the missing one,
        // and the fields after it stay fresh.
        const S7RuleList& list = model.list(section.endsWith("Read") ? S7ListKind::Read : S7ListKind::Write);
        QVERIFY(!list.field(row, S7Field::PLC_Address).isEmpty());
        QCOMPARE(list.field(row, fieldNamed(attribute)), QString());
        QCOMPARE(list.field(row, S7Field::Mnemonic), QString());
    }
    // The first read rule's Mnemonic differs by file: "kept" where loading stopped outside a row,
    // "first" where it stopped inside one.
    if (readLoaded >= 1) {
        QCOMPARE(model.readList().field(1, S7Field::PLC_Address), QString("192.168.1.10"));
        QCOMPARE(model.readList().field(1, S7Field::Mnemonic), QString(row == 0 ? "kept" : "first"));
    }
    // Any failed load remembers the file so the next Save to it keeps a copy first.
    QCOMPARE(QFileInfo(model.incompletelyLoadedFile()), QFileInfo(path));
}

void TestS7Access::loadReadsOnlyElementsAndAtMost512()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("S7_Protocol.xml");

    // Any element name is a row; whitespace, comments and text are not.
    QByteArray xml = "<Other><S7_Protocol_Write>\n  <!-- c -->\n  " + validRowXml(S7ListKind::Write, "1.1.1.1") +
                     "\n  text\n  " + validRowXml(S7ListKind::Write, "2.2.2.2").replace("<row", "<rule") +
                     "\n</S7_Protocol_Write><S7_Protocol_Read/></Other>";
    writeBytes(path, xml);
    S7ProtocolModel model;
    S7LoadResult result = model.Load(path);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(model.writeList().extent(), 2);
    QCOMPARE(model.writeList().field(2, S7Field::PLC_Address), QString("2.2.2.2"));
    QCOMPARE(model.readList().extent(), 0);

    // 520 read rows: the first 512 load, 8 are counted as not loaded, and the status is still
    // Loaded.
    writeBytes(path, fileWithRows(520, 512));
    result = model.Load(path);
    QCOMPARE(result.status, S7LoadResult::Status::Loaded);
    QCOMPARE(result.readRowsNotLoaded, 8);
    QCOMPARE(result.writeRowsNotLoaded, 0);
    QCOMPARE(model.readList().extent(), 512);
    // Rule 512 comes from i = 511, whose address is 10.0.1.255.
    QCOMPARE(model.readList().field(512, S7Field::PLC_Address), QString("10.0.1.255"));
    QCOMPARE(model.writeList().extent(), 512);
    // Those eight rows would be lost by the next save: remembered for the backup.
    QCOMPARE(QFileInfo(model.incompletelyLoadedFile()), QFileInfo(path));
}

void TestS7Access::loadStartsFromFreshLists()
{
    // The lists get data first so the missing-file load is seen to clear them.
    QTemporaryDir dir;
    S7ProtocolModel model;
    setValidRule(model.readList(), 1);
    setValidRule(model.writeList(), 512);
    model.readList().setField(3, S7Field::Enable, "N");

    // A missing file is not an error: status Missing, ok, no message, and both lists fresh.
    const S7LoadResult missing = model.Load(dir.filePath("S7_Protocol.xml"));
    QCOMPARE(missing.status, S7LoadResult::Status::Missing);
    QVERIFY(missing.ok());
    QVERIFY(missing.error.isEmpty());
    QVERIFY(isFresh(model.readList()));
    QVERIFY(isFresh(model.writeList()));

    // Rule 5 is written just before loading; after the load only the file's single rule remains.
    const QString path = dir.filePath("other.xml");
    writeBytes(path, fileWithRows(1, 0));
    setValidRule(model.readList(), 5, "9.9.9.9");
    QVERIFY(model.Load(path).ok());
    QCOMPARE(model.readList().extent(), 1);
    QVERIFY(isFresh(model.readList(), 2));
}

void TestS7Access::saveThenLoadKeepsEveryText()
{
    // Sixteen texts with blanks, XML special characters, an already escaped entity, tabs and line
    // breaks, non-ASCII characters, a CDATA end, a comment and 300 characters, to show Save and
    // Load keep any text.
    const QStringList texts = {
        " leading",   "trailing ",        "  ",  "",         "&<>\"'", "a&amp;b", "tab\there", "line\nbreak\r\nend",
        "äöü € 日本", "\xF0\x9F\x98\x80", "]]>", "<!-- -->", "y",      "N",       "1.2.3.4.5", QString(300, u'x')};
    S7ProtocolModel model;
    for (S7ListKind kind : {S7ListKind::Read, S7ListKind::Write}) {
        S7RuleList& list = model.list(kind);
        // Each cell takes texts[(rule * 7 + column) % 16], e.g. rule 2 column 2 gives index 0, "
        // leading", so neighbouring cells get different texts.
        for (int rule = 1; rule <= 40; ++rule) {
            for (int column = 1; column < list.columnCount(); ++column)
                list.setCell(rule, column, texts[(rule * 7 + column) % texts.size()]);
            // Some cycled texts are empty or blank, which would end the extent, so every rule gets
            // a non-blank address to keep all 40 in it.
            list.setField(rule, S7Field::PLC_Address, QStringLiteral(" %1.x ").arg(rule));
        }
    }
    // A disabled rule with bad data is saved as it stands.
    model.readList().setField(41, S7Field::Enable, "N");
    model.readList().setField(41, S7Field::PLC_Address, "300.1.1.1");
    model.readList().setField(41, S7Field::PollTime, "-5");

    QTemporaryDir dir;
    const QString path = dir.filePath("S7_Protocol.xml");
    const WriteResult saved = model.Save(path);
    QVERIFY2(saved.ok, qPrintable(saved.error));

    S7ProtocolModel loaded;
    const S7LoadResult result = loaded.Load(path);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.status, S7LoadResult::Status::Loaded);
    // The read list holds rules 1 to 41 and the write list 1 to 40.
    QCOMPARE(loaded.readList().extent(), 41);
    QCOMPARE(loaded.writeList().extent(), 40);
    // All 512 rules of both lists compare equal, the fresh ones after the extent included.
    QCOMPARE(cells(loaded.readList()), cells(model.readList()));
    QCOMPARE(cells(loaded.writeList()), cells(model.writeList()));
    QCOMPARE(loaded.readList().field(41, S7Field::PLC_Address), QString("300.1.1.1"));

    // Saving what was loaded gives the same bytes.
    const QByteArray first = readBytes(path);
    // Saving again what was loaded must give byte for byte the same file.
    QVERIFY(loaded.Save(path).ok);
    QCOMPARE(readBytes(path), first);
}

void TestS7Access::saveWritesFieldOrderUpToTheExtent()
{
    S7ProtocolModel model;
    // Rule 2 of the read list has no address, so the extent is 1 and rule 3 is not written.
    setValidRule(model.readList(), 1);
    setValidRule(model.readList(), 3, "10.0.0.3"); // lost: row 2 has no address
    setValidRule(model.writeList(), 1, "10.0.0.9");

    QTemporaryDir dir;
    const QString path = dir.filePath("S7_Protocol.xml");
    QVERIFY(model.Save(path).ok);

    QString error;
    const std::optional<XmlDocument> document = parseXml(readBytes(path), &error);
    QVERIFY2(document, qPrintable(error));
    // The root holds the read section and then the write section, and the read section holds one
    // row.
    const XmlNode& root = document->nodes.front();
    QCOMPARE(root.name, QString("S7_Protocol"));
    QCOMPARE(root.children.size(), std::size_t(2));
    QCOMPARE(root.children[0].name, QString("S7_Protocol_Read"));
    QCOMPARE(root.children[1].name, QString("S7_Protocol_Write"));
    QCOMPARE(root.children[0].children.size(), std::size_t(1));
    // Every row carries one attribute per field of its list, in the list's field order, and no
    // child nodes.
    for (const XmlNode& section : root.children) {
        const S7RuleList& list =
            section.name == QLatin1String("S7_Protocol_Read") ? model.readList() : model.writeList();
        const XmlNode& row = section.children.front();
        QCOMPARE(row.name, QString("row"));
        QVERIFY(row.children.empty());
        QStringList names;
        for (const auto& attribute : row.attributes)
            names.append(attribute.first);
        QStringList expected;
        for (S7Field field : list.fields())
            expected.append(s7FieldName(field).toString());
        QCOMPARE(names, expected);
    }
    // OnCMD is saved from setValidRule's value.
    QCOMPARE(*root.children[1].children.front().attribute(u"OnCMD"), QString("Y"));

    // Reloading shows rule 3 was dropped: the read list holds one rule and the rest is fresh.
    S7ProtocolModel loaded;
    QVERIFY(loaded.Load(path).ok());
    QCOMPARE(loaded.readList().extent(), 1);
    QVERIFY(isFresh(loaded.readList(), 2));
}

void TestS7Access::rowsBelowTheExtentAreReported_data()
{
    // The first row after the extent that holds data in each list, or 0 when none does.
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<int>("readRow");
    QTest::addColumn<int>("writeRow");

    QTest::newRow("fresh lists") << QStringList() << 0 << 0;
    QTest::newRow("full extent, nothing below") << QStringList{"read:1-3:valid", "write:1:valid"} << 0 << 0;
    // The extent ends at the empty rule 2, and the first data row below it is 3, not 9.
    QTest::newRow("a rule after an empty address")
        << QStringList{"read:1:valid", "read:3:valid", "read:9:valid"} << 3 << 0;
    // A row with only a Mnemonic ends the extent, having no address, and is itself reported as
    // data.
    QTest::newRow("data in the row of the empty address")
        << QStringList{"write:1:valid", "write:2:Mnemonic=note"} << 0 << 2;
    // A blank address ends the extent just as an empty one does.
    QTest::newRow("blank address ends the extent") << QStringList{"read:1-2:valid", "read:2:PLC_Address=  "} << 2 << 0;
    // "Y" in a flag field is not data, fresh rules already hold "Y" in Enable.
    QTest::newRow("ticked boxes alone are no data")
        << QStringList{"read:1:valid", "read:4:Swap=Y", "read:5:Enable=Y", "write:512:SwapWord=Y"} << 0 << 0;
    // Texts made of blanks are not data.
    QTest::newRow("blank texts are no data") << QStringList{"read:2:Mnemonic=   ", "write:9:PLC_Port= "} << 0 << 0;
    QTest::newRow("last row") << QStringList{"write:512:Mnemonic=x"} << 0 << 512;
    // A Mnemonic-free rule counts too: PLC_Type alone in read row 7 is reported, with the read
    // extent at 0.
    QTest::newRow("both lists") << QStringList{"read:7:PLC_Type=S7300", "write:1:valid", "write:3:valid"} << 7 << 3;
}

void TestS7Access::rowsBelowTheExtentAreReported()
{
    QFETCH(QStringList, edits);
    QFETCH(int, readRow);
    QFETCH(int, writeRow);

    S7ProtocolModel model;
    applyEdits(model, edits);
    // firstDataRowBelowExtent tells of rules a Save would leave out.
    QCOMPARE(model.readList().firstDataRowBelowExtent(), readRow);
    QCOMPARE(model.writeList().firstDataRowBelowExtent(), writeRow);
}

void TestS7Access::saveRefusesTextsAFileCannotHold()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("S7_Protocol.xml");
    // A file already in place must be unchanged after each refused save.
    writeBytes(path, "previous");

    S7ProtocolModel model;
    setValidRule(model.readList(), 1);
    setValidRule(model.writeList(), 1);
    setValidRule(model.writeList(), 2);
    // A control character, a high surrogate with no low surrogate after it, and U+FFFF cannot be
    // stored in the file; each makes Save fail and name the row, list and field.
    for (const QString& bad : {QString(u'\x01'), QString("a") + QChar(0xD800), QString(QChar(0xFFFF))}) {
        model.writeList().setField(2, S7Field::Mnemonic, bad);
        const WriteResult saved = model.Save(path);
        QVERIFY(!saved.ok);
        QVERIFY2(saved.error.contains("Row 2 of \"S7comm Write\"") && saved.error.contains("Mnemonic"),
                 qPrintable(saved.error));
        QCOMPARE(readBytes(path), QByteArray("previous"));
    }
    // Beyond the extent nothing is written, so nothing there can fail.
    model.writeList().setField(2, S7Field::PLC_Address, "");
    QVERIFY(model.Save(path).ok);
}

void TestS7Access::saveReportsWriteFailures()
{
    QTemporaryDir dir;
    S7ProtocolModel model;
    setValidRule(model.readList(), 1);

    // A folder that does not exist makes the save fail and leaves no file behind.
    const QString noFolder = dir.filePath("missing/S7_Protocol.xml");
    WriteResult saved = model.Save(noFolder);
    QVERIFY(!saved.ok);
    QVERIFY2(saved.error.contains("missing"), qPrintable(saved.error));
    QVERIFY(!QFileInfo::exists(noFolder));

    // The read-only part needs permission bits and a user who is not root, so it is skipped
    // otherwise.
    GC_SKIP_ON_WINDOWS(GC_NO_PERMISSION_BITS);
    if (runningAsRoot())
        QSKIP("a read-only file cannot be protected from root");
    const QString path = dir.filePath("S7_Protocol.xml");
    writeBytes(path, Empty_File);
    // With the file made read-only the save fails and the old bytes stay.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    saved = model.Save(path);
    QVERIFY(!saved.ok);
    QVERIFY(!saved.error.isEmpty());
    QCOMPARE(readBytes(path), Empty_File);
}

void TestS7Access::incompleteFileIsKeptBeforeItsFirstReplacement_data()
{
    // The bytes to load, whether Load reports ok, and whether the following save must leave a .bak
    // copy.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("loadOk");
    QTest::addColumn<bool>("backup");

    // Failed loads and a load with rows beyond 512 lose data on the next save, so they need a
    // backup; loads read whole do not.
    QTest::newRow("row without a required attribute")
        << readBytes(fixture("s7access/missing_attribute.xml")) << false << true;
    QTest::newRow("malformed") << readBytes(fixture("s7access/malformed.xml")) << false << true;
    QTest::newRow("no write section") << readBytes(fixture("s7access/no_write_section.xml")) << false << true;
    // 513 write rows: one is not loaded, so the load is ok yet the file needs a backup.
    QTest::newRow("more than 512 rows") << fileWithRows(3, 513) << true << true;
    QTest::newRow("loaded whole") << readBytes(fixture("s7access/defaults.xml")) << true << false;
    QTest::newRow("exactly 512 rows") << fileWithRows(512, 512) << true << false;
}

void TestS7Access::incompleteFileIsKeptBeforeItsFirstReplacement()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, loadOk);
    QFETCH(bool, backup);

    QTemporaryDir dir;
    const QString path = dir.filePath("S7_Protocol.xml");
    const QString copy = path + ".bak";
    writeBytes(path, content);

    S7ProtocolModel model;
    QCOMPARE(model.Load(path).ok(), loadOk);
    // One edited field, then a save over the loaded file.
    model.readList().setField(1, S7Field::Mnemonic, "edited");
    QVERIFY(model.Save(path).ok);
    QCOMPARE(QFileInfo::exists(copy), backup);
    if (!backup)
        return;
    // The copy holds the file exactly as loaded, the file itself is replaced, and the model
    // forgets it was not read whole.
    QCOMPARE(readBytes(copy), content);
    QVERIFY(readBytes(path) != content);
    QVERIFY(model.incompletelyLoadedFile().isEmpty());

    // Only before the first replacement: the next save keeps the copy as it is.
    model.readList().setField(1, S7Field::Mnemonic, "edited again");
    // A second save to the same path keeps the copy from the first save.
    QVERIFY(model.Save(path).ok);
    QCOMPARE(readBytes(copy), content);

    // A save elsewhere neither copies nor forgets the file that was not read whole.
    writeBytes(path, content);
    // Only loading the incomplete file again matters here, not its result.
    model.Load(path);
    // Saving to another path makes no copy of either file and keeps the incompletely loaded file
    // remembered.
    QVERIFY(model.Save(dir.filePath("elsewhere.xml")).ok);
    QVERIFY(!QFileInfo::exists(dir.filePath("elsewhere.xml.bak")));
    QVERIFY(!model.incompletelyLoadedFile().isEmpty());
}

void TestS7Access::noBackupNoReplacement()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("S7_Protocol.xml");
    const QByteArray content = readBytes(fixture("s7access/missing_attribute.xml"));
    writeBytes(path, content);
    // A folder in the way of the copy: it cannot be written, even by root.
    QVERIFY(QDir(dir.path()).mkdir("S7_Protocol.xml.bak"));

    S7ProtocolModel model;
    QVERIFY(!model.Load(path).ok());
    // Without the copy the file is not replaced: Save fails with "not replaced", the file keeps
    // its bytes and stays remembered.
    const WriteResult saved = model.Save(path);
    QVERIFY(!saved.ok);
    QVERIFY2(saved.error.contains("not replaced"), qPrintable(saved.error));
    QCOMPARE(readBytes(path), content);
    QVERIFY(!model.incompletelyLoadedFile().isEmpty());

    // Once the copy can be made, the save goes through.
    QVERIFY(QDir(dir.path()).rmdir("S7_Protocol.xml.bak"));
    // With the folder gone the copy is made and the save succeeds.
    QVERIFY(model.Save(path).ok);
    QCOMPARE(readBytes(path + ".bak"), content);
}

void TestS7Access::rowOperationsOnTheLists()
{
    S7ProtocolModel model;
    S7RuleList& read = model.readList();
    S7RuleList& write = model.writeList();
    // Rule 512 is the last row, where delete and insert have no row below to move.
    setValidRule(read, 512);
    setValidRule(write, 1);

    // Delete on row 512 empties it entirely, Enable included.
    Delete_Row(read, 512);
    QCOMPARE(read.field(512, S7Field::Enable), QString());
    QVERIFY(!read.rowInUse(512));
    // Insert on row 512 makes it a new rule.
    setValidRule(read, 512);
    // Inserting at the last row replaces its rule with a fresh one: Enable "Y" and the address
    // empty.
    Insert_Row(read, 512, true);
    QCOMPARE(read.field(512, S7Field::Enable), QString("Y"));
    QCOMPARE(read.field(512, S7Field::PLC_Address), QString());

    // A row copied from the write list does not fit the read list.
    QStringList buffer;
    // The copy holds one text per write field, 21.
    QVERIFY(Copy_Row(write, 1, buffer));
    QCOMPARE(buffer.size(), 21);
    // The read list has 19 fields, so a 21-text copy does not fit and nothing is pasted, while the
    // write list takes it.
    QCOMPARE(Paste_Row(read, 2, true, buffer, [] { return true; }), PasteOutcome::CopyDoesNotFit);
    QCOMPARE(Paste_Row(write, 2, true, buffer, [] { return true; }), PasteOutcome::Pasted);
    // The pasted rule equals the copied one in every write field.
    for (S7Field field : write.fields())
        QCOMPARE(write.field(2, field), write.field(1, field));
}

// Runs the test class without a GUI; the moc output for its Q_OBJECT is included below because the
// class is declared in this file.
QTEST_GUILESS_MAIN(TestS7Access)
#include "tst_s7access.moc"
