#include "app/LockForWriting.h"

#include "app/BusyWaitClock.h"
#include "app/MessageService.h"
#include "lang/TextTable.h"

#include <QFileInfo>

std::optional<ConfigurationLock> lockForWriting(QWidget* window, MessageService& messages, const TextTable& texts,
                                                const QString& written)
{
    std::optional<ConfigurationLock> lock;
    {
        BusyWaitClock clock(window);
        lock.emplace(ConfigurationLock::take(QFileInfo(written).path(), written, clock));
    }
    if (lock->held())
        return lock;
    messages.showError(window, writeFailureText(lock->result(), texts));
    return std::nullopt;
}
