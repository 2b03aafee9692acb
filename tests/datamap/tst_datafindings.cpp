/*
 * Checks the analysis that turns S7 read and write rules into records, findings, per-byte owner
 * tables, connections, chart drawings, and JSON or text reports. Most tests write rules as short
 * lines, build an S7_Protocol.xml from them with rowOf and s7File, and analyse it through
 * analysed. They then compare findingLines or another flattened form with expected strings. Other
 * tests feed the editor's unsaved lists through analyseLists, or compiled bank images through
 * analyseImages, and expect what the file path gives. Row numbers count every row of a list,
 * disabled ones too, while record numbers count only enabled rows, read records first and write
 * records after.
 */
#include "datamap/DataFindingTexts.h"
#include "datamap/DataFindings.h"
#include "datamap/DataMapDrawing.h"
#include "lang/TextTable.h"
#include "s7access/S7ProtocolModel.h"

#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace testsupport;

namespace {

// A rule in a line: "R Byte 10", "W Bit 10.3" (position.start bit),
// "R String 1400/250" (position/length), "R- Word 4" (a disabled row), with
// an optional PLC " @10.0.0.1:102" (default 192.168.0.1:102).
QByteArray rowOf(const QString& line)
{
    // The groups are: 1 the list letter, 2 the disabling dash, 3 the type, 4 the position, 5 the
    // start bit, 6 the string length, and 7 and 8 the address and port. Group 1 goes unused here,
    // since s7File picks the list from the first letter.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([RW])(-?) (\w+) (\d+)(?:\.(\d+))?(?:/(\d+))?(?: @([\d.]+):(\d+))?$)"));
    const QRegularExpressionMatch m = pattern.match(line);
    // qFatal ends the whole test run, so a mistyped rule line in a data table cannot pass quietly
    // as an empty row.
    if (!m.hasMatch())
        qFatal("not a rule line: %s", qPrintable(line));
    const auto attribute = [](const char* name, const QString& value) {
        return QByteArray(" ") + name + "=\"" + value.toUtf8() + '"';
    };
    QByteArray row = "<row";
    // A dash after the letter turns the row off with Enable="N"; every other row is written with
    // "Y".
    row += attribute("Enable", m.captured(2).isEmpty() ? QStringLiteral("Y") : QStringLiteral("N"));
    row += attribute("PLC_Address", m.captured(7).isEmpty() ? QStringLiteral("192.168.0.1") : m.captured(7));
    row += attribute("PLC_Port", m.captured(8).isEmpty() ? QStringLiteral("102") : m.captured(8));
    row += attribute("Data_Type", m.captured(3));
    // String_Len is written even when empty, so every row carries the same attributes: "R String
    // 20/0" gives "0" while "R Byte 10" gives "".
    row += attribute("String_Len", m.captured(6));
    row += attribute("Position", m.captured(4));
    // The start bit defaults to 0, so "R Bit 10" means bit 10.0.
    row += attribute("Bit", m.captured(5).isEmpty() ? QStringLiteral("0") : m.captured(5));
    return row + "/>";
}

// S7_Protocol.xml with the rules in their lists, in the order given.
QByteArray s7File(const QStringList& lines)
{
    // Index 0 gathers read rows and index 1 write rows. Within each list, rows keep the order of
    // the input lines, which fixes their row numbers, and the read section is written first even
    // for input such as "W Byte 0", "R Byte 1".
    QByteArray sections[2];
    for (const QString& line : lines)
        sections[line.startsWith(u'W') ? 1 : 0] += rowOf(line) + '\n';
    // Every generated file ends with the same version comment after the root element.
    return "<S7_Protocol>\n<S7_Protocol_Read>\n" + sections[0] + "</S7_Protocol_Read>\n<S7_Protocol_Write>\n" +
           sections[1] + "</S7_Protocol_Write>\n</S7_Protocol><!--SW_VERSION = 1.004-->";
}

DataMap analysed(const QByteArray& s7)
{
    // ParGen.xml is passed as absent, so only the rule file takes part; it is held in memory and
    // nothing touches the disk.
    const DataMapResult result = analyseFiles(FileBytes::absent(QStringLiteral("ParGen.xml")),
                                              FileBytes::held(QStringLiteral("S7_Protocol.xml"), s7));
    // A failed analysis aborts the run, rather than returning an empty map that would let
    // comparisons against empty finding lists pass.
    if (!result.ok)
        qFatal("analysis failed: %s", qPrintable(result.error));
    return result.map;
}

// A finding in a line: "R 2 #1 overlap 10-11 1 #0" (list, row, record, kind,
// bytes, and for an overlap the other row and record).
QStringList findingLines(const DataMap& map)
{
    QStringList lines;
    // Findings are printed in the order the map holds them, so data rows check order as well as
    // content.
    for (const DataFinding& f : map.findings) {
        QString line = QStringLiteral("%1 %2 #%3 %4 %5-%6")
                           .arg(f.list == S7ListKind::Read ? QChar(u'R') : QChar(u'W'))
                           .arg(f.row)
                           .arg(f.record)
                           .arg(dataFindingKindName(f.kind))
                           .arg(f.firstByte)
                           .arg(f.lastByte);
        // Only overlaps name another row and record. For any other kind, an otherRecord other than
        // -1 or an otherRow other than 0 adds a text no expected line contains, so the comparison
        // fails.
        if (f.kind == DataFinding::Kind::Overlap)
            line += QStringLiteral(" %1 #%2").arg(f.otherRow).arg(f.otherRecord);
        else if (f.otherRecord != -1 || f.otherRow != 0)
            line += QStringLiteral(" other set on a finding that is no overlap");
        lines.append(line);
    }
    return lines;
}

void setRule(S7RuleList& list, int row, const QString& type, const QString& position, const QString& bit,
             const QString& length = {})
{
    list.setField(row, S7Field::PLC_Address, QStringLiteral("10.1.1.%1").arg(row % 3 + 1));
    list.setField(row, S7Field::PLC_Port, QStringLiteral("102"));
    list.setField(row, S7Field::Data_Type, type);
    list.setField(row, S7Field::String_Len, length);
    list.setField(row, S7Field::Position, position);
    list.setField(row, S7Field::Bit, bit);
}

QString hex(MapColour c)
{
    // Red, green and blue are packed into 24 bits and printed as six zero-padded hex digits, so
    // r=1, g=2, b=3 gives "#010203".
    return QStringLiteral("#%1").arg(c.r << 16 | c.g << 8 | c.b, 6, 16, QLatin1Char('0'));
}

// What the charts paint for each rule, by list and row ("R3"): its fills,
// frames and bit, with their bytes and colours.
QMap<QString, QString> ruleColours(const DataMap& map)
{
    // Each rule's key gathers one string across both charts; keys such as "R3" and "W3" differ, so
    // write entries never mix into read ones.
    QMap<QString, QString> colours;
    for (S7ListKind list : {S7ListKind::Read, S7ListKind::Write}) {
        const MapDrawing drawing = drawDataMap(map, list);
        // Turns a record index into the key of its list and row, so a rule keeps its key when
        // records before it are added and its index shifts.
        const auto rule = [&map](int record) {
            const DataRecord& r = map.records[std::size_t(record)];
            return QStringLiteral("%1%2").arg(r.list == S7ListKind::Read ? QChar(u'R') : QChar(u'W')).arg(r.row);
        };
        // Fills carry only a byte, so their rule comes from the owner table of the chart's list;
        // frames and bits name their record directly.
        const std::vector<int>& owner = map.byteOwner[dataListIndex(list)];
        for (const MapDrawing::Fill& fill : drawing.fills)
            colours[rule(owner[std::size_t(fill.byte)])] +=
                QStringLiteral(" fill %1 %2").arg(fill.byte).arg(hex(fill.colour));
        for (const MapDrawing::Frame& frame : drawing.frames)
            colours[rule(frame.record)] +=
                QStringLiteral(" frame %1-%2 %3").arg(frame.firstByte).arg(frame.lastByte).arg(hex(frame.colour));
        for (const MapDrawing::BitFill& bit : drawing.bits)
            colours[rule(bit.record)] +=
                QStringLiteral(" bit %1.%2 %3").arg(bit.byte).arg(bit.bit).arg(hex(bit.colour));
    }
    return colours;
}

// The labels of a chart as "row: first-last".
QStringList labelLines(const MapDrawing& drawing)
{
    QStringList lines;
    for (const MapDrawing::Label& label : drawing.labels)
        lines.append(QStringLiteral("%1: %2-%3").arg(label.row).arg(label.firstByte).arg(label.lastByte));
    return lines;
}

} // namespace

