#include "common/SafeFile.h"

#include "common/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

WriteResult failed(const QString& path, const QString& reason)
{
    return WriteResult::failure(QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), reason));
}

WriteResult linkRefused(const QString& path)
{
    return failed(path, QStringLiteral("it is a symbolic link, and the program writes no file through a link, so "
                                       "that nothing elsewhere is changed. Put a plain file or folder in its place."));
}

// What is at a path: the entry itself, a link not followed, or what it names
// with links followed (as QFileInfo's isDir and isFile tell).
struct Entry
{
    bool exists = false;
    bool link = false;
    bool folder = false;
    bool file = false; // a plain file
    qint64 size = 0;
};

Entry entryAt(const QString& path, bool followLinks);

bool entryExists(const QString& path)
{
    return entryAt(path, false).exists;
}

// The small file-system steps of replaceFilesTogether, each with the
// system's own text on failure.
enum class Exchange
{
    Done,
    Unsupported,
    Failed,
};

#ifdef Q_OS_UNIX
// Every step goes by the path's own bytes, so a name that is no UTF-8 (from
// the command line) is found and written as it is.
QByteArray encoded(const QString& path)
{
    return pathBytes(path);
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Entry entryAt(const QString& path, bool followLinks)
{
    struct stat info;
    Entry entry;
    if (::lstat(encoded(path).constData(), &info) != 0)
        return entry;
    entry.exists = true;
    entry.link = S_ISLNK(info.st_mode);
    if (entry.link && (!followLinks || ::stat(encoded(path).constData(), &info) != 0))
        return entry;
    entry.folder = S_ISDIR(info.st_mode);
    entry.file = S_ISREG(info.st_mode);
    entry.size = entry.file ? qint64(info.st_size) : 0;
    return entry;
}

// The names in a folder, hidden ones included, sorted.
QStringList entriesOf(const QString& folder)
{
    QStringList names;
    DIR* listing = ::opendir(encoded(folder).constData());
    if (!listing)
        return names;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArrayView name(entry->d_name);
        if (name != "." && name != "..")
            names.append(pathFromBytes(name));
    }
    ::closedir(listing);
    names.sort();
    return names;
}

void removeEntry(const QString& path)
{
    ::unlink(encoded(path).constData());
}

// Whether the plain file at path may be written: the system says so by
// opening it for appending, which changes nothing.
bool mayWrite(const QString& path, QString* error)
{
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        *error = systemText(errno);
        return false;
    }
    ::close(fd);
    return true;
}

bool makeFolder(const QString& path, QString* error)
{
    if (::mkdir(encoded(path).constData(), 0777) == 0)
        return true;
    *error = systemText(errno);
    return false;
}

bool renameEntry(const QString& from, const QString& to, QString* error)
{
    if (::rename(encoded(from).constData(), encoded(to).constData()) == 0)
        return true;
    *error = systemText(errno);
    return false;
}

Exchange exchangeFolders(const QString& a, const QString& b, QString* error)
{
#if defined(Q_OS_LINUX) && defined(RENAME_EXCHANGE)
    if (::renameat2(AT_FDCWD, encoded(a).constData(), AT_FDCWD, encoded(b).constData(), RENAME_EXCHANGE) == 0)
        return Exchange::Done;
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
        return Exchange::Unsupported;
    *error = systemText(errno);
    return Exchange::Failed;
#else
    Q_UNUSED(a)
    Q_UNUSED(b)
    Q_UNUSED(error)
    return Exchange::Unsupported;
#endif
}

