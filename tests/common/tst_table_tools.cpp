#include "common/TableHistory.h"
#include "common/TableRanges.h"
#include "s7access/S7EditTools.h"
#include "s7access/S7RuleList.h"

#include <QtTest>

#include <random>

// The tools around the rule grids: undo and redo, ranges to and from the
// clipboard's tab-separated text, fill down, fill series and find.
class TestTableTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void undoAndRedoEveryKindOfChange();
    void aStepGroupsItsChangesAndANewStepDropsTheRedo();
    void randomEditsUndoToTheStartAndRedoToTheEnd();

    void tabTextIsReadAsSpreadsheetsWriteIt_data();
    void tabTextIsReadAsSpreadsheetsWriteIt();
    void copiedRangeReadsBackTheSame();
    void pasteGrowsFromTheCellAndIsClipped();
    void pasteTakesOnlyWhatEachCellOffers_data();
    void pasteTakesOnlyWhatEachCellOffers();
    void oneCellPastedOverASelection();

    void fillDownCopiesTheFirstCellOfEachColumn();
    void fillSeriesStepsByTheDataLength_data();
    void fillSeriesStepsByTheDataLength();
    void fillSeriesOfBitsSharesBytes();
    void fillSeriesOfOtherColumns();
    void fillSeriesRefusalChangesNothing_data();
    void fillSeriesRefusalChangesNothing();

    void findLooksInTextAndListCells();
    void replaceInCells_data();
    void replaceInCells();
};

namespace {

// Row number, a check box, two text columns and a list column; 6 data rows.
EditableTable smallTable()
{
    return EditableTable(7, {{EditorKind::Fixed, {}},
                             {EditorKind::CheckBox, {}},
                             {EditorKind::Text, {}},
                             {EditorKind::Text, {}},
                             {EditorKind::List, {"Word", "Real", "String"}}});
}

QList<QStringList> cells(const EditableTable& table)
{
    QList<QStringList> all;
    for (int row = 1; row < table.rowCount(); ++row) {
        QStringList line;
        for (int column = 1; column < table.columnCount(); ++column)
            line.append(table.cell(row, column));
        all.append(line);
    }
    return all;
}

std::vector<CellPos> columnCells(int column, int firstRow, int lastRow)
{
    std::vector<CellPos> selection;
    for (int row = firstRow; row <= lastRow; ++row)
        selection.push_back({row, column});
    return selection;
}

} // namespace

void TestTableTools::undoAndRedoEveryKindOfChange()
{
    EditableTable table = smallTable();
    TableHistory history(table);
    for (int row = 1; row <= 6; ++row)
        table.setCell(row, 2, QStringLiteral("r%1").arg(row));
    const QList<QList<QStringList>> expectedStart = {cells(table)};

    // Each change as the editor makes it: a typed cell, a check box, a row
    // deleted, a row inserted, a range pasted, a fill.
    const std::vector<std::function<void()>> changes = {
        [&] { table.setCell(3, 3, QStringLiteral("typed")); },
        [&] { table.setCell(2, 1, QStringLiteral("N")); },
        [&] { Delete_Row(table, 1); },
        [&] { Insert_Row(table, 4, true); },
        [&] {
            pasteRange(table, 5, 2, {{"a", "b", "Real"}, {"c", "d", "word"}});
        },
        [&] { fillDown(table, columnCells(3, 1, 6)); },
    };
    QList<QList<QStringList>> states = {cells(table)};
    for (const auto& change : changes) {
        const TableHistory::Step step(history);
        change();
        states.append(cells(table));
    }
    for (qsizetype i = 1; i < states.size(); ++i)
        QVERIFY2(states[i] != states[i - 1], qPrintable(QStringLiteral("change %1 changed nothing").arg(i)));

    for (qsizetype i = states.size() - 1; i > 0; --i) {
        QVERIFY(history.canUndo());
        const CellArea area = history.undo();
        QVERIFY(!area.isEmpty());
        QCOMPARE(cells(table), states[i - 1]);
    }
    QVERIFY(!history.canUndo());
    QVERIFY(history.undo().isEmpty());
    for (qsizetype i = 1; i < states.size(); ++i) {
        QVERIFY(history.canRedo());
        history.redo();
        QCOMPARE(cells(table), states[i]);
    }
    QVERIFY(!history.canRedo());

    history.clear();
    QVERIFY(!history.canUndo() && !history.canRedo());
}