// Qt Test runs each private slot as a test function. A slot ending in _data fills the table that
// the slot of the same name without it reads through QFETCH.
class TestDataFindings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findings_data();
    void findings();
    void spansOfTheRecords();
    void mapForDrawing();
    void coloursFollowTheRows_data();
    void coloursFollowTheRows();
    void labelsGoWhereARuleIsAlone();
    void labelsThatFit_data();
    void labelsThatFit();
    void findingNamesTheMnemonic_data();
    void findingNamesTheMnemonic();
    void connectionsInOrderOfFirstUse();
    void json();
    void text();
    void listsGiveWhatTheirSavedFileGives();
    void listsThatCannotBeSaved();
    void filesThatDoNotCompile();
    void imagesWithoutRows();
};

// Each row gives rule lines and the finding lines expected, in that order. An overlap reports the
// whole span of the later record: Byte 11 then Word 10 reports 10-11, not the shared byte alone.
void TestDataFindings::findings_data()
{
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<QStringList>("expected");

    // A Bit and a Byte at the same position clash whichever comes first, on any bit of the byte.
    QTest::newRow("bit against byte at the same position")
        << QStringList{"R Bit 10.3", "R Byte 10"} << QStringList{"R 2 #1 overlap 10-10 1 #0"};
    QTest::newRow("byte against bit at the same position")
        << QStringList{"R Byte 10", "R Bit 10.7"} << QStringList{"R 2 #1 overlap 10-10 1 #0"};
    // Two bits of one byte clash only when they name the same bit.
    QTest::newRow("bit against bit on another bit") << QStringList{"R Bit 10.3", "R Bit 10.4"} << QStringList{};
    QTest::newRow("bit against bit on the same bit")
        << QStringList{"R Bit 10.3", "R Bit 10.3"} << QStringList{"R 2 #1 overlap 10-10 1 #0"};
    QTest::newRow("bits of one byte, then the byte")
        << QStringList{"R Bit 7.1", "R Bit 7.5", "R Byte 7"} << QStringList{"R 3 #2 overlap 7-7 1 #0"};
    QTest::newRow("word over a byte") << QStringList{"R Byte 11", "R Word 10"}
                                      << QStringList{"R 2 #1 overlap 10-11 1 #0"};
    // Spans that merely touch share no byte: Real 6 ends at 9, Word 10 covers 10-11, Byte 12 comes
    // next, and Bit 13.0 and Bit 5.7 sit in free bytes.
    QTest::newRow("adjacent spans do not overlap")
        << QStringList{"R Word 10", "R Byte 12", "R Real 6", "R Bit 13.0", "R Bit 5.7"} << QStringList{};
    // A String of length 250 at 1400 ends at 1649, past the last byte; the finding keeps the whole
    // span.
    QTest::newRow("string past the end") << QStringList{"R String 1400/250"}
                                         << QStringList{"R 1 #0 overflow 1400-1649"};
    // Bytes past the end take no part in overlaps: Byte 1500 and Bit 1600.0 lie inside the
    // string's span, yet only overflow.
    QTest::newRow("bytes past the end never overlap")
        << QStringList{"R String 1400/250", "R Byte 1500", "R Bit 1600.0"}
        << QStringList{"R 1 #0 overflow 1400-1649", "R 2 #1 overflow 1500-1500", "R 3 #2 overflow 1600-1600"};
    // DWord 1496 covers 1496-1499, all within the chart, so it overlaps the string there and does
    // not overflow.
    QTest::newRow("bytes before the end still overlap")
        << QStringList{"R String 1400/250", "R DWord 1496"}
        << QStringList{"R 1 #0 overflow 1400-1649", "R 2 #1 overlap 1496-1499 1 #0"};
    // One record can carry two findings, with the overlap listed first: Real 1498 covers
    // 1498-1501, shares byte 1499 with row 1 and runs past 1499.
    QTest::newRow("overlap and overflow of one record")
        << QStringList{"R Byte 1499", "R Real 1498"}
        << QStringList{"R 2 #1 overlap 1498-1501 1 #0", "R 2 #1 overflow 1498-1501"};
    // Start bit 8 names no bit, so the record is empty at byte 10 and clashes neither with the
    // Byte nor with the other empty Bit.
    QTest::newRow("start bit 8 is empty and shares nothing") << QStringList{"R Bit 10.8", "R Byte 10", "R Bit 10.8"}
                                                             << QStringList{"R 1 #0 empty 10-10", "R 3 #2 empty 10-10"};
    // A zero length gives the span 20-19, whose last byte comes before its first; the length 256
    // is reported the same way.
    QTest::newRow("string of length 0 is empty and shares nothing")
        << QStringList{"R String 20/0", "R Byte 20", "R String 20/256"}
        << QStringList{"R 1 #0 empty 20-19", "R 3 #2 empty 20-19"};
    // For the same record, overflow is listed before empty.
    QTest::newRow("empty past the end") << QStringList{"R Bit 1600.9"}
                                        << QStringList{"R 1 #0 overflow 1600-1600", "R 1 #0 empty 1600-1600"};
    // Overlaps are looked for within one list only. Word 10 in both lists causes no clash, while W
    // Bit 10.0 and R Bit 11.2 each meet the Word of their own list. Record numbers run on from
    // read into write, so the write records are #2 and #3.
    QTest::newRow("lists are independent") << QStringList{"R Word 10", "W Word 10", "W Bit 10.0", "R Bit 11.2"}
                                           << QStringList{"R 2 #1 overlap 11-11 1 #0", "W 2 #3 overlap 10-10 1 #2"};
    // When a record clashes with several, the earliest record is named, not the one at the lowest
    // byte: String 0-19 meets #0, #1 and #2 and names #0.
    QTest::newRow("the earliest of several is named")
        << QStringList{"R Byte 12", "R Byte 3", "R Word 12", "R String 0/20"}
        << QStringList{"R 3 #2 overlap 12-13 1 #0", "R 4 #3 overlap 0-19 1 #0"};
    // The second R Bit 7.2 shares bit 2 with #0 and byte 7 with #1, and names #0. In the write
    // list the Byte #3 comes before the Bit #4, so both bits name #3.
    QTest::newRow("a bit names the earliest over its byte or its bit")
        << QStringList{"R Bit 7.2", "R Byte 7", "R Bit 7.2", "W Byte 7", "W Bit 7.2", "W Bit 7.2"}
        << QStringList{"R 2 #1 overlap 7-7 1 #0", "R 3 #2 overlap 7-7 1 #0", "W 2 #4 overlap 7-7 1 #3",
                       "W 3 #5 overlap 7-7 1 #3"};
    // Disabled rows get no record yet keep their row number: read row 4 is record #1 and names row
    // 2, record #0.
    QTest::newRow("disabled rows count in row numbers only")
        << QStringList{"R- Byte 10", "R Byte 10", "R- Byte 10", "R Word 9", "W- Byte 0", "W Byte 0", "W Byte 0"}
        << QStringList{"R 4 #1 overlap 9-10 2 #0", "W 3 #3 overlap 0-0 2 #2"};

    // Rows 2 to 511 are disabled, so row 512 is Byte 700 and rows 513 and 514 lie past the 512th.
    // Those two get an unedited finding besides any overlap, while row 512 gets none and the write
    // list, with its own row 1, gets none either.
    QStringList pastTheEditor{"R Byte 0"};
    for (int row = 2; row <= 511; ++row)
        pastTheEditor.append(QStringLiteral("R- Byte %1").arg(row));
    pastTheEditor += QStringList{"R Byte 700", "R Byte 0", "R Word 600", "W Byte 0"};
    QTest::newRow("rows past 512") << pastTheEditor
                                   << QStringList{"R 513 #2 overlap 0-0 1 #0", "R 513 #2 unedited 0-0",
                                                  "R 514 #3 unedited 600-601"};
}

