#include "app/SharedState.h"
#include "s7access/S7ProtocolModel.h"
#include "s7access/TFS7_Protocol_Set_Access.h"

#include "FakeMessageService.h"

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
    for (S7ListKind kind : {S7ListKind::Read, S7ListKind::Write}) {
        S7RuleList& list = full.list(kind);
        for (int rule = 1; rule <= S7RuleList::Rule_Count; ++rule) {
            const auto set = [&](S7Field field, const QString& text) { list.setField(rule, field, text); };
            set(S7Field::Enable, QStringLiteral("Y"));
            set(S7Field::PLC_Address, QStringLiteral("192.168.10.%1").arg(rule % 10 + 1));
            set(S7Field::PLC_Port, QStringLiteral("102"));
            set(S7Field::PLC_Type, QStringLiteral("S71500"));
            set(S7Field::Rack, QStringLiteral("0"));
            set(S7Field::Slot, QStringLiteral("1"));
            set(S7Field::Data_Type, QStringLiteral("String"));
            set(S7Field::String_Len, QStringLiteral("32"));
            set(S7Field::Data_Identifier, QStringLiteral("DB"));
            set(S7Field::DB_Number, QString::number(rule));
            set(S7Field::PLC_Area, QStringLiteral("Direct peripheral access (P)"));
            set(S7Field::PLC_Add, QString::number(rule * 4));
            set(S7Field::PLC_Bit, QStringLiteral("3"));
            set(S7Field::PollTime, QStringLiteral("1000"));
            set(S7Field::OnChange, QStringLiteral("Y"));
            set(S7Field::OnCMD, QStringLiteral("N"));
            set(S7Field::Position, QString::number(rule * 2));
            set(S7Field::Bit, QStringLiteral("5"));
            set(S7Field::Swap, QStringLiteral("Y"));
            set(S7Field::SwapWord, QStringLiteral("N"));
            set(S7Field::Mnemonic, QStringLiteral("Line 3 boiler %1 outlet temperature").arg(rule));
        }
    }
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