// The permission bits of the entry at path, or -1 when there is none.
int modeOf(const QString& path)
{
    struct stat info;
    if (::stat(encoded(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

void setMode(const QString& path, int mode)
{
    if (mode >= 0)
        ::chmod(encoded(path).constData(), static_cast<mode_t>(mode));
}

// Creates the file at path (which must not exist yet) with data; mode is
// taken over from the file it will replace. durable: the data is on the disk
// before this returns.
bool writeNewFile(const QString& path, const QByteArray& data, int mode, bool durable, QString* error)
{
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        *error = systemText(errno);
        return false;
    }
    bool ok = mode < 0 || ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
    qsizetype written = 0;
    while (ok && written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        written += ok ? n : 0;
    }
    if (ok && durable && ::fdatasync(fd) != 0)
        ok = false;
    if (!ok)
        *error = systemText(errno);
    if (::close(fd) != 0 && ok) {
        *error = systemText(errno);
        ok = false;
    }
    // Half a file is no use to anyone.
    if (!ok)
        ::unlink(encoded(path).constData());
    return ok;
}

bool folderWritable(const QString& path, QString* error)
{
    if (::access(encoded(path).constData(), W_OK) == 0)
        return true;
    *error = systemText(errno);
    return false;
}

// ".S7_Protocol.xml.Ab12Cd": beside the file, a name nobody else uses.
QString temporaryNameFor(const QString& path)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return path + QLatin1Char('.') + suffix;
}

// The new data in a temporary file beside the old one, on the disk, then
// renamed over it, as QSaveFile does (which knows a path only as UTF-8).
bool replaceFile(const QString& path, const QByteArray& data, QString* error)
{
    const int mode = modeOf(path);
    QString temporary = temporaryNameFor(path);
    while (entryExists(temporary))
        temporary = temporaryNameFor(path);
    if (!writeNewFile(temporary, data, mode, true, error))
        return false;
    if (!renameEntry(temporary, path, error)) {
        removeEntry(temporary);
        return false;
    }
    return true;
}

// Reads the file at path, stopping past maxBytes (when not negative).
bool readFile(const QString& path, qint64 maxBytes, QByteArray& bytes, bool& tooLarge, QString* error)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *error = systemText(errno);
        return false;
    }
    char chunk[64 * 1024];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = systemText(errno);
            ok = false;
        }
        if (n <= 0)
            break;
        bytes.append(chunk, qsizetype(n));
        if (maxBytes >= 0 && bytes.size() > maxBytes) {
            tooLarge = true;
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}
#else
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