void TestTableTools::aStepGroupsItsChangesAndANewStepDropsTheRedo()
{
    EditableTable table = smallTable();
    TableHistory history(table);
    {
        const TableHistory::Step outer(history);
        table.setCell(1, 2, QStringLiteral("x"));
        {
            const TableHistory::Step inner(history);
            table.setCell(6, 3, QStringLiteral("y"));
        }
        table.setCell(4, 4, QStringLiteral("Word"));
    }
    {
        // A change back to the same text is no step.
        const TableHistory::Step nothing(history);
        table.setCell(1, 2, QStringLiteral("x"));
    }
    const CellArea area = history.undo();
    QCOMPARE(area.top, 1);
    QCOMPARE(area.bottom, 6);
    QCOMPARE(area.left, 2);
    QCOMPARE(area.right, 4);
    QVERIFY(table.cell(1, 2).isEmpty() && table.cell(6, 3).isEmpty() && table.cell(4, 4).isEmpty());
    QVERIFY(!history.canUndo());

    QVERIFY(history.canRedo());
    {
        const TableHistory::Step other(history);
        table.setCell(2, 2, QStringLiteral("z"));
    }
    QVERIFY(!history.canRedo());
    history.undo();
    QVERIFY(table.cell(2, 2).isEmpty());
}

void TestTableTools::randomEditsUndoToTheStartAndRedoToTheEnd()
{
    S7RuleList list(S7ListKind::Write);
    TableHistory history(list);
    std::mt19937 random(17);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    QList<QList<QStringList>> states = {cells(list)};
    for (int i = 0; i < 60; ++i) {
        const TableHistory::Step step(history);
        switch (pick(0, 3)) {
        case 0:
            list.setCell(pick(1, 512), pick(1, 21), QString::number(pick(0, 99)));
            break;
        case 1:
            Delete_Row(list, pick(1, 512));
            break;
        case 2:
            Insert_Row(list, pick(1, 512), true);
            break;
        default:
            pasteRange(list, pick(1, 512), pick(1, 21), {{"1", "2"}, {"3", "4"}});
            break;
        }
        if (cells(list) != states.last())
            states.append(cells(list));
    }
    for (qsizetype i = states.size() - 1; i > 0; --i) {
        history.undo();
        QCOMPARE(cells(list), states[i - 1]);
    }
    QVERIFY(!history.canUndo());
    for (qsizetype i = 1; i < states.size(); ++i)
        history.redo();
    QCOMPARE(cells(list), states.last());
}

void TestTableTools::tabTextIsReadAsSpreadsheetsWriteIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("rows");

    QTest::newRow("nothing") << "" << QList<QStringList>{};
    QTest::newRow("one cell, no line end") << "12" << QList<QStringList>{{"12"}};
    QTest::newRow("one empty cell") << "\n" << QList<QStringList>{{""}};
    QTest::newRow("range with LF") << "a\tb\nc\td\n" << QList<QStringList>{{"a", "b"}, {"c", "d"}};
    QTest::newRow("range with CRLF") << "a\tb\r\nc\td\r\n" << QList<QStringList>{{"a", "b"}, {"c", "d"}};
    QTest::newRow("last line without end") << "a\tb\r\nc\td" << QList<QStringList>{{"a", "b"}, {"c", "d"}};
    QTest::newRow("empty cells kept") << "\t\tx\n\t\n" << QList<QStringList>{{"", "", "x"}, {"", ""}};
    QTest::newRow("blank line in between") << "a\n\nb\n" << QList<QStringList>{{"a"}, {""}, {"b"}};
    QTest::newRow("quoted line break and tab") << "\"two\nlines\"\t\"tab\there\"\n"
                                               << QList<QStringList>{{"two\nlines", "tab\there"}};
    QTest::newRow("doubled quotes") << "\"say \"\"hi\"\"\"\tx\n" << QList<QStringList>{{"say \"hi\"", "x"}};
    QTest::newRow("quote inside a cell is text") << "5\" pipe\tx\n" << QList<QStringList>{{"5\" pipe", "x"}};
    QTest::newRow("blanks kept") << " a \t b\n" << QList<QStringList>{{" a ", " b"}};
}

