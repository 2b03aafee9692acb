// Duplicate in Step 1 and Compare with... in the Open dialog, driven with
// the mouse and the keys: the new configuration gets the addresses typed
// into the table and becomes the active one; the comparison lists exactly
// the fields that changed.
#include "app/Projects.h"
#include "app/SharedState.h"
#include "app/TFQuendileFirmWare.h"
#include "common/Paths.h"
#include "params/ParGenModel.h"
#include "s7access/S7ProtocolModel.h"

#include "FakeMessageService.h"
#include "GuiTestSupport.h"
#include "RuleFixture.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace testsupport;
using namespace guitest;

namespace {

// To look at a window: GC_SCREENSHOT_DIR=folder keeps pictures of them.
void keepPicture(QWidget* window, const char* name)
{
    if (const QString pictures = qEnvironmentVariable("GC_SCREENSHOT_DIR"); !pictures.isEmpty())
        window->grab().save(QDir(pictures).filePath(QString::fromLatin1(name)));
}

// Press 1 in PROJECTS: the converter at its default addresses, two rules on
// the PLC 10.0.0.1 and one on 10.0.0.2.
void makePress(const QString& folder)
{
    ParGenModel parameters;
    parameters.Eth_Conn_Device_Name = QStringLiteral("Press 1");
    S7ProtocolModel rules;
    setValidRule(rules.readList(), 1, {{S7Field::PLC_Address, QStringLiteral("10.0.0.1")}});
    setValidRule(rules.readList(), 2, {{S7Field::PLC_Address, QStringLiteral("10.0.0.2")}});
    setValidRule(rules.writeList(), 1, {{S7Field::PLC_Address, QStringLiteral("10.0.0.1")}});
    QVERIFY(writeConfiguration(folder, parameters, rules));
}

// Types text into a cell of the table, as a user does: a double click, the
// keys, Enter.
void typeIntoCell(QTableWidget* table, int row, int column, const QString& text)
{
    const QRect cell = table->visualItemRect(table->item(row, column));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    // The cell's editor opens and takes the focus once the events are handled.
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != table &&
                QApplication::focusWidget()->parentWidget() == table->viewport());
    QWidget* editor = QApplication::focusWidget();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

} // namespace

class TestTemplateWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void duplicateMakesTheNextPress();
    void duplicateRefusalKeepsTheDialogOpen();
    void compareListsTheDifferences();
};

void TestTemplateWindows::duplicateMakesTheNextPress()
{
    Program program;
    program.start();
    makePress(joinPath(program.state.Projects_Folder, QStringLiteral("Press 1")));
    Set_Active_Configuration(program.state, QStringLiteral("Press 1"));
    program.window->show();

    QStringList listed;
    whenModalOpens([&](QDialog* dialog) {
        auto* table = child<QTableWidget>(*dialog, "SG_Addresses");
        for (int row = 0; row < table->rowCount(); ++row)
            listed << table->item(row, 0)->text() + QStringLiteral(" x") + table->item(row, 1)->text();
        auto* name = child<QLineEdit>(*dialog, "E_New_Proj");
        QTRY_COMPARE(QApplication::focusWidget(), name);
        QTest::keyClicks(name, QStringLiteral("Press 2"));
        auto* device = child<QLineEdit>(*dialog, "E_Device_Name");
        QCOMPARE(device->text(), QStringLiteral("Press 1"));
        QTest::mouseClick(device, Qt::LeftButton);
        QTest::keyClick(device, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(device, QStringLiteral("Press 2"));
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0)->text() == QLatin1String("10.0.0.1"))
                typeIntoCell(table, row, 2, QStringLiteral("10.0.1.1"));
            if (table->item(row, 0)->text() == QLatin1String("192.168.0.10"))
                typeIntoCell(table, row, 2, QStringLiteral("192.168.1.10"));
        }
        keepPicture(dialog, "duplicate.png");
        QTest::mouseClick(child<QPushButton>(*dialog, "Btn_OK"), Qt::LeftButton);
    });
    QTest::mouseClick(program.button("Btn_Duplicate"), Qt::LeftButton);
    QVERIFY2(program.messages.messages.isEmpty(), qPrintable(program.messages.messages.value(0).text));
    QCOMPARE(listed, QStringList({"192.168.0.10 x1", "192.168.0.1 x2", "192.168.0.5 x1", "8.8.8.8 x2", "10.0.0.1 x2",
                                  "10.0.0.2 x1"}));

    // The new configuration is the active one, with the new addresses.
    QCOMPARE(program.state.Conf_Name, QStringLiteral("Press 2"));
    keepPicture(program.window.get(), "main-window.png");
    QCOMPARE(program.window->findChild<QLabel*>(QStringLiteral("L_Name_Conf_L2"))->text(), QStringLiteral("Press 2"));
    const ParGenLoad parameters = LoadParGen(program.state.File_ParGen);
    QCOMPARE(parameters.model.Eth_Conn_Device_Name, QStringLiteral("Press 2"));
    QCOMPARE(parameters.model.Ethernet_IP3, QStringLiteral("1"));
    S7ProtocolModel rules;
    QVERIFY(rules.Load(program.state.File_S7_Protocol).ok());
    QCOMPARE(rules.readList().field(1, S7Field::PLC_Address), QStringLiteral("10.0.1.1"));
    QCOMPARE(rules.readList().field(2, S7Field::PLC_Address), QStringLiteral("10.0.0.2"));
    QCOMPARE(rules.writeList().field(1, S7Field::PLC_Address), QStringLiteral("10.0.1.1"));
}

