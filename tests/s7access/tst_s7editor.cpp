/*
 * Qt Test cases that drive the S7comm Access editor window from opening to saving. Each case
 * builds an Editor around a temporary protocol file and a FakeMessageService, opens the window,
 * acts through its buttons, keys, mouse, grid models and accessibility interface, and then checks
 * the grids, the messages shown and the bytes saved. The fixture counts rules from 1 while the
 * grid models count rows from 0, so rule 4 is model row 3; column 0 holds the row number and
 * cannot be edited. Answers to confirmations are queued in messages.answers before the action that
 * asks, and each question takes the next one in order. The last cases build the main window and
 * its child windows themselves instead of using the fixture.
 */
#include "app/AppWindows.h"
#include "app/SharedState.h"
#include "app/TFQuendileFirmWare.h"
#include "s7access/S7GridModel.h"
#include "s7access/S7GridView.h"
#include "s7access/S7ValueSets.h"
#include "s7access/TFS7_Protocol_Set_Access.h"

#include "FakeMessageService.h"
#include "GuiTestSupport.h"
#include "S7EditorFixture.h"
#include "TestSupport.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <functional>
#include <memory>

using namespace testsupport;

using guitest::whenModalOpens;

using namespace s7editortest;

// Registers S7ListKind with the meta-type system so that data-driven cases can hold it in a QTest
// column and read it back with QFETCH.
Q_DECLARE_METATYPE(S7ListKind)

class TestS7Editor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Opening, loading, closing and saving the whole window.
    void opensWithFreshGridsAndTheReadTab();
    void loadFaultIsReportedAndTheWindowOpens();
    void cancelDropsTheEditsAndReopeningReloads();
    void okOnEmptyGridsWritesTwoEmptySections();
    void okRefusesAFileNoLoaderWouldRead();
    void okWaitsForAConfigurationInUse();
    void firstShowLeavesNoValueClipped();

    // Row buttons and row selection on the grid of the active tab.
    void copyIsPastedOnlyIntoItsOwnGrid();
    void pasteAsksOnlyOverAUsedRow_data();
    void pasteAsksOnlyOverAUsedRow();
    void deleteAndInsertRows();
    void clickOnARowNumberSelectsTheRow();

    // Checks and questions that OK runs before it writes, and where they leave the focus.
    void checkFailureShowsItsMessageWithoutSwitchingTabs();
    void failedCheckInTheActiveGridMovesToTheField_data();
    void failedCheckInTheActiveGridMovesToTheField();
    void saveFailureKeepsTheWindowOpen();
    void rowsBelowTheListEndAreAskedAbout_data();
    void rowsBelowTheListEndAreAskedAbout();

    // Keyboard and mouse navigation, leaving the window, and column sizing.
    void tabMovesFromCellToCell_data();
    void tabMovesFromCellToCell();
    void tabsAndSpacesNeverReachAButton();
    void ctrlTabLeavesTheGrid_data();
    void ctrlTabLeavesTheGrid();
    void cancelEscAndCloseAskBeforeDroppingEdits_data();
    void cancelEscAndCloseAskBeforeDroppingEdits();
    void enterMovesToTheNextCell_data();
    void enterMovesToTheNextCell();
    void enterCommitsTheEditBeforeMoving();
    void doubleClickOnAHeaderSizesTheColumn_data();
    void doubleClickOnAHeaderSizesTheColumn();
    void clippedValuesShowInFullUnderThePointer();

    // Cell editors for text, drop-down list and check-box cells.
    void editingWithTheKeyboard();
    void editingWithTheMouse();
    void listCellTakesExactlyWhatIsTyped_data();
    void listCellTakesExactlyWhatIsTyped();
    void refusedListTextHoldsTheButtons();
    void deleteOrBackspaceEmptiesTheCell_data();
    void deleteOrBackspaceEmptiesTheCell();

    // An accessibility walk over every cell of a grid.
    void everyCellAnswersAScreenReader_data();
    void everyCellAnswersAScreenReader();

    // Cases that build the main window themselves.
    void languageChangeReachesTheWindow();
    void mainWindowOpensTheEditor();
};