void TestTableTools::tabTextIsReadAsSpreadsheetsWriteIt()
{
    QFETCH(QString, text);
    QFETCH(QList<QStringList>, rows);
    const std::vector<QStringList> read = rowsFromTabText(text);
    QCOMPARE(QList<QStringList>(read.begin(), read.end()), rows);
    // Read only as far as asked: the first row alone, the same as before.
    const std::vector<QStringList> first = rowsFromTabText(text, 1);
    QCOMPARE(QList<QStringList>(first.begin(), first.end()), rows.mid(0, 1));
}

void TestTableTools::copiedRangeReadsBackTheSame()
{
    EditableTable table = smallTable();
    const QStringList texts = {"plain", "with\ttab", "two\r\nlines", "\"quoted\"", " blanks ", "", "Ünïcode €"};
    int i = 0;
    for (int row = 1; row <= 6; ++row) {
        table.setCell(row, 2, texts[i++ % texts.size()]);
        table.setCell(row, 3, texts[i++ % texts.size()]);
    }
    table.setCell(1, 1, QStringLiteral("Y"));
    table.setCell(2, 1, QString()); // shown unticked: copied as N

    const CellArea area{1, 1, 6, 4};
    const QString text = rangeToTabText(table, area);
    QVERIFY(text.startsWith(QStringLiteral("Y\tplain\t\"with\ttab\"\t\n")));
    const std::vector<QStringList> rows = rowsFromTabText(text);
    QCOMPARE(rows.size(), std::size_t(6));
    for (int row = 1; row <= 6; ++row) {
        const QStringList& read = rows[std::size_t(row - 1)];
        QCOMPARE(read.size(), 4);
        QCOMPARE(read[0], row == 1 ? QStringLiteral("Y") : QStringLiteral("N"));
        QCOMPARE(read[1], table.cell(row, 2));
        QCOMPARE(read[2], table.cell(row, 3));
    }
}

void TestTableTools::pasteGrowsFromTheCellAndIsClipped()
{
    EditableTable table = smallTable();
    // 3 rows of 4 cells from column 3, row 5: two columns and two rows fit.
    const RangeEdit edit = pasteRange(table, 5, 3, {{"a", "Word", "x", "y"}, {"b", "real", "x", "y"}, {"c", "", "x"}});
    QVERIFY(!edit.refusal);
    QCOMPARE(edit.area.top, 5);
    QCOMPARE(edit.area.bottom, 6);
    QCOMPARE(edit.area.left, 3);
    QCOMPARE(edit.area.right, 4);
    QCOMPARE(table.cell(5, 3), QStringLiteral("a"));
    QCOMPARE(table.cell(5, 4), QStringLiteral("Word"));
    QCOMPARE(table.cell(6, 4), QStringLiteral("Real")); // the entry, as the list spells it
    QVERIFY(table.cell(4, 3).isEmpty());

    // From column 0 the paste starts at column 1: the row numbers stay.
    pasteRange(table, 1, 0, {{"Y", "first"}});
    QCOMPARE(table.cell(1, 0), QStringLiteral("1"));
    QCOMPARE(table.cell(1, 1), QStringLiteral("Y"));
    QCOMPARE(table.cell(1, 2), QStringLiteral("first"));
}

