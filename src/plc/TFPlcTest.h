#pragma once

#include "plc/PlcTest.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;
class MessageService;
class TextTable;

// The PLC test's window: progress while the rules are read, then one line
// per rule (its list, row, S7 address, and the value or, in red, what is
// wrong) and a summary. A window of the editor's own, beside the modal
// editor, like the data map; a click on a line asks the editor for the row.
// The test runs on its own threads (plc/PlcTest.h); the window only looks
// at the results every few milliseconds.
class TFPlcTest : public QWidget
{
    Q_OBJECT

public:
    // planner makes the plan of the lists as they stand when a test starts.
    // options: where snap7 lies and the time limit the window starts with.
    TFPlcTest(const TextTable& texts, MessageService& messages, const plc::PlcTestOptions& options,
              std::function<plc::PlcTestPlan()> planner, QWidget* parent = nullptr);
    ~TFPlcTest() override;

    void Set_Lang();
    // Starts a test of the lists as they stand; a test still running is
    // cancelled first.
    void startTest();
    void cancelTest();
    bool running() const { return m_run != nullptr; }

    // The results so far, by the plan's rule.
    const plc::PlcTestPlan& plan() const { return m_plan; }
    const std::vector<std::optional<plc::PlcRuleResult>>& results() const { return m_results; }

Q_SIGNALS:
    void rowChosen(S7ListKind list, int row);
    // A test ended (read through, cancelled, or not started).
    void testEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void takeResults();
    void showResult(std::size_t rule);
    void finish(bool cancelled);
    void showProgress();

    const TextTable& m_texts;
    MessageService& m_messages;
    plc::PlcTestOptions m_options;
    std::function<plc::PlcTestPlan()> m_planner;

    plc::PlcTestPlan m_plan;
    std::vector<std::optional<plc::PlcRuleResult>> m_results;
    std::unique_ptr<plc::PlcTestRun> m_run;
    int m_plcsDone = 0;
    int m_rulesDone = 0;
    QTimer* m_poll = nullptr;

    QLabel* L_Progress = nullptr;
    QProgressBar* PB_Progress = nullptr;
    QTableWidget* SG_Results = nullptr;
    QLabel* L_Summary = nullptr;
    QLabel* L_Time_Limit = nullptr;
    QSpinBox* E_Time_Limit = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QPushButton* Btn_Test_Again = nullptr;
    QPushButton* Btn_Close = nullptr;
};
