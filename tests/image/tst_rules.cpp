/*
 * Tests the path from the two project files to the two bank images and onto disk. Compile_Images
 * reads ParGen.xml into the 2048-byte bank1 and the enabled rows of S7_Protocol.xml into bank2,
 * 1024 slots of 28 bytes with unused slots zero, and stores the rule count at 1624 of bank1; read
 * rules come first, then write rules. Write_Bank_Files puts the pair into bin, PairWriteFaults
 * lets a test stop that write at any step, and decodeBanks turns the bytes back into texts. The
 * helpers build S7_Protocol.xml from attribute lists, so each case changes only the attributes it
 * tests.
 */
#include "image/BankDecode.h"
#include "image/Compile.h"
#include "image/RuleCodes.h"
#include "image/RuleTable.h"

#include "common/Paths.h"

#include "TestSupport.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

#include <utility>

using namespace testsupport;

namespace {

using Attributes = QList<std::pair<QString, QString>>;

// Each attribute becomes name="value". Values are HTML-escaped, so quotes, < and & stay inside the
// attribute, while names go in as given.
QByteArray rowXml(const Attributes& attributes)
{
    QByteArray row = "<row";
    for (const auto& [name, value] : attributes)
        row += ' ' + name.toUtf8() + "=\"" + value.toHtmlEscaped().toUtf8() + '"';
    return row + "/>";
}

// The read section holds readRows and the write section writeRows, in order; a version comment
// follows the closing root.
QByteArray s7File(const QList<Attributes>& readRows, const QList<Attributes>& writeRows)
{
    QByteArray xml = "<S7_Protocol>\n<S7_Protocol_Read>\n";
    for (const Attributes& row : readRows)
        xml += rowXml(row) + '\n';
    xml += "</S7_Protocol_Read>\n<S7_Protocol_Write>\n";
    for (const Attributes& row : writeRows)
        xml += rowXml(row) + '\n';
    return xml + "</S7_Protocol_Write>\n</S7_Protocol><!--SW_VERSION = 1.004-->";
}

// The read rule of the worked example.
Attributes exampleRule()
{
    // An enabled Word read from DB 5 at address 20 with Swap on; workedExample checks its 28
    // bytes.
    return {{"Enable", "Y"},
            {"PLC_Address", "192.168.1.10"},
            {"PLC_Port", "102"},
            {"PLC_Type", "S71200"},
            {"Rack", "0"},
            {"Slot", "1"},
            {"Data_Type", "Word"},
            {"String_Len", ""},
            {"Data_Identifier", "DB"},
            {"DB_Number", "5"},
            {"PLC_Area", "Direct peripheral access (P)"},
            {"PLC_Add", "20"},
            {"PLC_Bit", "0"},
            {"PollTime", "1000"},
            {"Position", "10"},
            {"Bit", "0"},
            {"Swap", "Y"},
            {"SwapWord", "N"},
            {"Mnemonic", "Motor speed"}};
}

// Takes the row by value, replaces the first attribute of that name or appends it at the end, and
// returns the copy, so calls nest without touching the original.
Attributes with(Attributes row, const QString& name, const QString& value)
{
    for (auto& attribute : row) {
        if (attribute.first == name) {
            attribute.second = value;
            return row;
        }
    }
    row.append({name, value});
    return row;
}

// Removes every attribute of that name; a name not present leaves the row as it is.
Attributes without(Attributes row, const QString& name)
{
    row.removeIf([&](const auto& attribute) { return attribute.first == name; });
    return row;
}

// Reads four bytes least significant first, starting from the highest: 00 00 08 00 at 1620 gives
// 0x80000.
quint32 le32(const QByteArray& bytes, int offset)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(bytes[offset + i]);
    return value;
}

// Record index starts at byte index × 28; the index must stay below 1024 so the 28 bytes lie
// inside bank2.
Rule_Record recordAt(const QByteArray& bank2, int index)
{
    const auto* bytes = reinterpret_cast<const quint8*>(bank2.constData()) + index * RuleRecordLayout::Record_Size;
    return Rule_Record::readFrom(std::span<const quint8, RuleRecordLayout::Record_Size>(bytes, 28));
}

// A fresh temporary folder per test. Neither file exists until the test writes it, and compile()
// reads whatever is there.
struct Project
{
    QTemporaryDir dir;
    QString parGen() const { return dir.filePath(QStringLiteral("ParGen.xml")); }
    QString s7() const { return dir.filePath(QStringLiteral("S7_Protocol.xml")); }
    CompileResult compile() const { return Compile_Images(parGen(), s7()); }
};

} // namespace

Q_DECLARE_METATYPE(Attributes)

class TestRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void codeMaps_data();
    void codeMaps();
    void workedExample();
    void recordCases_data();
    void recordCases();
    void readRulesThenWriteRules();
    void recordsKnowTheirRows();
    void noRulesFileGivesEmptyImage();
    void compileStops_data();
    void compileStops();
    void tableHoldsExactly1024();
    void bankFilesAreWrittenWhole();
    void bankFileFailuresAreReported_data();
    void bankFileFailuresAreReported();
    void bankPairSurvivesAnInterruptionAnywhere_data();
    void bankPairSurvivesAnInterruptionAnywhere();
    void userFileThatCannotGoBackIsKept();
    void userEntriesInBinStay_data();
    void userEntriesInBinStay();
    void decodeGivesBackTheTexts();
    void decodeNoticesDamage();
    void fixturesCompileToTheKnownBytes_data();
    void fixturesCompileToTheKnownBytes();
};