void TestTableTools::pasteTakesOnlyWhatEachCellOffers_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("stored"); // empty with refused set: nothing changes
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("reason");

    const int notInList = int(CellRefusal::Reason::NotInList);
    const int notAFlag = int(CellRefusal::Reason::NotAFlag);
    QTest::newRow("text as it stands") << 2 << " 12 "
                                       << " 12 " << false << 0;
    QTest::newRow("list entry") << 4 << "String"
                                << "String" << false << 0;
    QTest::newRow("list entry in other case") << 4 << " string "
                                              << "String" << false << 0;
    QTest::newRow("list emptied") << 4 << ""
                                  << "" << false << 0;
    QTest::newRow("not in list") << 4 << "Strin"
                                 << "" << true << notInList;
    QTest::newRow("check box Y") << 1 << "Y"
                                 << "Y" << false << 0;
    QTest::newRow("check box TRUE") << 1 << "TRUE"
                                    << "Y" << false << 0;
    QTest::newRow("check box 1") << 1 << "1"
                                 << "Y" << false << 0;
    QTest::newRow("check box x") << 1 << "x"
                                 << "Y" << false << 0;
    QTest::newRow("check box N") << 1 << "n"
                                 << "N" << false << 0;
    QTest::newRow("check box FALSE") << 1 << "FALSE"
                                     << "N" << false << 0;
    QTest::newRow("check box empty") << 1 << ""
                                     << "N" << false << 0;
    QTest::newRow("check box other") << 1 << "maybe"
                                     << "" << true << notAFlag;
}

void TestTableTools::pasteTakesOnlyWhatEachCellOffers()
{
    QFETCH(int, column);
    QFETCH(QString, pasted);
    QFETCH(QString, stored);
    QFETCH(bool, refused);
    QFETCH(int, reason);

    EditableTable table = smallTable();
    table.setCell(2, column, QStringLiteral("Word"));
    // The refused cell comes last: the cells before it must not be written.
    const QString valid = column == 4 ? QStringLiteral("Real") : QStringLiteral("Y");
    const RangeEdit edit = pasteRange(table, 1, column, {{valid}, {pasted}});
    QCOMPARE(bool(edit.refusal), refused);
    if (refused) {
        QCOMPARE(int(edit.refusal->reason), reason);
        QCOMPARE(edit.refusal->cell, (CellPos{2, column}));
        QCOMPARE(edit.refusal->text, pasted);
        QVERIFY(table.cell(1, column).isEmpty());
        QCOMPARE(table.cell(2, column), QStringLiteral("Word"));
        QVERIFY(edit.area.isEmpty());
    } else {
        QCOMPARE(table.cell(2, column), stored);
    }
}

void TestTableTools::oneCellPastedOverASelection()
{
    EditableTable table = smallTable();
    std::vector<CellPos> selection = columnCells(4, 2, 5);
    selection.push_back({3, 0}); // a row number in the selection is never written
    const RangeEdit edit = pasteIntoCells(table, selection, QStringLiteral("real"));
    QVERIFY(!edit.refusal);
    for (int row = 2; row <= 5; ++row)
        QCOMPARE(table.cell(row, 4), QStringLiteral("Real"));
    QVERIFY(table.cell(1, 4).isEmpty() && table.cell(6, 4).isEmpty());
    QCOMPARE(table.cell(3, 0), QStringLiteral("3"));

    QVERIFY(pasteIntoCells(table, columnCells(4, 1, 6), QStringLiteral("Dword")).refusal);
    QVERIFY(table.cell(1, 4).isEmpty());
}

void TestTableTools::fillDownCopiesTheFirstCellOfEachColumn()
{
    EditableTable table = smallTable();
    table.setCell(2, 1, QStringLiteral("N"));
    table.setCell(2, 2, QStringLiteral("192.168.0.1"));
    table.setCell(2, 4, QStringLiteral("Real"));
    table.setCell(4, 2, QStringLiteral("old"));
    std::vector<CellPos> selection = columnCells(1, 2, 5);
    for (const CellPos& cell : columnCells(2, 2, 5))
        selection.push_back(cell);
    for (const CellPos& cell : columnCells(4, 2, 5))
        selection.push_back(cell);
    const RangeEdit edit = fillDown(table, selection);
    QCOMPARE(edit.area.top, 3);
    QCOMPARE(edit.area.bottom, 5);
    for (int row = 3; row <= 5; ++row) {
        QCOMPARE(table.cell(row, 1), QStringLiteral("N"));
        QCOMPARE(table.cell(row, 2), QStringLiteral("192.168.0.1"));
        QCOMPARE(table.cell(row, 4), QStringLiteral("Real"));
        QVERIFY(table.cell(row, 3).isEmpty());
    }
    QVERIFY(table.cell(6, 2).isEmpty());

    // One cell per column: each takes the cell above it.
    table.setCell(6, 3, QStringLiteral("keep?"));
    fillDown(table, {{6, 2}, {6, 3}});
    QCOMPARE(table.cell(6, 2), QStringLiteral("192.168.0.1"));
    QVERIFY(table.cell(6, 3).isEmpty());
    // Row 1 has nothing above it.
    table.setCell(1, 2, QStringLiteral("top"));
    QVERIFY(fillDown(table, {{1, 2}}).area.isEmpty());
    QCOMPARE(table.cell(1, 2), QStringLiteral("top"));
}

