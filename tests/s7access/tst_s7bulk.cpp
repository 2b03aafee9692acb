#include "s7access/S7FindBar.h"

#include "S7EditorFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace s7editortest;

// Bulk rule entry in the S7 access editor, driven through the keys and the
// mouse: undo and redo, range copy and paste with the clipboard, fill down and
// fill series, find, Delete over a selection, CSV import and export.
class TestS7Bulk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void undoAndRedoEachKindOfChange_data();
    void undoAndRedoEachKindOfChange();
    void historyStartsAfreshAtEveryOpening();
    void rangeCopiesAndPastesAsTabText();
    void refusedPasteChangesNothing();
    void fillDownAndSeriesAcrossDataTypes();
    void fillKeepsTheSelectionAndTheCurrentCell_data();
    void fillKeepsTheSelectionAndTheCurrentCell();
    void ctrlArrowsGoToTheFilledEnds();
    void findMovesToEachMatch();
    void replaceChangesMatchesInOneStep();
    void deleteEmptiesTheSelection();
    void importFillsTheGridAsOneStep();
    void importAsksBeforeItReplacesRules_data();
    void importAsksBeforeItReplacesRules();
    void exportWritesTheGridAsItStands();
    void rowButtonsTellTheirKeysAndKeepTheFocusInTheGrid();
};

namespace {

// A press of keys on whatever has the focus.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(keyTarget(), Qt::Key(key), modifiers);
    QTest::qWait(1);
}

void undoKey()
{
    press(Qt::Key_Z, Qt::ControlModifier);
}

// Selects the cells of a rectangle as the mouse does: a click on the first
// cell, a Shift+click on the last.
void selectCells(const Editor& editor, S7ListKind kind, int top, S7Field left, int bottom, S7Field right)
{
    editor.clickCell(kind, top, left);
    QTest::mouseClick(editor.view(kind)->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      editor.cellCentre(kind, bottom, right));
}

// Types a text into a cell and ends the edit with Enter, as a user does.
void typeInto(const Editor& editor, S7ListKind kind, int row, S7Field field, const QString& text)
{
    editor.clickCell(kind, row, field);
    typeKeys(text);
    press(Qt::Key_Return);
}

QList<QStringList> listCells(const S7RuleList& list)
{
    QList<QStringList> all;
    for (int row = 1; row < list.rowCount(); ++row) {
        QStringList line;
        for (int column = 1; column < list.columnCount(); ++column)
            line.append(list.cell(row, column));
        all.append(line);
    }
    return all;
}

using Change = std::function<void(Editor&)>;

} // namespace

Q_DECLARE_METATYPE(Change)

void TestS7Bulk::undoAndRedoEachKindOfChange_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("redoKey"); // Ctrl+Y or Ctrl+Shift+Z

    QTest::newRow("typed text") << Change([](Editor& e) { typeInto(e, Read, 2, S7Field::Mnemonic, "Tank level"); })
                                << int(Qt::Key_Y);
    QTest::newRow("typed list entry") << Change([](Editor& e) { typeInto(e, Read, 1, S7Field::Position, "2"); })
                                      << int(Qt::Key_Z);
    QTest::newRow("check box, clicked") << Change([](Editor& e) { e.clickCell(Read, 1, S7Field::Swap); })
                                        << int(Qt::Key_Y);
    QTest::newRow("check box, space") << Change([](Editor& e) {
        e.clickCell(Read, 1, S7Field::Mnemonic);
        press(Qt::Key_Right, Qt::ControlModifier); // no move: Mnemonic is the last column
        press(Qt::Key_Left);
        press(Qt::Key_Space);
    }) << int(Qt::Key_Z);
    QTest::newRow("insert row") << Change([](Editor& e) {
        e.clickCell(Read, 1, S7Field::PLC_Port);
        press(Qt::Key_Insert, Qt::ControlModifier);
    }) << int(Qt::Key_Z);
    QTest::newRow("delete row") << Change([](Editor& e) {
        e.clickCell(Read, 1, S7Field::PLC_Port);
        press(Qt::Key_Delete, Qt::ControlModifier);
    }) << int(Qt::Key_Y);
    QTest::newRow("copy and paste row") << Change([](Editor& e) {
        e.clickCell(Read, 1, S7Field::PLC_Port);
        press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        e.clickCell(Read, 3, S7Field::PLC_Port);
        press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    }) << int(Qt::Key_Z);
    QTest::newRow("paste range") << Change([](Editor& e) {
        QGuiApplication::clipboard()->setText(QStringLiteral("10.0.0.1\t102\n10.0.0.2\t103\n"));
        e.clickCell(Read, 2, S7Field::PLC_Address);
        press(Qt::Key_V, Qt::ControlModifier);
    }) << int(Qt::Key_Y);
    QTest::newRow("fill down") << Change([](Editor& e) {
        selectCells(e, Read, 1, S7Field::PLC_Address, 6, S7Field::PLC_Port);
        press(Qt::Key_D, Qt::ControlModifier);
    }) << int(Qt::Key_Z);
    QTest::newRow("empty cells") << Change([](Editor& e) {
        selectCells(e, Read, 1, S7Field::PLC_Address, 2, S7Field::Mnemonic);
        press(Qt::Key_Delete);
    }) << int(Qt::Key_Y);
}

