/*
 * Drives the data map window of the S7 editor through its widgets, as a user would. Each test
 * writes a small protocol file built from ruleRow entries, opens it in the Editor fixture and
 * opens the map with the Btn_DataMap button. It then checks three things: the map's computed data
 * (findings, bytesUsed, byteOverlap), the map's child widgets or rendered chart, and where the
 * editor's tab, row and column land after a click. The last test starts the whole program instead
 * and checks the question asked before Btn_CreateBin writes the device image. Every test builds
 * its own Editor or Program, so no state carries over between tests.
 */
#include "app/Projects.h"
#include "datamap/DataMapView.h"
#include "datamap/DataMapWindow.h"

#include "GuiTestSupport.h"
#include "s7access/S7EditorFixture.h"

#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QtTest>

using namespace s7editortest;
using guitest::child;
using guitest::whenModalOpens;

// The data map beside the S7 editor and the findings around it, driven as a
// user drives them: typing into the grid, clicking bytes and links, and the
// question before the device update.
class TestDataMapWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mapFollowsAnOverlapTypedIntoTheGrid();
    void clickOnAByteGoesToItsRow();
    void pointerOverAByteNamesItsRules();
    void blocksShowTheirRows();
    void findingsLineLeadsToTheFirstFinding();
    void updateAsksBeforeSendingOverlappingRules();
};

namespace {

// Clicks the editor's data map button and returns the window the editor holds; callers check it
// for null and visibility.
DataMapWindow* openMap(const Editor& editor)
{
    editor.click("Btn_DataMap");
    return editor.window->dataMapWindow();
}

// Looks the findings label up by object name in the editor window; tests dereference the result
// directly, so the label must exist.
QLabel* findingsLine(const Editor& editor)
{
    return editor.window->findChild<QLabel*>(QStringLiteral("L_Findings"));
}

// Two read rules at positions 0 and 10 with the default type, which the tests treat as Words
// spanning bytes 0-1 and 10-11, plus one write Real at 0 spanning bytes 0-3.
QByteArray twoWords()
{
    return protocolFile({ruleRow(Read, {{"Position", "0"}, {"Mnemonic", "Tank level"}}),
                         ruleRow(Read, {{"Position", "10"}, {"Mnemonic", "Tank temperature"}})},
                        {ruleRow(Write, {{"Position", "0"}, {"Data_Type", "Real"}, {"Mnemonic", "Set point"}})});
}

} // namespace