void TestTableTools::fillSeriesStepsByTheDataLength_data()
{
    QTest::addColumn<QStringList>("dataTypes");
    QTest::addColumn<QStringList>("stringLengths");
    QTest::addColumn<QStringList>("positions"); // rows 1 to n; the first is where the series starts
    QTest::addColumn<QStringList>("plcAdds");   // the same, by the PLC's layout

    QTest::newRow("words 2 bytes apart") << QStringList{"Word", "Word", "Word", "Word"} << QStringList{"", "", "", ""}
                                         << QStringList{"10", "12", "14", "16"} << QStringList{"10", "12", "14", "16"};
    QTest::newRow("reals 4 bytes apart") << QStringList{"Real", "Real", "Real"} << QStringList{"", "", ""}
                                         << QStringList{"0", "4", "8"} << QStringList{"0", "4", "8"};
    // In the PLC a STRING[20] takes 22 bytes, and the DInt after a Byte
    // starts on an even byte.
    QTest::newRow("mixed: each row moves by the one above")
        << QStringList{"Word", "Real", "String", "Byte", "DInt"} << QStringList{"", "", "20", "", ""}
        << QStringList{"100", "102", "106", "126", "127"} << QStringList{"100", "102", "106", "128", "130"};
    QTest::newRow("a STRING[16] at 16, then a Word")
        << QStringList{"String", "Word"} << QStringList{"16", ""} << QStringList{"16", "32"} << QStringList{"16", "34"};
    QTest::newRow("a Word after a Byte at 3")
        << QStringList{"Byte", "Word", "Char", "Byte"} << QStringList{"", "", "", ""} << QStringList{"3", "4", "6", "7"}
        << QStringList{"3", "4", "6", "7"};
    QTest::newRow("string length as the compile reads it")
        << QStringList{"String", "String", "String"} << QStringList{"80", "", "x"} << QStringList{"0", "80", "80"}
        << QStringList{"0", "82", "84"};
    // A Data_Type the compile does not know counts 1 byte on both sides.
    QTest::newRow("unknown type counts 1 byte") << QStringList{"string", "Bit", "Word"} << QStringList{"9", "", ""}
                                                << QStringList{"5", "6", "7"} << QStringList{"5", "6", "8"};
}

void TestTableTools::fillSeriesStepsByTheDataLength()
{
    QFETCH(QStringList, dataTypes);
    QFETCH(QStringList, stringLengths);
    QFETCH(QStringList, positions);
    QFETCH(QStringList, plcAdds);

    for (S7ListKind kind : {S7ListKind::Read, S7ListKind::Write}) {
        S7RuleList list(kind);
        const int rows = int(dataTypes.size());
        for (int row = 1; row <= rows; ++row) {
            list.setField(row, S7Field::Data_Type, dataTypes[row - 1]);
            list.setField(row, S7Field::String_Len, stringLengths[row - 1]);
        }
        list.setField(1, S7Field::Position, positions[0]);
        list.setField(1, S7Field::PLC_Add, plcAdds[0]);
        std::vector<CellPos> selection = columnCells(list.columnOf(S7Field::Position), 1, rows);
        for (const CellPos& cell : columnCells(list.columnOf(S7Field::PLC_Add), 1, rows))
            selection.push_back(cell);
        const RangeEdit edit = fillSeries(list, selection);
        QVERIFY(!edit.refusal);
        for (int row = 1; row <= rows; ++row) {
            QCOMPARE(list.field(row, S7Field::Position), positions[row - 1]);
            QCOMPARE(list.field(row, S7Field::PLC_Add), plcAdds[row - 1]);
        }
        QVERIFY(list.field(rows + 1, S7Field::Position).isEmpty());
    }
}