// Each map matches the whole text, case and blanks included. Unknown text takes the code of a
// listed entry: types 0 like S7200, identifiers 8 like OB, areas 0x80 like P, data types those of
// Bit.
void TestRules::codeMaps_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");

    const QList<std::pair<const char*, int>> plcTypes = {{"Logo0BA8", 1}, {"S7200", 0},   {"S7300", 10},  {"S7400", 20},
                                                         {"S71200", 30},  {"S71500", 40}, {"S7-1200", 0}, {"s71200", 0},
                                                         {" S7300", 0},   {"", 0}};
    for (const auto& [text, code] : plcTypes)
        QTest::addRow("type %s", text) << "type" << QString::fromLatin1(text) << code;
    const QList<std::pair<const char*, int>> identifiers = {
        {"OB", 8}, {"DB", 10}, {"SDB", 11}, {"FC", 12}, {"SFC", 13}, {"FB", 14}, {"SFB", 15}, {"db", 8}, {"", 8}};
    for (const auto& [text, code] : identifiers)
        QTest::addRow("identifier %s", text) << "identifier" << QString::fromLatin1(text) << code;
    const QList<std::pair<const char*, int>> areas = {
        {"Direct peripheral access (P)", 0x80}, {"Inputs (I)", 0x81}, {"Output (Q)", 0x82},
        {"Flags (M) (Merker)", 0x83},           {"Flags (M)", 0x80},  {"", 0x80}};
    for (const auto& [text, code] : areas)
        QTest::addRow("area %s", text) << "area" << QString::fromLatin1(text) << code;
    // The data type column packs code << 8 | length: Word 0x0402 is code 4 with length 2, and
    // String 0x1900 is code 25 with length 0, since a String takes its length from String_Len.
    const QList<std::pair<const char*, int>> dataTypes = {
        {"Bit", 0x0101},  {"Byte", 0x0201}, {"Char", 0x0301},   {"Word", 0x0402},   {"Int", 0x0502}, {"DWord", 0x0604},
        {"DInt", 0x0704}, {"Real", 0x0804}, {"String", 0x1900}, {"string", 0x0101}, {"", 0x0101}};
    for (const auto& [text, codeAndLength] : dataTypes)
        QTest::addRow("data type %s", text) << "data type" << QString::fromLatin1(text) << codeAndLength;
}

// The map column picks the function; data types pack code and length as the table does.
void TestRules::codeMaps()
{
    QFETCH(QString, map);
    QFETCH(QString, text);
    QFETCH(int, code);
    if (map == QStringLiteral("type"))
        QCOMPARE(int(PLC_Type_Code(text)), code);
    else if (map == QStringLiteral("identifier"))
        QCOMPARE(int(Data_Identifier_Code(text)), code);
    else if (map == QStringLiteral("area"))
        QCOMPARE(int(PLC_Area_Code(text)), code);
    else
        QCOMPARE(Data_Type_Code(text).code << 8 | Data_Type_Code(text).length, code);
}

void TestRules::workedExample()
{
    Project project;
    writeBytes(project.s7(), s7File({exampleRule()}, {}));
    const CompileResult compiled = project.compile();
    QVERIFY2(compiled.ok, qPrintable(compiled.error));
    QCOMPARE(compiled.images.bank2.first(28).toHex(' '),
             QByteArray("0a 01 a8 c0 e8 03 00 00 14 00 05 00 66 00 0a 00 00 00 00 1e 04 0a 00 04 00 80 01 02"));
    QCOMPARE(compiled.images.ruleCount, 1);
    // bank1 carries the rule image address 0x80000 at 1620 and the count, 1, at 1624.
    QCOMPARE(le32(compiled.images.bank1, 1620), quint32(0x80000));
    QCOMPARE(le32(compiled.images.bank1, 1624), quint32(1));
}