void TestDataFindings::findings()
{
    QFETCH(QStringList, rules);
    QFETCH(QStringList, expected);
    const DataMap map = analysed(s7File(rules));
    QCOMPARE(findingLines(map), expected);
}

void TestDataFindings::spansOfTheRecords()
{
    // A hand-edited file may hold any text: the records say what counts.
    QByteArray xml = s7File({"R Bit 10.3", "R String 30/12", "W- Byte 0", "W DInt 70000"});
    // Only row 1 holds Data_Type="Bit", so the replace gives it a type name the converter does not
    // know. The record still comes out with type code 1, start bit 3 and byte 10.
    xml.replace("Data_Type=\"Bit\"", "Data_Type=\"word\""); // no type the converter knows: a Bit
    const DataMap map = analysed(xml);
    // The disabled write row gives no record, which leaves three.
    QCOMPARE(map.records.size(), std::size_t(3));

    const DataRecord& bit = map.records[0];
    QCOMPARE(bit.record, 0);
    QCOMPARE(bit.list, S7ListKind::Read);
    QCOMPARE(bit.row, 1);
    QCOMPARE(bit.dataTypeCode, quint8(1));
    QCOMPARE(bit.startBit, 3);
    QCOMPARE(bit.firstByte, 10);
    QCOMPARE(bit.lastByte, 10);
    QVERIFY(!bit.emptySpan);
    // The address is compared as one 32-bit number and the port as 16 bits, both from rowOf's
    // defaults.
    QCOMPARE(bit.plcIp, 0xC0A80001u);
    QCOMPARE(bit.plcPort, quint16(102));

    const DataRecord& string = map.records[1];
    // A String spans from its position to position plus length minus one: 30 + 12 - 1 = 41.
    QCOMPARE(string.dataTypeCode, quint8(25));
    QCOMPARE(string.dataLen, 12);
    QCOMPARE(string.firstByte, 30);
    QCOMPARE(string.lastByte, 41);

    // Position keeps its low 16 bits in the record: 70000 is 4464.
    const DataRecord& dint = map.records[2];
    QCOMPARE(dint.list, S7ListKind::Write);
    // Row 2, because the disabled write row 1 still counts.
    QCOMPARE(dint.row, 2);
    QCOMPARE(dint.position, 4464);
    QCOMPARE(dint.firstByte, 4464);
    QCOMPARE(dint.lastByte, 4467);
    // The cut position 4464 plus three bytes lies past the last byte, so the DWord overflows.
    QCOMPARE(findingLines(map), QStringList{"W 2 #2 overflow 4464-4467"});
}

