#include "common/EditableTable.h"
#include "common/IpParsers.h"

#include <QtTest>

// The address parsers and the row operations of the editable tables.
class TestTables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void getIpBytes_data();
    void getIpBytes();
    void checkIpText_data();
    void checkIpText();

    void newTableHasRowNumbersAndFocusOnFirstDataCell();
    void onlyDataCellsCanBeSet();
    void deleteRow_data();
    void deleteRow();
    void insertRow_data();
    void insertRow();
    void copyRow();
    void pasteRow_data();
    void pasteRow();
    void jumpNextField_data();
    void jumpNextField();
    void autoSizeColumn_data();
    void autoSizeColumn();
    void listEntryForTypedText_data();
    void listEntryForTypedText();
    void resetLeavesEveryRowNewWhateverCameBefore_data();
    void resetLeavesEveryRowNewWhateverCameBefore();
    void entriesSummary_data();
    void entriesSummary();
    void filledEndsOfAColumn_data();
    void filledEndsOfAColumn();
};

Q_DECLARE_METATYPE(IpBytes)

namespace {

IpBytes bytes(int b1, int b2, int b3, int b4)
{
    return {static_cast<std::uint8_t>(b1), static_cast<std::uint8_t>(b2), static_cast<std::uint8_t>(b3),
            static_cast<std::uint8_t>(b4)};
}

// A table of 1 header row and 4 data rows: row number, a check box, two text
// columns and a list column.
EditableTable smallTable()
{
    EditableTable table(5, {{EditorKind::Fixed, {}},
                            {EditorKind::CheckBox, {}},
                            {EditorKind::Text, {}},
                            {EditorKind::Text, {}},
                            {EditorKind::List, {"a", "b"}}});
    const QStringList headers = {"N", "On", "Name", "Note", "Pick"};
    for (int column = 0; column < headers.size(); ++column)
        table.setHeaderText(column, headers[column]);
    return table;
}

// Fills the data rows from "cell|cell|..." lines, row 1 first.
void fill(EditableTable& table, const QStringList& rows)
{
    for (int row = 0; row < rows.size(); ++row) {
        const QStringList cells = rows[row].split(u'|');
        for (int column = 0; column < cells.size(); ++column)
            table.setCell(row + 1, column + 1, cells[column]);
    }
}

// Every row of the table, header and row numbers included, as "cell|cell|...".
QStringList dump(const EditableTable& table)
{
    QStringList rows;
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column)
            cells.append(table.cell(row, column));
        rows.append(cells.join(u'|'));
    }
    return rows;
}

const QStringList Full_Rows = {"Y|one|1|a", "N|two|2|b", "Y|three|3|a", "N|four|4|b"};

} // namespace

void TestTables::getIpBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("error");
    QTest::addColumn<IpBytes>("expected");

    // The bytes start as 9,9,9,9 so a byte that is not written shows.
    QTest::newRow("plain address") << "192.168.1.125" << false << bytes(192, 168, 1, 125);
    QTest::newRow("lowest and highest") << "0.255.0.255" << false << bytes(0, 255, 0, 255);
    QTest::newRow("three parts: third empty, fourth kept") << "192.168.1" << true << bytes(192, 168, 0, 1);
    QTest::newRow("five parts: fourth keeps a dot") << "1.2.3.4.5" << true << bytes(1, 2, 3, 0);
    QTest::newRow("trailing dot") << "1.2.3.4." << true << bytes(1, 2, 3, 0);
    QTest::newRow("first part too big, others still stored") << "256.1.1.1" << true << bytes(0, 1, 1, 1);
    QTest::newRow("negative part") << "1.-1.3.4" << true << bytes(1, 0, 3, 4);
    QTest::newRow("empty middle part") << "1..3.4" << true << bytes(1, 0, 3, 4);
    QTest::newRow("blanks before parts accepted") << " 10. 0.  0. 1" << false << bytes(10, 0, 0, 1);
    QTest::newRow("blank after last part refused") << "10.0.0.1 " << true << bytes(10, 0, 0, 0);
    QTest::newRow("blank after first part refused") << "10 .0.0.1" << true << bytes(0, 0, 0, 1);
    QTest::newRow("sign accepted as in every number") << "+10.0.0.1" << false << bytes(10, 0, 0, 1);
    QTest::newRow("letters") << "a.b.c.d" << true << bytes(0, 0, 0, 0);
    QTest::newRow("hexadecimal is no number") << "0x10.0.0.1" << true << bytes(0, 0, 0, 1);
    QTest::newRow("overlong number") << "99999999999.1.1.1" << true << bytes(0, 1, 1, 1);
    QTest::newRow("only dots") << "..." << true << bytes(0, 0, 0, 0);
    QTest::newRow("a blank is not empty: all bytes written") << " " << true << bytes(0, 0, 0, 0);
    QTest::newRow("empty text leaves the bytes alone") << "" << true << bytes(9, 9, 9, 9);
}