// Each row gives the section the row goes in, the rule count expected, and one record field with
// its value; a count of 0 instead checks that nothing was compiled.
void TestRules::recordCases_data()
{
    QTest::addColumn<bool>("writeRule");
    QTest::addColumn<Attributes>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("field");
    QTest::addColumn<quint32>("value");

    const Attributes example = exampleRule();
    // Enable must be exactly "Y": lower case, a leading blank or no attribute at all skip the row.
    QTest::newRow("Enable y skips") << false << with(example, "Enable", "y") << 0 << "" << 0u;
    QTest::newRow("Enable blank Y skips") << false << with(example, "Enable", " Y") << 0 << "" << 0u;
    QTest::newRow("Enable missing skips") << false << without(example, "Enable") << 0 << "" << 0u;
    // A part over 255 zeroes the whole address, and only the address, as the next row shows.
    QTest::newRow("bad address gives 0") << false << with(example, "PLC_Address", "192.168.1.300") << 1 << "PLC_IP"
                                         << 0u;
    QTest::newRow("bad address keeps the rest")
        << false << with(example, "PLC_Address", "192.168.1.300") << 1 << "PLC_Port" << 102u;
    QTest::newRow("address with blank before a part")
        << false << with(example, "PLC_Address", "10. 0.0.1") << 1 << "PLC_IP" << 0x0A000001u;
    QTest::newRow("String with length") << false << with(with(example, "Data_Type", "String"), "String_Len", "80") << 1
                                        << "Data_Len" << 80u;
    QTest::newRow("String code") << false << with(example, "Data_Type", "String") << 1 << "Data_Type_Code" << 25u;
    QTest::newRow("String without length")
        << false << without(with(example, "Data_Type", "String"), "String_Len") << 1 << "Data_Len" << 0u;
    // 300 keeps its low 8 bits, 44.
    QTest::newRow("String length low 8 bits")
        << false << with(with(example, "Data_Type", "String"), "String_Len", "300") << 1 << "Data_Len" << 44u;
    QTest::newRow("lower-case string is no String")
        << false << with(example, "Data_Type", "string") << 1 << "Data_Type_Code" << 1u;
    QTest::newRow("DWord length") << false << with(example, "Data_Type", "DWord") << 1 << "Data_Len" << 4u;
    QTest::newRow("S7-1200 is no type") << false << with(example, "PLC_Type", "S7-1200") << 1 << "PLC_Type_Code" << 0u;
    // Rack_Slot is rack × 32 + slot in 8 bits: 2 × 32 + 3 = 67, 0x43. Rack 8 gives 256 + 1, which
    // wraps to 1.
    QTest::newRow("rack 2 slot 3") << false << with(with(example, "Rack", "2"), "Slot", "3") << 1 << "Rack_Slot"
                                   << 0x43u;
    QTest::newRow("rack wraps") << false << with(with(example, "Rack", "8"), "Slot", "1") << 1 << "Rack_Slot" << 1u;
    // The expected value is the low byte of rack × 32 + 1 taken in unsigned 32-bit arithmetic,
    // 0xE1.
    QTest::newRow("huge rack does not overflow")
        << false << with(example, "Rack", "2147483647") << 1 << "Rack_Slot" << ((0x7FFFFFFFu * 32u + 1u) & 0xFFu);
    // A write rule sets 0x20. With Swap off, SwapWord, OnChange and OnCMD together add 0x19,
    // giving 0x39; the next row, with only Swap on, gives 0x24, so Swap is 0x04.
    QTest::newRow("write flags") << true
                                 << with(with(with(with(example, "Swap", "N"), "SwapWord", "Y"), "OnChange", "Y"),
                                         "OnCMD", "Y")
                                 << 1 << "Rule_Flags" << 0x39u;
    QTest::newRow("write rule without flags")
        << true << with(with(example, "OnChange", "N"), "OnCMD", "N") << 1 << "Rule_Flags" << 0x24u;
    // In a read rule OnChange and OnCMD add no bit, leaving only Swap's 0x04.
    QTest::newRow("read rule ignores write flags")
        << false << with(with(example, "OnChange", "Y"), "OnCMD", "Y") << 1 << "Rule_Flags" << 0x04u;
    // A missing or unparsable poll time falls back to 1000; -1 is stored as 0xFFFFFFFF.
    QTest::newRow("missing PollTime") << false << without(example, "PollTime") << 1 << "Poll_Time" << 1000u;
    QTest::newRow("PollTime no number") << false << with(example, "PollTime", "1 000") << 1 << "Poll_Time" << 1000u;
    QTest::newRow("negative PollTime") << false << with(example, "PollTime", "-1") << 1 << "Poll_Time" << 0xFFFFFFFFu;
    // 70000 keeps its low 16 bits, 4464.
    QTest::newRow("Position low 16 bits") << false << with(example, "Position", "70000") << 1 << "Position" << 4464u;
    QTest::newRow("PLC_Bit") << false << with(example, "PLC_Bit", "7") << 1 << "PLC_Bit" << 7u;
    QTest::newRow("Start bit") << false << with(example, "Bit", "5") << 1 << "Start_Bit" << 5u;
    QTest::newRow("area Q") << false << with(example, "PLC_Area", "Output (Q)") << 1 << "PLC_Area_Code" << 0x82u;
    // A row with only Enable shows each field's fallback: address 0, poll 1000, data type Bit with
    // length 1, identifier 8, area 0x80, and for a write rule just the write bit 0x20.
    const Attributes bare{{"Enable", "Y"}};
    QTest::newRow("bare row: address") << false << bare << 1 << "PLC_IP" << 0u;
    QTest::newRow("bare row: poll time") << false << bare << 1 << "Poll_Time" << 1000u;
    QTest::newRow("bare row: data type") << false << bare << 1 << "Data_Type_Code" << 1u;
    QTest::newRow("bare row: length") << false << bare << 1 << "Data_Len" << 1u;
    QTest::newRow("bare row: identifier") << false << bare << 1 << "Data_Identifier_Code" << 8u;
    QTest::newRow("bare row: area") << false << bare << 1 << "PLC_Area_Code" << 0x80u;
    QTest::newRow("bare write row: flags") << true << bare << 1 << "Rule_Flags" << 0x20u;
}

