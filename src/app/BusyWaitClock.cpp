#include "app/BusyWaitClock.h"

#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Shown only after this long, so a wait that ends at once does not flash.
constexpr int kIndicatorDelayMs = 250;

// A modal box with a running bar that the user cannot close.
class BusyIndicator : public QDialog
{
public:
    explicit BusyIndicator(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    {
        setObjectName(QStringLiteral("BusyIndicator"));
        setWindowModality(Qt::ApplicationModal);
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedWidth(220);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(bar);
        setStyleSheet(QStringLiteral("QDialog { border: 1px solid rgb(160, 160, 160); background: white; }"));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { event->accept(); }
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
    void reject() override {}
};

} // namespace

BusyWaitClock::BusyWaitClock(QWidget* owner) : m_owner(owner)
{
    m_timer.start();
}

BusyWaitClock::~BusyWaitClock()
{
    delete m_indicator;
}

void BusyWaitClock::pause(int ms)
{
    if (!m_indicator && m_timer.elapsed() >= kIndicatorDelayMs) {
        m_indicator = new BusyIndicator(m_owner);
        m_indicator->show();
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // Until the indicator is up, input waits in the queue rather than act.
    loop.exec(m_indicator ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

void ResponsiveWaitClock::pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