void TestDataFindings::mapForDrawing()
{
    const DataMap map =
        analysed(s7File({"R Bit 10.3", "R Byte 10", "R Word 20", "R String 1495/10", "R Bit 30.1", "R Bit 30.2",
                         "R Bit 40.9", "R Byte 1700", "W DWord 0", "W Bit 0.0", "W Bit 1499.7"}));
    // Read bytes: byte 10 once though two rules use it, two for Word 20, five for the String
    // (1495-1499, the bytes within the chart) and one for byte 30 with its two bits; the empty Bit
    // 40.9 and Byte 1700 add none. Write bytes: the DWord's 0-3 plus 1499, with Bit 0.0 inside the
    // DWord.
    QCOMPARE(map.bytesUsed[0], 1 + 2 + 5 + 1);
    QCOMPARE(map.bytesUsed[1], 4 + 1);
    for (std::size_t list = 0; list < 2; ++list) {
        // Both tables cover every byte of the chart, Data_Array_Size entries each.
        QCOMPARE(map.byteOwner[list].size(), std::size_t(Data_Array_Size));
        QCOMPARE(map.byteOverlap[list].size(), std::size_t(Data_Array_Size));
    }

    const std::vector<int>& owner = map.byteOwner[0];
    const std::vector<bool>& overlap = map.byteOverlap[0];
    // The first record on a byte owns it; later ones only set its overlap flag.
    QCOMPARE(owner[10], 0);
    QVERIFY(overlap[10]);
    QCOMPARE(owner[20], 2);
    QCOMPARE(owner[21], 2);
    QVERIFY(!overlap[20] && !overlap[21]);
    QCOMPARE(owner[1495], 3);
    QCOMPARE(owner[1499], 3);
    QCOMPARE(owner[30], 4);
    QVERIFY(!overlap[30]);   // two bits of one byte, none shared
    QCOMPARE(owner[40], -1); // an empty span touches nothing
    QCOMPARE(owner[11], -1);
    QCOMPARE(owner[22], -1);
    // Byte 10 is the only shared read byte: the two bits of byte 30 name different bits and set
    // nothing.
    QCOMPARE(std::count(overlap.begin(), overlap.end(), true), 1);

    // Write records follow the eight read records, so the DWord is #8 and Bit 1499.7 is #10.
    QCOMPARE(map.byteOwner[1][0], 8);
    QVERIFY(map.byteOverlap[1][0]);
    QCOMPARE(map.byteOwner[1][3], 8);
    QVERIFY(!map.byteOverlap[1][1]);
    QCOMPARE(map.byteOwner[1][4], -1);
    QCOMPARE(map.byteOwner[1][1499], 10);
    QCOMPARE(std::count(map.byteOverlap[1].begin(), map.byteOverlap[1].end(), true), 1);

    // No rules: nothing used, the tables are there all the same.
    const DataMap none = analysed(s7File({}));
    QVERIFY(none.records.empty() && none.findings.empty() && none.connections.empty());
    QCOMPARE(none.bytesUsed[0] + none.bytesUsed[1], 0);
    // An owner of -1 means no record uses the byte.
    QCOMPARE(none.byteOwner[1], std::vector<int>(Data_Array_Size, -1));
    QCOMPARE(none.byteOverlap[0], std::vector<bool>(Data_Array_Size, false));
}