void TestDataMapWindow::mapFollowsAnOverlapTypedIntoTheGrid()
{
    Editor editor;
    editor.writeFile(twoWords());
    QVERIFY(editor.open());
    DataMapWindow* map = openMap(editor);
    QVERIFY(map && map->isVisible());
    // The same position in the read and in the write array is no overlap.
    QVERIFY(map->map().findings.empty());
    // Index 0 holds the read list and index 1 the write list: two 2-byte Words make 4 read bytes,
    // and one Real makes 4 write bytes.
    QCOMPARE(map->map().bytesUsed[0], 4);
    QCOMPARE(map->map().bytesUsed[1], 4);
    QCOMPARE(findingsLine(editor)->text().contains(QStringLiteral("No overlaps")), true);
    const auto* connections = child<QTableWidget>(*map, "SG_Connections");
    QCOMPARE(connections->rowCount(), 1);
    QCOMPARE(connections->item(0, 0)->text(), QStringLiteral("192.168.1.10"));
    // Columns 2 and 3 show 2 and 1, the read and write rule counts of twoWords.
    QCOMPARE(connections->item(0, 2)->text(), QStringLiteral("2"));
    QCOMPARE(connections->item(0, 3)->text(), QStringLiteral("1"));

    // Row 2 moved onto byte 1, inside row 1's Word: typed, not saved.
    editor.window->activateWindow();
    // The editor must be the active window, or the typed keys would not reach the grid.
    QVERIFY(QTest::qWaitForWindowActive(editor.window.get()));
    // Read row 2's Position changes from 10 to 1; Return commits the edit to the grid without
    // saving the file.
    editor.clickCell(Read, 2, S7Field::Position);
    typeKeys(QStringLiteral("1"));
    QTest::keyClick(keyTarget(), Qt::Key_Return);
    // Polls rather than checking once, so the map may catch up after the edit.
    QTRY_COMPARE(map->map().findings.size(), std::size_t(1));
    const DataFinding& finding = map->map().findings.front();
    QCOMPARE(finding.kind, DataFinding::Kind::Overlap);
    QCOMPARE(finding.row, 2);
    QCOMPARE(finding.otherRow, 1);
    // Row 2 now covers bytes 1-2 and row 1 covers 0-1, so the finding reports row 2's whole extent
    // 1-2, while byteOverlap marks only byte 1, the one byte both rules hold.
    QCOMPARE(finding.firstByte, 1);
    QCOMPARE(finding.lastByte, 2);
    QVERIFY(map->map().byteOverlap[0][1]);
    QVERIFY(!map->map().byteOverlap[0][2]);
    const auto* list = child<QListWidget>(*map, "LB_Findings");
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(),
             QStringLiteral("[S7comm Read] Row 2 \"Tank temperature\": bytes 1 - 2 share bits with row 1"));
    QVERIFY(findingsLine(editor)->text().contains(QStringLiteral("1 overlap")));
    // The file on disk still matches twoWords: the map follows the unsaved grid, not the file.
    QCOMPARE(editor.savedFile(), twoWords());

    // Undone, the overlap goes again.
    editor.view(Read)->setFocus();
    // Ctrl+Z on the read grid undoes the typed position, and the map drops the finding again.
    QTest::keyClick(editor.view(Read), Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(map->map().findings.empty());
    QVERIFY(!map->map().byteOverlap[0][1]);
}

void TestDataMapWindow::clickOnAByteGoesToItsRow()
{
    Editor editor;
    editor.writeFile(twoWords());
    QVERIFY(editor.open());
    DataMapWindow* map = openMap(editor);
    DataMapView* read = map->view(Read);
    DataMapView* write = map->view(Write);

    // Byte 11 is the second byte of read row 2's Word at 10, so the click selects tab 0, row 2 and
    // the Position column.
    QTest::mouseClick(read, Qt::LeftButton, {}, read->byteCentre(11));
    QCOMPARE(editor.tabs()->currentIndex(), 0);
    QCOMPARE(editor.currentRow(Read), 2);
    QCOMPARE(editor.currentColumn(Read), editor.list(Read).columnOf(S7Field::Position));

    // Byte 3 is the last byte of the write Real at 0, so the click switches to tab 1 and selects
    // row 1.
    QTest::mouseClick(write, Qt::LeftButton, {}, write->byteCentre(3));
    QCOMPARE(editor.tabs()->currentIndex(), 1);
    QCOMPARE(editor.currentRow(Write), 1);

    // A byte no rule takes does nothing.
    QTest::mouseClick(read, Qt::LeftButton, {}, read->byteCentre(700));
    // The tab and row are still those set by the previous click on byte 3.
    QCOMPARE(editor.tabs()->currentIndex(), 1);
    QCOMPARE(editor.currentRow(Write), 1);
}

void TestDataMapWindow::pointerOverAByteNamesItsRules()
{
    Editor editor;
    editor.writeFile(protocolFile(
        {ruleRow(Read, {{"Position", "4"}, {"Mnemonic", "Pump speed"}}),
         ruleRow(Read, {{"Position", "5"}, {"Data_Type", "Bit"}, {"Bit", "3"}, {"Mnemonic", "Pump running"}})},
        {}));
    QVERIFY(editor.open());
    DataMapView* read = openMap(editor)->view(Read);
    // Sends the tooltip event straight to the view at byte 5 instead of moving the pointer there.
    // Two rules cover byte 5: the Word at 4 spans bytes 4-5, and the Bit sits at bit 3 of byte 5.
    QHelpEvent help(QEvent::ToolTip, read->byteCentre(5), read->mapToGlobal(read->byteCentre(5)));
    QApplication::sendEvent(read, &help);
    // One line per rule covering the byte, in row order, with each line using the Bit or
    // byte-range form that fits its type.
    QCOMPARE(QToolTip::text(),
             QStringLiteral("[S7comm Read] Row 1  \u2013  Pump speed  \u2013  Word  \u2013  bytes 4 - 5\n"
                            "[S7comm Read] Row 2  \u2013  Pump running  \u2013  Bit  \u2013  byte 5, bit 3"));
}

