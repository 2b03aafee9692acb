#include "plc/TFPlcTest.h"

#include "app/Icons.h"
#include "app/MessageService.h"
#include "app/UiKit.h"
#include "lang/TextTable.h"
#include "plc/PlcTexts.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace plc;

namespace {

constexpr int Text_Read_List = 1214;
constexpr int Text_Write_List = 1215;

enum Column
{
    Column_List,
    Column_Row,
    Column_Address,
    Column_Result,
    Column_Count,
};

// How often the window looks for results: often enough that the lines come
// in as the PLCs answer, rarely enough to cost nothing.
constexpr int Poll_Interval_Ms = 30;

const QColor Error_Colour(190, 0, 0);

} // namespace

TFPlcTest::TFPlcTest(const TextTable& texts, MessageService& messages, const PlcTestOptions& options,
                     std::function<PlcTestPlan()> planner, QWidget* parent)
    : QWidget(parent, Qt::Window), m_texts(texts), m_messages(messages), m_options(options),
      m_planner(std::move(planner))
{
    setObjectName(QStringLiteral("FPlcTest"));
    uikit::applyWindowColours(this);

    L_Progress = new QLabel(this);
    L_Progress->setObjectName(QStringLiteral("L_Progress"));
    PB_Progress = new QProgressBar(this);
    PB_Progress->setObjectName(QStringLiteral("PB_Progress"));
    PB_Progress->setTextVisible(false);

    SG_Results = new QTableWidget(0, Column_Count, this);
    SG_Results->setObjectName(QStringLiteral("SG_Results"));
    SG_Results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_Results->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG_Results->setSelectionMode(QAbstractItemView::SingleSelection);
    SG_Results->verticalHeader()->setVisible(false);
    SG_Results->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    SG_Results->horizontalHeader()->setStretchLastSection(true);
    SG_Results->setWordWrap(false);
    connect(SG_Results, &QTableWidget::cellClicked, this, [this](int line, int) {
        const std::size_t rule = std::size_t(line);
        if (rule < m_plan.rules.size())
            Q_EMIT rowChosen(m_plan.rules[rule].list, m_plan.rules[rule].row);
    });
    connect(SG_Results, &QTableWidget::cellActivated, SG_Results, &QTableWidget::cellClicked);

    L_Summary = new QLabel(this);
    L_Summary->setObjectName(QStringLiteral("L_Summary"));
    L_Summary->setTextFormat(Qt::PlainText);

    L_Time_Limit = new QLabel(this);
    L_Time_Limit->setObjectName(QStringLiteral("L_Time_Limit"));
    E_Time_Limit = new QSpinBox(this);
    E_Time_Limit->setObjectName(QStringLiteral("E_Time_Limit"));
    E_Time_Limit->setRange(100, 60000);
    E_Time_Limit->setSingleStep(500);
    E_Time_Limit->setValue(m_options.timeLimitMs);
    L_Time_Limit->setBuddy(E_Time_Limit);

    Btn_Cancel = uikit::makeButton(this, QStringLiteral("Btn_Cancel"), programIcon(IconKind::Cancel));
    Btn_Test_Again = uikit::makeButton(this, QStringLiteral("Btn_Test_Again"), programIcon(IconKind::CheckUpdate));
    Btn_Close = uikit::makeButton(this, QStringLiteral("Btn_Close"), programIcon(IconKind::Close));
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFPlcTest::cancelTest);
    connect(Btn_Test_Again, &QPushButton::clicked, this, &TFPlcTest::startTest);
    connect(Btn_Close, &QPushButton::clicked, this, &QWidget::close);

    m_poll = new QTimer(this);
    m_poll->setInterval(Poll_Interval_Ms);
    connect(m_poll, &QTimer::timeout, this, &TFPlcTest::takeResults);

    auto* progress = new QHBoxLayout;
    progress->addWidget(L_Progress);
    progress->addWidget(PB_Progress, 1);
    progress->addWidget(Btn_Cancel);
    auto* limit = new QHBoxLayout;
    limit->addWidget(L_Time_Limit);
    limit->addWidget(E_Time_Limit);
    limit->addStretch(1);
    limit->addWidget(Btn_Test_Again);
    limit->addWidget(Btn_Close);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(12, 12, 12, 12);
    page->setSpacing(8);
    page->addLayout(progress);
    page->addWidget(SG_Results, 1);
    page->addWidget(L_Summary);
    page->addLayout(limit);
    resize(760, 480);

    Set_Lang();
    finish(false);
    L_Summary->clear();
}

// A test still running when the window goes is cancelled; its threads end by
// themselves.
TFPlcTest::~TFPlcTest() = default;

void TFPlcTest::Set_Lang()
{
    setWindowTitle(m_texts.text(Text_Plc_Test_Title));
    SG_Results->setHorizontalHeaderLabels({m_texts.text(Text_Plc_Column_List), m_texts.text(Text_Plc_Column_Row),
                                           m_texts.text(Text_Plc_Column_Address),
                                           m_texts.text(Text_Plc_Column_Result)});
    uikit::setHint(SG_Results, m_texts.text(Text_Plc_Results_Hint));
    SG_Results->setAccessibleName(m_texts.text(Text_Plc_Test_Title));
    L_Time_Limit->setText(m_texts.text(Text_Plc_Time_Limit));
    uikit::setHint(E_Time_Limit, m_texts.text(Text_Plc_Time_Limit_Hint));
    uikit::setCaption(Btn_Cancel, m_texts.text(Text_Plc_Cancel));
    uikit::setHint(Btn_Cancel, m_texts.text(Text_Plc_Cancel_Hint));
    uikit::setCaption(Btn_Test_Again, m_texts.text(Text_Plc_Test_Again));
    uikit::setHint(Btn_Test_Again, m_texts.text(Text_Plc_Test_Hint));
    uikit::setCaption(Btn_Close, m_texts.text(Text_Plc_Close));
    uikit::setHint(Btn_Close, m_texts.text(Text_Plc_Close));
    for (std::size_t rule = 0; rule < m_plan.rules.size(); ++rule)
        showResult(rule);
    showProgress();
}