void TestDataFindings::coloursFollowTheRows_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("newRule");

    // The disabled rows R2 and W2 leave gaps; enabling one adds a record in the middle and shifts
    // the record numbers of every later rule.
    const QStringList rules{"R Word 0",  "R- Word 10", "R Real 20", "R Bit 30.1", "R String 40/6",
                            "W DWord 0", "W- Byte 6",  "W Bit 8.2", "W Word 12"};
    QStringList enabledRead = rules;
    enabledRead[1] = QStringLiteral("R Word 10");
    QTest::newRow("read rule enabled in the middle") << rules << enabledRead << "R2";
    QStringList enabledWrite = rules;
    enabledWrite[6] = QStringLiteral("W Byte 6");
    QTest::newRow("write rule enabled in the middle") << rules << enabledWrite << "W2";
    // Every write record comes after the read records: one more read rule
    // moves them all.
    QTest::newRow("read rule added at the end") << rules << (rules + QStringList{"R Byte 60"}) << "R6";
    // W5, since the write list already holds four rows.
    QTest::newRow("write rule added at the end") << rules << (rules + QStringList{"W Byte 60"}) << "W5";
}

void TestDataFindings::coloursFollowTheRows()
{
    // A rule keeps its colour when another rule comes in: the charts may be
    // compared before and after, on the screen and on paper.
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QString, newRule);
    const QMap<QString, QString> was = ruleColours(analysed(s7File(before)));
    const QMap<QString, QString> is = ruleColours(analysed(s7File(after)));
    // The new rule adds exactly one key, and every old key keeps the same fills, frames and bits,
    // with the same bytes and colours.
    QVERIFY(!was.contains(newRule));
    QVERIFY(is.contains(newRule));
    QCOMPARE(is.size(), was.size() + 1);
    for (auto it = was.cbegin(); it != was.cend(); ++it)
        QVERIFY2(is.value(it.key()) == it.value(), qPrintable(it.key() + QStringLiteral(": was") + it.value() +
                                                              QStringLiteral(", is") + is.value(it.key())));
    // Neighbouring rows stay apart.
    QVERIFY(ruleFill(S7ListKind::Read, 1) != ruleFill(S7ListKind::Read, 2));
    // A read row and a write row of the same number get distinct fills too.
    QVERIFY(ruleFill(S7ListKind::Read, 1) != ruleFill(S7ListKind::Write, 1));
}

void TestDataFindings::labelsGoWhereARuleIsAlone()
{
    // A rule's row number goes into the longest run of its bytes on one
    // line that no other rule touches: never onto a shared byte, where two
    // numbers would meet, and never into a Bit's slice.
    const DataMap map = analysed(s7File({
        "R Word 0",        // row 1: bytes 0-1
        "R DWord 48",      // row 2: 48-49 and 50-51, runs of equal length: the first
        "R String 10/6",   // row 3: 10-15, but 14-15 are shared with row 4
        "R Word 14",       // row 4: no byte of its own
        "R Bit 20.3",      // row 5: a Bit
        "R- Byte 30",      // row 6: disabled, not compiled
        "R Real 97",       // row 7: 97-99 on one line, 100 on the next
        "R String 1490/20" // row 8: past the end, 1490-1499 on the chart
    }));
    // Labels come in row order. Row 4, the Bit row 5 and the disabled row 6 get none, row 3 keeps
    // only 10-13, and the write chart holds no rules at all.
    const MapDrawing read = drawDataMap(map, S7ListKind::Read);
    QCOMPARE(labelLines(read), QStringList({"1: 0-1", "2: 48-49", "3: 10-13", "7: 97-99", "8: 1490-1499"}));
    QVERIFY(drawDataMap(map, S7ListKind::Write).labels.empty());

    // Records without rows (bank files read back) get no number.
    const CompileResult compiled =
        Compile_Images(FileBytes::absent(QStringLiteral("ParGen.xml")),
                       FileBytes::held(QStringLiteral("S7_Protocol.xml"), s7File({"R Word 0", "R Word 4"})));
    // Compile_Images builds bank images from the same kind of files; clearing recordRows leaves
    // records with no row to print.
    QVERIFY(compiled.ok);
    BankImages images = compiled.images;
    images.recordRows.clear();
    QVERIFY(drawDataMap(analyseImages(images), S7ListKind::Read).labels.empty());
    // Frames are still drawn for both records; only labels need a row.
    QCOMPARE(drawDataMap(analyseImages(images), S7ListKind::Read).frames.size(), std::size_t(2));
}

