#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// Time for the routines that wait (the updater start, the ping): the window
// supplies a clock whose pauses keep it painted, tests supply one that only
// counts, so nothing in a test really waits.
class WaitClock
{
public:
    virtual ~WaitClock() = default;
    // Milliseconds since an arbitrary, fixed start.
    virtual qint64 elapsedMs() const = 0;
    // Lets about ms milliseconds pass.
    virtual void pause(int ms) = 0;
};

// A monotonic clock that pauses by sleeping; for code without a window.
class SleepingWaitClock : public WaitClock
{
public:
    SleepingWaitClock() { m_timer.start(); }
    qint64 elapsedMs() const override { return m_timer.elapsed(); }
    void pause(int ms) override;

private:
    QElapsedTimer m_timer;
};
