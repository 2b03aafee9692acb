// Test on PLC in the S7 access editor, driven with the mouse and the keys
// against snap7's server on 127.0.0.1: the lists are tested as they stand
// (an unsaved edit included), the results pane shows values and errors, a
// click on a line goes to the rule's row, and Cancel ends a test that waits
// on a PLC that never answers.
#include "plc/PlcTexts.h"
#include "plc/TFPlcTest.h"

#include "s7access/S7EditorFixture.h"

#include "GuiTestSupport.h"
#include "PlcTestServer.h"
#include "S7TestData.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

using namespace guitest;
using namespace s7editortest;

namespace {

QByteArray rule(S7ListKind kind, int port, const QString& type, int byte, int db, const Changes& more = {})
{
    Changes changes = {{"PLC_Address", "127.0.0.1"},
                       {"PLC_Port", QString::number(port)},
                       {"Data_Type", type},
                       {"DB_Number", QString::number(db)},
                       {"PLC_Add", QString::number(byte)}};
    for (auto it = more.begin(); it != more.end(); ++it)
        changes.insert(it.key(), it.value());
    return ruleRow(kind, changes);
}

// Test on PLC, with snap7 from the build's program folder rather than from
// beside the test program.
TFPlcTest* clickTestOnPlc(Editor& editor)
{
    editor.window->plcTestOptions.libraryFolder = QStringLiteral(GC_SNAP7_FOLDER);
    editor.click("Btn_TestPlc");
    return editor.window->plcTestWindow();
}

QString cellText(QTableWidget* table, int line, int column)
{
    QTableWidgetItem* item = table->item(line, column);
    return item ? item->text() : QString();
}

} // namespace

class TestPlcTestWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testsTheListsAsTheyStand();
    void cancelEndsAWaitAtOnce();
};

void TestPlcTestWindow::testsTheListsAsTheyStand()
{
    plctest::TestServer server;
    QVERIFY(server.start(1));
    const int port = server.plcPort();
    Editor editor;
    editor.writeFile(protocolFile(
        {rule(Read, port, QStringLiteral("Word"), s7test::Word_At, s7test::Db_Values),
         rule(Read, port, QStringLiteral("Real"), 0, 99),
         rule(Read, port, QStringLiteral("Word"), 0, 10, {{"Enable", "N"}}),
         rule(Read, port, QStringLiteral("String"), s7test::String_At, s7test::Db_Values, {{"String_Len", "10"}})},
        {rule(Write, port, QStringLiteral("Int"), s7test::Int_At, s7test::Db_Values)}));
    QVERIFY(editor.open());

    // An edit not saved yet: the first rule now reads the Int at byte 4 as
    // a Word.
    editor.clickCell(Read, 1, S7Field::PLC_Add);
    typeKeys(QStringLiteral("4"));
    QTest::keyClick(keyTarget(), Qt::Key_Return);
    QTRY_COMPARE(editor.text(Read, 1, S7Field::PLC_Add), QStringLiteral("4"));
    // The grid tells where a rule reads, in S7 notation, on its PLC side.
    QCOMPARE(editor.index(Read, 1, S7Field::PLC_Add).data(Qt::ToolTipRole).toString(),
             QStringLiteral("S7 address: DB10.DBW4"));
    QCOMPARE(editor.index(Read, 4, S7Field::Data_Type).data(Qt::ToolTipRole).toString(),
             QStringLiteral("S7 address: DB10.DBB20"));
    QVERIFY(editor.index(Read, 1, S7Field::Mnemonic).data(Qt::ToolTipRole).toString().isEmpty());

    TFPlcTest* window = clickTestOnPlc(editor);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!window->running(), 10000);
    QVERIFY2(editor.messages.messages.isEmpty(), qPrintable(editor.messageTexts().join(u'\n')));

    auto* table = window->findChild<QTableWidget*>(QStringLiteral("SG_Results"));
    QCOMPARE(table->rowCount(), 4); // the disabled rule is not tested
    const QStringList expected = {
        QStringLiteral("S7comm Read|1|DB10.DBW4|65534"),
        QStringLiteral("S7comm Read|2|DB99.DBD0|DB 99 does not exist"),
        QStringLiteral("S7comm Read|4|DB10.DBB20|Gr\u00fc\u00dfe"),
        QStringLiteral("S7comm Write|1|DB10.DBW4|-2"),
    };
    for (int line = 0; line < table->rowCount(); ++line) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << cellText(table, line, column);
        QCOMPARE(cells.join(u'|'), expected[line]);
    }
    QCOMPARE(table->item(1, 3)->foreground().color(), QColor(190, 0, 0));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("L_Summary"))->text(),
             QStringLiteral("3 of 4 rules read; 1 errors"));
    // To look at the window: GC_SCREENSHOT_DIR=folder keeps pictures of it.
    if (const QString pictures = qEnvironmentVariable("GC_SCREENSHOT_DIR"); !pictures.isEmpty()) {
        window->grab().save(QDir(pictures).filePath(QStringLiteral("plc-test.png")));
        editor.window->grab().save(QDir(pictures).filePath(QStringLiteral("plc-test-editor.png")));
    }

    // A click on a line goes to its rule's row, on its tab.
    table->scrollToItem(table->item(3, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(3, 2)).center());
    QCOMPARE(editor.tabs()->currentIndex(), 1);
    QCOMPARE(editor.currentRow(Write), 1);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(2, 2)).center());
    QCOMPARE(editor.tabs()->currentIndex(), 0);
    QCOMPARE(editor.currentRow(Read), 4);

    // Nothing was saved, nothing was written to the PLC.
    QVERIFY(editor.savedFile().contains("PLC_Add=\"2\""));
    QCOMPARE(server.counts().second, 0);
}

void TestPlcTestWindow::cancelEndsAWaitAtOnce()
{
    plctest::TestServer server;
    QVERIFY(server.start(1, 1));
    Editor editor;
    editor.writeFile(protocolFile({rule(Read, server.plcPort(), QStringLiteral("Word"), 2, 10),
                                   rule(Read, server.silentPort(), QStringLiteral("Word"), 2, 10)},
                                  {}));
    QVERIFY(editor.open());
    TFPlcTest* window = clickTestOnPlc(editor);
    QVERIFY(window);
    // The first test waits the default time limit for the silent PLC.
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Btn_Cancel")), Qt::LeftButton);
    QVERIFY(!window->running());
    auto* limit = window->findChild<QSpinBox*>(QStringLiteral("E_Time_Limit"));
    QTest::mouseClick(limit, Qt::LeftButton);
    QTest::keyClick(limit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(limit, QStringLiteral("20000"));
    QCOMPARE(limit->value(), 20000);

    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Btn_Test_Again")), Qt::LeftButton);
    QVERIFY(window->running());
    auto* table = window->findChild<QTableWidget*>(QStringLiteral("SG_Results"));
    // The PLC that answers is read while the other is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(cellText(table, 0, 3), QStringLiteral("4660"), 10000);
    QVERIFY(window->running());
    QVERIFY(cellText(table, 1, 3).isEmpty());

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Btn_Cancel")), Qt::LeftButton);
    QVERIFY(!window->running());
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("L_Summary"))->text(),
             QStringLiteral("Test cancelled: 1 of 2 rules read"));
    QVERIFY(cellText(table, 1, 3).isEmpty());
    QVERIFY(window->findChild<QPushButton*>(QStringLiteral("Btn_Test_Again"))->isEnabled());
}

QTEST_MAIN(TestPlcTestWindow)
#include "tst_plctestwindow.moc"