void TestDataFindings::labelsThatFit_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<double>("textHeight");
    QTest::addColumn<bool>("fits");
    // Cells of 10, a digit 4 wide, and a margin of 1.2 on either side.
    QTest::newRow("one digit in one cell") << 7 << 1 << 7.0 << true;
    QTest::newRow("two digits in one cell") << 12 << 1 << 7.0 << false;
    QTest::newRow("two digits in two cells") << 12 << 2 << 7.0 << true;
    QTest::newRow("three digits in two cells") << 512 << 2 << 7.0 << true;
    QTest::newRow("five digits in two cells") << 10000 << 2 << 7.0 << false;
    // Text 10.5 high exceeds the cell height of 10, whatever the width.
    QTest::newRow("text taller than a cell") << 7 << 4 << 10.5 << false;
}

void TestDataFindings::labelsThatFit()
{
    QFETCH(int, row);
    QFETCH(int, bytes);
    QFETCH(double, textHeight);
    QFETCH(bool, fits);
    MapDrawing drawing;
    // Byte 98 ends a line: a label there must not need the next one.
    drawing.labels = {{98 - bytes + 1, 98, row, 4}};
    // The label covers the `bytes` bytes ending at 98, for record 4. The chart origin is (30, 14),
    // cells are 10 wide, and the measuring function gives 4 per character.
    const std::vector<MapLabelBox> boxes = fittingMapLabels(drawing, QPointF(30, 14), 10, textHeight,
                                                            [](const QString& text) { return text.size() * 4.0; });
    QCOMPARE(boxes.size(), std::size_t(fits ? 1 : 0));
    if (!fits)
        return;
    QCOMPARE(boxes[0].text, QString::number(row));
    QCOMPARE(boxes[0].record, 4);
    // Byte 98 falls on the second line at column 48, so two bytes start at column 47: x = 30 + 470
    // = 500, y = 14 + 10 = 24, 20 wide and 10 high.
    QCOMPARE(boxes[0].box, QRectF(30 + (48 - bytes + 1) * 10, 14 + 10, bytes * 10, 10));
}

void TestDataFindings::findingNamesTheMnemonic_data()
{
    QTest::addColumn<QString>("mnemonic");
    QTest::addColumn<QString>("named");
    // Blanks are trimmed, and runs of white space, line breaks and tabs included, become one
    // blank; up to 40 characters are kept as they are.
    QTest::newRow("none") << ""
                          << "";
    QTest::newRow("blanks only") << "  "
                                 << "";
    QTest::newRow("short") << "Motor speed"
                           << "Motor speed";
    QTest::newRow("on several lines") << " Motor\r\n speed\t"
                                      << "Motor speed";
    QTest::newRow("forty characters") << QString(40, u'x') << QString(40, u'x');
    // Beyond 40, the name is cut at the last blank within 39 characters and ends in an ellipsis:
    // the kept text is 37 characters, and one more word would make 41.
    QTest::newRow("long, cut at a blank") << "Boiler feed and return temperature of the secondary circuit"
                                          << "Boiler feed and return temperature of\u2026";
    // A single long word is cut hard at 39.
    QTest::newRow("long, one word") << QString(50, u'x') << QString(39, u'x') + QStringLiteral("\u2026");
    // The emoji takes UTF-16 units 39 and 40; a cut at 39 would split it, so the cut falls at 38.
    QTest::newRow("long, no half character")
        << QString(38, u'x') + QStringLiteral("\U0001F600 and more") << QString(38, u'x') + QStringLiteral("\u2026");
}

void TestDataFindings::findingNamesTheMnemonic()
{
    QFETCH(QString, mnemonic);
    QFETCH(QString, named);
    auto rules = std::make_unique<S7ProtocolModel>();
    rules->resetFresh();
    // Word 0 covers 0-1 and Word 1 covers 1-2, so row 2 gets one overlap with bytes 1-2.
    setRule(rules->readList(), 1, QStringLiteral("Word"), QStringLiteral("0"), QStringLiteral("0"));
    setRule(rules->readList(), 2, QStringLiteral("Word"), QStringLiteral("1"), QStringLiteral("0"));
    rules->readList().setField(2, S7Field::Mnemonic, mnemonic);
    const DataMapResult result = analyseLists(*rules);
    QVERIFY(result.ok);
    QCOMPARE(result.map.findings.size(), std::size_t(1));
    const DataFinding& finding = result.map.findings.front();
    QCOMPARE(datamaptexts::findingMnemonic(*rules, finding.list, finding.row), named);

    TextTable texts;
    texts.Fill_Default_Texts();
    // findingText builds the sentence from the default text table; a name, if any, goes in quotes
    // after the row.
    const QString text = datamaptexts::findingText(finding, texts, named);
    QCOMPARE(text, QStringLiteral("[S7comm Read] Row 2") +
                       (named.isEmpty() ? QString() : QStringLiteral(" \"") + named + QLatin1Char('"')) +
                       QStringLiteral(": bytes 1 - 2 share bits with row 1"));
    // A row the lists do not hold has none to give.
    QCOMPARE(datamaptexts::findingMnemonic(*rules, S7ListKind::Read, S7RuleList::Rule_Count + 1), QString());
}