// The window object is reused between openings, so each opening must rebuild both grids and the
// tab choice. The case leaves the write tab current, rejects, reopens and expects the read tab
// again. With no protocol file written, each grid has 512 rows: 20 columns for read and 22 for
// write. Column 0 is the read-only row number, Enable is ticked and every other cell is empty.
void TestS7Editor::opensWithFreshGridsAndTheReadTab()
{
    Editor editor;
    QVERIFY(editor.open());
    // Leave it on the write tab, with an edit: the next opening starts over.
    editor.showTab(Write);
    QCOMPARE(editor.tabs()->currentIndex(), 1);
    editor.window->reject();
    QVERIFY(editor.open());

    QCOMPARE(editor.window->windowTitle(), QStringLiteral("S7comm Access"));
    QCOMPARE(editor.tabs()->currentIndex(), 0);
    QCOMPARE(editor.tabs()->tabText(0), QStringLiteral("S7comm Read"));
    QCOMPARE(editor.tabs()->tabText(1), QStringLiteral("S7comm Write"));
    // Neither grid may paste right after opening, because the copy flags start false at each
    // opening.
    QVERIFY(!editor.window->Do_Copy_In_Read);
    QVERIFY(!editor.window->Do_Copy_In_Write);
    QVERIFY(editor.messages.messages.isEmpty());

    for (S7ListKind kind : {Read, Write}) {
        const S7GridModel* model = editor.model(kind);
        // Each tab has 512 rows, whatever the file holds; the write grid has two more columns than
        // the read grid.
        QCOMPARE(model->rowCount(), 512);
        QCOMPARE(model->columnCount(), kind == Read ? 20 : 22);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("N"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Enable"));
        QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
        QCOMPARE(model->headerData(511, Qt::Vertical).toString(), QStringLiteral("512"));
        // Column 0 only shows the row number, so it carries no ItemIsEditable flag.
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
        for (int row = 0; row < model->rowCount(); ++row) {
            // Every row starts enabled. Enable is the only cell with content in a fresh row, and
            // it is reported as a check state rather than as text.
            QCOMPARE(model->data(model->index(row, 1), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
            for (int column = 2; column < model->columnCount(); ++column)
                QVERIFY(model->data(model->index(row, column), Qt::EditRole).toString().isEmpty());
        }
        // The position list offers every byte of the data array.
        const S7RuleList& list = editor.list(kind);
        // The Position column's list editor holds 1500 entries, the texts 0 to 1499 in order.
        const QStringList& positions = list.columnEditor(list.columnOf(S7Field::Position)).entries;
        QCOMPARE(positions.size(), 1500);
        QCOMPARE(positions.first(), QStringLiteral("0"));
        QCOMPARE(positions.last(), QStringLiteral("1499"));
        // The focus starts on the first cell of each grid.
        QCOMPARE(editor.currentRow(kind), 1);
        QCOMPARE(editor.currentColumn(kind), 1);
    }
    // Header tooltips come from the ToolTipRole. The row-number column has none, so its
    // ToolTipRole value is invalid.
    QCOMPARE(editor.model(Read)->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(),
             QStringLiteral("Insert the IP Address of PLC"));
    QCOMPARE(editor.model(Write)->headerData(16, Qt::Horizontal, Qt::ToolTipRole).toString(),
             QStringLiteral("Enable or Disable the Possibility to Send the Write S7 Request when Arrive a Commnad"));
    QVERIFY(!editor.model(Read)->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

// A file that breaks off inside the read list still opens the window. The rules read before the
// fault are shown, the faulty row and those after it are not, and the write list stays as a fresh
// grid.
void TestS7Editor::loadFaultIsReportedAndTheWindowOpens()
{
    Editor editor;
    // Row 2 of the read list has no PLC_Port.
    editor.writeFile(readBytes(fixture(QStringLiteral("s7access/missing_attribute.xml"))));
    QVERIFY(editor.open());

    // QTRY_COMPARE waits for the error, which need not be there yet when open() returns; exactly
    // one message must arrive, and it must name the missing attribute.
    QTRY_COMPARE(editor.messages.messages.size(), 1);
    QCOMPARE(editor.messages.messages.first().kind, FakeMessageService::Kind::Error);
    QVERIFY2(editor.messages.messages.first().text.contains(QStringLiteral("PLC_Port")),
             qPrintable(editor.messages.messages.first().text));
    QVERIFY(editor.window->isVisible());
    QCOMPARE(editor.text(Read, 1, S7Field::Mnemonic), QStringLiteral("first"));
    QCOMPARE(editor.text(Read, 3, S7Field::PLC_Address), QString());
    QCOMPARE(editor.text(Write, 1, S7Field::PLC_Address), QString());
    // Enable reads "Y" as in a fresh row, which shows the write list was not filled from the
    // faulty file.
    QCOMPARE(editor.text(Write, 1, S7Field::Enable), QStringLiteral("Y"));
}

// Edits go straight through the model's setData, as a delegate would commit them. Cancel must ask
// before dropping them and must leave the file as written, byte for byte. A second opening must
// read the file again rather than show the dropped values.
void TestS7Editor::cancelDropsTheEditsAndReopeningReloads()
{
    Editor editor;
    const QByteArray file = protocolFile({ruleRow(Read, {{"Mnemonic", "boiler"}})}, {});
    editor.writeFile(file);
    QVERIFY(editor.open());
    QCOMPARE(editor.text(Read, 1, S7Field::Mnemonic), QStringLiteral("boiler"));

    QVERIFY(editor.model(Read)->setData(editor.index(Read, 1, S7Field::Mnemonic), QStringLiteral("changed")));
    QVERIFY(editor.model(Read)->setData(editor.index(Read, 5, S7Field::PLC_Address), QStringLiteral("10.0.0.1")));
    editor.click("Btn_Cancel");
    QVERIFY(!editor.window->isVisible());
    QCOMPARE(editor.window->result(), int(QDialog::Rejected));
    QCOMPARE(editor.messageTexts(), QStringList{QStringLiteral("Discard your changes?")});
    // savedFile() is compared with the bytes written before opening, so any write on Cancel would
    // show up here.
    QCOMPARE(editor.savedFile(), file);

    QVERIFY(editor.open());
    QCOMPARE(editor.text(Read, 1, S7Field::Mnemonic), QStringLiteral("boiler"));
    QCOMPARE(editor.text(Read, 5, S7Field::PLC_Address), QString());
    // Checks the model as well as the rule list behind it, so a model that kept the dropped value
    // would be caught.
    QCOMPARE(editor.model(Read)->data(editor.index(Read, 1, S7Field::Mnemonic)).toString(), QStringLiteral("boiler"));
}

// OK with nothing entered writes Empty_File, a file with an empty read section and an empty write
// section, without asking or reporting anything.
void TestS7Editor::okOnEmptyGridsWritesTwoEmptySections()
{
    Editor editor;
    QVERIFY(editor.open());
    editor.click("Btn_OK");
    QVERIFY(editor.messages.messages.isEmpty());
    QVERIFY(!editor.window->isVisible());
    QCOMPARE(editor.window->result(), int(QDialog::Accepted));
    QCOMPARE(editor.savedFile(), Empty_File);
}

// Each value is near the widest its column takes. The first show must size every column so that
// its header and both rows fit.
void TestS7Editor::firstShowLeavesNoValueClipped()
{
    Editor editor;
    // The widest texts each column offers or usually holds; a Mnemonic of
    // 40 characters names a plant, a machine and a value.
    editor.writeFile(protocolFile(
        {ruleRow(Read, {{"Mnemonic", "Line 2 press 4 hydraulic oil temperature"},
                        {"PLC_Address", "255.255.255.255"},
                        {"PLC_Port", "65535"},
                        {"PLC_Type", "Logo0BA8"},
                        {"Data_Type", "String"},
                        {"String_Len", "250"},
                        {"Data_Identifier", "SDB"},
                        {"DB_Number", "65535"},
                        {"PLC_Area", "Direct peripheral access (P)"},
                        {"PLC_Add", "65535"},
                        {"PollTime", "100000000"},
                        {"Position", "1499"}}),
         ruleRow(Read, {{"PLC_Area", "Flags (M) (Merker)"}, {"Data_Type", "DWord"}, {"PLC_Type", "S71500"}})},
        {ruleRow(Write, {{"PLC_Address", "255.255.255.255"}, {"PLC_Area", "Direct peripheral access (P)"}})}));
    QVERIFY(editor.open());

    for (S7ListKind kind : {Read, Write}) {
        S7GridView* view = editor.view(kind);
        const S7GridModel* model = editor.model(kind);
        const QFontMetrics metrics = view->fontMetrics();
        // Column 0, the row number, is left out.
        for (int column = 1; column < model->columnCount(); ++column) {
            const QString header = model->headerData(column, Qt::Horizontal).toString();
            QVERIFY2(view->columnWidth(column) >= view->horizontalHeader()->sectionSizeHint(column),
                     qPrintable(header));
            // Only rows 0 and 1 hold data in the read grid; in the write grid, row 1 is a fresh
            // rule.
            for (int row = 0; row < 2; ++row) {
                const QString value = model->data(model->index(row, column)).toString();
                // The 4 pixels leave room for the cell margins. For example, a value with an
                // advance of 120 needs a column at least 124 wide.
                QVERIFY2(metrics.horizontalAdvance(value) + 4 <= view->columnWidth(column),
                         qPrintable(header + QStringLiteral(": ") + value));
            }
        }
    }
}

// The copy buffer lives in the shared state and holds one row's data cells, so its size shows
// which grid filled it. The right to paste belongs to one grid. A Copy sets it, and a copy in the
// other grid or a new opening clears it.
void TestS7Editor::copyIsPastedOnlyIntoItsOwnGrid()
{
    Editor editor;
    editor.writeFile(protocolFile({ruleRow(Read, {{"Mnemonic", "source"}})}, {ruleRow(Write)}));
    QVERIFY(editor.open());

    editor.clickCell(Read, 1, S7Field::PLC_Address);
    editor.click("Btn_CopyRow");
    QVERIFY(editor.window->Do_Copy_In_Read);
    QVERIFY(!editor.window->Do_Copy_In_Write);
    // The buffer has 19 entries, one for each of the 20 read columns except the row number; the
    // write grid gives 21 later. The last entry is the Mnemonic, the last data column.
    QCOMPARE(editor.state.Row_Copy_Buffer.size(), 19);
    QCOMPARE(editor.state.Row_Copy_Buffer.last(), QStringLiteral("source"));

    // The write grid takes no row of the read grid.
    editor.showTab(Write);
    editor.clickCell(Write, 3, S7Field::PLC_Address);
    editor.click("Btn_PasteRow");
    // The refusal is an error message, and the target row stays as it was.
    QCOMPARE(editor.messageTexts(), QStringList{QStringLiteral("Error!!! Copy a valid row before Paste it")});
    QCOMPARE(editor.text(Write, 3, S7Field::PLC_Address), QString());

    // The read grid does, at its own current row.
    editor.messages.messages.clear();
    editor.showTab(Read);
    editor.clickCell(Read, 4, S7Field::Mnemonic);
    // The spy starts after the refused paste, so it counts only the paste into the read grid.
    QSignalSpy changed(editor.model(Read), &QAbstractItemModel::dataChanged);
    editor.click("Btn_PasteRow");
    QVERIFY(editor.messages.messages.isEmpty());
    QCOMPARE(editor.text(Read, 4, S7Field::Mnemonic), QStringLiteral("source"));
    QCOMPARE(editor.text(Read, 4, S7Field::PLC_Address), QStringLiteral("192.168.1.10"));
    // A single dataChanged covers model row 3 alone, that is rule 4; both its top-left and
    // bottom-right index name that row.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 3);
    QCOMPARE(changed.first().at(1).value<QModelIndex>().row(), 3);

    // The copy outlives the window, the right to paste it does not. (The
    // paste changed the list, so Cancel asks first.)
    editor.click("Btn_Cancel");
    QCOMPARE(editor.messageTexts(), QStringList{QStringLiteral("Discard your changes?")});
    editor.messages.messages.clear();
    QVERIFY(editor.open());
    // The reopened window has lost the right to paste, although the buffer still holds the copied
    // row.
    QVERIFY(!editor.window->Do_Copy_In_Read);
    editor.clickCell(Read, 5, S7Field::PLC_Address);
    editor.click("Btn_PasteRow");
    QCOMPARE(editor.messageTexts(), QStringList{QStringLiteral("Error!!! Copy a valid row before Paste it")});
    QCOMPARE(editor.text(Read, 5, S7Field::PLC_Address), QString());
    QCOMPARE(editor.state.Row_Copy_Buffer.last(), QStringLiteral("source"));

    // A copy in the write grid takes the right away from the read grid.
    editor.messages.messages.clear();
    editor.click("Btn_CopyRow");
    QVERIFY(editor.window->Do_Copy_In_Read);
    editor.showTab(Write);
    editor.clickCell(Write, 1, S7Field::PLC_Address);
    editor.click("Btn_CopyRow");
    QVERIFY(!editor.window->Do_Copy_In_Read);
    QVERIFY(editor.window->Do_Copy_In_Write);
    // The 21 fields from the write grid replace the 19 from the read grid.
    QCOMPARE(editor.state.Row_Copy_Buffer.size(), 21);
    editor.showTab(Read);
    editor.click("Btn_PasteRow");
    QCOMPARE(editor.messageTexts(), QStringList{QStringLiteral("Error!!! Copy a valid row before Paste it")});
}

// Each row gives the fields set in rule 3 before the paste, the answer queued for a question,
// whether a question is expected and whether the paste goes through. Ticked boxes or a Mnemonic of
// spaces do not make a row used; any other text does.
void TestS7Editor::pasteAsksOnlyOverAUsedRow_data()
{
    QTest::addColumn<Changes>("target");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("pasted");

    QTest::newRow("only ticked boxes") << Changes{{"Swap", "Y"}, {"SwapWord", "Y"}} << false << false << true;
    QTest::newRow("a mnemonic, yes") << Changes{{"Mnemonic", "keep me"}} << true << true << true;
    QTest::newRow("a mnemonic, no") << Changes{{"Mnemonic", "keep me"}} << false << true << false;
    QTest::newRow("blanks only") << Changes{{"Mnemonic", "   "}} << false << false << true;
}

void TestS7Editor::pasteAsksOnlyOverAUsedRow()
{
    QFETCH(Changes, target);
    QFETCH(bool, answer);
    QFETCH(bool, asks);
    QFETCH(bool, pasted);

    Editor editor;
    editor.writeFile(protocolFile({ruleRow(Read, {{"Mnemonic", "source"}})}, {}));
    QVERIFY(editor.open());
    S7RuleList& list = editor.list(Read);
    for (auto it = target.cbegin(); it != target.cend(); ++it)
        QVERIFY(list.setField(3, fieldNamed(it.key()), it.value()));
    editor.clickCell(Read, 1, S7Field::PLC_Address);
    editor.click("Btn_CopyRow");
    editor.clickCell(Read, 3, S7Field::PLC_Address);
    // The answer is taken only if the paste asks; in the rows that do not ask, it stays queued and
    // changes nothing.
    editor.messages.answers = {answer};
    editor.click("Btn_PasteRow");

    const QStringList expectedMessages =
        asks ? QStringList{QStringLiteral("Row Already used. Do you want to overwrite the values?")} : QStringList{};
    QCOMPARE(editor.messageTexts(), expectedMessages);
    if (asks)
        QCOMPARE(editor.messages.messages.first().kind, FakeMessageService::Kind::Confirm);
    // Rule 3 was never in the file, so a declined paste leaves its own Mnemonic and an empty
    // address.
    QCOMPARE(editor.text(Read, 3, S7Field::Mnemonic), pasted ? QStringLiteral("source") : target.value("Mnemonic"));
    QCOMPARE(editor.text(Read, 3, S7Field::PLC_Address), pasted ? QStringLiteral("192.168.1.10") : QString());
}

// 512 read rules fill the grid to its last row, each with the Mnemonic "rule N" and Swap ticked,
// so every shift can be traced by name. Delete empties a row and moves the rows below up, and
// Insert moves rows down; on the last row there is nothing below, so they only empty or reset that
// row.
void TestS7Editor::deleteAndInsertRows()
{
    Editor editor;
    QList<QByteArray> rows;
    for (int row = 1; row <= 512; ++row)
        rows.append(ruleRow(Read, {{"Mnemonic", QStringLiteral("rule %1").arg(row)}, {"Swap", "Y"}}));
    editor.writeFile(protocolFile(rows, {ruleRow(Write, {{"Mnemonic", "write 1"}})}));
    QVERIFY(editor.open());
    S7GridModel* model = editor.model(Read);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    // Delete on the last row, first declined, then done: only row 512 empties,
    // its check boxes included.
    editor.clickCell(Read, 512, S7Field::Mnemonic);
    // The first Delete takes the false and changes nothing; the second takes the true. Both ask
    // the same question naming rule 512.
    editor.messages.answers = {false, true};
    editor.click("Btn_DelRow");
    QCOMPARE(editor.text(Read, 512, S7Field::Mnemonic), QStringLiteral("rule 512"));
    QCOMPARE(changed.size(), 0);
    editor.click("Btn_DelRow");
    QCOMPARE(editor.messageTexts(), QStringList(2, QStringLiteral("Are you sure to delete the Row number 512")));
    QCOMPARE(editor.messages.messages.last().kind, FakeMessageService::Kind::Confirm);
    // Every data column of rule 512, check boxes included, is empty after the delete.
    for (int column = 1; column < editor.list(Read).columnCount(); ++column)
        QCOMPARE(editor.list(Read).cell(512, column), QString());
    QCOMPARE(model->data(editor.index(Read, 512, S7Field::Enable), Qt::CheckStateRole).value<Qt::CheckState>(),
             Qt::Unchecked);
    QCOMPARE(editor.text(Read, 511, S7Field::Mnemonic), QStringLiteral("rule 511"));
    // Only model row 511 is reported as changed.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.last().at(0).value<QModelIndex>().row(), 511);
    QCOMPARE(changed.last().at(1).value<QModelIndex>().row(), 511);

    // Insert on the last row replaces it with a new row.
    editor.list(Read).setField(512, S7Field::Mnemonic, QStringLiteral("last"));
    // Insert asks nothing, so the message count stays at the two delete questions. On the last row
    // it resets the row to a fresh rule, with Enable "Y" and empty text, which drops "last".
    editor.click("Btn_InsRow");
    QVERIFY(editor.messages.messages.size() == 2);
    QCOMPARE(editor.text(Read, 512, S7Field::Enable), QStringLiteral("Y"));
    QCOMPARE(editor.text(Read, 512, S7Field::Mnemonic), QString());
    QCOMPARE(editor.text(Read, 511, S7Field::Mnemonic), QStringLiteral("rule 511"));

    // On row 2 the rows move and the row numbers stay.
    editor.clickCell(Read, 2, S7Field::Mnemonic);
    // Insert on rule 2 moves rules 2 to 511 one row down, for example "rule 2" to row 3 and "rule
    // 511" to row 512, and what was in row 512 falls off. The row headers keep counting 1, 2, 3,
    // and a single dataChanged spans model rows 1 to 511.
    editor.click("Btn_InsRow");
    QCOMPARE(editor.text(Read, 2, S7Field::Mnemonic), QString());
    // The new row is fresh, so Swap is not carried over from the row it replaced.
    QCOMPARE(editor.text(Read, 2, S7Field::Swap), QString());
    QCOMPARE(editor.text(Read, 3, S7Field::Mnemonic), QStringLiteral("rule 2"));
    QCOMPARE(editor.text(Read, 512, S7Field::Mnemonic), QStringLiteral("rule 511"));
    QCOMPARE(changed.last().at(0).value<QModelIndex>().row(), 1);
    QCOMPARE(changed.last().at(1).value<QModelIndex>().row(), 511);
    QCOMPARE(model->headerData(2, Qt::Vertical).toString(), QStringLiteral("3"));
    QCOMPARE(model->data(editor.index(Read, 3, S7Field::Mnemonic)).toString(), QStringLiteral("rule 2"));

    editor.messages.answers = {true};
    // Delete on rule 2 moves everything back up: "rule 2" returns to row 2, and row 512 is left
    // empty, Enable included, unlike the fresh row that Insert makes.
    editor.click("Btn_DelRow");
    QCOMPARE(editor.messages.messages.last().text, QStringLiteral("Are you sure to delete the Row number 2"));
    QCOMPARE(editor.text(Read, 2, S7Field::Mnemonic), QStringLiteral("rule 2"));
    QCOMPARE(editor.text(Read, 512, S7Field::Mnemonic), QString());
    QCOMPARE(editor.text(Read, 512, S7Field::Enable), QString());

    // The buttons act on the grid of the active tab only.
    editor.showTab(Write);
    editor.clickCell(Write, 1, S7Field::Mnemonic);
    // Insert on the write tab moves "write 1" to row 2 and leaves the read grid as it was.
    editor.click("Btn_InsRow");
    QCOMPARE(editor.text(Write, 2, S7Field::Mnemonic), QStringLiteral("write 1"));
    QCOMPARE(editor.text(Read, 1, S7Field::Mnemonic), QStringLiteral("rule 1"));
}

// A click on a row-number section selects the whole row and makes it current, while a click in a
// data cell selects only that cell.
void TestS7Editor::clickOnARowNumberSelectsTheRow()
{
    Editor editor;
    editor.writeFile(protocolFile({ruleRow(Read, {{"Mnemonic", "one"}}), ruleRow(Read, {{"Mnemonic", "two"}})}, {}));
    QVERIFY(editor.open());
    S7GridView* view = editor.view(Read);
    QHeaderView* numbers = view->verticalHeader();

    // A click on a data cell selects that cell only.
    editor.clickCell(Read, 1, S7Field::PLC_Port);
    QVERIFY(!view->selectionModel()->isRowSelected(0, QModelIndex()));
    QCOMPARE(view->selectionModel()->selectedIndexes().size(), 1);

    // Clicks the middle of vertical header section 1, which is model row 1, that is rule 2.
    QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {},
                      QPoint(numbers->width() / 2, numbers->sectionViewportPosition(1) + numbers->sectionSize(1) / 2));
    QVERIFY(view->selectionModel()->isRowSelected(1, QModelIndex()));
    QVERIFY(!view->selectionModel()->isRowSelected(0, QModelIndex()));
    QCOMPARE(editor.currentRow(Read), 2);

    // The row buttons take the selected row.
    editor.click("Btn_CopyRow");
    // Copy takes the row just selected through the header, so the buffer ends with rule 2's
    // Mnemonic.
    QCOMPARE(editor.state.Row_Copy_Buffer.last(), QStringLiteral("two"));
}

void TestS7Editor::okRefusesAFileNoLoaderWouldRead()
{
    // Rules whose file would be larger than the program reads (3.5 million
    // characters that XML writes as "&amp;") are not saved: the window says
    // so, in the user's language, and stays open; the file stays as it was.
    Editor editor;
    // Replaces text STR38 with a German template whose placeholders take the file path, a second
    // value and Max_Read_File_Size; only the first and third are checked below.
    editor.state.Text_Table.applyLanguageText(QStringLiteral("STR38 = Zu gro\u00DF: %1, %2, %3"));
    const QByteArray file = protocolFile({ruleRow(Read)}, {});
    editor.writeFile(file);
    QVERIFY(editor.open());
    // Each of the 3,500,000 ampersands is written as five characters, which gives more than 17
    // million characters of XML.
    editor.list(Read).setField(1, S7Field::Mnemonic, QString(3'500'000, u'&'));

    editor.click("Btn_OK");
    QCOMPARE(editor.messages.messages.size(), 1);
    QCOMPARE(editor.messages.messages.first().kind, FakeMessageService::Kind::Error);
    const QString shown = editor.messages.messages.first().text;
    // The path is shown with native separators. The message is matched only at its start and end,
    // so the middle value may be anything.
    QVERIFY2(shown.startsWith(QStringLiteral("Zu gro\u00DF: ") +
                              QDir::toNativeSeparators(editor.state.File_S7_Protocol) + QStringLiteral(", ")) &&
                 shown.endsWith(QStringLiteral(", ") + QString::number(Max_Read_File_Size)),
             qPrintable(shown.left(300)));
    QVERIFY(editor.window->isVisible());
    QCOMPARE(editor.savedFile(), file);
}

void TestS7Editor::okWaitsForAConfigurationInUse()
{
    // Another program's compile or save ends while OK waits for it; then
    // the rules are saved.
    Editor editor;
    QVERIFY(editor.open());
    // OtherWriter holds the configuration in the editor's directory for the interval it is given
    // and then lets go. holds() confirms the hold is in place before OK, so OK has to wait rather
    // than save at once.
    const guitest::OtherWriter other(editor.dir.path(), 400);
    QVERIFY(other.holds());
    editor.click("Btn_OK");
    // No message at all means the wait ended without an error or a question.
    QVERIFY(editor.messages.messages.isEmpty());
    QVERIFY(!editor.window->isVisible());
    QCOMPARE(editor.savedFile(), Empty_File);
}

// An error in the write list is found while the read tab is current. The message names the row and
// the tab, but the read tab stays current and its current cell, the Rack of rule 7, is kept. Only
// rule 2's port is reported, so the PollTime of 0 on write rule 1 passes the check.
void TestS7Editor::checkFailureShowsItsMessageWithoutSwitchingTabs()
{
    Editor editor;
    const QByteArray file =
        protocolFile({ruleRow(Read)}, {ruleRow(Write, {{"PollTime", "0"}}), ruleRow(Write, {{"PLC_Port", "70000"}})});
    editor.writeFile(file);
    QVERIFY(editor.open());
    editor.clickCell(Read, 7, S7Field::Rack);

    editor.click("Btn_OK");
    QCOMPARE(editor.messageTexts(),
             QStringList{QStringLiteral("Error row 2!! [S7comm Write] PLC Port must be between 0 and 65535")});
    QCOMPARE(editor.messages.messages.first().kind, FakeMessageService::Kind::Error);
    QVERIFY(editor.window->isVisible());
    QCOMPARE(editor.tabs()->currentIndex(), 0);
    QCOMPARE(editor.currentRow(Read), 7);
    QCOMPARE(editor.currentColumn(Read), editor.list(Read).columnOf(S7Field::Rack));
    QCOMPARE(editor.savedFile(), file);

    // Corrected, it saves and closes.
    editor.messages.messages.clear();
    // setData commits 102, and the next OK checks again and saves. In the saved rule, PLC_Type
    // directly follows PLC_Port.
    QVERIFY(editor.model(Write)->setData(editor.index(Write, 2, S7Field::PLC_Port), QStringLiteral("102")));
    editor.click("Btn_OK");
    QVERIFY(editor.messages.messages.isEmpty());
    QVERIFY(!editor.window->isVisible());
    QVERIFY(editor.savedFile().contains("PLC_Port=\"102\" PLC_Type"));
    QVERIFY(!editor.savedFile().contains("70000"));
}

// Each row puts one bad value into one rule of a three-rule list and names the field that must get
// the focus. The String row sets only Data_Type, so the empty String_Len is what fails and gets
// the focus, not the field that was changed.
void TestS7Editor::failedCheckInTheActiveGridMovesToTheField_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("field"); // where the focus goes

    QTest::newRow("poll time") << 2 << "PollTime"
                               << "-1" << int(S7Field::PollTime);
    QTest::newRow("port") << 1 << "PLC_Port"
                          << "70000" << int(S7Field::PLC_Port);
    QTest::newRow("position") << 3 << "Position"
                              << "" << int(S7Field::Position);
    QTest::newRow("string length") << 2 << "Data_Type"
                                   << "String" << int(S7Field::String_Len);
    QTest::newRow("address") << 3 << "PLC_Address"
                             << "300.1.1.1" << int(S7Field::PLC_Address);
}

void TestS7Editor::failedCheckInTheActiveGridMovesToTheField()
{
    QFETCH(int, row);
    QFETCH(QString, attribute);
    QFETCH(QString, value);
    QFETCH(int, field);

    // Each row runs once for each list. The broken list is on the active tab, and the current cell
    // starts at rule 9, past the list, so the move to the failing rule can be seen.
    for (S7ListKind kind : {Read, Write}) {
        Editor editor;
        QList<QByteArray> rows;
        for (int r = 1; r <= 3; ++r)
            rows.append(ruleRow(kind, r == row ? Changes{{attribute, value}} : Changes{}));
        editor.writeFile(kind == Read ? protocolFile(rows, {}) : protocolFile({}, rows));
        QVERIFY(editor.open());
        editor.showTab(kind);
        editor.clickCell(kind, 9, S7Field::Mnemonic);
        editor.click("Btn_OK");
        QCOMPARE(editor.messages.messages.size(), 1);
        QVERIFY(editor.window->isVisible());
        QCOMPARE(editor.tabs()->currentIndex(), kind == Read ? 0 : 1);
        QCOMPARE(editor.currentRow(kind), row);
        QCOMPARE(editor.currentColumn(kind), editor.list(kind).columnOf(S7Field(field)));
        // The grid view itself takes the keyboard focus, with no editor open.
        QCOMPARE(QApplication::focusWidget(), editor.view(kind));
    }
}

// The protocol path points into a directory, gone, that was never created, so the write fails. The
// error names the file, and the window stays open for another try.
void TestS7Editor::saveFailureKeepsTheWindowOpen()
{
    Editor editor;
    editor.state.File_S7_Protocol = editor.dir.filePath(QStringLiteral("gone/S7_Protocol.xml"));
    QVERIFY(editor.open());
    editor.click("Btn_OK");
    QCOMPARE(editor.messages.messages.size(), 1);
    QCOMPARE(editor.messages.messages.first().kind, FakeMessageService::Kind::Error);
    const QString error = editor.messages.messages.first().text;
    QVERIFY2(error.startsWith(QStringLiteral("Cannot write")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("S7_Protocol.xml")), qPrintable(error));
    QVERIFY(editor.window->isVisible());
}

// Answers are taken in order, and the read list is asked first, so a No there ends OK before the
// write list is asked. tab and currentRow give where the focus goes after a No: the PLC Address of
// the rule below the end that holds data. They are not read in the saved case.
void TestS7Editor::rowsBelowTheListEndAreAskedAbout_data()
{
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("currentRow");

    const QString read =
        QStringLiteral("[S7comm Read] Row 3 holds data, but the list ends at the first row without PLC "
                       "Address and the rows below it are not saved. Save anyway?");
    const QString write = QStringLiteral("[S7comm Write] Row 4 holds data, but the list ends at the first row without "
                                         "PLC Address and the rows below it are not saved. Save anyway?");
    QTest::newRow("yes to both") << QList<bool>{true, true} << QStringList{read, write} << true << 0 << 1;
    QTest::newRow("no to the read list") << QList<bool>{false} << QStringList{read} << false << 0 << 3;
    QTest::newRow("no to the write list") << QList<bool>{true, false} << QStringList{read, write} << false << 1 << 4;
}

void TestS7Editor::rowsBelowTheListEndAreAskedAbout()
{
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, questions);
    QFETCH(bool, saved);
    QFETCH(int, tab);
    QFETCH(int, currentRow);

    Editor editor;
    // Each list ends at row 2; below it, row 3 of the read list holds a
    // mnemonic and row 4 of the write list a whole rule.
    const QByteArray file =
        protocolFile({ruleRow(Read, {{"Mnemonic", "kept"}}), emptyRow(Read), ruleRow(Read, {{"PLC_Address", ""}})},
                     {ruleRow(Write, {{"Mnemonic", "kept"}}), emptyRow(Write), emptyRow(Write), ruleRow(Write)});
    editor.writeFile(file);
    QVERIFY(editor.open());
    editor.messages.answers = answers;
    editor.click("Btn_OK");

    QCOMPARE(editor.messageTexts(), questions);
    for (const FakeMessageService::Message& message : editor.messages.messages)
        QCOMPARE(message.kind, FakeMessageService::Kind::Confirm);
    // The window closes only if every question was answered yes.
    QCOMPARE(!editor.window->isVisible(), saved);
    if (saved) {
        // The lists end where they end: the rows below are gone.
        QCOMPARE(editor.savedFile(),
                 protocolFile({ruleRow(Read, {{"Mnemonic", "kept"}})}, {ruleRow(Write, {{"Mnemonic", "kept"}})}));
        return;
    }
    QCOMPARE(editor.savedFile(), file);
    QCOMPARE(editor.tabs()->currentIndex(), tab);
    const S7ListKind kind = tab == 0 ? Read : Write;
    QCOMPARE(editor.currentRow(kind), currentRow);
    QCOMPARE(editor.currentColumn(kind), editor.list(kind).columnOf(S7Field::PLC_Address));
    // The focused cell must also be scrolled into the viewport, not only made current.
    QVERIFY(editor.view(kind)->viewport()->rect().intersects(
        editor.view(kind)->visualRect(editor.view(kind)->currentIndex())));
}

// Each row gives whether Enter jumps, the grid (0 read, 1 write), the start cell and the cell
// expected after Return. Columns 19 and 21 are the last of the read and write grids. From the last
// column Enter wraps to column 1 of the next rule, and from rule 512 back to rule 1; with jumping
// off it stays where it is.
void TestS7Editor::enterMovesToTheNextCell_data()
{
    QTest::addColumn<bool>("jump");
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("expectedRow");
    QTest::addColumn<int>("expectedColumn");

    QTest::newRow("on: next column") << true << 0 << 5 << 3 << 5 << 4;
    QTest::newRow("on: last column of row 5") << true << 0 << 5 << 19 << 6 << 1;
    QTest::newRow("on: last column of row 512") << true << 0 << 512 << 19 << 1 << 1;
    QTest::newRow("on: write grid, last column") << true << 1 << 5 << 21 << 6 << 1;
    QTest::newRow("off") << false << 0 << 5 << 19 << 5 << 19;
}

void TestS7Editor::enterMovesToTheNextCell()
{
    QFETCH(bool, jump);
    QFETCH(int, list);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, expectedRow);
    QFETCH(int, expectedColumn);

    Editor editor;
    QVERIFY(editor.open());
    const S7ListKind kind = list == 0 ? Read : Write;
    if (kind == Write)
        editor.showTab(Write);
    S7GridView* view = editor.view(kind);
    view->setFocus();
    // indexOfCell takes the rule number as the other helpers do, so (512, 19) is model row 511.
    view->setCurrentIndex(editor.model(kind)->indexOfCell(row, column));

    // The setting counts at the moment of the key.
    editor.state.enable_jump_field_tables = jump;
    // Return must move the grid and the rule list's own current cell together, keep the new cell
    // visible, open no editor and not close the dialog as a default button would.
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(editor.currentRow(kind), expectedRow);
    QCOMPARE(editor.currentColumn(kind), expectedColumn);
    QCOMPARE(editor.list(kind).currentRow(), expectedRow);
    QCOMPARE(editor.list(kind).currentColumn(), expectedColumn);
    QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));
    QVERIFY(editor.window->isVisible());
    QVERIFY(!view->isEditing());

    // Flips the setting and presses keypad Enter from the new cell; the cell must change exactly
    // when the setting is now on. For example, with jump false the setting becomes true and Enter
    // moves from (5, 19) to (6, 1), so "moved" equals !jump.
    editor.state.enable_jump_field_tables = !jump;
    QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(editor.currentRow(kind) != expectedRow || editor.currentColumn(kind) != expectedColumn, !jump);
}