void TestRules::recordCases()
{
    QFETCH(bool, writeRule);
    QFETCH(Attributes, row);
    QFETCH(int, count);
    QFETCH(QString, field);
    QFETCH(quint32, value);

    Project project;
    writeBytes(project.s7(), writeRule ? s7File({}, {row}) : s7File({row}, {}));
    const CompileResult compiled = project.compile();
    QVERIFY2(compiled.ok, qPrintable(compiled.error));
    QCOMPARE(compiled.images.ruleCount, count);
    // The count is checked both in the result and at 1624 of bank1; with no rule, bank2 must be
    // all zero.
    QCOMPARE(le32(compiled.images.bank1, 1624), quint32(count));
    if (count == 0) {
        QCOMPARE(compiled.images.bank2, QByteArray(28672, '\0'));
        return;
    }
    const Rule_Record r = recordAt(compiled.images.bank2, 0);
    // Fields are read back through Rule_Record::readFrom and looked up by name, so one table
    // serves every row.
    const QMap<QString, quint32> fields = {{"PLC_IP", r.PLC_IP},
                                           {"Poll_Time", r.Poll_Time},
                                           {"PLC_Add", r.PLC_Add},
                                           {"DB_Number", r.DB_Number},
                                           {"PLC_Port", r.PLC_Port},
                                           {"Position", r.Position},
                                           {"Start_Bit", r.Start_Bit},
                                           {"PLC_Type_Code", r.PLC_Type_Code},
                                           {"Data_Type_Code", r.Data_Type_Code},
                                           {"Data_Identifier_Code", r.Data_Identifier_Code},
                                           {"Rule_Flags", r.Rule_Flags},
                                           {"PLC_Bit", r.PLC_Bit},
                                           {"PLC_Area_Code", r.PLC_Area_Code},
                                           {"Rack_Slot", r.Rack_Slot},
                                           {"Data_Len", r.Data_Len}};
    QVERIFY2(fields.contains(field), qPrintable(field));
    QCOMPARE(fields.value(field), value);
    // The reserved bytes stay zero.
    for (int offset : {16, 17, 22})
        QCOMPARE(compiled.images.bank2.at(offset), '\0');
}

void TestRules::readRulesThenWriteRules()
{
    Project project;
    const Attributes first = with(exampleRule(), "Position", "1");
    // The disabled row carries an invalid address; it is skipped whole rather than compiled with
    // address 0.
    const Attributes disabled = with(with(exampleRule(), "Enable", "N"), "PLC_Address", "300.1.1.1");
    const Attributes third = with(exampleRule(), "Position", "3");
    const Attributes written = with(exampleRule(), "Position", "4");
    QByteArray xml = s7File({first, disabled, third}, {written});
    // Comments and element names play no part.
    xml.replace("<row", "<!-- a note --><rule");
    writeBytes(project.s7(), xml);

    const CompileResult compiled = project.compile();
    QVERIFY2(compiled.ok, qPrintable(compiled.error));
    // Rows at positions 1 and 3 come first and the write rule at 4 last. Only that last record
    // carries the write bit 0x20, and everything after the three records stays zero.
    QCOMPARE(compiled.images.ruleCount, 3);
    QCOMPARE(recordAt(compiled.images.bank2, 0).Position, quint16(1));
    QCOMPARE(recordAt(compiled.images.bank2, 1).Position, quint16(3));
    QCOMPARE(recordAt(compiled.images.bank2, 2).Position, quint16(4));
    QCOMPARE(recordAt(compiled.images.bank2, 1).Rule_Flags & 0x20, 0);
    QCOMPARE(recordAt(compiled.images.bank2, 2).Rule_Flags & 0x20, 0x20);
    QCOMPARE(compiled.images.bank2.sliced(3 * 28), QByteArray(28672 - 3 * 28, '\0'));
}

void TestRules::recordsKnowTheirRows()
{
    // Rows are the elements of a section, as the editor numbers them:
    // disabled rows count, comments and text between them do not, and the
    // write section counts from 1 again.
    Project project;
    const Attributes on = exampleRule();
    const Attributes off = with(exampleRule(), "Enable", "N");
    QList<Attributes> readRows;
    // Of 520 read rows, rows 1, 3, 512, 513 and 520 are enabled; the write rows off, on, on make
    // rows 2 and 3.
    for (int row = 1; row <= 520; ++row)
        readRows.append(row == 1 || row == 3 || row == 512 || row == 513 || row == 520 ? on : off);
    QByteArray xml = s7File(readRows, {off, on, on});
    // A comment, text and an instruction before the first row.
    xml.replace("<S7_Protocol_Read>\n<row", "<S7_Protocol_Read>\n<!-- first -->text<?pi x?><row");
    xml.replace("</S7_Protocol_Write>", "<!-- last --></S7_Protocol_Write>");
    // Finds the second <row, still the second element after the edit above, so the CDATA and
    // comment land between rows 1 and 2.
    const qsizetype second = xml.indexOf("<row", xml.indexOf("<row") + 1);
    xml.insert(second, "<![CDATA[ not a row ]]><!-- between -->");
    writeBytes(project.s7(), xml);

    const CompileResult compiled = project.compile();
    QVERIFY2(compiled.ok, qPrintable(compiled.error));
    QCOMPARE(compiled.images.ruleCount, 7);
    // Seven records, each with its row: five read rows, then write rows 2 and 3.
    QCOMPARE(compiled.images.recordRows, (std::vector<int>{1, 3, 512, 513, 520, 2, 3}));

    // The rows ride beside the images: the bytes are those of the same rules
    // without anything between them.
    Project plain;
    writeBytes(plain.s7(), s7File(readRows, {off, on, on}));
    const CompileResult same = plain.compile();
    QVERIFY(same.ok);
    QCOMPARE(same.images.bank1, compiled.images.bank1);
    QCOMPARE(same.images.bank2, compiled.images.bank2);
    QCOMPARE(same.images.recordRows, compiled.images.recordRows);

    // No file, no rows.
    QVERIFY(Project().compile().images.recordRows.empty());
}

void TestRules::noRulesFileGivesEmptyImage()
{
    Project project; // neither file exists
    const CompileResult compiled = project.compile();
    QVERIFY2(compiled.ok, qPrintable(compiled.error));
    // Without files the compile still succeeds: the default block, an all-zero table and a count
    // of 0.
    QCOMPARE(compiled.images.bank1.size(), 2048);
    QCOMPARE(compiled.images.bank2, QByteArray(28672, '\0'));
    QCOMPARE(le32(compiled.images.bank1, 1624), 0u);
    QCOMPARE(compiled.images.bank1.sliced(2044).toHex(' '), QByteArray("8a 0d 00 00")); // 3466

    // An empty Par_Gen root gives the other known checksum.
    writeBytes(project.parGen(), "<Par_Gen/>");
    QCOMPARE(project.compile().images.bank1.sliced(2044).toHex(' '), QByteArray("bb 16 00 00")); // 5819
}