Entry entryAt(const QString& path, bool followLinks)
{
    const QFileInfo info(path);
    Entry entry;
    entry.link = info.isSymLink() || info.isJunction();
    entry.exists = info.exists() || entry.link;
    if (entry.link && !followLinks)
        return entry;
    entry.folder = info.isDir();
    entry.file = info.isFile();
    entry.size = entry.file ? info.size() : 0;
    return entry;
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void removeEntry(const QString& path)
{
    QFile::remove(path);
}

bool mayWrite(const QString& path, QString* error)
{
    QFile existing(path);
    if (existing.open(QIODevice::WriteOnly | QIODevice::Append))
        return true;
    *error = existing.errorString();
    return false;
}

bool makeFolder(const QString& path, QString* error)
{
    if (QDir().mkdir(path))
        return true;
    *error = QStringLiteral("the folder cannot be created");
    return false;
}

bool renameEntry(const QString& from, const QString& to, QString* error)
{
    if (QDir().rename(from, to))
        return true;
    *error = QStringLiteral("it cannot be renamed");
    return false;
}

Exchange exchangeFolders(const QString&, const QString&, QString*)
{
    return Exchange::Unsupported;
}

int modeOf(const QString&)
{
    return -1;
}

void setMode(const QString&, int) {}

bool writeNewFile(const QString& path, const QByteArray& data, int, bool, QString* error)
{
    QFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && writeAll(file, data) && file.flush();
    if (!ok)
        *error = file.errorString();
    return ok;
}

bool folderWritable(const QString& path, QString* error)
{
    if (QFileInfo(path).isWritable())
        return true;
    *error = QStringLiteral("it is read-only");
    return false;
}

// Unbuffered, so a failing write is seen at once with its own text rather
// than at commit, where a failed flush could still rename a short file. A
// file not committed is discarded when the QSaveFile goes away.
bool replaceFile(const QString& path, const QByteArray& data, QString* error)
{
    QSaveFile save(path);
    if (save.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && writeAll(save, data) && save.commit())
        return true;
    *error = save.errorString();
    return false;
}

bool readFile(const QString& path, qint64 maxBytes, QByteArray& bytes, bool& tooLarge, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    // Read in chunks and stop past the limit, even if the file grew
    // meanwhile. (QIODevice::read(limit) would reserve the whole limit
    // for every small file.)
    char chunk[64 * 1024];
    qint64 n = 0;
    while ((n = file.read(chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, static_cast<qsizetype>(n));
        if (maxBytes >= 0 && bytes.size() > maxBytes) {
            tooLarge = true;
            return false;
        }
    }
    if (n >= 0 && file.error() == QFileDevice::NoError)
        return true;
    *error = file.errorString();
    return false;
}
#endif

// ".bin-new" and ".bin-old" beside "bin".
QString siblingFolder(const QString& folder, const QString& role)
{
    const QFileInfo info(folder);
    return joinPath(info.path(), QStringLiteral(".%1-%2").arg(info.fileName(), role));
}

// Removes a folder of ours and all it holds; links in it are removed, never
// followed.
void removeTree(const QString& path)
{
    std::error_code ignored;
#ifdef Q_OS_UNIX
    std::filesystem::remove_all(std::filesystem::path(encoded(path).toStdString()), ignored);
#else
    std::filesystem::remove_all(std::filesystem::path(path.toStdU16String()), ignored);
#endif
}

// The files replaced, and the temporary files an earlier kind of write
// ("bank1.bin.Ab12Cd") may have left when it was killed.
bool isReplacedFile(const QString& name, const QStringList& replaced)
{
    for (const QString& file : replaced) {
        if (name == file)
            return true;
        if (name.size() == file.size() + 7 && name.startsWith(file) && name.at(file.size()) == u'.') {
            const QStringView tail = QStringView(name).mid(file.size() + 1);
            if (std::all_of(tail.begin(), tail.end(),
                            [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; }))
                return true;
        }
    }
    return false;
}

// An old folder after the swap: the user's own entries in it (anything but
// the files just replaced) go back into the folder, then it is removed. An
// entry that cannot go back (the folder is read-only, or holds that name by
// now) is never deleted: the old folder then stays, under a name of its own
// beside the folder ("bin-kept"), so it neither blocks the next write nor
// loses anything.
void disposeOfOldFolder(const QString& old, const QString& folder, const QStringList& replaced,
                        const std::function<bool(PairWriteStep)>& stopped)
{
    const QStringList entries = entriesOf(old);
    bool allBack = true;
    QString ignored;
    for (const QString& name : entries) {
        if (isReplacedFile(name, replaced))
            continue;
        allBack = !entryExists(joinPath(folder, name)) &&
                  renameEntry(joinPath(old, name), joinPath(folder, name), &ignored) && allBack;
    }
    if (stopped(PairWriteStep::KeptEntriesMovedBack))
        return;
    if (allBack) {
        removeTree(old);
        return;
    }
    for (const QString& name : entries) {
        if (isReplacedFile(name, replaced))
            removeEntry(joinPath(old, name));
    }
    const QFileInfo info(folder);
    for (int n = 1; n < 100; ++n) {
        const QString kept = joinPath(info.path(), n == 1 ? info.fileName() + QStringLiteral("-kept")
                                                          : QStringLiteral("%1-kept-%2").arg(info.fileName()).arg(n));
        if (!entryExists(kept) && renameEntry(old, kept, &ignored))
            return;
    }
}

// Puts right what an interrupted replaceFilesTogether left: a folder set
// aside and not yet replaced comes back; the fresh and the old folders go,
// after the user's entries in them went back.
void recoverInterruptedWrite(const QString& folder, const QString& fresh, const QString& aside,
                             const QStringList& replaced)
{
    QString ignored;
    if (!entryExists(folder) && entryAt(aside, false).folder)
        renameEntry(aside, folder, &ignored);
    for (const QString& leftover : {fresh, aside}) {
        const Entry entry = entryAt(leftover, false);
        if (entry.folder)
            disposeOfOldFolder(leftover, folder, replaced, [](PairWriteStep) { return false; });
        else if (entry.exists)
            removeEntry(leftover); // not ours to look into: a link goes, its target stays
    }
}

} // namespace

WriteResult checkReplaceable(const QString& path)
{
    const Entry entry = entryAt(path, false);
    if (entry.link)
        return linkRefused(path);
    if (!entry.exists)
        return WriteResult::success();
    if (entry.folder)
        return failed(path, QStringLiteral("it is a folder"));
    // A pipe or a device would block or take the data somewhere else.
    if (!entry.file)
        return failed(path, QStringLiteral("it is not a plain file"));
    QString error;
    if (!mayWrite(path, &error))
        return failed(path, error);
    return WriteResult::success();
}

WriteResult writeFileSafely(const QString& path, const QByteArray& data)
{
    if (const WriteResult refusal = checkReplaceable(path); !refusal)
        return refusal;
    QString error;
    if (!replaceFile(path, data, &error))
        return failed(path, error);
    return WriteResult::success();
}

WriteResult replaceFilesTogether(const QString& folder, const QList<FileContent>& files, const PairWriteFaults& faults)
{
    const QString fresh = siblingFolder(folder, QStringLiteral("new"));
    const QString aside = siblingFolder(folder, QStringLiteral("old"));
    const auto stopped = [&faults](PairWriteStep step) { return faults.stopAt && faults.stopAt(step); };
    const WriteResult interrupted = WriteResult::failure(QStringLiteral("the write was interrupted"));
    QStringList names;
    for (const FileContent& file : files)
        names.append(file.path);
    const auto target = [&folder](const FileContent& file) { return joinPath(folder, file.path); };

    if (entryAt(folder, false).link)
        return linkRefused(folder);
    recoverInterruptedWrite(folder, fresh, aside, names);

    const Entry folderEntry = entryAt(folder, false);
    const bool folderExists = folderEntry.exists;
    QString error;
    if (folderExists && !folderEntry.folder)
        return failed(folder, QStringLiteral("it is not a folder"));
    // A folder the user made read-only is not replaced behind their back.
    if (folderExists && !folderWritable(folder, &error))
        return failed(folder, error);
    for (const FileContent& file : files) {
        if (const WriteResult refusal = checkReplaceable(target(file)); !refusal)
            return refusal;
    }

    const QString first = files.isEmpty() ? folder : target(files.first());
    if (!makeFolder(fresh, &error))
        return failed(first, error);
    if (stopped(PairWriteStep::FreshFolderMade))
        return interrupted;
    for (const FileContent& file : files) {
        if (!writeNewFile(joinPath(fresh, file.path), file.data, modeOf(target(file)), false, &error)) {
            removeTree(fresh);
            return failed(target(file), error);
        }
        if (stopped(PairWriteStep::FileWritten))
            return interrupted;
    }
    // Nothing here waits for the disk (fsync): the pair is made anew from
    // the project files before every use, so it need not outlast a power
    // cut, and the wait would triple the time of a compile. The exchange
    // alone keeps the pair whole whenever the program stops.

    QString old; // where the old folder is once the new one is in place
    if (!folderExists) {
        if (!renameEntry(fresh, folder, &error)) {
            removeTree(fresh);
            return failed(folder, error);
        }
    } else {
        setMode(fresh, modeOf(folder));
        const Exchange exchange =
            faults.withoutExchange ? Exchange::Unsupported : exchangeFolders(fresh, folder, &error);
        if (exchange == Exchange::Failed) {
            removeTree(fresh);
            return failed(folder, error);
        }
        if (exchange == Exchange::Done) {
            old = fresh;
        } else {
            if (!renameEntry(folder, aside, &error)) {
                removeTree(fresh);
                return failed(folder, error);
            }
            if (stopped(PairWriteStep::OldFolderSetAside))
                return interrupted;
            if (!renameEntry(fresh, folder, &error)) {
                QString ignored;
                renameEntry(aside, folder, &ignored);
                removeTree(fresh);
                return failed(folder, error);
            }
            old = aside;
        }
    }
    if (stopped(PairWriteStep::NewFolderInPlace))
        return interrupted;
    if (!old.isEmpty())
        disposeOfOldFolder(old, folder, names, stopped);
    return WriteResult::success();
}

WriteResult keepBackupCopy(const QString& path)
{
    if (entryAt(path, false).link)
        return linkRefused(path);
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
    const Entry entry = entryAt(path, true);
    if (!entry.file)
        return result;
    result.status = ReadResult::Status::Failed;
    const QString where = QDir::toNativeSeparators(path);
    if (maxBytes >= 0 && entry.size > maxBytes) {
        result.error = QStringLiteral("\"%1\" holds %2 bytes, more than any file of this program (at most %3)")
                           .arg(where)
                           .arg(entry.size)
                           .arg(maxBytes);
        return result;
    }
    result.bytes.reserve(static_cast<qsizetype>(entry.size));
    bool tooLarge = false;
    QString error;
    if (readFile(path, maxBytes, result.bytes, tooLarge, &error)) {
        result.status = ReadResult::Status::Read;
        return result;
    }
    result.bytes.clear();
    result.error =
        QStringLiteral("Cannot read \"%1\": %2").arg(where, tooLarge ? QStringLiteral("it is too large") : error);
    return result;
}

bool isFolderAt(const QString& path)
{
    return entryAt(path, true).folder;
}

std::optional<qint64> plainFileSize(const QString& path)
{
    const Entry entry = entryAt(path, true);
    if (!entry.file)
        return std::nullopt;
    return entry.size;
}
