#include "common/WaitClock.h"

#include <QThread>

void SleepingWaitClock::pause(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}