// Tab and Shift+Tab step through the cells row by row and wrap across rows. If typed is not empty,
// an editor is opened with that text first, and Tab must commit it before moving.
void TestS7Editor::tabMovesFromCellToCell_data()
{
    QTest::addColumn<S7ListKind>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("back");     // Shift+Tab
    QTest::addColumn<QString>("typed"); // typed into the cell first, so its editor is open
    QTest::addColumn<int>("expectedRow");
    QTest::addColumn<int>("expectedColumn");

    QTest::newRow("text cell") << Read << 5 << 2 << false << "" << 5 << 3;
    QTest::newRow("end of the row") << Read << 5 << 19 << false << "" << 6 << 1;
    QTest::newRow("back from the row's start") << Write << 6 << 1 << true << "" << 5 << 21;
    QTest::newRow("from a check box") << Read << 5 << 1 << false << "" << 5 << 2;
    QTest::newRow("onto a check box") << Write << 5 << 14 << false << "" << 5 << 15;
    QTest::newRow("typing in a text cell") << Read << 5 << 2 << false << "10.0.0.1" << 5 << 3;
    QTest::newRow("typing in a list cell, back") << Read << 5 << 7 << true << "Real" << 5 << 6;
    QTest::newRow("typing at the end of the row") << Write << 7 << 21 << false << "pump" << 8 << 1;
    // At the two ends of the grid, Tab stays where it is rather than leaving the grid.
    QTest::newRow("last cell of the grid") << Read << 512 << 19 << false << "" << 512 << 19;
    QTest::newRow("first cell of the grid, back") << Read << 1 << 1 << true << "" << 1 << 1;
}