void TestS7Bulk::undoAndRedoEachKindOfChange()
{
    QFETCH(Change, change);
    QFETCH(int, redoKey);

    Editor editor;
    editor.writeFile(protocolFile({ruleRow(Read, {{"Mnemonic", "one"}}), ruleRow(Read, {{"Mnemonic", "two"}})}, {}));
    QVERIFY(editor.open());
    const QList<QStringList> before = listCells(editor.list(Read));
    change(editor);
    QVERIFY(!editor.view(Read)->isEditing());
    const QList<QStringList> after = listCells(editor.list(Read));
    QVERIFY2(after != before, "the change changed nothing");

    undoKey();
    QCOMPARE(listCells(editor.list(Read)), before);
    // Nothing further back: the loaded lists are where the history starts.
    undoKey();
    QCOMPARE(listCells(editor.list(Read)), before);

    const Qt::KeyboardModifiers redo =
        redoKey == Qt::Key_Z ? Qt::ControlModifier | Qt::ShiftModifier : Qt::KeyboardModifiers(Qt::ControlModifier);
    press(redoKey, redo);
    QCOMPARE(listCells(editor.list(Read)), after);
    // The grid shows what the list holds.
    const QModelIndex first = editor.index(Read, 1, S7Field::Mnemonic);
    QCOMPARE(first.data(Qt::DisplayRole).toString(), editor.text(Read, 1, S7Field::Mnemonic));
    QVERIFY(editor.messages.messages.size() <= 1); // only the delete question
}

void TestS7Bulk::historyStartsAfreshAtEveryOpening()
{
    Editor editor;
    QVERIFY(editor.open());
    typeInto(editor, Read, 1, S7Field::Mnemonic, "dropped");
    typeInto(editor, Write, 1, S7Field::Mnemonic, "x"); // on the read tab: goes to the read grid
    editor.showTab(Write);
    typeInto(editor, Write, 1, S7Field::Mnemonic, "write");
    editor.window->reject();

    QVERIFY(editor.open());
    QVERIFY(editor.text(Read, 1, S7Field::Mnemonic).isEmpty());
    editor.clickCell(Read, 2, S7Field::PLC_Port);
    undoKey();
    press(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(listCells(editor.list(Read)), listCells(S7RuleList(Read)));

    // Each grid keeps its own history.
    typeInto(editor, Read, 1, S7Field::Mnemonic, "read");
    editor.showTab(Write);
    typeInto(editor, Write, 1, S7Field::Mnemonic, "write");
    editor.showTab(Read);
    editor.view(Read)->setFocus();
    undoKey();
    QVERIFY(editor.text(Read, 1, S7Field::Mnemonic).isEmpty());
    QCOMPARE(editor.text(Write, 1, S7Field::Mnemonic), QStringLiteral("write"));
}

void TestS7Bulk::rangeCopiesAndPastesAsTabText()
{
    Editor editor;
    QVERIFY(editor.open());
    // A 3 x 4 range as a spreadsheet puts it on the clipboard: PLC Address,
    // PLC Port, PLC Type, Rack.
    QGuiApplication::clipboard()->setText(QStringLiteral("192.168.0.1\t102\tS71200\t0\r\n"
                                                         "192.168.0.2\t102\ts7300\t1\r\n"
                                                         "\"10.0.0.3\"\t\tS71500\t2\r\n"));
    editor.clickCell(Read, 5, S7Field::PLC_Address);
    press(Qt::Key_V, Qt::ControlModifier);
    QVERIFY(editor.messages.messages.isEmpty());
    const QStringList addresses = {"192.168.0.1", "192.168.0.2", "10.0.0.3"};
    const QStringList types = {"S71200", "S7300", "S71500"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(editor.text(Read, 5 + i, S7Field::PLC_Address), addresses[i]);
        QCOMPARE(editor.text(Read, 5 + i, S7Field::PLC_Type), types[i]);
        QCOMPARE(editor.text(Read, 5 + i, S7Field::Rack), QString::number(i));
        QVERIFY(editor.text(Read, 5 + i, S7Field::Slot).isEmpty());
    }
    QCOMPARE(editor.text(Read, 7, S7Field::PLC_Port), QString());
    QVERIFY(editor.text(Read, 8, S7Field::PLC_Address).isEmpty());
    // The pasted cells are selected, the first one current.
    QCOMPARE(editor.view(Read)->selectionModel()->selectedIndexes().size(), 12);
    QCOMPARE(editor.currentRow(Read), 5);

    // Ctrl+C gives the range back, check boxes as Y and N; the range is
    // taken with the keys (a click on a check box would toggle it).
    editor.clickCell(Read, 6, S7Field::PLC_Port);
    press(Qt::Key_Up, Qt::ShiftModifier);
    press(Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(editor.view(Read)->selectionModel()->selectedIndexes().size(), 6);
    press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Y\t192.168.0.1\t102\nY\t192.168.0.2\t102\n"));

    // Pasted at the last row and on the Mnemonic column, the range is cut off
    // there.
    QGuiApplication::clipboard()->setText(QStringLiteral("m1\tbeyond\nm2\tbeyond\n"));
    editor.clickCell(Read, 512, S7Field::Mnemonic);
    press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor.text(Read, 512, S7Field::Mnemonic), QStringLiteral("m1"));
    QCOMPARE(editor.list(Read).cell(512, 0), QStringLiteral("512"));

    // Ctrl+X copies and empties.
    editor.clickCell(Read, 5, S7Field::PLC_Address);
    press(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("192.168.0.1\n"));
    QVERIFY(editor.text(Read, 5, S7Field::PLC_Address).isEmpty());
}

void TestS7Bulk::refusedPasteChangesNothing()
{
    Editor editor;
    QVERIFY(editor.open());
    QGuiApplication::clipboard()->setText(QStringLiteral("10\n1600\n"));
    editor.clickCell(Read, 1, S7Field::Position);
    press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor.messageTexts(),
             QStringList{QStringLiteral("Nothing was changed: row 2, Position: \"1600\" is not one of the values of "
                                        "this column")});
    QVERIFY(editor.text(Read, 1, S7Field::Position).isEmpty());
    QCOMPARE(editor.currentRow(Read), 2);
    // Nothing to undo either.
    typeInto(editor, Read, 1, S7Field::Mnemonic, "kept");
    undoKey();
    undoKey();
    QVERIFY(editor.text(Read, 1, S7Field::Mnemonic).isEmpty());
}

