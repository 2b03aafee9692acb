#include "common/ConfigurationLock.h"

#include "common/Paths.h"
#include "common/WaitClock.h"

#include <QDir>

#include <utility>

namespace {

// How often a waiting writer looks again.
constexpr int kRetryMs = 50;

} // namespace

ConfigurationLock::ConfigurationLock(platform::FileLock lock, WriteResult result)
    : m_lock(std::move(lock)), m_result(std::move(result))
{}

ConfigurationLock ConfigurationLock::take(const QString& folder, const QString& written, WaitClock& clock,
                                          int maxWaitMs)
{
    const QString name = QString::fromLatin1(Configuration_Lock_File);
    const QString path = joinPath(folder, name);
    const auto cannotLock = [&](const QString& reason) {
        return WriteResult::failure(
            QStringLiteral("Cannot write \"%1\": the configuration cannot be locked against another compile or save "
                           "(\"%2\": %3)")
                .arg(QDir::toNativeSeparators(written), QDir::toNativeSeparators(path), reason));
    };
    // The folder itself may be a link (the user's choice of where the
    // configuration lives); the lock file in it never is.
    const platform::Folder configuration = platform::Folder::open(folder);
    if (!configuration.isOpen())
        return {platform::FileLock(), cannotLock(configuration.error())};
    if (configuration.kindOf(name) == platform::EntryKind::Link)
        return {platform::FileLock(), cannotLock(QStringLiteral("it is a symbolic link, and the program opens no file "
                                                                "through a link"))};
    const qint64 start = clock.elapsedMs();
    for (;;) {
        platform::FileLock lock = platform::FileLock::tryToTake(configuration, name);
        switch (lock.state()) {
        case platform::FileLock::State::Held:
            return {std::move(lock), WriteResult::success()};
        case platform::FileLock::State::Failed:
            return {platform::FileLock(), cannotLock(lock.error())};
        case platform::FileLock::State::Busy:
            break;
        }
        if (clock.elapsedMs() - start >= maxWaitMs)
            return {platform::FileLock(),
                    WriteResult::refusal(Text_Configuration_Busy, {QDir::toNativeSeparators(folder)})};
        clock.pause(kRetryMs);
    }
}