void TestTables::getIpBytes()
{
    QFETCH(QString, text);
    QFETCH(bool, error);
    QFETCH(IpBytes, expected);

    IpBytes result = bytes(9, 9, 9, 9);
    QCOMPARE(Get_IP_Bytes(text, result), error);
    QCOMPARE(result, expected);
}

void TestTables::checkIpText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("parts");

    QTest::newRow("plain address") << "192.168.1.125" << true << QStringList{"192", "168", "1", "125"};
    QTest::newRow("blanks around the dots") << "10 . 0 . 0 . 1" << true << QStringList{"10", "0", "0", "1"};
    QTest::newRow("blanks around the text") << "  10.0.0.1 \t" << true << QStringList{"10", "0", "0", "1"};
    QTest::newRow("blank after last part (Get_IP_Bytes refuses it)")
        << "10.0.0.1 " << true << QStringList{"10", "0", "0", "1"};
    QTest::newRow("three parts") << "1.2.3" << false << QStringList();
    QTest::newRow("no dot") << "1234" << false << QStringList();
    QTest::newRow("two parts") << "1.2" << false << QStringList();
    QTest::newRow("five parts: fourth holds a dot") << "1.2.3.4.5" << false << QStringList();
    QTest::newRow("part above 255") << "256.1.1.1" << false << QStringList();
    QTest::newRow("negative part") << "1.2.-3.4" << false << QStringList();
    QTest::newRow("empty part counts as out of range") << "1..3.4" << false << QStringList();
    QTest::newRow("letters") << "1.2.3.x" << false << QStringList();
    QTest::newRow("empty text") << "" << false << QStringList();
    QTest::newRow("blanks only") << "   " << false << QStringList();
}

void TestTables::checkIpText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QStringList, parts);

    std::array<QString, 4> result;
    QCOMPARE(Check_IP_Text(text, result), valid);
    if (valid)
        QCOMPARE(QStringList(result.begin(), result.end()), parts);
}

void TestTables::newTableHasRowNumbersAndFocusOnFirstDataCell()
{
    const EditableTable table = smallTable();
    QCOMPARE(table.rowCount(), 5);
    QCOMPARE(table.columnCount(), 5);
    QCOMPARE(dump(table), QStringList({"N|On|Name|Note|Pick", "1||||", "2||||", "3||||", "4||||"}));
    QCOMPARE(table.editorKind(0), EditorKind::Fixed);
    QCOMPARE(table.editorKind(1), EditorKind::CheckBox);
    QCOMPARE(table.columnEditor(4).entries, QStringList({"a", "b"}));
    QCOMPARE(table.currentRow(), 1);
    QCOMPARE(table.currentColumn(), 1);
    // Column 0 is fixed whatever the caller declared for it.
    const EditableTable declaredText(3, {{EditorKind::Text, {}}, {EditorKind::Text, {}}});
    QCOMPARE(declaredText.editorKind(0), EditorKind::Fixed);
}