// Each row names a text the error must contain. 600 read rows plus 425 write rows make 1025
// enabled rules, one more than the table holds.
void TestRules::compileStops_data()
{
    QTest::addColumn<QByteArray>("parGen"); // empty: no file
    QTest::addColumn<QByteArray>("s7");
    QTest::addColumn<QString>("reason");

    const QByteArray goodRules = s7File({exampleRule()}, {});
    QTest::newRow("malformed ParGen.xml") << QByteArray("<Par_Gen><S7_Protocol_IP1>1") << goodRules << "ParGen.xml";
    QTest::newRow("malformed S7_Protocol.xml")
        << QByteArray() << QByteArray("<S7_Protocol><S7_Protocol_Read>") << "S7_Protocol.xml";
    QTest::newRow("no write section") << QByteArray() << QByteArray("<S7_Protocol><S7_Protocol_Read/></S7_Protocol>")
                                      << "S7_Protocol_Write";
    QTest::newRow("no read section") << QByteArray() << QByteArray("<S7_Protocol><S7_Protocol_Write/></S7_Protocol>")
                                     << "S7_Protocol_Read";
    // With a declaration before the root the sections are not found, so the error names
    // S7_Protocol_Read.
    QTest::newRow("declaration first") << QByteArray() << "<?xml version=\"1.0\"?>" + goodRules << "S7_Protocol_Read";
    QList<Attributes> many;
    for (int i = 0; i < 600; ++i)
        many.append(exampleRule());
    QTest::newRow("1025 enabled rules") << QByteArray() << s7File(many, many.mid(0, 425)) << "1025";
}

// Whatever stops the compile, both images come back empty, so a caller has nothing partial to
// write.
void TestRules::compileStops()
{
    QFETCH(QByteArray, parGen);
    QFETCH(QByteArray, s7);
    QFETCH(QString, reason);
    Project project;
    if (!parGen.isEmpty())
        writeBytes(project.parGen(), parGen);
    writeBytes(project.s7(), s7);
    const CompileResult compiled = project.compile();
    QVERIFY(!compiled.ok);
    QVERIFY2(compiled.error.contains(reason), qPrintable(compiled.error));
    QVERIFY(compiled.images.bank1.isEmpty());
    QVERIFY(compiled.images.bank2.isEmpty());
}

// 512 read and 512 write rules fill all 1024 slots; the 1025th row is disabled and must not trip
// the limit. The last record is the write rule at position 511.
void TestRules::tableHoldsExactly1024()
{
    Project project;
    QList<Attributes> rules;
    for (int i = 0; i < 512; ++i)
        rules.append(with(exampleRule(), "Position", QString::number(i)));
    // Disabled rows beyond the limit do not count.
    QList<Attributes> writeRules = rules;
    writeRules.append(with(exampleRule(), "Enable", "N"));
    writeBytes(project.s7(), s7File(rules, writeRules));
    const CompileResult compiled = project.compile();
    QVERIFY2(compiled.ok, qPrintable(compiled.error));
    QCOMPARE(compiled.images.ruleCount, 1024);
    QCOMPARE(compiled.images.bank2.size(), 28672);
    QCOMPARE(recordAt(compiled.images.bank2, 1023).Position, quint16(511));
    QCOMPARE(recordAt(compiled.images.bank2, 1023).Rule_Flags & 0x20, 0x20);
}

void TestRules::bankFilesAreWrittenWhole()
{
    Project project;
    writeBytes(project.s7(), s7File({exampleRule()}, {exampleRule()}));
    const CompileResult compiled = project.compile();
    QVERIFY(compiled.ok);
    // The bin folder comes back when someone removed it.
    QVERIFY(Write_Bank_Files(compiled.images, project.dir.path()));
    // Each file holds its image at its exact size, 2048 and 28672 bytes.
    QCOMPARE(readBytes(bank1Path(project.dir.path())), compiled.images.bank1);
    QCOMPARE(readBytes(bank2Path(project.dir.path())), compiled.images.bank2);
    QCOMPARE(QFileInfo(bank1Path(project.dir.path())).size(), 2048);
    QCOMPARE(QFileInfo(bank2Path(project.dir.path())).size(), 28672);
}

void TestRules::bankFileFailuresAreReported_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("configuration folder gone") << "gone";
    QTest::newRow("bank1.bin is a folder") << "bank1";
    QTest::newRow("bank2.bin is a folder") << "bank2";
    QTest::newRow("bin is a file") << "bin";
}