void TestS7Editor::tabMovesFromCellToCell()
{
    QFETCH(S7ListKind, kind);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, back);
    QFETCH(QString, typed);
    QFETCH(int, expectedRow);
    QFETCH(int, expectedColumn);

    Editor editor;
    QVERIFY(editor.open());
    if (kind == Write)
        editor.showTab(Write);
    S7GridView* view = editor.view(kind);
    view->setFocus();
    view->setCurrentIndex(editor.model(kind)->indexOfCell(row, column));
    if (!typed.isEmpty()) {
        typeKeys(typed);
        QVERIFY(view->isEditing());
    }
    // keyTarget() is the widget that should get the keys, which is the open editor if there is
    // one, so Tab reaches the widget being typed into.
    QTest::keyClick(keyTarget(), back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);

    QCOMPARE(editor.currentRow(kind), expectedRow);
    QCOMPARE(editor.currentColumn(kind), expectedColumn);
    // Moved as a spreadsheet moves: the cell selected, no editor opened, the
    // focus still in the grid, what was typed kept.
    QTRY_VERIFY(!view->isEditing());
    QCOMPARE(focused(), view);
    // Exactly one cell, the current one, is selected after the move.
    QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList{view->currentIndex()});
    if (!typed.isEmpty())
        QCOMPARE(editor.list(kind).cell(row, column), typed);
    QVERIFY(editor.window->isVisible());
}