void TestTableTools::fillSeriesOfBitsSharesBytes()
{
    // Ten Bits from PLC 4.6 and from Position 20, Start Bit 5, then a Word:
    // in the PLC the bits run on to the next byte and the Word starts even;
    // in the data array they share bytes too, and the Word takes the byte
    // after the last Bit's.
    S7RuleList list(S7ListKind::Read);
    for (int row = 1; row <= 10; ++row)
        list.setField(row, S7Field::Data_Type, QStringLiteral("Bit"));
    list.setField(11, S7Field::Data_Type, QStringLiteral("Word"));
    list.setField(1, S7Field::PLC_Add, QStringLiteral("4"));
    list.setField(1, S7Field::PLC_Bit, QStringLiteral("6"));
    list.setField(1, S7Field::Position, QStringLiteral("20"));
    list.setField(1, S7Field::Bit, QStringLiteral("5"));
    std::vector<CellPos> selection;
    for (S7Field field : {S7Field::PLC_Add, S7Field::PLC_Bit, S7Field::Position, S7Field::Bit}) {
        for (const CellPos& cell : columnCells(list.columnOf(field), 1, 11))
            selection.push_back(cell);
    }
    QVERIFY(!fillSeries(list, selection).refusal);
    QStringList plc;
    QStringList data;
    for (int row = 1; row <= 11; ++row) {
        plc.append(list.field(row, S7Field::PLC_Add) + u'.' + list.field(row, S7Field::PLC_Bit));
        data.append(list.field(row, S7Field::Position) + u'.' + list.field(row, S7Field::Bit));
    }
    QCOMPARE(plc, (QStringList{"4.6", "4.7", "5.0", "5.1", "5.2", "5.3", "5.4", "5.5", "5.6", "5.7", "6.0"}));
    QCOMPARE(data,
             (QStringList{"20.5", "20.6", "20.7", "21.0", "21.1", "21.2", "21.3", "21.4", "21.5", "21.6", "22.0"}));

    // One cell continues the row above it, also on the PLC side alone.
    list.setField(12, S7Field::Data_Type, QStringLiteral("Bit"));
    QVERIFY(!fillSeries(list, {{12, list.columnOf(S7Field::PLC_Add)}}).refusal);
    QCOMPARE(list.field(12, S7Field::PLC_Add), QStringLiteral("8"));
}