void TestDataMapWindow::blocksShowTheirRows()
{
    // The chart writes each rule's row into its block where the number
    // fits, in dark text over the rule's light colour: row 1 across its two
    // bytes, row 3 across four; nothing in the slice of the Bit in row 2.
    Editor editor;
    editor.writeFile(protocolFile({ruleRow(Read, {{"Position", "0"}}),
                                   ruleRow(Read, {{"Position", "5"}, {"Data_Type", "Bit"}, {"Bit", "3"}}),
                                   ruleRow(Read, {{"Position", "10"}, {"Data_Type", "Real"}})},
                                  {}));
    QVERIFY(editor.open());
    DataMapWindow* map = openMap(editor);
    map->markRecord(-1);
    // The test's screen is small: give the charts the room of a desktop.
    map->resize(1400, 760);
    // Lets the resize and layout take effect before the chart is grabbed.
    QCoreApplication::processEvents();
    DataMapView* read = map->view(Read);
    const QImage chart = read->grab().toImage();
    // One cell's width in pixels, taken from the distance between two adjacent byte centres; at
    // least 10 leaves room inside the 3-pixel inset below.
    const int cell = read->byteCentre(1).x() - read->byteCentre(0).x();
    QVERIFY(cell >= 10);
    // Dark pixels inside bytes first..last, clear of the frames at the edges.
    const auto darkPixels = [&](int first, int last) {
        // Spans the centres of the first and last byte and grows by half a cell less 3 pixels on
        // each side. With a 20-pixel cell each side grows by 7, so the area stops 3 pixels short
        // of the block's frame.
        const QRect block = QRect(read->byteCentre(first), read->byteCentre(last))
                                .adjusted(-cell / 2 + 3, -cell / 2 + 3, cell / 2 - 3, cell / 2 - 3);
        int dark = 0;
        for (int y = block.top(); y <= block.bottom(); ++y) {
            for (int x = block.left(); x <= block.right(); ++x) {
                // The grabbed image is in device pixels, so logical coordinates are scaled by its
                // pixel ratio.
                const QColor pixel = chart.pixelColor(QPoint(x, y) * chart.devicePixelRatio());
                // A pixel counts as dark only when all three channels are below 90.
                dark += pixel.red() < 90 && pixel.green() < 90 && pixel.blue() < 90 ? 1 : 0;
            }
        }
        return dark;
    };
    QVERIFY(darkPixels(0, 1) > 0);
    QVERIFY(darkPixels(10, 13) > 0);
    // The Bit in row 2 fills only a slice of byte 5, which is too narrow for its number.
    QCOMPARE(darkPixels(5, 5), 0);
    QCOMPARE(darkPixels(20, 23), 0); // no rule there
}

void TestDataMapWindow::findingsLineLeadsToTheFirstFinding()
{
    Editor editor;
    // Write rows 1 and 3 are Words at 20-21 and 21-22 and share byte 21; write row 2 is a String
    // of length 20 at 1490 that runs past the end.
    editor.writeFile(
        protocolFile({ruleRow(Read, {{"Position", "0"}})},
                     {ruleRow(Write, {{"Position", "20"}}),
                      ruleRow(Write, {{"Position", "1490"}, {"Data_Type", "String"}, {"String_Len", "20"}}),
                      ruleRow(Write, {{"Position", "21"}})}));
    QVERIFY(editor.open());
    QLabel* line = findingsLine(editor);
    QVERIFY2(line->text().contains(QStringLiteral("1 overlap, 1 overflow")), qPrintable(line->text()));
    // Before the click, the read tab is current.
    QCOMPARE(editor.tabs()->currentIndex(), 0);
    // Clicks at the x-offset where "1 o" ends, inside the label's text.
    QTest::mouseClick(line, Qt::LeftButton, {},
                      QPoint(line->fontMetrics().horizontalAdvance(QStringLiteral("1 o")), line->height() / 2));
    // The first finding is the overflow of write row 2.
    QCOMPARE(editor.tabs()->currentIndex(), 1);
    QCOMPARE(editor.currentRow(Write), 2);
    QCOMPARE(editor.currentColumn(Write), editor.list(Write).columnOf(S7Field::Position));
    // OK saves as before: findings do not stop it.
    editor.click("Btn_OK");
    // OK raised no message and closed the window, even with two findings open.
    QVERIFY(editor.messages.messages.isEmpty());
    QVERIFY(!editor.window->isVisible());
}