// Each row blocks the write in one way: the configuration folder does not exist, a bank file path
// is a folder, or bin is a file. Write_Bank_Files must fail with a message.
void TestRules::bankFileFailuresAreReported()
{
    QFETCH(QString, how);
    Project project;
    const CompileResult compiled = project.compile();
    QVERIFY(compiled.ok);
    QString folder = project.dir.path();
    const QString bin = project.dir.filePath(QStringLiteral("bin"));
    const QByteArray oldBank2(28672, 'x');
    if (how == QStringLiteral("gone")) {
        folder = project.dir.filePath(QStringLiteral("gone"));
    } else if (how == QStringLiteral("bin")) {
        writeBytes(bin, "not a folder");
    } else {
        // mkpath makes bin and a folder with the bank file's name, so no file of that name can be
        // created.
        QVERIFY(QDir().mkpath(
            bin + (how == QStringLiteral("bank1") ? QStringLiteral("/bank1.bin") : QStringLiteral("/bank2.bin"))));
        // In the bank1 row an old bank2.bin of 'x' bytes lies beside it, to see whether the write
        // touched it after bank1 failed.
        if (how == QStringLiteral("bank1"))
            writeBytes(bin + QStringLiteral("/bank2.bin"), oldBank2);
    }
    const WriteResult written = Write_Bank_Files(compiled.images, folder);
    QVERIFY(!written);
    QVERIFY(!written.error.isEmpty());
    if (how == QStringLiteral("bank1"))
        QCOMPARE(readBytes(bin + QStringLiteral("/bank2.bin")), oldBank2); // nothing after the failure
}

void TestRules::bankPairSurvivesAnInterruptionAnywhere_data()
{
    QTest::addColumn<bool>("exchange");
    QTest::newRow("folders exchanged in one step") << true;
    QTest::newRow("file system without that exchange") << false;
}

void TestRules::bankPairSurvivesAnInterruptionAnywhere()
{
    // The process is stopped at every step of the write in turn, as a kill
    // would stop it there; nothing of the write is undone. Whatever the step,
    // bin holds a pair of one compile, and the next write leaves no trace
    // of the interrupted one.
    QFETCH(bool, exchange);
    if (exchange)
        GC_SKIP_ON_WINDOWS("Windows cannot exchange two folders in one step: it always takes the other way, "
                           "tested in the other row");

    // bank1 is filled with one letter and bank2 with the next, so a pair from one write can be
    // told from a mix of two.
    auto images = [](char fill) {
        BankImages banks;
        banks.bank1 = QByteArray(2048, fill);
        banks.bank2 = QByteArray(28672, static_cast<char>(fill + 1));
        return banks;
    };
    const BankImages older = images('a');
    const BankImages newer = images('m');
    const BankImages newest = images('x');
    auto pairIn = [](const QString& folder) {
        return std::pair(readBytes(bank1Path(folder)), readBytes(bank2Path(folder)));
    };

    // Each round starts in a fresh folder and stops one step later than the last. The loop ends
    // with the first round in which the write runs to the end, so every step is tried once.
    for (int stopAt = 1;; ++stopAt) {
        QTemporaryDir dir;
        const QString folder = dir.path();
        QVERIFY(Write_Bank_Files(older, folder));
        // Files of the user's own in bin stay there through everything, also
        // one named like the temporary files of an earlier kind of write: no
        // name but the program's own can tell such a file from the user's.
        writeBytes(joinPath(joinPath(folder, QStringLiteral("bin")), QStringLiteral("notes.txt")), "mine");
        writeBytes(joinPath(joinPath(folder, QStringLiteral("bin")), QStringLiteral("bank2.bin.Xy12Zq")), "half");

        int steps = 0;
        bool setAside = false;
        PairWriteFaults faults;
        faults.withoutExchange = !exchange;
        // Counts steps and notes whether the old folder was set aside; returning true stops the
        // write at that step.
        faults.stopAt = [&](PairWriteStep step) {
            setAside = setAside || step == PairWriteStep::OldFolderSetAside;
            return ++steps == stopAt;
        };
        const bool finished = Write_Bank_Files(newer, folder, faults).ok;
        // A write that did not finish must have been stopped at this round's step, not failed on
        // its own.
        QVERIFY(finished || steps == stopAt);

        const auto pair = pairIn(folder);
        const bool olderPair = pair == std::pair(older.bank1, older.bank2);
        const bool newerPair = pair == std::pair(newer.bank1, newer.bank2);
        // Without the exchange, bin is missing for one step (never mixed).
        const bool binMissing = !exchange && !QFileInfo::exists(joinPath(folder, QStringLiteral("bin")));
        QVERIFY2(olderPair || newerPair || binMissing, qPrintable(QStringLiteral("stopped at step %1").arg(stopAt)));
        // A finished write must leave the newer pair.
        QVERIFY(!finished || newerPair);
        // ext4 and tmpfs exchange folders in one step; the fallback is only
        // taken where that is not so.
        if (finished)
            QCOMPARE(setAside, !exchange);

        // Whatever was left, the next full write must give the newest pair, leave nothing but bin
        // in the folder, and keep both user files in bin.
        QVERIFY(Write_Bank_Files(newest, folder));
        QCOMPARE(pairIn(folder), std::pair(newest.bank1, newest.bank2));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("bin")});
        QCOMPARE(QDir(joinPath(folder, QStringLiteral("bin")))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("bank1.bin"), QStringLiteral("bank2.bin"),
                              QStringLiteral("bank2.bin.Xy12Zq"), QStringLiteral("notes.txt")}));
        QCOMPARE(readBytes(joinPath(joinPath(folder, QStringLiteral("bin")), QStringLiteral("notes.txt"))),
                 QByteArray("mine"));
        QCOMPARE(readBytes(joinPath(joinPath(folder, QStringLiteral("bin")), QStringLiteral("bank2.bin.Xy12Zq"))),
                 QByteArray("half"));
        if (finished)
            break;
    }
}