void TestTableTools::fillSeriesOfOtherColumns()
{
    S7RuleList list(S7ListKind::Read);
    list.setField(3, S7Field::DB_Number, QStringLiteral("7"));
    list.setField(3, S7Field::Mnemonic, QStringLiteral("Pump 09"));
    list.setField(3, S7Field::PLC_Address, QStringLiteral("10.0.0.1"));
    list.setField(3, S7Field::Data_Type, QStringLiteral("Word"));
    list.setField(3, S7Field::Swap, QStringLiteral("Y"));
    list.setField(3, S7Field::Bit, QStringLiteral("5"));
    list.setField(3, S7Field::PLC_Area, QStringLiteral("Inputs (I)"));
    std::vector<CellPos> selection;
    for (S7Field field : {S7Field::DB_Number, S7Field::Mnemonic, S7Field::PLC_Address, S7Field::Data_Type,
                          S7Field::Swap, S7Field::Bit, S7Field::PLC_Area}) {
        for (const CellPos& cell : columnCells(list.columnOf(field), 3, 5))
            selection.push_back(cell);
    }
    const RangeEdit edit = fillSeries(list, selection);
    QVERIFY(!edit.refusal);
    QCOMPARE(list.field(5, S7Field::DB_Number), QStringLiteral("9"));
    QCOMPARE(list.field(4, S7Field::Mnemonic), QStringLiteral("Pump 10"));
    QCOMPARE(list.field(5, S7Field::Mnemonic), QStringLiteral("Pump 11"));
    QCOMPARE(list.field(5, S7Field::PLC_Address), QStringLiteral("10.0.0.3"));
    QCOMPARE(list.field(5, S7Field::Data_Type), QStringLiteral("Word"));
    QCOMPARE(list.field(5, S7Field::Swap), QStringLiteral("Y"));
    QCOMPARE(list.field(5, S7Field::Bit), QStringLiteral("0")); // a Word has Start Bit 0
    QCOMPARE(list.field(5, S7Field::PLC_Area), QStringLiteral("Inputs (I)"));

    // A text without a number at its end is copied; one cell continues the
    // cell above it.
    list.setField(6, S7Field::Mnemonic, QStringLiteral("Valve"));
    list.setField(7, S7Field::Mnemonic, QStringLiteral("x"));
    fillSeries(list, columnCells(list.columnOf(S7Field::Mnemonic), 6, 7));
    QCOMPARE(list.field(7, S7Field::Mnemonic), QStringLiteral("Valve"));
    fillSeries(list, {{6, list.columnOf(S7Field::DB_Number)}});
    QCOMPARE(list.field(6, S7Field::DB_Number), QStringLiteral("10"));
    // An empty number cell starts nothing: the cells below are emptied.
    list.setField(9, S7Field::PollTime, QStringLiteral("100"));
    QVERIFY(!fillSeries(list, columnCells(list.columnOf(S7Field::PollTime), 8, 9)).refusal);
    QVERIFY(list.field(9, S7Field::PollTime).isEmpty());
}

void TestTableTools::fillSeriesRefusalChangesNothing_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("refusedRow");
    QTest::addColumn<int>("reason");

    QTest::newRow("no PLC address to continue")
        << int(S7Field::PLC_Add) << "DB1.DBW0" << 1 << int(CellRefusal::Reason::NotANumber);
    QTest::newRow("position past the array")
        << int(S7Field::Position) << "1496" << 3 << int(CellRefusal::Reason::NotInList); // Words: 1496, 1498, 1500
    QTest::newRow("no number to continue")
        << int(S7Field::PLC_Port) << "port" << 1 << int(CellRefusal::Reason::NotANumber);
    QTest::newRow("blank after the number")
        << int(S7Field::PollTime) << "100 " << 1 << int(CellRefusal::Reason::NotANumber);
}

void TestTableTools::fillSeriesRefusalChangesNothing()
{
    QFETCH(int, field);
    QFETCH(QString, first);
    QFETCH(int, refusedRow);
    QFETCH(int, reason);

    S7RuleList list(S7ListKind::Write);
    for (int row = 1; row <= 4; ++row) {
        list.setField(row, S7Field::Data_Type, QStringLiteral("Word"));
        list.setField(row, S7Field::Mnemonic, row == 1 ? QStringLiteral("m1") : QStringLiteral("keep"));
    }
    list.setField(1, S7Field(field), first);
    // The other column of the selection is filled first and must be put back.
    std::vector<CellPos> selection = columnCells(list.columnOf(S7Field::Mnemonic), 1, 4);
    for (const CellPos& cell : columnCells(list.columnOf(S7Field(field)), 1, 4))
        selection.push_back(cell);
    const QList<QStringList> before = cells(list);
    const RangeEdit edit = fillSeries(list, selection);
    QVERIFY(edit.refusal);
    QCOMPARE(int(edit.refusal->reason), reason);
    QCOMPARE(edit.refusal->cell, (CellPos{refusedRow, list.columnOf(S7Field(field))}));
    QCOMPARE(cells(list), before);
}