void TestDataFindings::connectionsInOrderOfFirstUse()
{
    // s7File puts the read rows first, so records run read rows, then writes. Connections are
    // listed by the record that first uses them, and count the enabled read and write rules of
    // each address and port.
    QByteArray xml =
        s7File({"W Byte 0 @10.0.0.1:102", "R Byte 0 @10.0.0.2:102", "R- Byte 1 @10.0.0.9:102", "R Byte 1 @10.0.0.1:102",
                "R Byte 2 @10.0.0.2:102", "W Byte 1 @10.0.0.2:103", "W Byte 2 @1.2.3.4:102", "W Byte 3 @10.0.0.1:102"});
    xml.replace("1.2.3.4", "300.1.1.1"); // not an address: the record holds 0
    const DataMap map = analysed(xml);
    const std::vector<DataConnection> expected{
        {0x0A000002, 102, 2, 0},
        {0x0A000001, 102, 1, 2},
        {0x0A000002, 103, 0, 1},
        {0, 102, 0, 1},
    };
    QCOMPARE(map.connections.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        QVERIFY2(map.connections[i] == expected[i], qPrintable(QString::number(i)));
}

void TestDataFindings::json()
{
    const DataMap map =
        analysed(s7File({"R Byte 10 @10.0.0.1:102", "R Word 9 @10.0.0.1:102", "W String 1490/20 @172.16.0.254:1102"}));
    // Only overlaps hold other_row and other_record. bytes_used is 2 for read bytes 9-10 and 10
    // for write, the string's bytes 1490-1499 within the chart, while its overflow keeps 1509.
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "findings": [
            {"kind": "overlap", "list": "read", "row": 2, "record": 1, "first_byte": 9, "last_byte": 10,
             "other_row": 1, "other_record": 0},
            {"kind": "overflow", "list": "write", "row": 1, "record": 2, "first_byte": 1490, "last_byte": 1509}
        ],
        "connections": [
            {"address": "10.0.0.1", "port": 102, "read_rules": 2, "write_rules": 0},
            {"address": "172.16.0.254", "port": 1102, "read_rules": 0, "write_rules": 1}
        ],
        "bytes_used": {"read": 2, "write": 10}
    })")
                                     .object();
    // fromJson gives an empty object when the text fails to parse, which would make the comparison
    // below meaningless.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(dataMapToJson(map), expected);
}

void TestDataFindings::text()
{
    // The disabled read row 4 makes Bit 30.8 row 5. The loop adds 511 disabled write rows, 4 to
    // 514, so Int 0 becomes row 515, past the 512th.
    QStringList rules{"R Byte 10",     "R Word 9",    "R Bit 10.2",  "R- Byte 0",   "R Bit 30.8",
                      "R String 40/0", "W Byte 1499", "W Real 1497", "W Bit 1500.0"};
    for (int row = 2; row <= 512; ++row)
        rules.append(QStringLiteral("W- Byte 0"));
    rules.append(QStringLiteral("W Int 0"));
    const DataMap map = analysed(s7File(rules));
    // A Bit overlap is worded by its byte and bit, the empty Bit and the empty String each get
    // their own wording, and Byte 1499 in the write list fits.
    QCOMPARE(formatFindings(map),
             QStringLiteral("read row 2 (record 1): overlap, bytes 9-10 share bits with row 1 (record 0)\n"
                            "read row 3 (record 2): overlap, byte 10 bit 2 is also used by row 1 (record 0)\n"
                            "read row 5 (record 3): empty, Start_Bit 8 at byte 30 names no bit\n"
                            "read row 6 (record 4): empty, a length of 0 at byte 40 takes no byte\n"
                            "write row 2 (record 6): overlap, bytes 1497-1500 share bits with row 1 (record 5)\n"
                            "write row 2 (record 6): overflow, bytes 1497-1500 run past the last byte, 1499\n"
                            "write row 3 (record 7): overflow, byte 1500 lies past the last byte, 1499\n"
                            "write row 515 (record 8): unedited, bytes 0-1 come from a row past the 512th, which "
                            "the editor neither shows nor checks\n"));
    // Rules with no finding give an empty string, not an empty line.
    QCOMPARE(formatFindings(analysed(s7File({"R Byte 1", "W Byte 1"}))), QString());
}