void TFPlcTest::startTest()
{
    if (m_run)
        cancelTest();
    m_plan = m_planner();
    m_results.assign(m_plan.rules.size(), std::nullopt);
    m_plcsDone = 0;
    m_rulesDone = 0;
    SG_Results->setRowCount(int(m_plan.rules.size()));
    for (std::size_t rule = 0; rule < m_plan.rules.size(); ++rule)
        showResult(rule);
    L_Summary->clear();
    if (m_plan.rules.empty()) {
        L_Summary->setText(m_texts.text(Text_Plc_Nothing_To_Test));
        finish(false);
        return;
    }
    PlcTestOptions runOptions = m_options;
    runOptions.timeLimitMs = E_Time_Limit->value();
    m_run = std::make_unique<PlcTestRun>(m_plan, runOptions);
    if (const std::optional<PlcFault> fault = m_run->start()) {
        m_run.reset();
        finish(false);
        m_messages.showError(this, describePlcFault(*fault, m_texts));
        return;
    }
    Btn_Cancel->setEnabled(true);
    Btn_Test_Again->setEnabled(false);
    E_Time_Limit->setEnabled(false);
    PB_Progress->setRange(0, int(m_plan.rules.size()));
    showProgress();
    takeResults();
    if (m_run)
        m_poll->start();
}

void TFPlcTest::cancelTest()
{
    if (!m_run)
        return;
    m_run->cancel();
    finish(true);
}

void TFPlcTest::closeEvent(QCloseEvent* event)
{
    cancelTest();
    event->accept();
}

void TFPlcTest::takeResults()
{
    if (!m_run)
        return;
    const PlcTestUpdate update = m_run->takeUpdate(0);
    for (const auto& [rule, result] : update.results) {
        if (rule >= m_results.size())
            continue;
        if (!m_results[rule])
            ++m_rulesDone;
        m_results[rule] = result;
        showResult(rule);
    }
    m_plcsDone = update.plcsDone;
    showProgress();
    if (update.finished)
        finish(m_run->cancelled());
}

void TFPlcTest::showResult(std::size_t rule)
{
    const PlcRuleRead& read = m_plan.rules[rule];
    const int line = int(rule);
    auto cell = [&](int column) {
        QTableWidgetItem* item = SG_Results->item(line, column);
        if (!item) {
            item = new QTableWidgetItem;
            SG_Results->setItem(line, column, item);
        }
        return item;
    };
    cell(Column_List)->setText(m_texts.text(read.list == S7ListKind::Read ? Text_Read_List : Text_Write_List));
    cell(Column_Row)->setText(QString::number(read.row));
    cell(Column_Row)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cell(Column_Address)->setText(read.address);
    QTableWidgetItem* result = cell(Column_Result);
    const std::optional<PlcRuleResult>& outcome = m_results[rule];
    QString text;
    QColor colour = palette().color(QPalette::Text);
    if (!read.notTested.isEmpty()) {
        text = m_texts.text(Text_Plc_Not_Tested).arg(read.notTested);
        colour = uikit::Grey_Text;
    } else if (outcome && outcome->status == PlcRuleResult::Status::Ok) {
        text = plcValueText(outcome->value);
    } else if (outcome && outcome->status == PlcRuleResult::Status::Error) {
        text = describePlcFault(outcome->fault, m_texts);
        colour = Error_Colour;
    }
    result->setText(text);
    result->setForeground(colour);
    result->setToolTip(text);
}

void TFPlcTest::showProgress()
{
    const int total = int(m_plan.rules.size());
    const int plcs = int(m_plan.plcs.size());
    L_Progress->setText(m_texts.text(Text_Plc_Progress)
                            .arg(std::min(m_plcsDone + (m_run ? 1 : 0), std::max(plcs, 1)))
                            .arg(plcs)
                            .arg(m_rulesDone)
                            .arg(total));
    PB_Progress->setValue(m_rulesDone);
}

void TFPlcTest::finish(bool cancelled)
{
    const bool wasRunning = m_run != nullptr;
    m_poll->stop();
    m_run.reset();
    Btn_Cancel->setEnabled(false);
    Btn_Test_Again->setEnabled(true);
    E_Time_Limit->setEnabled(true);
    showProgress();

    int read = 0;
    int errors = 0;
    int notTested = 0;
    for (std::size_t rule = 0; rule < m_plan.rules.size(); ++rule) {
        if (!m_plan.rules[rule].notTested.isEmpty())
            ++notTested;
        else if (m_results[rule] && m_results[rule]->status == PlcRuleResult::Status::Ok)
            ++read;
        else if (m_results[rule] && m_results[rule]->status == PlcRuleResult::Status::Error)
            ++errors;
    }
    const int total = int(m_plan.rules.size());
    if (cancelled) {
        L_Summary->setText(m_texts.text(Text_Plc_Summary_Cancelled).arg(read).arg(total));
    } else if (total > 0) {
        QString summary = m_texts.text(Text_Plc_Summary).arg(read).arg(total).arg(errors);
        if (notTested > 0)
            summary += m_texts.text(Text_Plc_Summary_Not_Tested).arg(notTested);
        L_Summary->setText(summary);
    }
    if (wasRunning)
        Q_EMIT testEnded();
}
