#include "common/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>
#include <optional>
#include <vector>

namespace {

WriteResult failed(const QString& path, const QString& reason)
{
    return WriteResult::failure(QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), reason));
}

// A system may take only part of a write (a full disk, a size limit); the
// next call then fails and leaves the system's text in the error string.
bool writeAll(QIODevice& device, const QByteArray& data)
{
    qint64 written = 0;
    while (written < data.size()) {
        const qint64 n = device.write(data.constData() + written, data.size() - written);
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

// Refuses a target that is a folder, or a file the user made read-only (the
// rename would replace it as long as its folder is writable).
std::optional<QString> refusesReplacement(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    if (info.isDir())
        return QStringLiteral("it is a folder");
    QFile existing(path);
    if (!existing.open(QIODevice::WriteOnly | QIODevice::Append))
        return existing.errorString();
    return std::nullopt;
}

} // namespace

WriteResult writeFileSafely(const QString& path, const QByteArray& data)
{
    return writeFilesSafely({{path, data}});
}

WriteResult writeFilesSafely(const QList<FileContent>& files)
{
    for (const FileContent& file : files) {
        if (const std::optional<QString> refusal = refusesReplacement(file.path))
            return failed(file.path, *refusal);
    }
    // Unbuffered, so a failing write is seen at once with its own text rather
    // than at commit, where a failed flush could still rename a short file.
    // Files not committed are discarded when their QSaveFile goes away.
    std::vector<std::unique_ptr<QSaveFile>> pending;
    for (const FileContent& file : files) {
        auto save = std::make_unique<QSaveFile>(file.path);
        if (!save->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return failed(file.path, save->errorString());
        if (!writeAll(*save, file.data))
            return failed(file.path, save->errorString());
        pending.push_back(std::move(save));
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (!pending[i]->commit())
            return failed(files.at(static_cast<qsizetype>(i)).path, pending[i]->errorString());
    }
    return WriteResult::success();
}

WriteResult keepBackupCopy(const QString& path)
{
    const ReadResult original = readWholeFile(path, -1);
    if (original.status == ReadResult::Status::Missing)
        return WriteResult::success();
    if (original.status == ReadResult::Status::Failed)
        return WriteResult::failure(original.error);
    return writeFileSafely(path + QStringLiteral(".bak"), original.bytes);
}

ReadResult readWholeFile(const QString& path, qint64 maxBytes)
{
    ReadResult result;
    const QFileInfo info(path);
    if (!info.isFile())
        return result;
    result.status = ReadResult::Status::Failed;
    const QString where = QDir::toNativeSeparators(path);
    if (maxBytes >= 0 && info.size() > maxBytes) {
        result.error = QStringLiteral("\"%1\" holds %2 bytes, more than any file of this program (at most %3)")
                           .arg(where)
                           .arg(info.size())
                           .arg(maxBytes);
        return result;
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Read in chunks and stop past the limit, even if the file grew
        // meanwhile. (QIODevice::read(limit) would reserve the whole limit
        // for every small file.)
        result.bytes.reserve(static_cast<qsizetype>(info.size()));
        char chunk[64 * 1024];
        bool tooLarge = false;
        qint64 n = 0;
        while ((n = file.read(chunk, sizeof chunk)) > 0) {
            result.bytes.append(chunk, static_cast<qsizetype>(n));
            if (maxBytes >= 0 && result.bytes.size() > maxBytes) {
                tooLarge = true;
                break;
            }
        }
        if (n >= 0 && !tooLarge && file.error() == QFileDevice::NoError) {
            result.status = ReadResult::Status::Read;
            return result;
        }
    }
    result.bytes.clear();
    result.error =
        QStringLiteral("Cannot read \"%1\": %2")
            .arg(where, file.error() == QFileDevice::NoError ? QStringLiteral("it is too large") : file.errorString());
    return result;
}