void TestTableTools::findLooksInTextAndListCells()
{
    EditableTable table = smallTable();
    table.setCell(1, 1, QStringLiteral("Y"));
    table.setCell(2, 3, QStringLiteral("Tank LEVEL"));
    table.setCell(4, 4, QStringLiteral("Real"));
    table.setCell(5, 2, QStringLiteral("level 2"));
    QCOMPARE(findCells(table, u"level"), (std::vector<CellPos>{{2, 3}, {5, 2}}));
    QCOMPARE(findCells(table, u"REAL"), (std::vector<CellPos>{{4, 4}}));
    // Check boxes and row numbers hold no text to find.
    QVERIFY(findCells(table, u"Y").empty());
    QCOMPARE(findCells(table, u"2"), (std::vector<CellPos>{{5, 2}}));
    QVERIFY(findCells(table, u"").empty());
}

void TestTableTools::replaceInCells_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("wholeCell");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QStringList>("expected"); // row 1, 2 and 5 as "check|text|text|list"
    QTest::addColumn<int>("changed");          // -1: refused
    QTest::addColumn<int>("refusal");          // the reason when refused

    const int none = -1;
    QTest::newRow("part, any case") << "level"
                                    << "Stand" << false << false
                                    << QStringList{"Y|||", "|Tank Stand||", "|Stand 2||Real"} << 2 << none;
    QTest::newRow("part, its case") << "level"
                                    << "Stand" << false << true
                                    << QStringList{"Y|||", "|Tank LEVEL||", "|Stand 2||Real"} << 1 << none;
    QTest::newRow("whole cell") << "LEVEL 2"
                                << "x" << true << false << QStringList{"Y|||", "|Tank LEVEL||", "|x||Real"} << 1
                                << none;
    QTest::newRow("whole cell, no part") << "Tank"
                                         << "x" << true << false
                                         << QStringList{"Y|||", "|Tank LEVEL||", "|level 2||Real"} << 0 << none;
    QTest::newRow("list entry") << "Real"
                                << "Word" << true << true << QStringList{"Y|||", "|Tank LEVEL||", "|level 2||Word"} << 1
                                << none;
    QTest::newRow("no list entry") << "Real"
                                   << "Float" << true << true << QStringList{"Y|||", "|Tank LEVEL||", "|level 2||Real"}
                                   << -1 << int(CellRefusal::Reason::NotInList);
    QTest::newRow("check box") << "y"
                               << "n" << true << false << QStringList{"N|||", "|Tank LEVEL||", "|level 2||Real"} << 1
                               << none;
    QTest::newRow("no flag") << "Y"
                             << "maybe" << true << true << QStringList{"Y|||", "|Tank LEVEL||", "|level 2||Real"} << -1
                             << int(CellRefusal::Reason::NotAFlag);
    QTest::newRow("part of a check box") << "Y"
                                         << "N" << false << true
                                         << QStringList{"Y|||", "|Tank LEVEL||", "|level 2||Real"} << 0 << none;
}

// Find and replace as the editor's Replace All does it over a whole table.
void TestTableTools::replaceInCells()
{
    QFETCH(QString, needle);
    QFETCH(QString, replacement);
    QFETCH(bool, wholeCell);
    QFETCH(bool, matchCase);
    QFETCH(QStringList, expected);
    QFETCH(int, changed);
    QFETCH(int, refusal);

    EditableTable table = smallTable();
    table.setCell(1, 1, QStringLiteral("Y"));
    table.setCell(2, 2, QStringLiteral("Tank LEVEL"));
    table.setCell(5, 2, QStringLiteral("level 2"));
    table.setCell(5, 4, QStringLiteral("Real"));
    const FindOptions options{wholeCell, matchCase};
    const ReplaceEdit edit = ::replaceInCells(table, findCells(table, needle, options), needle, replacement, options);
    QStringList shown;
    for (const int row : {1, 2, 5}) {
        QStringList line;
        for (int column = 1; column < table.columnCount(); ++column)
            line << table.cell(row, column);
        shown << line.join(u'|');
    }
    QCOMPARE(shown, expected);
    if (changed < 0) {
        QVERIFY(edit.edit.refusal);
        QCOMPARE(int(edit.edit.refusal->reason), refusal);
    } else {
        QVERIFY(!edit.edit.refusal);
        QCOMPARE(edit.changed, changed);
    }
}

QTEST_GUILESS_MAIN(TestTableTools)
#include "tst_table_tools.moc"