void TestRules::userFileThatCannotGoBackIsKept()
{
    // Killed after the swap, the old bin (with the user's file) lies beside
    // the new one; meanwhile a file of that name appeared in bin. Neither is
    // lost: the old folder stays as bin-kept.
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    BankImages banks;
    banks.bank1 = QByteArray(2048, '1');
    banks.bank2 = QByteArray(28672, '2');
    QVERIFY(Write_Bank_Files(banks, dir.path()));
    writeBytes(joinPath(bin, QStringLiteral("notes.txt")), "old notes");
    PairWriteFaults faults;
    // Stops right after the new folder is put in place, leaving the old bin beside it.
    faults.stopAt = [](PairWriteStep step) { return step == PairWriteStep::NewFolderInPlace; };
    QVERIFY(!Write_Bank_Files(banks, dir.path(), faults));
    writeBytes(joinPath(bin, QStringLiteral("notes.txt")), "new notes");

    // The next write must keep both notes: the new one in bin and the old one in bin-kept, whose
    // only file is notes.txt.
    QVERIFY(Write_Bank_Files(banks, dir.path()));
    QCOMPARE(readBytes(joinPath(bin, QStringLiteral("notes.txt"))), QByteArray("new notes"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("bin"), QStringLiteral("bin-kept")}));
    QCOMPARE(QDir(dir.filePath(QStringLiteral("bin-kept"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("notes.txt")});
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("bin-kept/notes.txt"))), QByteArray("old notes"));
}

void TestRules::userEntriesInBinStay_data()
{
    // Names that look like a bank file with something after it, as users
    // name their copies; each is the user's, whatever it looks like.
    QTest::addColumn<QString>("name");
    // When true the entry is a folder holding a file named bank1.bin.
    QTest::addColumn<bool>("folder");
    QTest::newRow("a copy with a word") << "bank1.bin.backup" << false;
    QTest::newRow("six letters and digits") << "bank2.bin.orig01" << false;
    QTest::newRow("a folder of copies") << "bank1.bin.2024Q1" << true;
    QTest::newRow("like a temporary file of old") << "bank1.bin.Ab12Cd" << false;
    QTest::newRow("the bank name before a dot") << "bank1.bin." << false;
}

void TestRules::userEntriesInBinStay()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    if (name.endsWith(u'.'))
        GC_SKIP_ON_WINDOWS("Windows drops a final dot from a name: there this file is bank1.bin itself");
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    BankImages banks;
    banks.bank1 = QByteArray(2048, '1');
    banks.bank2 = QByteArray(28672, '2');
    QVERIFY(Write_Bank_Files(banks, dir.path()));
    const QString entry = joinPath(bin, name);
    const QString file = folder ? joinPath(entry, QStringLiteral("bank1.bin")) : entry;
    writeBytes(file, "the user's copy");

    // Two writes follow the user's entry, one that changes bank1 and one that repeats it; the
    // entry must survive both.
    banks.bank1.fill('3');
    QVERIFY(Write_Bank_Files(banks, dir.path()));
    QVERIFY(Write_Bank_Files(banks, dir.path()));
    QCOMPARE(readBytes(file), QByteArray("the user's copy"));
    QStringList expected{QStringLiteral("bank1.bin"), QStringLiteral("bank2.bin"), name};
    // QDir sorts names ignoring case by default, so the expected list is sorted the same way.
    expected.sort(Qt::CaseInsensitive);
    QCOMPARE(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), expected);
    QCOMPARE(readBytes(bank1Path(dir.path())), banks.bank1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("bin")});
}

void TestRules::decodeGivesBackTheTexts()
{
    Project project;
    writeBytes(project.parGen(), "<Par_Gen><Eth_Conn_Device_Name>press-7</Eth_Conn_Device_Name>"
                                 "<S7_Protocol_IP1>10</S7_Protocol_IP1><Ethernet_TCP_Port>502</Ethernet_TCP_Port>"
                                 "</Par_Gen>");
    // The write rule is a String of 32 with OnChange, in area Flags (M) (Merker).
    const Attributes write =
        with(with(with(with(exampleRule(), "Data_Type", "String"), "String_Len", "32"), "OnChange", "Y"), "PLC_Area",
             "Flags (M) (Merker)");
    // The read rule gets rack 1, so rack and slot should decode to 1 and 1.
    writeBytes(project.s7(), s7File({with(exampleRule(), "Rack", "1")}, {write}));
    const CompileResult compiled = project.compile();
    QVERIFY(compiled.ok);

    const DecodeResult decoded = decodeBanks(compiled.images.bank1, compiled.images.bank2);
    QVERIFY2(decoded.ok, qPrintable(decoded.error));
    const DecodedBanks& banks = decoded.banks;
    QVERIFY(banks.checksumMatches());
    // A clean compile leaves no remarks.
    QVERIFY2(banks.remarks.isEmpty(), qPrintable(banks.remarks.join(u'\n')));
    auto blockValue = [&](const char* name) {
        for (const DecodedBlockField& field : banks.block) {
            if (field.name == QLatin1String(name))
                return field.value;
        }
        return QStringLiteral("<missing>");
    };
    QCOMPARE(blockValue("Device_Name"), QStringLiteral("press-7"));
    // S7_Protocol_IP1 set to 10 with the other parts at their fallbacks gives 10.168.0.10.
    QCOMPARE(blockValue("S7_IP_Addr"), QStringLiteral("10.168.0.10"));
    QCOMPARE(blockValue("Eth_TCP_Port"), QStringLiteral("502"));
    QCOMPARE(blockValue("Image_Version"), QStringLiteral("1.000"));
    QCOMPARE(blockValue("Rule_Image_Address"), QString::number(0x80000));

    QCOMPARE(banks.ruleCount, 2);
    const DecodedRule& read = banks.rules.at(0);
    QCOMPARE(read.writeRule, false);
    QCOMPARE(read.PLC_Address, QStringLiteral("192.168.1.10"));
    QCOMPARE(read.PLC_Type, QStringLiteral("S71200"));
    QCOMPARE(read.Rack, 1);
    QCOMPARE(read.Slot, 1);
    QCOMPARE(read.Data_Type, QStringLiteral("Word"));
    QCOMPARE(read.Data_Identifier, QStringLiteral("DB"));
    QCOMPARE(read.PLC_Area, QStringLiteral("Direct peripheral access (P)"));
    QVERIFY(read.Swap);
    const DecodedRule& written = banks.rules.at(1);
    QVERIFY(written.writeRule);
    QVERIFY(written.OnChange);
    QVERIFY(!written.OnCMD);
    QCOMPARE(written.Data_Type, QStringLiteral("String"));
    QCOMPARE(written.Data_Len, 32);
    QCOMPARE(written.PLC_Area, QStringLiteral("Flags (M) (Merker)"));

    const QString text = formatDecodedBanks(banks);
    QVERIFY(text.contains(QStringLiteral("press-7")));
    // The formatted text reports the checksum as matching.
    QVERIFY(text.contains(QStringLiteral("matches")));
    QCOMPARE(decodedBanksToJson(banks).value(QStringLiteral("ruleCount")).toInt(), 2);
}