void TestTables::onlyDataCellsCanBeSet()
{
    EditableTable table = smallTable();
    QVERIFY(table.setCell(2, 3, "x"));
    QCOMPARE(table.cell(2, 3), QString("x"));

    const QStringList before = dump(table);
    QVERIFY(!table.setCell(0, 2, "header"));
    QVERIFY(!table.setCell(2, 0, "99"));
    QVERIFY(!table.setCell(5, 1, "below"));
    QVERIFY(!table.setCell(1, 5, "right"));
    QVERIFY(!table.setCell(-1, 1, "above"));
    QCOMPARE(dump(table), before);
    QCOMPARE(table.cell(7, 7), QString());

    QVERIFY(!table.setColumnEntries(2, {"text column has no list"}));
    QVERIFY(table.setColumnEntries(4, {"c"}));
    QCOMPARE(table.columnEditor(4).entries, QStringList({"c"}));

    table.setCurrentCell(40, -3);
    QCOMPARE(table.currentRow(), 4);
    QCOMPARE(table.currentColumn(), 0);
}

void TestTables::deleteRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("expected"); // data rows after the delete
    QTest::addColumn<int>("firstChanged");
    QTest::addColumn<int>("lastChanged");

    QTest::newRow("row 1 moves all up, last row empty")
        << 1 << QStringList{"N|two|2|b", "Y|three|3|a", "N|four|4|b", "|||"} << 1 << 4;
    QTest::newRow("middle row") << 2 << QStringList{"Y|one|1|a", "Y|three|3|a", "N|four|4|b", "|||"} << 2 << 4;
    QTest::newRow("last row is only emptied, check box too")
        << 4 << QStringList{"Y|one|1|a", "N|two|2|b", "Y|three|3|a", "|||"} << 4 << 4;
    QTest::newRow("header row: nothing") << 0 << Full_Rows << 0 << -1;
    QTest::newRow("below the table: nothing") << 5 << Full_Rows << 0 << -1;
    QTest::newRow("negative: nothing") << -1 << Full_Rows << 0 << -1;
}

void TestTables::deleteRow()
{
    QFETCH(int, row);
    QFETCH(QStringList, expected);
    QFETCH(int, firstChanged);
    QFETCH(int, lastChanged);

    EditableTable table = smallTable();
    fill(table, Full_Rows);
    const RowSpan changed = Delete_Row(table, row);
    QCOMPARE(changed.first, firstChanged);
    QCOMPARE(changed.last, lastChanged);
    QStringList rows = dump(table);
    QCOMPARE(rows.takeFirst(), QString("N|On|Name|Note|Pick"));
    for (int i = 0; i < rows.size(); ++i)
        rows[i] = rows[i].section(u'|', 1); // column 0 checked apart
    QCOMPARE(rows, expected);
    for (int r = 1; r < table.rowCount(); ++r)
        QCOMPARE(table.cell(r, 0), QString::number(r));
}

void TestTables::insertRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("firstChanged");

    QTest::newRow("row 1 pushes all down, last row lost")
        << 1 << true << QStringList{"Y|||", "Y|one|1|a", "N|two|2|b", "Y|three|3|a"} << 1;
    QTest::newRow("row 3 without mark") << 3 << false << QStringList{"Y|one|1|a", "N|two|2|b", "|||", "Y|three|3|a"}
                                        << 3;
    QTest::newRow("last row is replaced")
        << 4 << true << QStringList{"Y|one|1|a", "N|two|2|b", "Y|three|3|a", "Y|||"} << 4;
    QTest::newRow("header row: nothing") << 0 << true << Full_Rows << 0;
    QTest::newRow("below the table: nothing") << 5 << true << Full_Rows << 0;
}

void TestTables::insertRow()
{
    QFETCH(int, row);
    QFETCH(bool, mark);
    QFETCH(QStringList, expected);
    QFETCH(int, firstChanged);

    EditableTable table = smallTable();
    fill(table, Full_Rows);
    const RowSpan changed = Insert_Row(table, row, mark);
    QCOMPARE(changed.isEmpty(), firstChanged == 0);
    if (!changed.isEmpty()) {
        QCOMPARE(changed.first, firstChanged);
        QCOMPARE(changed.last, 4);
    }
    QStringList rows = dump(table);
    QCOMPARE(rows.takeFirst(), QString("N|On|Name|Note|Pick"));
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].section(u'|', 0, 0), QString::number(i + 1));
        rows[i] = rows[i].section(u'|', 1);
    }
    QCOMPARE(rows, expected);
}