void TestS7Editor::tabsAndSpacesNeverReachAButton()
{
    // The way 60 pasted rules were lost: a click on a cell, some Tabs, then a
    // mnemonic with spaces in it. The spaces reached Cancel.
    Editor editor;
    // Six Tabs from the PLC Address of rule 3 must land on String_Len, still inside the grid, and
    // text with spaces must go into that cell. A focused push button would take Space as a click.
    // The window stays open, asks nothing, and rule 60 is still there.
    QList<QByteArray> rows;
    for (int i = 1; i <= 60; ++i)
        rows.append(ruleRow(Read, {{"Mnemonic", QStringLiteral("rule %1").arg(i)}}));
    editor.writeFile(protocolFile(rows, {}));
    QVERIFY(editor.open());
    editor.clickCell(Read, 3, S7Field::PLC_Address);
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), editor.view(Read));
    QCOMPARE(editor.list(Read).fieldAt(editor.currentColumn(Read)), S7Field::String_Len);
    typeKeys(QStringLiteral("Press 4 note"));
    // Return commits the text; QTRY waits in case the commit lands after the key event returns.
    QTest::keyClick(keyTarget(), Qt::Key_Return);

    QTRY_COMPARE(editor.text(Read, 3, S7Field::String_Len), QStringLiteral("Press 4 note"));
    QVERIFY(editor.window->isVisible());
    QVERIFY(editor.messages.messages.isEmpty());
    QCOMPARE(editor.text(Read, 60, S7Field::Mnemonic), QStringLiteral("rule 60"));
}

// Ctrl+Tab and Ctrl+Shift+Tab move the focus out of the grid to another widget of the window; an
// open editor is committed first.
void TestS7Editor::ctrlTabLeavesTheGrid_data()
{
    QTest::addColumn<bool>("back");
    QTest::addColumn<QString>("typed");
    QTest::newRow("Ctrl+Tab") << false << "";
    QTest::newRow("Ctrl+Shift+Tab") << true << "";
    QTest::newRow("Ctrl+Tab while typing") << false << "pump";
}

void TestS7Editor::ctrlTabLeavesTheGrid()
{
    QFETCH(bool, back);
    QFETCH(QString, typed);

    Editor editor;
    QVERIFY(editor.open());
    S7GridView* view = editor.view(Read);
    view->setFocus();
    view->setCurrentIndex(editor.index(Read, 2, S7Field::Mnemonic));
    if (!typed.isEmpty())
        typeKeys(typed);
    QTest::keyClick(keyTarget(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                    back ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);

    QVERIFY(focused());
    // The new focus may be neither the view nor a child of it, such as an editor; its object name
    // is printed on failure.
    QVERIFY2(focused() != view && !view->isAncestorOf(focused()), qPrintable(focused()->objectName()));
    QVERIFY(editor.window->isAncestorOf(focused()));
    QCOMPARE(editor.currentRow(Read), 2);
    if (!typed.isEmpty())
        QCOMPARE(editor.text(Read, 2, S7Field::Mnemonic), typed);
}

// Four ways of leaving times three states of the grid give twelve rows. "undone" types a change
// and then presses Ctrl+Z, which must count as no change.
void TestS7Editor::cancelEscAndCloseAskBeforeDroppingEdits_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("change"); // typed, undone (typed, then Ctrl+Z) or none
    for (const char* how : {"Cancel", "Esc", "Esc while typing", "close"}) {
        for (const char* change : {"typed", "undone", "none"})
            QTest::addRow("%s, %s", how, change) << QString::fromLatin1(how) << QString::fromLatin1(change);
    }
}

// Only a grid whose content differs from what was loaded asks "Discard your changes?"; an undone
// edit closes at once, like no edit. No keeps the window and its content, Yes closes it as
// rejected, and the file is not written either way.
void TestS7Editor::cancelEscAndCloseAskBeforeDroppingEdits()
{
    QFETCH(QString, how);
    QFETCH(QString, change);

    Editor editor;
    const QByteArray file = protocolFile({ruleRow(Read, {{"Mnemonic", "boiler"}})}, {});
    editor.writeFile(file);
    QVERIFY(editor.open());
    S7GridView* view = editor.view(Read);
    if (change != QStringLiteral("none")) {
        editor.clickCell(Read, 1, S7Field::Mnemonic);
        typeKeys(QStringLiteral("changed"));
        QTest::keyClick(keyTarget(), Qt::Key_Return);
        QTRY_COMPARE(editor.text(Read, 1, S7Field::Mnemonic), QStringLiteral("changed"));
        if (change == QStringLiteral("undone")) {
            // Ctrl+Z goes to the view, because Return has already closed the editor.
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(editor.text(Read, 1, S7Field::Mnemonic), QStringLiteral("boiler"));
        }
    }
    const bool asks = change == QStringLiteral("typed");

    const auto leave = [&] {
        if (how == QStringLiteral("Cancel")) {
            editor.click("Btn_Cancel");
        } else if (how == QStringLiteral("close")) {
            editor.window->close();
        } else {
            editor.clickCell(Read, 4, S7Field::PLC_Address);
            if (how == QStringLiteral("Esc while typing")) {
                typeKeys(QStringLiteral("10.1"));
                QTest::keyClick(keyTarget(), Qt::Key_Escape);
                QTRY_VERIFY(!view->isEditing());
            }
            QTest::keyClick(focused(), Qt::Key_Escape);
        }
    };

    // No keeps the window open with everything in it.
    editor.messages.answers = {false};
    leave();
    if (!asks) {
        QVERIFY(editor.messages.messages.isEmpty());
        QVERIFY(!editor.window->isVisible());
        QCOMPARE(editor.savedFile(), file);
        return;
    }
    QCOMPARE(editor.messageTexts(), QStringList{QStringLiteral("Discard your changes?")});
    QCOMPARE(editor.messages.messages.first().kind, FakeMessageService::Kind::Confirm);
    QVERIFY(editor.window->isVisible());
    QCOMPARE(editor.text(Read, 1, S7Field::Mnemonic), QStringLiteral("changed"));
    // The "10.1" of the Esc-while-typing way never reaches the cell.
    QVERIFY(QString(editor.text(Read, 4, S7Field::PLC_Address)).isEmpty());
    // After No, the focus is back in the grid, either in the view or in its editor.
    QVERIFY(view->isAncestorOf(focused()) || focused() == view);

    // Yes drops the edits; the file stays as it was.
    editor.messages.messages.clear();
    editor.messages.answers = {true};
    leave();
    QCOMPARE(editor.messageTexts(), QStringList{QStringLiteral("Discard your changes?")});
    QVERIFY(!editor.window->isVisible());
    QCOMPARE(editor.window->result(), int(QDialog::Rejected));
    QCOMPARE(editor.savedFile(), file);
}

