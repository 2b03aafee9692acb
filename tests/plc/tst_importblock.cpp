#include "plc/TFImportBlock.h"

#include "s7access/S7EditorFixture.h"

#include "GuiTestSupport.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

using namespace guitest;
using namespace s7editortest;

// Import from PLC Block in the S7 access editor, driven through the mouse and
// the keys: the source chosen, variables checked and unchecked in the tree,
// a field typed, OK; the rules land at the end of the active list as one
// undo step, and only the editor's OK writes them.
class TestImportBlock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkedVariablesBecomeRulesInOneStep();
    void refusalsKeepTheWindowOpen();
};

namespace {

QTreeWidgetItem* itemNamed(QTreeWidget* tree, const QString& path)
{
    // path: the names from the top, joined by "/".
    QTreeWidgetItem* item = nullptr;
    for (const QString& name : path.split(u'/')) {
        const int count = item ? item->childCount() : tree->topLevelItemCount();
        QTreeWidgetItem* found = nullptr;
        for (int i = 0; i < count && !found; ++i) {
            QTreeWidgetItem* child = item ? item->child(i) : tree->topLevelItem(i);
            if (child->text(0) == name)
                found = child;
        }
        if (!found)
            return nullptr;
        item = found;
    }
    return item;
}

// A click on the variable's name, then Space, which turns its check box.
void toggle(QTreeWidget* tree, const QString& path)
{
    QTreeWidgetItem* item = itemNamed(tree, path);
    QVERIFY2(item, qPrintable(path));
    tree->scrollToItem(item);
    // At the right end of the first column, on the name rather than the
    // check box, so that the click only makes it the current variable.
    const QPoint at(tree->header()->sectionViewportPosition(0) + tree->header()->sectionSize(0) - 4,
                    tree->visualItemRect(item).center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(tree->currentItem(), item);
    QTest::keyClick(tree, Qt::Key_Space);
}

void typeIn(QLineEdit* edit, const QString& text)
{
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

int checkedLeaves(QTreeWidget* tree)
{
    int count = 0;
    for (QTreeWidgetItemIterator it(tree, QTreeWidgetItemIterator::Checked | QTreeWidgetItemIterator::NoChildren); *it;
         ++it)
        ++count;
    return count;
}

} // namespace

void TestImportBlock::checkedVariablesBecomeRulesInOneStep()
{
    Editor editor;
    editor.writeFile(protocolFile({ruleRow(Read)}, {}));
    QVERIFY(editor.open());
    editor.clickCell(Read, 1, S7Field::Mnemonic);
    const QList<QStringList> before = [&] {
        QList<QStringList> rows;
        for (int row = 1; row <= 20; ++row) {
            QStringList cells;
            for (int column = 1; column < editor.list(Read).columnCount(); ++column)
                cells.append(editor.list(Read).cell(row, column));
            rows.append(cells);
        }
        return rows;
    }();

    editor.messages.chosenFiles = {fixture(QStringLiteral("plc/Recipe.awl"))};
    bool shown = false;
    whenModalOpens([&](QDialog* dialog) {
        auto* window = qobject_cast<TFImportBlock*>(dialog);
        QVERIFY(window);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Btn_Sources")), Qt::LeftButton);
        auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("TV_Variables"));
        // The connection comes from the current row, the DB number from
        // the block, the first Position after the rule's Word at 10.
        QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("E_PLC_Address"))->text(),
                 QStringLiteral("192.168.1.10"));
        QCOMPARE(window->findChild<QComboBox*>(QStringLiteral("CB_PLC_Type"))->currentText(), QStringLiteral("S71200"));
        QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("E_DB_Number"))->text(), QStringLiteral("20"));
        QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("E_Position"))->text(), QStringLiteral("12"));
        // Every variable starts checked: 10 rows of 13, and count.
        QCOMPARE(checkedLeaves(tree), 131);
        QCOMPARE(itemNamed(tree, QStringLiteral("rows/[1]/name"))->text(2), QStringLiteral("DBB 2"));
        QCOMPARE(itemNamed(tree, QStringLiteral("rows/[1]/done"))->text(2), QStringLiteral("DBX 236.2"));
        QCOMPARE(itemNamed(tree, QStringLiteral("rows/[2]/setpoints/[1]"))->text(2), QStringLiteral("DBD 442"));

        // All rows off, the first row on again, its name off.
        toggle(tree, QStringLiteral("rows"));
        QCOMPARE(checkedLeaves(tree), 1);
        toggle(tree, QStringLiteral("rows/[1]"));
        toggle(tree, QStringLiteral("rows/[1]/name"));
        QCOMPARE(checkedLeaves(tree), 13);
        typeIn(window->findChild<QLineEdit*>(QStringLiteral("E_PollTime")), QStringLiteral("250"));
        QTRY_VERIFY2(window->findChild<QLabel*>(QStringLiteral("L_Summary"))
                         ->text()
                         .startsWith(QStringLiteral("13 of 131 variables checked: rows 2 to 14, Positions 12 to ")),
                     qPrintable(window->findChild<QLabel*>(QStringLiteral("L_Summary"))->text()));
        shown = true;
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Btn_OK")), Qt::LeftButton);
    });
    editor.click("Btn_ImportDb");
    QVERIFY(shown);
    QVERIFY2(editor.messages.messages.isEmpty(), qPrintable(editor.messageTexts().join(u'|')));

    // Row 1 stays; rows 2 to 14 are the checked variables in block order.
    QCOMPARE(editor.text(Read, 1, S7Field::Mnemonic), QStringLiteral("rule"));
    QCOMPARE(editor.text(Read, 2, S7Field::Mnemonic), QStringLiteral("rows[1].id \u2014 recipe number"));
    QCOMPARE(editor.text(Read, 2, S7Field::Data_Type), QStringLiteral("Int"));
    QCOMPARE(editor.text(Read, 2, S7Field::PLC_Add), QStringLiteral("0"));
    QCOMPARE(editor.text(Read, 2, S7Field::Position), QStringLiteral("12"));
    QCOMPARE(editor.text(Read, 2, S7Field::PollTime), QStringLiteral("250"));
    QCOMPARE(editor.text(Read, 2, S7Field::DB_Number), QStringLiteral("20"));
    QCOMPARE(editor.text(Read, 3, S7Field::Mnemonic), QStringLiteral("rows[1].setpoints[1]"));
    QCOMPARE(editor.text(Read, 3, S7Field::PLC_Add), QStringLiteral("204"));
    QCOMPARE(editor.text(Read, 3, S7Field::Position), QStringLiteral("14"));
    // id, setpoints[1] to [8], then the three BOOLs sharing a byte.
    QCOMPARE(editor.text(Read, 13, S7Field::Mnemonic), QStringLiteral("rows[1].done"));
    QCOMPARE(editor.text(Read, 13, S7Field::Data_Type), QStringLiteral("Bit"));
    QCOMPARE(editor.text(Read, 13, S7Field::PLC_Bit), QStringLiteral("2"));
    QCOMPARE(editor.text(Read, 13, S7Field::Position), QStringLiteral("46"));
    QCOMPARE(editor.text(Read, 13, S7Field::Bit), QStringLiteral("2"));
    QCOMPARE(editor.text(Read, 14, S7Field::Mnemonic), QStringLiteral("count \u2014 rows in use"));
    QCOMPARE(editor.text(Read, 14, S7Field::Position), QStringLiteral("47"));
    QVERIFY(editor.text(Read, 15, S7Field::PLC_Address).isEmpty());
    QCOMPARE(editor.window->findChild<QLabel*>(QStringLiteral("L_Note"))->text(),
             QStringLiteral("13 rules of the block DB20 added in rows 2 to 14."));
    // Nothing is written before OK.
    QVERIFY(!editor.savedFile().contains("recipe number"));

    // One undo step takes them all back.
    // The offscreen platform does not hand the activation back to the
    // editor when the window closes, as a desktop does.
    editor.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor.window.get()));
    QCOMPARE(QApplication::focusWidget(), editor.view(Read));
    QTest::keyClick(keyTarget(), Qt::Key_Z, Qt::ControlModifier);
    QTest::qWait(1);
    for (int row = 1; row <= 20; ++row) {
        QStringList cells;
        for (int column = 1; column < editor.list(Read).columnCount(); ++column)
            cells.append(editor.list(Read).cell(row, column));
        QCOMPARE(cells, before.at(row - 1));
    }
}