void TestTables::copyRow()
{
    EditableTable table = smallTable();
    fill(table, Full_Rows);
    QStringList buffer = {"old"};

    QVERIFY(Copy_Row(table, 2, buffer));
    QCOMPARE(buffer, QStringList({"N", "two", "2", "b"}));
    QVERIFY(Copy_Row(table, 4, buffer));
    QCOMPARE(buffer, QStringList({"N", "four", "4", "b"}));

    // The header row and rows outside the table are no rules to copy.
    QVERIFY(!Copy_Row(table, 0, buffer));
    QVERIFY(!Copy_Row(table, 5, buffer));
    QCOMPARE(buffer, QStringList({"N", "four", "4", "b"}));
}

void TestTables::pasteRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QStringList>("buffer");
    QTest::addColumn<QString>("target"); // content of the target row before
    QTest::addColumn<bool>("answer");    // the user's answer if asked
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("message");

    const QStringList copy = {"Y", "new", "9", "b"};
    const int pasted = int(PasteOutcome::Pasted);
    QTest::newRow("empty row: no question") << 2 << true << copy << "|||" << false << pasted << false << 0;
    QTest::newRow("only ticked check box: no question") << 2 << true << copy << "Y|||" << false << pasted << false << 0;
    QTest::newRow("blanks only: no question") << 2 << true << copy << "N|  | \t|" << false << pasted << false << 0;
    QTest::newRow("text in use, Yes") << 2 << true << copy << "|old||" << true << pasted << true << 0;
    QTest::newRow("list pick in use, No")
        << 2 << true << copy << "||| a" << false << int(PasteOutcome::Declined) << true << 0;
    QTest::newRow("last row") << 4 << true << copy << "|||" << false << pasted << false << 0;
    QTest::newRow("nothing copied") << 2 << false << copy << "|old||" << true << int(PasteOutcome::NothingCopied)
                                    << false << 1102;
    QTest::newRow("nothing copied wins over a wrong copy")
        << 2 << false << QStringList{"x"} << "|||" << true << int(PasteOutcome::NothingCopied) << false << 1102;
    QTest::newRow("copy from a narrower table") << 2 << true << QStringList{"Y", "x", "1"} << "|||" << true
                                                << int(PasteOutcome::CopyDoesNotFit) << false << 1101;
    QTest::newRow("copy from a wider table") << 2 << true << QStringList{"Y", "x", "1", "a", "extra"} << "|||" << true
                                             << int(PasteOutcome::CopyDoesNotFit) << false << 1101;
    QTest::newRow("empty copy") << 2 << true << QStringList{} << "|||" << true << int(PasteOutcome::CopyDoesNotFit)
                                << false << 1101;
    QTest::newRow("header row") << 0 << true << copy << "|||" << true << int(PasteOutcome::NotADataRow) << false << 0;
}

void TestTables::pasteRow()
{
    QFETCH(int, row);
    QFETCH(bool, copied);
    QFETCH(QStringList, buffer);
    QFETCH(QString, target);
    QFETCH(bool, answer);
    QFETCH(int, outcome);
    QFETCH(bool, asked);
    QFETCH(int, message);

    EditableTable table = smallTable();
    fill(table, Full_Rows);
    if (table.isDataRow(row)) {
        const QStringList cells = target.split(u'|');
        for (int column = 1; column < table.columnCount(); ++column)
            table.setCell(row, column, cells[column - 1]);
    }
    const QStringList before = dump(table);

    int questions = 0;
    const PasteOutcome result = Paste_Row(table, row, copied, buffer, [&] {
        ++questions;
        return answer;
    });
    QCOMPARE(int(result), outcome);
    QCOMPARE(questions, asked ? 1 : 0);
    QCOMPARE(pasteMessageIndex(result), message);

    QStringList expected = before;
    if (result == PasteOutcome::Pasted)
        expected[row] = QString::number(row) + u'|' + buffer.join(u'|');
    QCOMPARE(dump(table), expected);
}

