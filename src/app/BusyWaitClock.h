#pragma once

#include "common/WaitClock.h"

#include <QElapsedTimer>
#include <QPointer>

class QDialog;
class QWidget;

// The clock of a wait that must block input but not freeze the screen: its
// pauses run the event loop, so windows keep painting, and once the wait has
// lasted a moment a modal busy indicator takes the input, so no click reaches
// the windows behind it meanwhile.
class BusyWaitClock : public WaitClock
{
public:
    explicit BusyWaitClock(QWidget* owner);
    ~BusyWaitClock() override;
    BusyWaitClock(const BusyWaitClock&) = delete;
    BusyWaitClock& operator=(const BusyWaitClock&) = delete;

    qint64 elapsedMs() const override { return m_timer.elapsed(); }
    void pause(int ms) override;

private:
    QPointer<QWidget> m_owner;
    QDialog* m_indicator = nullptr;
    QElapsedTimer m_timer;
};

// The clock of a wait during which the window stays fully usable: its pauses
// run the event loop, input included. The caller guards against re-entry.
class ResponsiveWaitClock : public WaitClock
{
public:
    ResponsiveWaitClock() { m_timer.start(); }
    qint64 elapsedMs() const override { return m_timer.elapsed(); }
    void pause(int ms) override;

private:
    QElapsedTimer m_timer;
};