void TestS7Editor::enterCommitsTheEditBeforeMoving()
{
    Editor editor;
    editor.state.enable_jump_field_tables = true;
    QVERIFY(editor.open());
    S7GridView* view = editor.view(Read);
    view->setFocus();
    view->setCurrentIndex(editor.index(Read, 5, S7Field::PLC_Address));

    QTest::keyClick(view, Qt::Key_1);
    auto* edit = qobject_cast<QLineEdit*>(focused());
    QVERIFY(edit);
    QTest::keyClicks(edit, QStringLiteral("0.1.2.3"));
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(editor.text(Read, 5, S7Field::PLC_Address), QStringLiteral("10.1.2.3"));
    QCOMPARE(editor.currentRow(Read), 5);
    QCOMPARE(editor.currentColumn(Read), editor.list(Read).columnOf(S7Field::PLC_Port));
    QTRY_VERIFY(!view->isEditing());

    // Without the setting Enter only ends the edit.
    editor.state.enable_jump_field_tables = false;
    QTest::keyClick(view, Qt::Key_1);
    edit = qobject_cast<QLineEdit*>(focused());
    QVERIFY(edit);
    QTest::keyClicks(edit, QStringLiteral("02"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_VERIFY(!view->isEditing());
    QCOMPARE(editor.text(Read, 5, S7Field::PLC_Port), QStringLiteral("102"));
    QCOMPARE(editor.currentColumn(Read), editor.list(Read).columnOf(S7Field::PLC_Port));
    QVERIFY(editor.window->isVisible());
}

void TestS7Editor::doubleClickOnAHeaderSizesTheColumn_data()
{
    QTest::addColumn<bool>("autoSize");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

// Double clicks land in the middle of the Mnemonic header and on the right border of the PLC_Area
// header. With Double_Click_Auto_Size on, both columns take the width of their widest content over
// all rows, including rule 400, which is out of view; with it off, neither width changes.
void TestS7Editor::doubleClickOnAHeaderSizesTheColumn()
{
    QFETCH(bool, autoSize);

    Editor editor;
    QVERIFY(editor.open());
    editor.state.Double_Click_Auto_Size = autoSize;
    S7GridView* view = editor.view(Read);
    QHeaderView* header = view->horizontalHeader();
    const int mnemonic = editor.list(Read).columnOf(S7Field::Mnemonic);
    const int area = editor.list(Read).columnOf(S7Field::PLC_Area);
    // A long text far down the list, out of sight.
    const QString longText = QStringLiteral("Main boiler house, line 3, outlet temperature after the mixing valve");
    QVERIFY(editor.model(Read)->setData(editor.index(Read, 400, S7Field::Mnemonic), longText));
    const int textWidth = view->fontMetrics().horizontalAdvance(longText);
    const int mnemonicBefore = view->columnWidth(mnemonic);
    const int areaBefore = view->columnWidth(area);
    QVERIFY(mnemonicBefore < textWidth);

    // scrollTo brings the column into view so that its header section has a position. onBorder
    // aims at the last pixel of the section, where it meets the next section.
    auto doubleClickHeader = [&](int column, bool onBorder) {
        view->scrollTo(editor.model(Read)->index(0, column));
        const int left = header->sectionViewportPosition(column);
        const int x = onBorder ? left + header->sectionSize(column) - 1 : left + header->sectionSize(column) / 2;
        doubleClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };

    // A double click on a data cell never sizes.
    doubleClick(view->viewport(), Qt::LeftButton, {}, editor.cellCentre(Read, 1, S7Field::Mnemonic));
    QCOMPARE(view->columnWidth(mnemonic), mnemonicBefore);
    view->finishEditing(false);

    doubleClickHeader(mnemonic, false);
    doubleClickHeader(area, true);
    if (!autoSize) {
        QCOMPARE(view->columnWidth(mnemonic), mnemonicBefore);
        QCOMPARE(view->columnWidth(area), areaBefore);
        return;
    }
    // Wide enough for the long text, with no more room than a cell's margins.
    QVERIFY2(view->columnWidth(mnemonic) >= textWidth + 2, qPrintable(QString::number(view->columnWidth(mnemonic))));
    QVERIFY(view->columnWidth(mnemonic) <= textWidth + 16);
    // An empty list column shrinks to its caption.
    QVERIFY(view->columnWidth(area) < areaBefore);
    QVERIFY(view->columnWidth(area) >= view->fontMetrics().horizontalAdvance(QStringLiteral("PLC Area")));
}

// A tooltip with the full value appears only over a cell whose text does not fit. The default
// address fits, so its cell shows no tooltip.
void TestS7Editor::clippedValuesShowInFullUnderThePointer()
{
    Editor editor;
    const QString longText = QStringLiteral("Main boiler house, line 3, outlet temperature after the mixing valve");
    editor.writeFile(protocolFile({ruleRow(Read, {{"Mnemonic", longText}})}, {}));
    QVERIFY(editor.open());
    S7GridView* view = editor.view(Read);

    auto tipAt = [&](S7Field field) {
        const QPoint at = editor.cellCentre(Read, 1, field);
        // Sends a ToolTip help event at the cell centre, with the global position mapped from the
        // viewport, as the view would receive from the pointer.
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tipAt(S7Field::PLC_Address), QString());
    QCOMPARE(tipAt(S7Field::Mnemonic), longText);
    // Hides the tip so that it does not carry into the next case.
    QToolTip::hideText();
}

// A text cell opens an editor with the first key typed. A list cell creates a drop-down only while
// it is edited and takes typed text. A check box toggles with Space and opens no editor.
void TestS7Editor::editingWithTheKeyboard()
{
    Editor editor;
    QVERIFY(editor.open());
    S7GridView* view = editor.view(Read);
    view->setFocus();

    // Text: typing starts the edit with the typed key.
    view->setCurrentIndex(editor.index(Read, 2, S7Field::PLC_Address));
    QTest::keyClick(view, Qt::Key_1);
    QVERIFY(qobject_cast<QLineEdit*>(focused()));
    // The trailing space is kept, because text cells store what was typed without trimming it.
    QTest::keyClicks(focused(), QStringLiteral("92.168.0.7 "));
    QTest::keyClick(focused(), Qt::Key_Return);
    QTRY_VERIFY(!view->isEditing());
    QCOMPARE(editor.text(Read, 2, S7Field::PLC_Address), QStringLiteral("192.168.0.7 "));

    // List: no drop-down exists until a cell is edited; the typed key goes
    // into its text.
    QVERIFY(view->viewport()->findChildren<QComboBox*>().isEmpty());
    view->setCurrentIndex(editor.index(Read, 2, S7Field::PLC_Type));
    QTest::keyClick(view, 'S');
    auto* list = qobject_cast<QComboBox*>(focused());
    QVERIFY(list);
    // The PLC_Type drop-down has 6 entries.
    QCOMPARE(list->count(), 6);
    QCOMPARE(list->currentText(), QStringLiteral("S"));
    QTest::keyClicks(list, QStringLiteral("7300"));
    // The arrow keys step on from the entry typed.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentText(), QStringLiteral("S7400"));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!view->isEditing());
    QCOMPARE(editor.text(Read, 2, S7Field::PLC_Type), QStringLiteral("S7400"));

    // Text that is no entry stays in the editor; Esc leaves the cell as it
    // was.
    QTest::keyClick(view, Qt::Key_X);
    list = qobject_cast<QComboBox*>(focused());
    QVERIFY(list);
    QTest::keyClicks(list, QStringLiteral("yz"));
    // Return on text that matches no entry leaves the editor open with that text. Esc then
    // cancels, and the cell keeps S7400.
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(view->isEditing());
    QCOMPARE(list->currentText(), QStringLiteral("xyz"));
    QTest::keyClick(list, Qt::Key_Escape);
    QTRY_VERIFY(!view->isEditing());
    QCOMPARE(editor.text(Read, 2, S7Field::PLC_Type), QStringLiteral("S7400"));
    // Hides any tooltip left by the refused text. The closed drop-down is removed after the edit
    // ends, so QTRY waits until the viewport holds none.
    QToolTip::hideText();
    QTRY_VERIFY(view->viewport()->findChildren<QComboBox*>().isEmpty());

    // The position list is built for the one cell edited, typed out in full.
    view->setCurrentIndex(editor.index(Read, 2, S7Field::Position));
    QTest::keyClick(view, Qt::Key_1);
    list = qobject_cast<QComboBox*>(focused());
    QVERIFY(list);
    // The Position drop-down holds all 1500 entries, yet only one combo box exists in the
    // viewport.
    QCOMPARE(list->count(), 1500);
    QCOMPARE(view->viewport()->findChildren<QComboBox*>().size(), 1);
    // After "1" and then "499", the text reads "1499", and it is matched as a whole.
    QTest::keyClicks(list, QStringLiteral("499"));
    QVERIFY(view->isEditing());
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!view->isEditing());
    QCOMPARE(editor.text(Read, 2, S7Field::Position), QStringLiteral("1499"));

    // F2 opens the list at once; Enter in it picks.
    view->setCurrentIndex(editor.index(Read, 2, S7Field::Data_Type));
    QTest::keyClick(view, Qt::Key_F2);
    list = view->viewport()->findChild<QComboBox*>();
    QVERIFY(list);
    QTRY_VERIFY(list->view()->isVisible());
    // End highlights the last entry of the open Data_Type list, "String", and Return picks it.
    QTest::keyClick(list->view(), Qt::Key_End);
    QTest::keyClick(list->view(), Qt::Key_Return);
    QTRY_VERIFY(!view->isEditing());
    QCOMPARE(editor.text(Read, 2, S7Field::Data_Type), QStringLiteral("String"));

    // Check box: the space bar toggles it.
    view->setCurrentIndex(editor.index(Read, 2, S7Field::Enable));
    // Space toggles Enable from Y to N and back; it stores "N" rather than emptying the cell.
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(editor.text(Read, 2, S7Field::Enable), QStringLiteral("N"));
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(editor.text(Read, 2, S7Field::Enable), QStringLiteral("Y"));
    QVERIFY(!view->isEditing());
}

void TestS7Editor::editingWithTheMouse()
{
    Editor editor;
    QVERIFY(editor.open());
    // Works in the write grid. A double click opens a text editor, and a click elsewhere commits
    // it. A double click on a list cell opens its popup, where a click picks an entry. A click on
    // the centre of a check box toggles it, while a click beside the box only moves there. OK then
    // saves what was edited.
    editor.showTab(Write);
    S7GridView* view = editor.view(Write);

    // Text: a double click opens the editor.
    doubleClick(view->viewport(), Qt::LeftButton, {}, editor.cellCentre(Write, 1, S7Field::Mnemonic));
    auto* edit = view->viewport()->findChild<QLineEdit*>();
    QVERIFY(edit);
    QTest::keyClicks(edit, QStringLiteral("Setpoint"));
    // A click elsewhere ends the edit and keeps the text.
    editor.clickCell(Write, 1, S7Field::PLC_Port);
    QTRY_VERIFY(!view->isEditing());
    QCOMPARE(editor.text(Write, 1, S7Field::Mnemonic), QStringLiteral("Setpoint"));

    // List: a double click opens the drop-down with its list; a click picks.
    doubleClick(view->viewport(), Qt::LeftButton, {}, editor.cellCentre(Write, 1, S7Field::PLC_Area));
    auto* list = view->viewport()->findChild<QComboBox*>();
    QVERIFY(list);
    QTRY_VERIFY(list->view()->isVisible());
    // The list ignores a release that comes right after it opened.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QAbstractItemView* entries = list->view();
    // Entry 3 of the PLC_Area list is "Flags (M) (Merker)".
    const QModelIndex flags = entries->model()->index(3, 0);
    QCOMPARE(flags.data().toString(), QStringLiteral("Flags (M) (Merker)"));
    QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entries->visualRect(flags).center());
    QTRY_VERIFY(!view->isEditing());
    QCOMPARE(editor.text(Write, 1, S7Field::PLC_Area), QStringLiteral("Flags (M) (Merker)"));
    QTRY_VERIFY(view->viewport()->findChildren<QComboBox*>().isEmpty());

    // Check boxes: a click on the box in the middle of the cell toggles it.
    for (S7Field field : {S7Field::OnChange, S7Field::Enable}) {
        const QString before = editor.text(Write, 3, field);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, editor.cellCentre(Write, 3, field));
        // Two clicks toggle the box away and back, whatever the cell held.
        QCOMPARE(editor.text(Write, 3, field), before == QStringLiteral("Y") ? QStringLiteral("N") : "Y");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, editor.cellCentre(Write, 3, field));
        QCOMPARE(editor.text(Write, 3, field), before == QStringLiteral("Y") ? QStringLiteral("Y") : "N");
    }
    // A click beside the box only moves the focus there.
    const QRect cell = view->visualRect(editor.index(Write, 4, S7Field::Swap));
    // Clicks two pixels inside the left edge of the cell, away from the centred box.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 2, cell.center().y()));
    QCOMPARE(editor.text(Write, 4, S7Field::Swap), QString());
    QCOMPARE(editor.currentRow(Write), 4);

    // What was edited is what OK saves (the rule is switched off, so it is
    // saved unchecked).
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, editor.cellCentre(Write, 1, S7Field::Enable));
    QVERIFY(editor.model(Write)->setData(editor.index(Write, 1, S7Field::PLC_Address), QStringLiteral("10.0.0.9")));
    editor.click("Btn_OK");
    QVERIFY(editor.messages.messages.isEmpty());
    const QByteArray saved = editor.savedFile();
    QVERIFY2(saved.contains("<row Enable=\"N\" PLC_Address=\"10.0.0.9\""), saved.constData());
    QVERIFY(saved.contains("PLC_Area=\"Flags (M) (Merker)\""));
    QVERIFY(saved.contains("Mnemonic=\"Setpoint\""));
}