void TestTables::jumpNextField_data()
{
    QTest::addColumn<bool>("setting");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("expectedRow");
    QTest::addColumn<int>("expectedColumn");
    QTest::addColumn<int>("expectedKey");

    QTest::newRow("next column") << true << Key_Enter << 2 << 1 << 2 << 2 << 0;
    QTest::newRow("last column to next row") << true << Key_Enter << 2 << 4 << 3 << 1 << 0;
    QTest::newRow("last cell wraps to row 1") << true << Key_Enter << 4 << 4 << 1 << 1 << 0;
    QTest::newRow("column 0: consumed, no move") << true << Key_Enter << 3 << 0 << 3 << 0 << 0;
    QTest::newRow("header row: consumed, no move") << true << Key_Enter << 0 << 2 << 0 << 2 << 0;
    QTest::newRow("setting off: Enter left alone") << false << Key_Enter << 2 << 1 << 2 << 1 << Key_Enter;
    QTest::newRow("other key left alone") << true << 9 << 2 << 1 << 2 << 1 << 9;
}

void TestTables::jumpNextField()
{
    QFETCH(bool, setting);
    QFETCH(int, key);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, expectedRow);
    QFETCH(int, expectedColumn);
    QFETCH(int, expectedKey);

    EditableTable table = smallTable();
    fill(table, Full_Rows);
    const QStringList before = dump(table);
    table.setCurrentCell(row, column);
    const bool consumed = Jump_Next_Field(table, key, setting);
    QCOMPARE(key, expectedKey);
    QCOMPARE(consumed, expectedKey == 0);
    QCOMPARE(table.currentRow(), expectedRow);
    QCOMPARE(table.currentColumn(), expectedColumn);
    QCOMPARE(dump(table), before);
}

void TestTables::autoSizeColumn_data()
{
    QTest::addColumn<bool>("setting");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("size");

    QTest::newRow("header, setting on") << true << 0 << 2 << true;
    QTest::newRow("row-number header, setting on") << true << 0 << 0 << true;
    QTest::newRow("header, setting off") << false << 0 << 2 << false;
    QTest::newRow("data cell, setting on") << true << 3 << 2 << false;
    QTest::newRow("outside the columns") << true << 0 << 5 << false;
}

void TestTables::autoSizeColumn()
{
    QFETCH(bool, setting);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, size);

    const EditableTable table = smallTable();
    QCOMPARE(Auto_Size_Column(table, row, column, setting), size);
}

void TestTables::listEntryForTypedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("entry"); // null: no entry

    const QString none;
    QTest::newRow("an entry") << "10"
                              << "10";
    QTest::newRow("the beginning of entries") << "1"
                                              << "1";
    QTest::newRow("longer than any entry") << "1600" << none;
    QTest::newRow("a beginning only") << "S7" << none;
    QTest::newRow("another case") << "dword"
                                  << "DWord";
    QTest::newRow("blanks around") << " Real "
                                   << "Real";
    QTest::newRow("empty clears") << ""
                                  << "";
    QTest::newRow("blanks clear") << "  "
                                  << "";
    QTest::newRow("an entry inside") << "xDWordx" << none;
}

void TestTables::listEntryForTypedText()
{
    QFETCH(QString, typed);
    QFETCH(QString, entry);

    ColumnEditor column{EditorKind::List,
                        {QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("160"), QStringLiteral("S7200"),
                         QStringLiteral("DWord"), QStringLiteral("Real")}};
    const std::optional<QString> found = List_Entry_For(column, typed);
    QCOMPARE(found.has_value(), !entry.isNull());
    if (found)
        QCOMPARE(*found, entry);
}