void TestDataFindings::listsGiveWhatTheirSavedFileGives()
{
    // The editor's lists, not yet saved: a disabled row, an overlap, an
    // overflow, an empty string, a type text the converter does not know.
    auto rules = std::make_unique<S7ProtocolModel>();
    S7RuleList& read = rules->readList();
    setRule(read, 1, QStringLiteral("Word"), QStringLiteral("10"), QStringLiteral("0"));
    setRule(read, 2, QStringLiteral("Byte"), QStringLiteral("11"), QStringLiteral("0"));
    // Disabled row 2 still counts in the row numbers, so the DWord is row 3 and record #1.
    read.setField(2, S7Field::Enable, QStringLiteral("N"));
    setRule(read, 3, QStringLiteral("DWord"), QStringLiteral("8"), QStringLiteral("0"));
    setRule(read, 4, QStringLiteral("String"), QStringLiteral("1450"), QStringLiteral("0"), QStringLiteral("80"));
    S7RuleList& write = rules->writeList();
    // An empty length makes the String empty, with the span 3-2.
    setRule(write, 1, QStringLiteral("String"), QStringLiteral("3"), QStringLiteral("0"), QString());
    // A leading blank makes a type text the converter does not know; the record still takes byte
    // 3, and row 3 names it.
    setRule(write, 2, QStringLiteral(" Bit"), QStringLiteral("3"), QStringLiteral("6"));
    setRule(write, 3, QStringLiteral("Bit"), QStringLiteral("3"), QStringLiteral("6"));

    const DataMapResult lists = analyseLists(*rules);
    QVERIFY2(lists.ok, qPrintable(lists.error));
    QCOMPARE(findingLines(lists.map), (QStringList{"R 3 #1 overlap 8-11 1 #0", "R 4 #2 overflow 1450-1529",
                                                   "W 1 #3 empty 3-2", "W 3 #5 overlap 3-3 2 #4"}));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("S7_Protocol.xml"));
    // Saving writes the lists to a real file inside the temporary directory, which QTemporaryDir
    // removes when dir goes out of scope.
    QVERIFY(rules->Save(path));
    const DataMapResult saved =
        analyseFiles(FileBytes::absent(dir.filePath(QStringLiteral("ParGen.xml"))), FileBytes::of(path));
    QVERIFY2(saved.ok, qPrintable(saved.error));
    // Both the maps and their JSON must match, so the list path and the file path agree on every
    // record and finding.
    QVERIFY(lists.map == saved.map);
    QCOMPARE(dataMapToJson(lists.map), dataMapToJson(saved.map));
}

void TestDataFindings::listsThatCannotBeSaved()
{
    auto rules = std::make_unique<S7ProtocolModel>();
    setRule(rules->writeList(), 1, QStringLiteral("Byte"), QStringLiteral("1"), QStringLiteral("0"));
    // A bell control character in a Mnemonic stops the analysis: the error names the field, and no
    // records come back.
    rules->writeList().setField(1, S7Field::Mnemonic, QStringLiteral("bell \a"));
    const DataMapResult result = analyseLists(*rules);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(QStringLiteral("Mnemonic")), qPrintable(result.error));
    QVERIFY(result.map.records.empty());
}

void TestDataFindings::filesThatDoNotCompile()
{
    // A file with no S7_Protocol_Write section is refused, and the error names the section.
    const DataMapResult noSection = analyseFiles(
        FileBytes::absent(QStringLiteral("ParGen.xml")),
        FileBytes::held(QStringLiteral("S7_Protocol.xml"), "<S7_Protocol><S7_Protocol_Read/></S7_Protocol>"));
    QVERIFY(!noSection.ok);
    QVERIFY2(noSection.error.contains(QStringLiteral("S7_Protocol_Write")), qPrintable(noSection.error));

    // An unclosed ParGen.xml fails even though the rules are fine, and the error names that file.
    const DataMapResult badParameters =
        analyseFiles(FileBytes::held(QStringLiteral("ParGen.xml"), "<Par_Gen>"),
                     FileBytes::held(QStringLiteral("S7_Protocol.xml"), s7File({"R Byte 1"})));
    QVERIFY(!badParameters.ok);
    QVERIFY2(badParameters.error.contains(QStringLiteral("ParGen.xml")), qPrintable(badParameters.error));

    // No rules file is no fault: nothing reaches the device, nothing to find.
    const DataMapResult none = analyseFiles(FileBytes::absent(QStringLiteral("ParGen.xml")),
                                            FileBytes::absent(QStringLiteral("S7_Protocol.xml")));
    QVERIFY(none.ok);
    QVERIFY(none.map.records.empty());
}

void TestDataFindings::imagesWithoutRows()
{
    // Images read back from bank files carry no rows: the records are still
    // analysed, by record number; a Rule_Count beyond the image is cut.
    const CompileResult compiled = Compile_Images(
        FileBytes::absent(QStringLiteral("ParGen.xml")),
        FileBytes::held(QStringLiteral("S7_Protocol.xml"), s7File({"R Byte 4", "R Word 3", "W Bit 2.2"})));
    QVERIFY(compiled.ok);
    BankImages images = compiled.images;
    images.recordRows.clear();
    // A rule count far beyond the image is cut to the 1024 records the image holds.
    images.ruleCount = 5000;
    const DataMap map = analyseImages(images);
    QCOMPARE(map.records.size(), std::size_t(1024));
    // Without recordRows every row is 0, so reports name records only.
    QCOMPARE(map.records[1].row, 0);
    QCOMPARE(map.findings.front().record, 1);
    QCOMPARE(map.findings.front().otherRecord, 0);
    QCOMPARE(formatFindings(map).section(u'\n', 0, 0),
             QStringLiteral("read record 1: overlap, bytes 3-4 share bits with record 0"));

    // A shorter bank2 yields only two records.
    images.bank2.truncate(28 * 2 + 5);
    QCOMPARE(analyseImages(images).records.size(), std::size_t(2));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; the moc include supplies the
// meta-object code for the Q_OBJECT class defined in this source.
QTEST_GUILESS_MAIN(TestDataFindings)
#include "tst_datafindings.moc"