void TestTemplateWindows::duplicateRefusalKeepsTheDialogOpen()
{
    Program program;
    program.start();
    makePress(joinPath(program.state.Projects_Folder, QStringLiteral("Press 1")));
    Set_Active_Configuration(program.state, QStringLiteral("Press 1"));
    program.window->show();
    bool stillOpen = false;
    whenModalOpens([&](QDialog* dialog) {
        QTest::keyClicks(child<QLineEdit>(*dialog, "E_New_Proj"), QStringLiteral("Press 2"));
        auto* table = child<QTableWidget>(*dialog, "SG_Addresses");
        typeIntoCell(table, table->rowCount() - 1, 2, QStringLiteral("10.0.0.300"));
        QTest::mouseClick(child<QPushButton>(*dialog, "Btn_OK"), Qt::LeftButton);
        stillOpen = dialog->isVisible();
    });
    QTest::mouseClick(program.button("Btn_Duplicate"), Qt::LeftButton);
    QVERIFY(stillOpen);
    QCOMPARE(program.messages.messages.size(), 1);
    QVERIFY2(program.messages.messages.first().text.contains(QStringLiteral("10.0.0.300")),
             qPrintable(program.messages.messages.first().text));
    QVERIFY(!QFileInfo::exists(joinPath(program.state.Projects_Folder, QStringLiteral("Press 2"))));
    QCOMPARE(program.state.Conf_Name, QStringLiteral("Press 1"));
}

void TestTemplateWindows::compareListsTheDifferences()
{
    Program program;
    program.start();
    const QString press1 = joinPath(program.state.Projects_Folder, QStringLiteral("Press 1"));
    const QString press2 = joinPath(program.state.Projects_Folder, QStringLiteral("Press 2"));
    makePress(press1);
    makePress(press2);
    S7ProtocolModel rules;
    QVERIFY(rules.Load(s7ProtocolPath(press2)).ok());
    rules.readList().setField(2, S7Field::PLC_Add, QStringLiteral("24"));
    QVERIFY(rules.Save(s7ProtocolPath(press2)));
    Set_Active_Configuration(program.state, QStringLiteral("Press 2"));
    program.window->show();

    QStringList lines;
    QString summary;
    QString same;
    whenModalOpens([&](QDialog* open) {
        auto* list = child<QListWidget>(*open, "ListBox1");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        whenModalOpens([&](QDialog* compare) {
            auto* table = child<QTableWidget>(*compare, "SG_Changes");
            for (int row = 0; row < table->rowCount(); ++row) {
                QStringList cells;
                for (int column = 0; column < table->columnCount(); ++column)
                    cells << table->item(row, column)->text();
                lines << cells.join(u'|');
            }
            lines << QStringLiteral("A=%1 B=%2")
                         .arg(table->horizontalHeaderItem(4)->text(), table->horizontalHeaderItem(5)->text());
            summary = child<QLabel>(*compare, "L_Summary")->text();
            keepPicture(compare, "compare.png");
            // The same configuration on both sides: nothing differs.
            auto* other = child<QComboBox>(*compare, "CB_Conf_B");
            other->setFocus();
            QTest::keyClick(other, Qt::Key_Up);
            same = child<QLabel>(*compare, "L_Summary")->text();
            QTest::mouseClick(child<QPushButton>(*compare, "Btn_Close"), Qt::LeftButton);
        });
        QTest::mouseClick(child<QPushButton>(*open, "Btn_Compare"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(*open, "Btn_Cancel"), Qt::LeftButton);
    });
    QTest::mouseClick(program.button("Btn_Open"), Qt::LeftButton);
    QCOMPARE(lines, QStringList({"S7_Protocol.xml|S7comm Read|2|PLC_Add|20|24", "A=Press 1 B=Press 2"}));
    QCOMPARE(summary, QStringLiteral("1 differences"));
    QCOMPARE(same, QStringLiteral("The two configurations are the same."));
    QCOMPARE(program.state.Conf_Name, QStringLiteral("Press 2")); // Cancel opened nothing
}

QTEST_MAIN(TestTemplateWindows)
#include "tst_templatewindows.moc"