void TestDataMapWindow::updateAsksBeforeSendingOverlappingRules()
{
    // Runs the whole program rather than the editor fixture, because the question comes from the
    // main window's update button.
    guitest::Program program;
    program.start();
    // Creates the configuration and sets the state's file paths; 0 means it was created.
    QCOMPARE(Create_New_Configuration(program.state, QStringLiteral("Line 4")), 0);
    program.window->show();
    // The DWord at 8 spans bytes 8-11 and the Word at 10 spans 10-11, so row 2 shares 10-11 with
    // row 1; the Word at 1499 reaches byte 1500, past the end.
    writeBytes(program.state.File_S7_Protocol,
               protocolFile({ruleRow(Read, {{"Position", "8"}, {"Data_Type", "DWord"}}),
                             ruleRow(Read, {{"Position", "10"}}), ruleRow(Read, {{"Position", "1499"}})},
                            {}));
    const QString bank1 = program.path(QStringLiteral("PROJECTS/Line 4/bin/bank1.bin"));

    // The fake message service answers the next confirmation with No.
    program.messages.answers = {false};
    QTest::mouseClick(program.button("Btn_CreateBin"), Qt::LeftButton);
    QCOMPARE(program.messages.messages.size(), 1);
    const FakeMessageService::Message question = program.messages.messages.first();
    QCOMPARE(question.kind, FakeMessageService::Kind::Confirm);
    QVERIFY2(question.text.contains(QStringLiteral("[S7comm Read] Row 2: bytes 10 - 11 share bits with row 1")),
             qPrintable(question.text));
    QVERIFY2(question.text.contains(QStringLiteral("[S7comm Read] Row 3: bytes 1499 - 1500 run past the end")),
             qPrintable(question.text));
    QVERIFY(question.text.endsWith(QStringLiteral("Update the device all the same?")));
    // Answering No writes no bank file and leaves no dialog open.
    QVERIFY(!QFileInfo::exists(bank1));
    QVERIFY(!QApplication::activeModalWidget());

    // Yes goes on to the update window.
    program.messages.messages.clear();
    program.messages.answers = {true};
    QString opened;
    // Registers a handler for the next modal dialog: it records the dialog's name and cancels it,
    // so the click below returns.
    whenModalOpens([&](QWidget* dialog) {
        opened = dialog->objectName();
        QTest::mouseClick(child<QPushButton>(*dialog, "Btn_Cancel"), Qt::LeftButton);
    });
    QTest::mouseClick(program.button("Btn_CreateBin"), Qt::LeftButton);
    QCOMPARE(opened, QStringLiteral("FBoot"));
    // The bank file, 2048 bytes, is written before the update window opens and stays after that
    // window is cancelled.
    QCOMPARE(QFileInfo(bank1).size(), 2048);

    // Rules that do not overlap are sent without a question.
    writeBytes(program.state.File_S7_Protocol, protocolFile({ruleRow(Read, {{"Position", "8"}})}, {}));
    program.messages.messages.clear();
    whenModalOpens(
        [](QWidget* dialog) { QTest::mouseClick(child<QPushButton>(*dialog, "Btn_Cancel"), Qt::LeftButton); });
    QTest::mouseClick(program.button("Btn_CreateBin"), Qt::LeftButton);
    QVERIFY(program.messages.messages.isEmpty());
}

QTEST_MAIN(TestDataMapWindow)
#include "tst_datamapwindow.moc"