void TestRules::decodeNoticesDamage()
{
    Project project;
    writeBytes(project.s7(), s7File({exampleRule()}, {}));
    CompileResult compiled = project.compile();
    QVERIFY(compiled.ok);
    QByteArray bank1 = compiled.images.bank1;
    // Changing an address byte without redoing the checksum must show as a mismatch.
    bank1[40] = char(bank1[40] + 1); // a changed address byte
    QByteArray bank2 = compiled.images.bank2;
    // A non-zero byte in record 5, past the one counted rule, must give the second remark.
    bank2[5 * 28] = 1; // a record beyond Rule_Count

    const DecodeResult decoded = decodeBanks(bank1, bank2);
    QVERIFY(decoded.ok);
    QVERIFY(!decoded.banks.checksumMatches());
    QCOMPARE(decoded.banks.remarks.size(), 2);
    // One byte short on bank1 or one byte extra on bank2 and decoding fails.
    QVERIFY(!decodeBanks(bank1.first(2047), bank2).ok);
    QVERIFY(!decodeBanks(bank1, bank2 + "x").ok);
}

void TestRules::fixturesCompileToTheKnownBytes_data()
{
    // The SHA-256 of the bank files the compile made of these fixtures when
    // they were added. Every build, Linux and Windows alike, must write the
    // very same bytes: the converter reads them, not the configurator.
    QTest::addColumn<QString>("parGen"); // a fixture, or empty: no ParGen.xml
    QTest::addColumn<QString>("rules");  // a fixture, or empty: no S7_Protocol.xml
    QTest::addColumn<QByteArray>("bank1");
    QTest::addColumn<QByteArray>("bank2");
    const QByteArray noRules = "18619b678a5c207a971a0aa931604f48162e307c57ecdec450d5f095fe9f32c7";
    QTest::newRow("no files") << QString() << QString()
                              << QByteArray("b053401e82319096c6268a0f934055e83c6c365e6f1c84091b5e0313bce10b3a")
                              << noRules;
    QTest::newRow("defaults, no enabled rule")
        << "params/Defaults.xml"
        << "s7access/defaults.xml" << QByteArray("45ecfbb278b406be7713ca04618efa909bc2f6313828a01b5aa179f20ed9bd9b")
        << noRules;
    QTest::newRow("hand-edited, read and write rules")
        << "params/HandEdited.xml"
        << "image/Rules.xml" << QByteArray("38f65807b1eed67ea9906fec7b920cd1a69d890ec3c66bc629c5aa72ea9c6943")
        << QByteArray("df4e4936e26a0bd077b4cee6ba87656b4a122967c256fa627b04f595e1f96a3d");
}

void TestRules::fixturesCompileToTheKnownBytes()
{
    QFETCH(QString, parGen);
    QFETCH(QString, rules);
    QFETCH(QByteArray, bank1);
    QFETCH(QByteArray, bank2);
    QTemporaryDir dir;
    const QString parGenPath = dir.filePath(QStringLiteral("ParGen.xml"));
    const QString rulesPath = dir.filePath(QStringLiteral("S7_Protocol.xml"));
    // Fixtures are copied under the names Compile_Images reads; an empty column leaves that file
    // absent.
    if (!parGen.isEmpty())
        writeBytes(parGenPath, readBytes(fixture(parGen)));
    if (!rules.isEmpty())
        writeBytes(rulesPath, readBytes(fixture(rules)));

    const CompileResult compiled = Compile_Images(parGenPath, rulesPath);
    QVERIFY2(compiled.ok, qPrintable(compiled.error));
    const auto sha256 = [](const QByteArray& bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    };
    QCOMPARE(sha256(compiled.images.bank1), bank1);
    QCOMPARE(sha256(compiled.images.bank2), bank2);
    // And as they land on the disk.
    const WriteResult written = Write_Bank_Files(compiled.images, dir.path());
    // The write must succeed before the files on disk are hashed.
    QVERIFY2(written, qPrintable(written.error));
    QCOMPARE(sha256(readBytes(bank1Path(dir.path()))), bank1);
    QCOMPARE(sha256(readBytes(bank2Path(dir.path()))), bank2);
}

QTEST_GUILESS_MAIN(TestRules)
#include "tst_rules.moc"