void TestS7Editor::listCellTakesExactlyWhatIsTyped_data()
{
    // Each row gives the list, the field, the value rule 1 holds, the text typed, the pause
    // between keys in ms, the value expected in the cell, and whether F2 opens the popup first. A
    // null expected marks a refused text. The typed text must be matched whole against the
    // entries, ignoring case as "dword" shows, never as a search from the entry held.
    QTest::addColumn<S7ListKind>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<QString>("expected"); // null: the text is refused
    QTest::addColumn<bool>("listOpen");    // F2 opens the list before typing

    // A default-constructed QString is null, unlike the "" of an accepted empty text, so it can
    // mark refusal.
    const QString refused;
    // Each typed value is in the list, but a search that goes on from the
    // entry the cell holds would land on another one.
    QTest::newRow("Position 12, 2") << Read << "Position"
                                    << "12"
                                    << "2" << 0 << "2" << false;
    QTest::newRow("Position 12, 10") << Read << "Position"
                                     << "12"
                                     << "10" << 0 << "10" << false;
    // Typing "1" over "12" must give 1, not an entry found by searching on from 12.
    QTest::newRow("Position 12, 1") << Read << "Position"
                                    << "12"
                                    << "1" << 0 << "1" << false;
    QTest::newRow("Position 12, 1600") << Read << "Position"
                                       << "12"
                                       << "1600" << 0 << refused << false;
    // A 700 ms pause between keys must not restart the match from the last key.
    QTest::newRow("Position 12, 149 typed slowly") << Read << "Position"
                                                   << "12"
                                                   << "149" << 700 << "149" << false;
    QTest::newRow("Position 0, 1499 typed slowly") << Write << "Position"
                                                   << "0"
                                                   << "1499" << 700 << "1499" << false;
    QTest::newRow("write Position 12, 2") << Write << "Position"
                                          << "12"
                                          << "2" << 0 << "2" << false;
    QTest::newRow("PLC Bit 3, 7") << Read << "PLC_Bit"
                                  << "3"
                                  << "7" << 0 << "7" << false;
    QTest::newRow("PLC Bit 3, 8") << Read << "PLC_Bit"
                                  << "3"
                                  << "8" << 0 << refused << false;
    QTest::newRow("Start Bit 5, 0") << Write << "Bit"
                                    << "5"
                                    << "0" << 0 << "0" << false;
    QTest::newRow("Start Bit 5, 10") << Read << "Bit"
                                     << "5"
                                     << "10" << 0 << refused << false;
    QTest::newRow("PLC Type S7300, S71500") << Read << "PLC_Type"
                                            << "S7300"
                                            << "S71500" << 0 << "S71500" << false;
    QTest::newRow("PLC Type S7300, S7") << Read << "PLC_Type"
                                        << "S7300"
                                        << "S7" << 0 << refused << false;
    QTest::newRow("PLC Type S7300, S7-1200") << Write << "PLC_Type"
                                             << "S7300"
                                             << "S7-1200" << 0 << refused << false;
    QTest::newRow("Data Type DInt, Int") << Read << "Data_Type"
                                         << "DInt"
                                         << "Int" << 0 << "Int" << false;
    QTest::newRow("Data Type Word, dword in lower case") << Read << "Data_Type"
                                                         << "Word"
                                                         << "dword" << 0 << "DWord" << false;
    QTest::newRow("Data Type Word, Str") << Read << "Data_Type"
                                         << "Word"
                                         << "Str" << 0 << refused << false;
    QTest::newRow("Data Identifier DB, SDB") << Write << "Data_Identifier"
                                             << "DB"
                                             << "SDB" << 0 << "SDB" << false;
    QTest::newRow("Data Identifier SDB, S") << Read << "Data_Identifier"
                                            << "SDB"
                                            << "S" << 0 << refused << false;
    QTest::newRow("PLC Area Inputs, Output (Q)") << Read << "PLC_Area"
                                                 << "Inputs (I)"
                                                 << "Output (Q)" << 0 << "Output (Q)" << false;
    QTest::newRow("PLC Area Inputs, Flags") << Read << "PLC_Area"
                                            << "Inputs (I)"
                                            << "Flags" << 0 << refused << false;
    // Typed into the open list, the keys go into the text too, instead of
    // searching the list from the highlighted entry.
    QTest::newRow("open list, Position 12, 2") << Read << "Position"
                                               << "12"
                                               << "2" << 0 << "2" << true;
    QTest::newRow("open list, Position 12, 1600") << Read << "Position"
                                                  << "12"
                                                  << "1600" << 0 << refused << true;
    QTest::newRow("open list, Data Type Int, Real") << Write << "Data_Type"
                                                    << "Int"
                                                    << "Real" << 700 << "Real" << true;
}

void TestS7Editor::listCellTakesExactlyWhatIsTyped()
{
    QFETCH(S7ListKind, kind);
    QFETCH(QString, field);
    QFETCH(QString, held);
    QFETCH(QString, typed);
    QFETCH(int, pauseMs);
    QFETCH(QString, expected);
    QFETCH(bool, listOpen);

    Editor editor;
    const QByteArray row = ruleRow(kind, {{field, held}});
    editor.writeFile(kind == Read ? protocolFile({row}, {}) : protocolFile({}, {row}));
    QVERIFY(editor.open());
    if (kind == Write)
        editor.showTab(Write);
    const S7Field which = fieldNamed(field);
    QCOMPARE(editor.text(kind, 1, which), held);
    S7GridView* view = editor.view(kind);
    view->setFocus();
    view->setCurrentIndex(editor.index(kind, 1, which));
    // With listOpen the popup is open before typing, and the typed keys must close it and go into
    // the text.
    if (listOpen) {
        QTest::keyClick(view, Qt::Key_F2);
        QTRY_VERIFY(QApplication::activePopupWidget());
    }

    typeKeys(typed, pauseMs);
    // No popup is left open after typing, in either mode.
    QVERIFY(!QApplication::activePopupWidget());
    auto* list = qobject_cast<QComboBox*>(focused());
    QVERIFY(list);
    QCOMPARE(list->currentText(), typed); // the editor shows what was typed, nothing else
    QTest::keyClick(list, Qt::Key_Return);

    if (!expected.isNull()) {
        QTRY_VERIFY(!view->isEditing());
        QCOMPARE(editor.text(kind, 1, which), expected);
        QVERIFY(editor.window->isVisible());
        return;
    }
    // Refused: the editor stays open with the typed text and says in words,
    // next to the cell, which texts the column takes; the cell keeps its
    // value.
    QTest::qWait(50);
    QVERIFY(view->isEditing());
    QCOMPARE(focused(), list);
    QCOMPARE(list->currentText(), typed);
    QCOMPARE(editor.text(kind, 1, which), held);
    // The note spells out the texts the column takes: a range for the numeric lists, and the
    // entries joined with commas for the others.
    const QMap<QString, QString> takes = {
        {"Position", "0 \u2026 1499"},
        {"PLC_Bit", "0 \u2026 7"},
        {"Bit", "0 \u2026 7"},
        {"PLC_Type", "Logo0BA8, S7200, S7300, S7400, S71200, S71500"},
        {"Data_Type", "Bit, Byte, Char, Word, Int, DWord, DInt, Real, String"},
        {"Data_Identifier", "OB, DB, SDB, FC, SFC, FB, SFB"},
        {"PLC_Area", "Direct peripheral access (P), Inputs (I), Output (Q), Flags (M) (Merker)"},
    };
    // The QPointer becomes null if the note is deleted, which the final check allows.
    const QPointer<QLabel> note = view->viewport()->findChild<QLabel*>(QStringLiteral("L_Refusal"));
    QVERIFY(note && note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("Type one of: ") + takes.value(field));
    const QRect cell = view->visualRect(editor.index(kind, 1, which));
    // The note's rectangle, grown by 4 pixels up and down, must touch the cell and lie wholly
    // inside the viewport.
    QVERIFY2(note->geometry().adjusted(0, -4, 0, 4).intersects(cell) &&
                 view->viewport()->rect().contains(note->geometry()),
             "the note stands just above or below the cell, inside the grid");
    // Tab does not get past it either; Esc drops the text and the note.
    QTest::keyClick(list, Qt::Key_Tab);
    QVERIFY(view->isEditing());
    QTest::keyClick(list, Qt::Key_Escape);
    QTRY_VERIFY(!view->isEditing());
    QCOMPARE(editor.text(kind, 1, which), held);
    QVERIFY(!note || !note->isVisible());
}

void TestS7Editor::refusedListTextHoldsTheButtons()
{
    // A refused text in an open list editor blocks OK and the row buttons. OK switches back to the
    // read tab with the editor still open, saves nothing and shows no message, and Insert leaves
    // the rows as they are. After the text is corrected, the same OK commits it and saves.
    Editor editor;
    editor.writeFile(protocolFile({ruleRow(Read, {{"Position", "12"}})}, {}));
    QVERIFY(editor.open());
    // savedFile() before any action is the reference that the blocked OK must leave unchanged.
    const QByteArray before = editor.savedFile();
    S7GridView* view = editor.view(Read);
    view->setFocus();
    view->setCurrentIndex(editor.index(Read, 1, S7Field::Position));
    typeKeys(QStringLiteral("1600"));
    auto* list = qobject_cast<QComboBox*>(focused());
    QVERIFY(list);

    // Neither OK nor a row button goes past a text the list does not hold,
    // even from the other tab: the editor comes back into view with it.
    editor.showTab(Write);
    editor.click("Btn_OK");
    QVERIFY(editor.window->isVisible());
    QVERIFY(editor.messages.messages.isEmpty());
    QCOMPARE(editor.savedFile(), before);
    QCOMPARE(editor.tabs()->currentIndex(), 0);
    QVERIFY(view->isEditing());
    QCOMPARE(list->currentText(), QStringLiteral("1600"));
    editor.click("Btn_InsRow");
    QCOMPARE(editor.text(Read, 1, S7Field::Position), QStringLiteral("12"));
    QCOMPARE(editor.text(Read, 2, S7Field::Position), QString());
    QVERIFY(view->isEditing());

    // Corrected, the same OK saves the typed value.
    list->lineEdit()->selectAll();
    QTest::keyClicks(list, QStringLiteral("160"));
    editor.click("Btn_OK");
    QVERIFY(editor.messages.messages.isEmpty());
    QVERIFY(!editor.window->isVisible());
    QVERIFY(editor.savedFile().contains("Position=\"160\""));
    QToolTip::hideText();
}

void TestS7Editor::deleteOrBackspaceEmptiesTheCell_data()
{
    // Delete and Backspace, each on list and text cells.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("field");
    QTest::newRow("Delete, PLC Type") << int(Qt::Key_Delete) << "PLC_Type";
    QTest::newRow("Backspace, Position") << int(Qt::Key_Backspace) << "Position";
    QTest::newRow("Delete, Start Bit") << int(Qt::Key_Delete) << "Bit";
    QTest::newRow("Backspace, PLC Area") << int(Qt::Key_Backspace) << "PLC_Area";
    QTest::newRow("Delete, Mnemonic") << int(Qt::Key_Delete) << "Mnemonic";
}