void TestTables::resetLeavesEveryRowNewWhateverCameBefore_data()
{
    // Steps: "set R" writes into row R, "del R" / "ins R" delete or insert row
    // R, "new R" makes row R new without the mark, "reset" / "reset0" reset
    // all rows with and without the mark. The reset skips rows it knows to be
    // new, so every way of changing a row must be noticed.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("mark");
    QTest::newRow("fresh table") << QStringList{} << true;
    QTest::newRow("a late row") << QStringList{"reset", "set 4"} << true;
    QTest::newRow("an early row after a late one") << QStringList{"reset", "set 4", "reset", "set 2"} << true;
    QTest::newRow("delete clears the last row") << QStringList{"reset", "del 1"} << true;
    QTest::newRow("insert moves rows down") << QStringList{"reset", "set 1", "reset", "set 2", "ins 1"} << true;
    QTest::newRow("a new row without the mark") << QStringList{"reset", "new 3"} << true;
    QTest::newRow("the other mark") << QStringList{"reset0", "set 1"} << true;
    QTest::newRow("back without the mark") << QStringList{"reset", "set 1", "reset"} << false;
}

void TestTables::resetLeavesEveryRowNewWhateverCameBefore()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, mark);

    EditableTable table = smallTable();
    for (const QString& step : steps) {
        const QString verb = step.section(u' ', 0, 0);
        const int row = step.section(u' ', 1, 1).toInt();
        if (verb == QStringLiteral("set"))
            table.setCell(row, 3, QStringLiteral("x"));
        else if (verb == QStringLiteral("del"))
            Delete_Row(table, row);
        else if (verb == QStringLiteral("ins"))
            Insert_Row(table, row, true);
        else if (verb == QStringLiteral("new"))
            table.setNewRow(row, false);
        else
            table.resetDataRows(verb == QStringLiteral("reset"));
    }
    table.resetDataRows(mark);
    const QString fresh = mark ? QStringLiteral("Y|||") : QStringLiteral("|||");
    QCOMPARE(dump(table).mid(1), (QStringList{"1|" + fresh, "2|" + fresh, "3|" + fresh, "4|" + fresh}));
}

void TestTables::entriesSummary_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("summary");
    QStringList positions;
    for (int i = 0; i < 1500; ++i)
        positions.append(QString::number(i));
    QTest::newRow("1500 positions") << positions << QStringLiteral("0 \u2026 1499");
    QTest::newRow("eight bits") << QStringList{"0", "1", "2", "3", "4", "5", "6", "7"} << QStringLiteral("0 \u2026 7");
    QTest::newRow("texts") << QStringList{"OB", "DB", "SDB"} << QStringLiteral("OB, DB, SDB");
    QTest::newRow("two numbers are no run") << QStringList{"4", "5"} << QStringLiteral("4, 5");
    QTest::newRow("runs among texts") << QStringList{"x", "1", "2", "3", "7", "8", "9", "10", "y"}
                                      << QStringLiteral("x, 1 \u2026 3, 7 \u2026 10, y");
    QTest::newRow("signs and leading zeros are texts")
        << QStringList{"-1", "0", "01", "+2"} << QStringLiteral("-1, 0, 01, +2");
    QTest::newRow("nothing") << QStringList{} << QString();
}

void TestTables::entriesSummary()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, summary);
    QCOMPARE(List_Entries_Summary(entries), summary);
}

void TestTables::filledEndsOfAColumn_data()
{
    QTest::addColumn<QStringList>("rows"); // check box | name | note | pick
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    const QStringList gap = {"Y||x|", "Y|b||", "Y|| |", "Y|d||"};
    QTest::newRow("text column with a gap") << gap << 2 << 2 << 4;
    QTest::newRow("blanks fill nothing") << QStringList{"Y|| |", "Y|a||", "Y|| |", "Y||  |"} << 3 << 2 << 2;
    QTest::newRow("check boxes go by the rows in use") << gap << 1 << 1 << 4;
    QTest::newRow("an empty column goes by the rows in use") << gap << 4 << 1 << 4;
    QTest::newRow("nothing at all") << QStringList{"Y|||", "N|||"} << 2 << 1 << 1;
}

void TestTables::filledEndsOfAColumn()
{
    QFETCH(QStringList, rows);
    QFETCH(int, column);
    QFETCH(int, first);
    QFETCH(int, last);
    EditableTable table = smallTable();
    fill(table, rows);
    QCOMPARE(table.firstFilledRow(column), first);
    QCOMPARE(table.lastFilledRow(column), last);
}

QTEST_GUILESS_MAIN(TestTables)
#include "tst_tables.moc"
