#include "common/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

WriteResult failed(const QString& path, const QString& reason)
{
    return WriteResult::failure(QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

WriteResult writeFileSafely(const QString& path, const QByteArray& data)
{
    const QFileInfo info(path);
    if (info.exists()) {
        if (info.isDir())
            return failed(path, QStringLiteral("it is a folder"));
        // The rename would replace a read-only file as long as its folder is
        // writable; asking for write access first keeps the user's protection
        // and yields the system's own refusal text.
        QFile existing(path);
        if (!existing.open(QIODevice::WriteOnly | QIODevice::Append))
            return failed(path, existing.errorString());
        existing.close();
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(path, file.errorString());
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failed(path, reason);
    }
    if (!file.commit())
        return failed(path, file.errorString());
    return WriteResult::success();
}

WriteResult keepBackupCopy(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return WriteResult::success();
    QFile original(path);
    const QByteArray bytes = original.open(QIODevice::ReadOnly) ? original.readAll() : QByteArray();
    if (original.error() != QFileDevice::NoError) {
        return WriteResult::failure(
            QStringLiteral("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(path), original.errorString()));
    }
    return writeFileSafely(path + QStringLiteral(".bak"), bytes);
}