void TestS7Bulk::fillDownAndSeriesAcrossDataTypes()
{
    Editor editor;
    QVERIFY(editor.open());
    const QStringList dataTypes = {"Word", "Word", "Real", "String", "Word", "Real"};
    for (int row = 1; row <= dataTypes.size(); ++row)
        typeInto(editor, Read, row, S7Field::Data_Type, dataTypes[row - 1]);
    typeInto(editor, Read, 4, S7Field::String_Len, "20");
    typeInto(editor, Read, 1, S7Field::PLC_Add, "100");
    typeInto(editor, Read, 1, S7Field::Position, "0");
    typeInto(editor, Read, 1, S7Field::PLC_Address, "192.168.1.10");
    typeInto(editor, Read, 1, S7Field::Mnemonic, "Motor 1");

    // Fill down the address, then a series of PLC Add to Position.
    selectCells(editor, Read, 1, S7Field::PLC_Address, 6, S7Field::PLC_Address);
    press(Qt::Key_D, Qt::ControlModifier);
    selectCells(editor, Read, 1, S7Field::PLC_Add, 6, S7Field::Position);
    press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    selectCells(editor, Read, 1, S7Field::Mnemonic, 6, S7Field::Mnemonic);
    press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY2(editor.messages.messages.isEmpty(), qPrintable(editor.messageTexts().join('|')));

    // Word 2, Word 2, Real 4, String 20, Word 2; in the PLC the String
    // takes 22 bytes.
    const QStringList offsets = {"0", "2", "4", "8", "28", "30"};
    const QStringList plcOffsets = {"0", "2", "4", "8", "30", "32"};
    for (int row = 1; row <= 6; ++row) {
        QCOMPARE(editor.text(Read, row, S7Field::PLC_Address), QStringLiteral("192.168.1.10"));
        QCOMPARE(editor.text(Read, row, S7Field::Position), offsets[row - 1]);
        QCOMPARE(editor.text(Read, row, S7Field::PLC_Add), QString::number(100 + plcOffsets[row - 1].toInt()));
        QCOMPARE(editor.text(Read, row, S7Field::Mnemonic), QStringLiteral("Motor %1").arg(row));
    }
    // Poll time, a column in between, is not touched.
    QVERIFY(editor.text(Read, 2, S7Field::PollTime).isEmpty());

    // Each fill is one step.
    undoKey();
    QCOMPARE(editor.text(Read, 6, S7Field::Mnemonic), QString());
    QCOMPARE(editor.text(Read, 6, S7Field::Position), QStringLiteral("30"));
    undoKey();
    QCOMPARE(editor.text(Read, 6, S7Field::Position), QString());
    QCOMPARE(editor.text(Read, 6, S7Field::PLC_Address), QStringLiteral("192.168.1.10"));

    // A series past the end of a list is refused whole.
    typeInto(editor, Read, 1, S7Field::Position, "1494");
    selectCells(editor, Read, 1, S7Field::Position, 4, S7Field::Position);
    press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    // Word, Word, Real: 1494, 1496, 1498, then 1502.
    QCOMPARE(editor.messageTexts(),
             QStringList{QStringLiteral("Nothing was changed: row 4, Position: \"1502\" is not one of the values of "
                                        "this column")});
    QVERIFY(editor.text(Read, 2, S7Field::Position).isEmpty());
}

