#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdio>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define GC_MARK_SHOWN() CALLGRIND_DUMP_STATS_AT("shown")
#else
#define GC_MARK_SHOWN()
#endif

// Tells the benchmark driver, on standard output, the moment the window was
// first painted, then ends the program.
class ShownSignal : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_sent) {
            m_sent = true;
            // Under callgrind, the counts up to here land in a file of their
            // own: instructions to the first paint, steady whatever the load.
            GC_MARK_SHOWN();
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_sent = false;
};
