#include "app/SharedState.h"
#include "s7access/S7ProtocolModel.h"
#include "s7access/TFS7_Protocol_Set_Access.h"

#include "FakeMessageService.h"
#include "FullRules.h"

#include <QTemporaryDir>
#include <QtTest>

// Opening the S7 access editor on a full configuration (512 read and 512
// write rules, every field set) and pressing OK on it must feel instant.
class BenchS7Editor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void formShow();
    void formShowPainted();
    void ok();

private:
    QTemporaryDir m_dir;
    Shared_State m_state;
    FakeMessageService m_messages;
};

void BenchS7Editor::initTestCase()
{
    m_state.Text_Table.Fill_Default_Texts();
    m_state.File_S7_Protocol = m_dir.filePath(QStringLiteral("S7_Protocol.xml"));

    // Every rule valid, so OK checks all of them; ten PLCs, the device's limit.
    S7ProtocolModel full;
    fillFullRules(full, {QStringLiteral("String")}, QStringLiteral("32"), 2);
    QVERIFY(full.Save(m_state.File_S7_Protocol));
}

void BenchS7Editor::formShow()
{
    TFS7_Protocol_Set_Access window(m_state, m_messages);
    QBENCHMARK
    {
        window.FormShow();
    }
    QCOMPARE(window.rules().writeList().extent(), 512);
    QVERIFY(m_messages.messages.isEmpty());
}

void BenchS7Editor::formShowPainted()
{
    // The opening as the user sees it: reload, lay out and paint.
    TFS7_Protocol_Set_Access window(m_state, m_messages);
    QBENCHMARK
    {
        window.show();
        window.repaint();
        window.hide();
    }
    QVERIFY(m_messages.messages.isEmpty());
}

void BenchS7Editor::ok()
{
    TFS7_Protocol_Set_Access window(m_state, m_messages);
    window.show();
    QBENCHMARK
    {
        window.Btn_OKClick();
    }
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QVERIFY(m_messages.messages.isEmpty());
    QCOMPARE(window.rules().readList().extent(), 512);
}

QTEST_MAIN(BenchS7Editor)
#include "bench_s7editor.moc"