void TestS7Editor::deleteOrBackspaceEmptiesTheCell()
{
    // Delete or Backspace on a selected cell empties it without opening an editor and leaves the
    // next rule alone. On a selected row, it empties every text and list cell but leaves the check
    // boxes as they are.
    QFETCH(int, key);
    QFETCH(QString, field);

    Editor editor;
    // Rule 1 has Swap ticked so that the row case can show that check boxes are kept.
    editor.writeFile(protocolFile({ruleRow(Read, {{"Swap", "Y"}}), ruleRow(Read)}, {}));
    QVERIFY(editor.open());
    S7GridView* view = editor.view(Read);
    view->setFocus();
    const S7Field which = fieldNamed(field);
    QVERIFY(!editor.text(Read, 1, which).isEmpty());
    view->setCurrentIndex(editor.index(Read, 1, which));
    QTest::keyClick(view, Qt::Key(key));
    QVERIFY(!view->isEditing());
    QCOMPARE(editor.text(Read, 1, which), QString());
    QVERIFY(!editor.text(Read, 2, which).isEmpty());

    // A whole row selected: every text and list cell empties, the check
    // boxes stay as they are.
    view->selectRow(0);
    QTest::keyClick(view, Qt::Key(key));
    // editorKind tells the check-box columns apart; only the other columns are expected to be
    // empty.
    for (S7Field other : s7ListFields(Read)) {
        if (editor.list(Read).editorKind(editor.list(Read).columnOf(other)) != EditorKind::CheckBox)
            QCOMPARE(editor.text(Read, 1, other), QString());
    }
    QCOMPARE(editor.text(Read, 1, S7Field::Enable), QStringLiteral("Y"));
    QCOMPARE(editor.text(Read, 1, S7Field::Swap), QStringLiteral("Y"));
    QCOMPARE(editor.text(Read, 2, S7Field::PLC_Address), QStringLiteral("192.168.1.10"));
}

void TestS7Editor::languageChangeReachesTheWindow()
{
    // Builds the main window with its child windows and opens the S7 access window on the write
    // tab with an unsaved edit, then loads a language file. Change_Language must retitle the
    // window, the buttons, the tabs, the headers and the header tooltips without reloading rules
    // or changing the tab.
    QTemporaryDir dir;
    Shared_State state;
    FakeMessageService messages;
    TFQuendileFirmWare main(state, messages, dir.path());
    main.setWindows(Create_Other_Windows(state, messages, &main));
    TFS7_Protocol_Set_Access* window = main.windows().s7Access;
    QVERIFY(window);
    state.File_S7_Protocol = dir.filePath(QStringLiteral("S7_Protocol.xml"));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
    // Edits the rule list, not the file, so a reload would lose the edit.
    window->rules().writeList().setField(3, S7Field::Mnemonic, QStringLiteral("unsaved"));

    const QString language = dir.filePath(QStringLiteral("Deutsch.lng"));
    // Only some keys are given; a caption without a key keeps its English text, as the PLC Port
    // header shows.
    writeBytes(language, "STR1200 = S7comm Zugriff\nSTR1202 = Übernehmen\nSTR1208 = Speichern\n"
                         "STR1207 = Zeile einfügen\nSTR1214 = S7comm Lesen\nSTR1215 = S7comm Schreiben\n"
                         "STR1216 = Nr\nSTR1218 = SPS Adresse\nSTR1229 = Nr.\nSTR1243 = Merktext\n"
                         "STR1245 = IP Adresse der SPS\nSTR1269 = Beschreibung der Regel\n");
    // Load_Lang_File reports whether the file was read; Change_Language then passes the texts on
    // to the windows.
    QVERIFY(state.Text_Table.Load_Lang_File(language));
    main.Change_Language();

    QCOMPARE(window->windowTitle(), QStringLiteral("S7comm Zugriff"));
    auto* ok = window->findChild<QPushButton*>(QStringLiteral("Btn_OK"));
    QCOMPARE(ok->text(), QStringLiteral("Übernehmen"));
    QCOMPARE(ok->toolTip(), QStringLiteral("Speichern"));
    QCOMPARE(window->findChild<QPushButton*>(QStringLiteral("Btn_PasteRow"))->text(), QStringLiteral("Zeile einfügen"));
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("S7comm Lesen"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("S7comm Schreiben"));

    const S7GridModel* read = window->gridModel(Read);
    const S7GridModel* write = window->gridModel(Write);
    QCOMPARE(read->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nr"));
    QCOMPARE(read->headerData(2, Qt::Horizontal).toString(), QStringLiteral("SPS Adresse"));
    QCOMPARE(read->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("IP Adresse der SPS"));
    QCOMPARE(read->headerData(3, Qt::Horizontal).toString(), QStringLiteral("PLC Port"));
    // The write grid's number caption comes from a different key, STR1229, than the read grid's,
    // STR1216.
    QCOMPARE(write->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nr."));
    QCOMPARE(write->headerData(21, Qt::Horizontal).toString(), QStringLiteral("Merktext"));
    QCOMPARE(write->headerData(21, Qt::Horizontal, Qt::ToolTipRole).toString(),
             QStringLiteral("Beschreibung der Regel"));
    // There is one hint for each data column: 19 for read and 21 for write.
    QCOMPARE(window->Hint_S7_Set_Access_Read.size(), 19);
    QCOMPARE(window->Hint_S7_Set_Access_Write.size(), 21);
    // The new caption fits its column.
    S7GridView* view = window->grid(Read);
    // The column is resized to fit its new caption.
    QVERIFY(view->columnWidth(2) >= view->horizontalHeader()->sectionSizeHint(2));

    // Nothing was reloaded.
    QVERIFY(window->isVisible());
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(window->rules().writeList().field(3, S7Field::Mnemonic), QStringLiteral("unsaved"));
    window->reject();
}

void TestS7Editor::mainWindowOpensTheEditor()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("PROJECTS/Line 3")));
    writeBytes(dir.filePath(QStringLiteral("Quendil.xml")),
               "<Conf_Settings><lastproj><projectname>Line 3</projectname></lastproj></Conf_Settings>");
    const QString file = dir.filePath(QStringLiteral("PROJECTS/Line 3/S7_Protocol.xml"));
    writeBytes(file, protocolFile({ruleRow(Read, {{"Mnemonic", "from the file"}})}, {}));

    Shared_State state;
    FakeMessageService messages;
    TFQuendileFirmWare main(state, messages, dir.path());
    main.setWindows(Create_Other_Windows(state, messages, &main));
    main.show();
    // Once the main window is shown, the configuration is active.
    QVERIFY(state.configurationActive());

    bool opened = false;
    // The callback is set up before the click, because the modal editor keeps the click from
    // returning until the editor closes.
    whenModalOpens([&](QWidget* dialog) {
        auto* editor = qobject_cast<TFS7_Protocol_Set_Access*>(dialog);
        QVERIFY(editor);
        opened = true;
        QCOMPARE(editor->rules().readList().field(1, S7Field::Mnemonic), QStringLiteral("from the file"));
        editor->rules().readList().setField(1, S7Field::Mnemonic, QStringLiteral("edited"));
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("Btn_OK")), Qt::LeftButton);
    });
    QTest::mouseClick(main.findChild<QPushButton*>(QStringLiteral("Btn_S7_Protocol_Access")), Qt::LeftButton);
    // opened is set only if the callback ran and found the editor.
    QVERIFY(opened);
    QVERIFY(messages.messages.isEmpty());
    QVERIFY(readBytes(file).contains("Mnemonic=\"edited\""));
}

void TestS7Editor::everyCellAnswersAScreenReader_data()
{
    QTest::addColumn<S7ListKind>("kind");
    QTest::newRow("read") << Read;
    QTest::newRow("write") << Write;
}

void TestS7Editor::everyCellAnswersAScreenReader()
{
    // Screen readers and test tools walk a table through its accessibility
    // interface, asking each cell for its text and whether it is selected;
    // one past each end included, as a careless client asks.
    QFETCH(S7ListKind, kind);
    Editor editor;
    editor.writeFile(protocolFile({ruleRow(Read)}, {ruleRow(Write)}));
    QVERIFY(editor.open());
    if (kind == Write)
        editor.showTab(Write);
    S7GridView* view = editor.view(kind);
    // Selects model row 511, that is rule 512, so exactly one row of cells is selected.
    view->selectRow(511);
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(view);
    QVERIFY(grid);
    QAccessibleTableInterface* table = grid->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 512);

    int cells = 0;
    int selected = 0;
    // Rows and columns run from -1 to the count, one past each end. isRowSelected and
    // isColumnSelected are asked at each position, and their answers are not used.
    for (int row = -1; row <= table->rowCount(); ++row) {
        table->isRowSelected(row);
        for (int column = -1; column <= table->columnCount(); ++column) {
            if (row == -1)
                table->isColumnSelected(column);
            // The bridges use the answer without looking: there must be one.
            QAccessibleInterface* cell = table->cellAt(row, column);
            QVERIFY2(cell, qPrintable(QStringLiteral("no cell at %1, %2").arg(row).arg(column)));
            QAccessibleTableCellInterface* asCell = cell->tableCellInterface();
            QVERIFY(asCell);
            cell->text(QAccessible::Name);
            cell->rect();
            asCell->columnHeaderCells();
            asCell->rowHeaderCells();
            // Cells inside the table report themselves valid, while out-of-range cells exist but
            // report invalid and carry the invalid state.
            const bool inside = row >= 0 && column >= 0 && row < table->rowCount() && column < table->columnCount();
            QCOMPARE(cell->isValid(), inside);
            QCOMPARE(cell->state().invalid, !inside);
            // Selection is counted over all cells, out-of-range ones included, so those must not
            // claim to be selected.
            if (asCell->isSelected())
                ++selected;
            if (!inside)
                continue;
            ++cells;
            QCOMPARE(asCell->rowIndex(), row);
            QCOMPARE(asCell->columnIndex(), column);
            QCOMPARE(asCell->table(), grid);
        }
    }
    // Children are also asked for by index from -1 to childCount, and any child returned must map
    // back to the same index.
    for (int child = -1; child <= grid->childCount(); ++child) {
        if (QAccessibleInterface* item = grid->child(child)) {
            item->text(QAccessible::Name);
            QCOMPARE(grid->indexOfChild(item), child);
        }
    }
    // Every cell the table has answered, and the selected row is row 512.
    QCOMPARE(cells, table->rowCount() * table->columnCount());
    // The selected cells add up to one row's worth of columns.
    QCOMPARE(selected, table->columnCount());
    const QModelIndex last = editor.model(kind)->index(511, editor.model(kind)->columnCount() - 1);
    // The accessible name of the last cell is the text the model displays for it.
    QCOMPARE(table->cellAt(511, table->columnCount() - 1)->text(QAccessible::Name),
             last.data(Qt::DisplayRole).toString());
}

// QTEST_MAIN creates the QApplication that the widget cases need and runs every private slot; the
// moc include supplies the meta-object for the Q_OBJECT class defined here.
QTEST_MAIN(TestS7Editor)
#include "tst_s7editor.moc"