void TestS7Bulk::fillKeepsTheSelectionAndTheCurrentCell_data()
{
    QTest::addColumn<bool>("series");
    QTest::newRow("fill down") << false;
    QTest::newRow("fill series") << true;
}

void TestS7Bulk::fillKeepsTheSelectionAndTheCurrentCell()
{
    // As in a spreadsheet the selection and the current cell stay where they
    // were, so the same keys again fill from the same row (a fill that moved
    // them made row 58 count on from 191 instead of 190).
    QFETCH(bool, series);
    Editor editor;
    QVERIFY(editor.open());
    for (int row = 1; row <= 4; ++row)
        typeInto(editor, Read, row, S7Field::Data_Type, QStringLiteral("Word"));
    typeInto(editor, Read, 1, S7Field::PLC_Add, QStringLiteral("184"));
    selectCells(editor, Read, 1, S7Field::PLC_Add, 4, S7Field::PLC_Add);
    const QModelIndexList selected = editor.view(Read)->selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), 4);
    const Qt::KeyboardModifiers keys = series ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;

    press(Qt::Key_D, keys);
    const QStringList expected =
        series ? QStringList{"184", "186", "188", "190"} : QStringList{"184", "184", "184", "184"};
    for (int row = 1; row <= 4; ++row)
        QCOMPARE(editor.text(Read, row, S7Field::PLC_Add), expected[row - 1]);
    QCOMPARE(editor.view(Read)->selectionModel()->selectedIndexes(), selected);
    QCOMPARE(editor.currentRow(Read), 4);
    QCOMPARE(editor.list(Read).fieldAt(editor.currentColumn(Read)), S7Field::PLC_Add);

    press(Qt::Key_D, keys);
    for (int row = 1; row <= 4; ++row)
        QCOMPARE(editor.text(Read, row, S7Field::PLC_Add), expected[row - 1]);
}