void TestImportBlock::refusalsKeepTheWindowOpen()
{
    Editor editor;
    QVERIFY(editor.open());
    editor.messages.chosenFiles = {fixture(QStringLiteral("plc/Lines.db"))};
    bool checked = false;
    whenModalOpens([&](QDialog* dialog) {
        auto* window = qobject_cast<TFImportBlock*>(dialog);
        QVERIFY(window);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Btn_Sources")), Qt::LeftButton);
        auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("TV_Variables"));
        auto* ok = window->findChild<QPushButton*>(QStringLiteral("Btn_OK"));
        // The block states no number; nothing typed in an empty list.
        QVERIFY(window->findChild<QLineEdit*>(QStringLiteral("E_DB_Number"))->text().isEmpty());
        QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("E_Position"))->text(), QStringLiteral("0"));
        // Nothing checked: OK is off.
        toggle(tree, QStringLiteral("Line"));
        toggle(tree, QStringLiteral("Lines in use"));
        QCOMPARE(checkedLeaves(tree), 0);
        QTRY_VERIFY(!ok->isEnabled());
        toggle(tree, QStringLiteral("Lines in use"));
        QTRY_VERIFY(ok->isEnabled());
        // A first Position outside the array is refused, and the window
        // stays.
        typeIn(window->findChild<QLineEdit*>(QStringLiteral("E_Position")), QStringLiteral("1500"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(editor.messageTexts(),
                 QStringList{QStringLiteral("The first Position must be a number from 0 to 1499.")});
        QVERIFY(window->isVisible());
        checked = true;
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Btn_Cancel")), Qt::LeftButton);
    });
    editor.click("Btn_ImportDb");
    QVERIFY(checked);
    QVERIFY(editor.text(Read, 1, S7Field::PLC_Address).isEmpty());
    QVERIFY(!editor.window->findChild<QLabel*>(QStringLiteral("L_Note"))->isVisible());
}

QTEST_MAIN(TestImportBlock)
#include "tst_importblock.moc"