void TestS7Bulk::ctrlArrowsGoToTheFilledEnds()
{
    Editor editor;
    QList<QByteArray> rows;
    for (int i = 1; i <= 7; ++i)
        rows.append(ruleRow(Read, {{"Mnemonic", i <= 4 ? QStringLiteral("m%1").arg(i) : QString()}}));
    editor.writeFile(protocolFile(rows, {}));
    QVERIFY(editor.open());
    S7GridView* view = editor.view(Read);
    const auto selectedRows = [view] {
        QList<int> rowsOfSelection;
        for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
            rowsOfSelection.append(S7GridModel::tableRow(index));
        std::sort(rowsOfSelection.begin(), rowsOfSelection.end());
        return rowsOfSelection;
    };

    // Ctrl+Down and Ctrl+Up: to the last and first filled row of the column.
    editor.clickCell(Read, 2, S7Field::Mnemonic);
    press(Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(editor.currentRow(Read), 4);
    QCOMPARE(selectedRows(), QList<int>{4});
    press(Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(editor.currentRow(Read), 1);
    // A check-box column, where every row is ticked, goes by the rules.
    editor.clickCell(Read, 2, S7Field::Swap);
    press(Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(editor.currentRow(Read), 7);

    // With Shift the selection grows there from where it started, and a fill
    // takes it: a poll time for every rule in four keys.
    typeInto(editor, Read, 2, S7Field::PollTime, QStringLiteral("500"));
    editor.clickCell(Read, 2, S7Field::PollTime);
    press(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor.currentRow(Read), 7);
    QCOMPARE(selectedRows(), (QList<int>{2, 3, 4, 5, 6, 7}));
    press(Qt::Key_D, Qt::ControlModifier);
    for (int row = 2; row <= 7; ++row)
        QCOMPARE(editor.text(Read, row, S7Field::PollTime), QStringLiteral("500"));
    QCOMPARE(editor.text(Read, 8, S7Field::PollTime), QString());
    QCOMPARE(editor.text(Read, 1, S7Field::PollTime), QStringLiteral("1000"));
    // Ctrl+Shift+Up from the bottom of that block reaches back to row 1.
    press(Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor.currentRow(Read), 1);
    QCOMPARE(selectedRows(), (QList<int>{1, 2}));
}

void TestS7Bulk::findMovesToEachMatch()
{
    Editor editor;
    editor.writeFile(protocolFile({ruleRow(Read, {{"Mnemonic", "Boiler pressure"}}),
                                   ruleRow(Read, {{"Mnemonic", "Pump"}, {"PLC_Address", "192.168.1.11"}}),
                                   ruleRow(Read, {{"Mnemonic", "Boiler temperature"}})},
                                  {ruleRow(Write, {{"Mnemonic", "boiler set point"}})}));
    QVERIFY(editor.open());
    auto* bar = editor.window->findChild<S7FindBar*>(QStringLiteral("P_Find"));
    QVERIFY(bar);
    QVERIFY(!bar->isVisible());
    editor.clickCell(Read, 1, S7Field::PLC_Port);

    press(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), bar->edit());
    typeKeys(QStringLiteral("boiler"));
    auto* count = editor.window->findChild<QLabel*>(QStringLiteral("L_Find_Count"));
    QCOMPARE(editor.currentRow(Read), 1);
    QCOMPARE(editor.currentColumn(Read), editor.list(Read).columnOf(S7Field::Mnemonic));
    QCOMPARE(count->text(), QStringLiteral("1 / 2"));

    press(Qt::Key_Return);
    QCOMPARE(editor.currentRow(Read), 3);
    QCOMPARE(count->text(), QStringLiteral("2 / 2"));
    press(Qt::Key_Return); // round to the first again
    QCOMPARE(editor.currentRow(Read), 1);
    press(Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(editor.currentRow(Read), 3);
    // The focus stays in the bar, so Enter goes on finding.
    QCOMPARE(QApplication::focusWidget(), bar->edit());

    // Addresses and every other text are found as well.
    bar->edit()->clear();
    typeKeys(QStringLiteral("168.1.11"));
    QCOMPARE(editor.currentRow(Read), 2);
    QCOMPARE(editor.currentColumn(Read), editor.list(Read).columnOf(S7Field::PLC_Address));
    QCOMPARE(count->text(), QStringLiteral("1 / 1"));
    typeKeys(QStringLiteral("9"));
    QCOMPARE(count->text(), QStringLiteral("No match"));
    QCOMPARE(editor.currentRow(Read), 2);

    // Esc closes the bar and gives the grid the focus back; F3 goes on.
    press(Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QVERIFY(editor.window->isVisible());
    QCOMPARE(QApplication::focusWidget(), editor.view(Read));
    press(Qt::Key_F, Qt::ControlModifier);
    bar->edit()->selectAll();
    typeKeys(QStringLiteral("boiler"));
    editor.showTab(Write);
    editor.view(Write)->setFocus();
    press(Qt::Key_F3);
    QCOMPARE(editor.currentRow(Write), 1);
    QCOMPARE(editor.currentColumn(Write), editor.list(Write).columnOf(S7Field::Mnemonic));
    QCOMPARE(count->text(), QStringLiteral("1 / 1"));
}

// Find and replace with the keys and the mouse: Ctrl+H, the texts typed,
// Replace All over the list or the selection as one step of Undo, letter
// case and whole cells, a list cell that refuses the text, Replace one by one.
void TestS7Bulk::replaceChangesMatchesInOneStep()
{
    Editor editor;
    editor.writeFile(protocolFile({ruleRow(Read, {{"PLC_Address", "10.0.0.1"}, {"Mnemonic", "Line 1 pump"}}),
                                   ruleRow(Read, {{"PLC_Address", "10.0.0.1"}, {"Mnemonic", "line 1 valve"}}),
                                   ruleRow(Read, {{"PLC_Address", "10.0.0.2"}, {"Mnemonic", "Line 2"}})},
                                  {}));
    QVERIFY(editor.open());
    auto* bar = editor.window->findChild<S7FindBar*>(QStringLiteral("P_Find"));
    auto* replaceEdit = bar->findChild<QLineEdit*>(QStringLiteral("E_Replace"));
    auto* replaceAll = bar->findChild<QPushButton*>(QStringLiteral("Btn_Replace_All"));
    auto* note = editor.window->findChild<QLabel*>(QStringLiteral("L_Note"));
    const auto tick = [](QCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
    };
    const auto replaceWith = [&](const QString& text) {
        QTest::mouseClick(replaceEdit, Qt::LeftButton);
        replaceEdit->selectAll();
        typeKeys(text);
    };
    const auto find = [&](const QString& text) {
        QTest::mouseClick(bar->edit(), Qt::LeftButton);
        bar->edit()->selectAll();
        typeKeys(text);
    };
    const auto addresses = [&] {
        return QStringList{editor.text(Read, 1, S7Field::PLC_Address), editor.text(Read, 2, S7Field::PLC_Address),
                           editor.text(Read, 3, S7Field::PLC_Address)};
    };

    editor.clickCell(Read, 1, S7Field::PLC_Port);
    press(Qt::Key_H, Qt::ControlModifier);
    QVERIFY(bar->isVisible());
    QVERIFY(replaceEdit->isVisible());
    QCOMPARE(QApplication::focusWidget(), bar->edit());
    typeKeys(QStringLiteral("10.0.0.1"));
    replaceWith(QStringLiteral("10.0.1.1"));
    QTest::mouseClick(replaceAll, Qt::LeftButton);
    QCOMPARE(addresses(), QStringList({"10.0.1.1", "10.0.1.1", "10.0.0.2"}));
    QCOMPARE(note->text(), QStringLiteral("2 cells changed."));
    // To look at the bar: GC_SCREENSHOT_DIR=folder keeps a picture of it.
    if (const QString pictures = qEnvironmentVariable("GC_SCREENSHOT_DIR"); !pictures.isEmpty())
        editor.window->grab().save(QDir(pictures).filePath(QStringLiteral("replace.png")));
    // One step of Undo takes all of it back.
    editor.view(Read)->setFocus();
    press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(addresses(), QStringList({"10.0.0.1", "10.0.0.1", "10.0.0.2"}));

    // Part of a cell, in the letter case typed.
    tick(bar->findChild<QCheckBox*>(QStringLiteral("CB_Match_Case")));
    find(QStringLiteral("Line 1"));
    replaceWith(QStringLiteral("Line 9"));
    QTest::mouseClick(replaceAll, Qt::LeftButton);
    QCOMPARE(editor.text(Read, 1, S7Field::Mnemonic), QStringLiteral("Line 9 pump"));
    QCOMPARE(editor.text(Read, 2, S7Field::Mnemonic), QStringLiteral("line 1 valve"));

    // A list cell takes only a text of its list: refused, with row, column
    // and text, and nothing changes.
    tick(bar->findChild<QCheckBox*>(QStringLiteral("CB_Whole_Cell")));
    find(QStringLiteral("Word"));
    replaceWith(QStringLiteral("Wort"));
    QTest::mouseClick(replaceAll, Qt::LeftButton);
    QCOMPARE(editor.messages.messages.size(), 1);
    QVERIFY2(editor.messageTexts().first().contains(QStringLiteral("\"Wort\"")),
             qPrintable(editor.messageTexts().first()));
    QVERIFY(editor.messageTexts().first().contains(QStringLiteral("1")));
    QCOMPARE(editor.text(Read, 1, S7Field::Data_Type), QStringLiteral("Word"));
    QCOMPARE(editor.text(Read, 3, S7Field::Data_Type), QStringLiteral("Word"));
    replaceWith(QStringLiteral("DWord"));
    QTest::mouseClick(replaceAll, Qt::LeftButton);
    QCOMPARE(editor.text(Read, 3, S7Field::Data_Type), QStringLiteral("DWord"));
    QCOMPARE(note->text(), QStringLiteral("3 cells changed."));

    // Within the selection only: rows 2 and 3 of the address column,
    // selected once the texts are typed (typing in the bar goes to a match).
    tick(bar->findChild<QCheckBox*>(QStringLiteral("CB_Whole_Cell")));
    find(QStringLiteral("10.0.0"));
    replaceWith(QStringLiteral("172.16.0"));
    editor.clickCell(Read, 2, S7Field::PLC_Address);
    QTest::mouseClick(editor.view(Read)->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      editor.cellCentre(Read, 3, S7Field::PLC_Address));
    QTest::mouseClick(replaceAll, Qt::LeftButton);
    QCOMPARE(addresses(), QStringList({"10.0.0.1", "172.16.0.1", "172.16.0.2"}));

    // Replace, one match at a time: Enter in the replacement replaces the
    // current match and goes to the next.
    find(QStringLiteral("172.16.0.2"));
    QCOMPARE(editor.currentRow(Read), 3);
    replaceWith(QStringLiteral("10.0.0.3"));
    press(Qt::Key_Return);
    QCOMPARE(addresses(), QStringList({"10.0.0.1", "172.16.0.1", "10.0.0.3"}));
}

void TestS7Bulk::deleteEmptiesTheSelection()
{
    Editor editor;
    editor.writeFile(protocolFile({ruleRow(Read, {{"Swap", "Y"}}), ruleRow(Read), ruleRow(Read)}, {}));
    QVERIFY(editor.open());
    // Every column, check boxes included, with the keys.
    editor.clickCell(Read, 1, S7Field::PLC_Address);
    press(Qt::Key_Home);
    press(Qt::Key_End, Qt::ShiftModifier);
    press(Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(editor.view(Read)->selectionModel()->selectedIndexes().size(), 2 * 19);
    press(Qt::Key_Delete);
    for (int row = 1; row <= 2; ++row) {
        QVERIFY(editor.text(Read, row, S7Field::PLC_Address).isEmpty());
        QVERIFY(editor.text(Read, row, S7Field::Position).isEmpty());
        QVERIFY(editor.text(Read, row, S7Field::Mnemonic).isEmpty());
        QCOMPARE(editor.text(Read, row, S7Field::Enable), QStringLiteral("Y"));
    }
    QCOMPARE(editor.text(Read, 1, S7Field::Swap), QStringLiteral("Y"));
    QCOMPARE(editor.text(Read, 3, S7Field::Mnemonic), QStringLiteral("rule"));
    undoKey();
    QCOMPARE(editor.text(Read, 1, S7Field::Mnemonic), QStringLiteral("rule"));
    QCOMPARE(editor.text(Read, 2, S7Field::PLC_Address), QStringLiteral("192.168.1.10"));
}

void TestS7Bulk::importAsksBeforeItReplacesRules_data()
{
    QTest::addColumn<int>("rulesHeld");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("note"); // empty: nothing came in

    const QByteArray utf8 = "PLC_Address,Mnemonic\r\n10.0.0.1,K\xC3\xBChlwasser\r\n10.0.0.2,\xC3\x9C"
                            "berdruck\r\n";
    const QByteArray windows1252 = "PLC_Address;Mnemonic\r\n10.0.0.1;K\xFChlwasser 40\xB0\r\n10.0.0.2;\xDC"
                                   "berdruck\r\n";
    QTest::newRow("three rules, Yes") << 3 << true << utf8 << "2 rows came in from %1.";
    QTest::newRow("three rules, No") << 3 << false << utf8 << "";
    QTest::newRow("no rules: no question") << 0 << false << utf8 << "2 rows came in from %1.";
    QTest::newRow("Windows-1252 file")
        << 0 << false << windows1252
        << "2 rows came in from %1. The file is not UTF-8 and was read as Windows-1252: check its special characters "
           "(\u00E4, \u00E9, \u00B0).";
}

void TestS7Bulk::importAsksBeforeItReplacesRules()
{
    QFETCH(int, rulesHeld);
    QFETCH(bool, answer);
    QFETCH(QByteArray, csv);
    QFETCH(QString, note);

    Editor editor;
    QList<QByteArray> rows;
    for (int i = 0; i < rulesHeld; ++i)
        rows.append(ruleRow(Read, {{"Mnemonic", QStringLiteral("old %1").arg(i + 1)}}));
    editor.writeFile(protocolFile(rows, {}));
    const QString file = editor.dir.filePath(QStringLiteral("Kühlung.csv"));
    writeBytes(file, csv);
    QVERIFY(editor.open());
    const QList<QStringList> before = listCells(editor.list(Read));

    editor.messages.answers = {answer};
    editor.messages.chosenFiles = {file};
    editor.click("Btn_ImportCsv");

    const QString shown = QDir::toNativeSeparators(file);
    if (rulesHeld > 0)
        QCOMPARE(
            editor.messageTexts(),
            QStringList{QStringLiteral("Replace the %1 read rules with the 2 rules of %2?").arg(rulesHeld).arg(shown)});
    else
        QVERIFY2(editor.messages.messages.isEmpty(), qPrintable(editor.messageTexts().join('|')));
    auto* line = editor.window->findChild<QLabel*>(QStringLiteral("L_Note"));
    QVERIFY(line);
    if (note.isEmpty()) {
        QCOMPARE(listCells(editor.list(Read)), before);
        QVERIFY(!line->isVisible());
        return;
    }
    QVERIFY(editor.text(Read, 1, S7Field::Mnemonic).startsWith(QStringLiteral("K\u00FChlwasser")));
    QCOMPARE(editor.text(Read, 2, S7Field::Mnemonic), QStringLiteral("\u00DCberdruck"));
    QVERIFY(editor.text(Read, 3, S7Field::Mnemonic).isEmpty());
    QVERIFY(line->isVisible());
    QCOMPARE(line->text(), note.arg(shown));
    // The next opening starts without it.
    editor.messages.answers = {true};
    editor.window->reject();
    QVERIFY(editor.open());
    QVERIFY(!line->isVisible());
}

void TestS7Bulk::importFillsTheGridAsOneStep()
{
    Editor editor;
    editor.writeFile(protocolFile({ruleRow(Read)}, {ruleRow(Write, {{"Mnemonic", "w1"}}), ruleRow(Write)}));
    const QString csv = editor.dir.filePath(QStringLiteral("list.csv"));
    writeBytes(csv, "mnemonic;PLC_Address;Position\r\nFirst;10.0.0.1;4\r\n\"Se;cond\";10.0.0.2;6\r\n");
    QVERIFY(editor.open());
    editor.showTab(Write);
    const QList<QStringList> before = listCells(editor.list(Write));

    editor.messages.chosenFiles = {csv};
    editor.click("Btn_ImportCsv");
    // The list held rules: the import asked first (and was told Yes).
    QCOMPARE(
        editor.messageTexts(),
        QStringList{
            QStringLiteral("Replace the 2 write rules with the 2 rules of %1?").arg(QDir::toNativeSeparators(csv))});
    QCOMPARE(editor.text(Write, 1, S7Field::Mnemonic), QStringLiteral("First"));
    QCOMPARE(editor.text(Write, 2, S7Field::Mnemonic), QStringLiteral("Se;cond"));
    QCOMPARE(editor.text(Write, 2, S7Field::Position), QStringLiteral("6"));
    QCOMPARE(editor.text(Write, 2, S7Field::Enable), QStringLiteral("Y"));
    QVERIFY(editor.text(Write, 2, S7Field::PollTime).isEmpty());
    // The read list is the other tab's: untouched. The file is saved by OK only.
    QCOMPARE(editor.text(Read, 1, S7Field::Mnemonic), QStringLiteral("rule"));
    QVERIFY(editor.savedFile().contains("w1"));
    QCOMPARE(QApplication::focusWidget(), editor.view(Write));

    undoKey();
    QCOMPARE(listCells(editor.list(Write)), before);

    // A file that is refused changes nothing and says where it is wrong.
    editor.messages.messages.clear();
    writeBytes(csv, "Mnemonic,Colour\r\nx,red\r\n");
    editor.messages.chosenFiles = {csv};
    editor.click("Btn_ImportCsv");
    QCOMPARE(editor.messages.messages.size(), 1);
    QVERIFY2(editor.messages.messages.first().text.contains(QStringLiteral("Colour")),
             qPrintable(editor.messages.messages.first().text));
    QCOMPARE(listCells(editor.list(Write)), before);
    // A cancelled dialog does nothing.
    editor.messages.messages.clear();
    editor.click("Btn_ImportCsv");
    QVERIFY(editor.messages.messages.isEmpty());
    QCOMPARE(listCells(editor.list(Write)), before);
}

void TestS7Bulk::exportWritesTheGridAsItStands()
{
    Editor editor;
    editor.state.Conf_Folder = editor.dir.path();
    editor.writeFile(protocolFile({ruleRow(Read, {{"Mnemonic", "a, &quot;b&quot;"}})}, {}));
    QVERIFY(editor.open());
    typeInto(editor, Read, 2, S7Field::PLC_Address, "10.1.1.1"); // not saved yet: exported all the same
    const QString csv = editor.dir.filePath(QStringLiteral("out.csv"));
    editor.messages.chosenFiles = {csv};
    editor.click("Btn_ExportCsv");
    QVERIFY2(editor.messages.messages.isEmpty(), qPrintable(editor.messageTexts().join('|')));
    QCOMPARE(editor.messages.fileDialogs.size(), 1);
    QVERIFY2(editor.messages.fileDialogs.first().endsWith(QStringLiteral("S7comm_Read.csv")),
             qPrintable(editor.messages.fileDialogs.first()));
    const QByteArray written = readBytes(csv);
    QVERIFY(written.startsWith("Enable,PLC_Address,PLC_Port,PLC_Type,Rack,Slot,Data_Type,String_Len,"));
    QVERIFY(written.contains("\"a, \"\"b\"\"\"\r\n"));
    QVERIFY(written.endsWith("Y,10.1.1.1,,,,,,,,,,,,,,,,,\r\n"));

    // An export that cannot be written says so.
    editor.messages.chosenFiles = {editor.dir.filePath(QStringLiteral("missing/out.csv"))};
    editor.click("Btn_ExportCsv");
    QCOMPARE(editor.messages.messages.size(), 1);
    QVERIFY2(editor.messages.messages.first().text.startsWith(QStringLiteral("The CSV file was not saved: ")),
             qPrintable(editor.messages.messages.first().text));
}

void TestS7Bulk::rowButtonsTellTheirKeysAndKeepTheFocusInTheGrid()
{
    Editor editor;
    QVERIFY(editor.open());
    QCOMPARE(editor.button("Btn_InsRow")->toolTip(), QStringLiteral("Insert a Row in the Table (Ctrl+Ins)"));
    QCOMPARE(editor.button("Btn_DelRow")->toolTip(), QStringLiteral("Delete the Selected Row in the table (Ctrl+Del)"));
    QVERIFY(editor.button("Btn_CopyRow")->toolTip().endsWith(QStringLiteral("(Ctrl+Shift+C)")));
    QVERIFY(editor.button("Btn_PasteRow")->toolTip().endsWith(QStringLiteral("(Ctrl+Shift+V)")));

    for (const char* name : {"Btn_InsRow", "Btn_CopyRow", "Btn_PasteRow", "Btn_DelRow"}) {
        editor.clickCell(Read, 3, S7Field::Mnemonic);
        editor.click(name);
        QVERIFY2(QApplication::focusWidget() == editor.view(Read), name);
    }
    // The context menu of a grid lists the commands with their keys.
    const QList<QAction*> actions = editor.view(Read)->actions();
    QStringList shown;
    for (const QAction* action : actions) {
        if (!action->isSeparator())
            shown.append(action->text() + QLatin1Char(' ') + action->shortcut().toString());
    }
    QVERIFY2(shown.contains(QStringLiteral("Undo Ctrl+Z")), qPrintable(shown.join(", ")));
    QVERIFY2(shown.contains(QStringLiteral("Fill Series Ctrl+Shift+D")), qPrintable(shown.join(", ")));
    QVERIFY2(shown.contains(QStringLiteral("Find Ctrl+F")), qPrintable(shown.join(", ")));
}

QTEST_MAIN(TestS7Bulk)
#include "tst_s7bulk.moc"
