/*
 * Carries out the platform file steps on Linux. A Folder holds an O_DIRECTORY descriptor, and
 * NewFile, SourceFile and FileLock open their entries relative to it, so the Folder must outlive
 * them; NewFile keeps a pointer to it. A NewFile removes its entry when destroyed unless it is
 * marked kept: create marks its own failures kept, finish keeps files that are not temporary, and
 * renameOver keeps temporary ones. Failures store the strerror text of errno.
 */
#include "platform/FileSystem.h"

#include "common/Paths.h"
#include "platform/FileSystemNames.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Linux: every step relative to a folder descriptor (the *at calls), with
// O_NOFOLLOW where an entry is opened.

namespace platform {

namespace {

// Every name goes by its own bytes, so one that is no UTF-8 (given on the
// command line) is found and written as it is.
QByteArray encoded(const QString& name)
{
    return pathBytes(name);
}

QString systemText(int error)
{
    // The strerror text is decoded with the local 8-bit codec.
    return QString::fromLocal8Bit(std::strerror(error));
}

EntryKind kindOfMode(mode_t mode)
{
    // With a mode from stat, where links are followed, S_ISLNK is never true. Only lstat and
    // fstatat with AT_SYMLINK_NOFOLLOW can yield Link.
    if (S_ISLNK(mode))
        return EntryKind::Link;
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    if (S_ISREG(mode))
        return EntryKind::File;
    return EntryKind::Other;
}

void closeDescriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    // Resetting fd to -1 makes a second call, such as a destructor after release or a move, close
    // nothing.
    fd = -1;
}

} // namespace

EntryKind entryKind(const QString& path)
{
    struct stat info;
    // Any failure, not only ENOENT (for example EACCES on a parent folder), is reported as
    // Missing.
    if (::lstat(encoded(path).constData(), &info) != 0)
        return EntryKind::Missing;
    return kindOfMode(info.st_mode);
}

EntryKind targetKind(const QString& path, qint64* size)
{
    struct stat info;
    // stat follows links, so a link to nothing fails here and counts as Missing. The size is 0 for
    // anything that is not a plain file.
    if (::stat(encoded(path).constData(), &info) != 0)
        return EntryKind::Missing;
    if (size)
        *size = S_ISREG(info.st_mode) ? qint64(info.st_size) : 0;
    return kindOfMode(info.st_mode);
}

std::filesystem::path nativePath(const QString& path)
{
    return std::filesystem::path(encoded(path).toStdString());
}

bool canWrite(const QString& path, QString* error)
{
    // access checks against the real user and group IDs. error is written only on failure, so it
    // must not be null then.
    if (::access(encoded(path).constData(), W_OK) == 0)
        return true;
    *error = systemText(errno);
    return false;
}

// Folder

Folder Folder::open(const QString& path)
{
    Folder folder;
    folder.m_path = path;
    // No O_NOFOLLOW here: a link naming the folder is followed. O_CLOEXEC keeps the descriptor out
    // of child processes.
    folder.m_fd = ::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    folder.m_open = folder.m_fd >= 0;
    if (!folder.m_open)
        folder.m_error = systemText(errno);
    return folder;
}

Folder Folder::openFolder(const QString& name) const
{
    Folder folder;
    folder.m_path = m_path + u'/' + name;
    // O_NOFOLLOW makes openat fail with ELOOP when name is a link. m_path is only joined text for
    // reporting.
    folder.m_fd = ::openat(m_fd, encoded(name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    folder.m_open = folder.m_fd >= 0;
    if (!folder.m_open)
        folder.m_error = systemText(errno);
    return folder;
}

Folder::Folder(Folder&& other) noexcept
    : m_path(std::move(other.m_path)), m_error(std::move(other.m_error)), m_open(other.m_open), m_fd(other.m_fd)
{
    // The moved-from object is closed with fd -1, so its destructor leaves the descriptor alone.
    other.m_open = false;
    other.m_fd = -1;
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other) {
        // The own descriptor is closed before the other one is taken. The self-assignment guard
        // keeps it from closing the descriptor it would then take.
        closeDescriptor(m_fd);
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
        m_open = other.m_open;
        m_fd = other.m_fd;
        other.m_open = false;
        other.m_fd = -1;
    }
    return *this;
}

Folder::~Folder()
{
    closeDescriptor(m_fd);
}

EntryKind Folder::kindOf(const QString& name) const
{
    struct stat info;
    if (::fstatat(m_fd, encoded(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryKind::Missing;
    return kindOfMode(info.st_mode);
}

int Folder::modeOf(const QString& name) const
{
    struct stat info;
    if (::fstatat(m_fd, encoded(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(info.st_mode))
        return -1;
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type: st_mode
    // 0100644 gives 0644. A link gives -1.
    return static_cast<int>(info.st_mode & 07777);
}

QDateTime Folder::modifiedOf(const QString& name) const
{
    struct stat info;
    if (::fstatat(m_fd, encoded(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    // Whole seconds only; any sub-second part of the time is dropped.
    return QDateTime::fromSecsSinceEpoch(qint64(info.st_mtime), Qt::UTC);
}

void Folder::setOwnMode(int mode) const
{
    // A negative mode leaves the folder's bits as they are.
    if (mode >= 0)
        ::fchmod(m_fd, static_cast<mode_t>(mode));
}

QStringList Folder::entries() const
{
    QStringList names;
    // The listing reads through a descriptor of its own: closedir closes it.
    const int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the folder cannot be listed, the result is an empty list, the same as for an empty
    // folder.
    if (fd < 0)
        return names;
    DIR* dir = ::fdopendir(fd);
    // fdopendir takes over the descriptor only when it succeeds, so on failure it is closed here.
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(pathFromBytes(QByteArrayView(entry->d_name)));
    }
    ::closedir(dir);
    // QStringList::sort sorts case-sensitively by default.
    names.sort();
    return names;
}

bool Folder::makeFolder(const QString& name, QString* error) const
{
    // 0777 is narrowed by the process umask.
    if (::mkdirat(m_fd, encoded(name).constData(), 0777) == 0)
        return true;
    *error = systemText(errno);
    return false;
}

bool Folder::moveWithoutReplacing(const QString& name, const Folder& to, const QString& newName, QString* error) const
{
    const QByteArray from = encoded(name);
    const QByteArray target = encoded(newName);
    // RENAME_NOREPLACE makes the kernel refuse with EEXIST when newName exists, with no gap
    // between the check and the move.
    if (::renameat2(m_fd, from.constData(), to.m_fd, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL, ENOSYS and EOPNOTSUPP mean the flag itself is not supported; any other errno is a
    // real failure and is reported.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        *error = systemText(errno);
        return false;
    }
    // A file system that cannot refuse to replace by itself (FAT, some
    // network file systems): look first. Callers hold the configuration's
    // lock, so nothing of ours comes in between.
    struct stat info;
    // AT_SYMLINK_NOFOLLOW makes even a link to nothing count as taken.
    if (::fstatat(to.m_fd, target.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        *error = systemText(EEXIST);
        return false;
    }
    // Plain renameat would replace newName, which is why the check above comes first.
    if (::renameat(m_fd, from.constData(), to.m_fd, target.constData()) == 0)
        return true;
    *error = systemText(errno);
    return false;
}

Exchange Folder::exchange(const QString& a, const QString& b, QString* error) const
{
    // RENAME_EXCHANGE swaps both names in one step, and both entries must exist.
    if (::renameat2(m_fd, encoded(a).constData(), m_fd, encoded(b).constData(), RENAME_EXCHANGE) == 0)
        return Exchange::Done;
    // error is left untouched for Unsupported, so the caller can use another way.
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
        return Exchange::Unsupported;
    *error = systemText(errno);
    return Exchange::Failed;
}

bool Folder::remove(const QString& name, QString* error) const
{
    // With flags 0, unlinkat removes a file or a link itself but not a folder.
    if (::unlinkat(m_fd, encoded(name).constData(), 0) == 0)
        return true;
    *error = systemText(errno);
    return false;
}

// NewFile

NewFile NewFile::create(const Folder& folder, const QString& name, int mode)
{
    NewFile file;
    file.m_folder = &folder;
    file.m_name = name;
    // O_EXCL with O_NOFOLLOW fails on any existing entry, a link to nothing included. 0666 is
    // narrowed by the umask.
    file.m_fd =
        ::openat(folder.m_fd, encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file.m_fd < 0) {
        // Only EEXIST sets m_nameTaken, which createTemporary reads to try another name.
        file.m_nameTaken = errno == EEXIST;
        file.m_error = systemText(errno);
        file.m_kept = true; // not ours: whatever is there stays
        return file;
    }
    // The bits are set with fchmod after creation because the mode passed to openat is narrowed by
    // the umask. On failure the descriptor closes while m_kept stays false, so the destructor
    // removes the new entry.
    if (mode >= 0 && ::fchmod(file.m_fd, static_cast<mode_t>(mode)) != 0) {
        file.m_error = systemText(errno);
        closeDescriptor(file.m_fd);
    }
    return file;
}

NewFile NewFile::createTemporary(const Folder& folder, int mode)
{
    // A fresh random name is tried only while the name is taken, up to Temporary_Name_Tries
    // attempts; any other failure returns at once.
    for (int attempt = 1;; ++attempt) {
        NewFile file = create(folder, temporaryName(), mode);
        if (!file.m_nameTaken || attempt == Temporary_Name_Tries) {
            // m_temporary stops finish from keeping the file, so only renameOver keeps it.
            file.m_temporary = true;
            return file;
        }
    }
}

NewFile::NewFile(NewFile&& other) noexcept
    : m_folder(other.m_folder), m_name(std::move(other.m_name)), m_error(std::move(other.m_error)),
      m_temporary(other.m_temporary), m_kept(other.m_kept), m_nameTaken(other.m_nameTaken), m_fd(other.m_fd)
{
    other.m_fd = -1;
    // Marking the moved-from object kept stops its destructor from unlinking the entry the new
    // object now owns.
    other.m_kept = true;
}

NewFile::~NewFile()
{
    closeDescriptor(m_fd);
    // Removal goes by name through m_folder, so that Folder must still be open here.
    if (!m_kept && m_folder)
        ::unlinkat(m_folder->m_fd, encoded(m_name).constData(), 0);
}

bool NewFile::isOpen() const
{
    return m_fd >= 0;
}

bool NewFile::write(const char* data, qint64 size)
{
    qint64 written = 0;
    // The loop handles short writes and retries EINTR. For size 10000, a first write of 4096
    // leaves the next call 5904 bytes starting at offset 4096.
    while (written < size) {
        const ssize_t n = ::write(m_fd, data + written, static_cast<size_t>(size - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that took nothing without an error sets no errno.
            m_error = systemText(n < 0 ? errno : ENOSPC);
            return false;
        }
        written += n;
    }
    return true;
}

bool NewFile::finish(bool sync)
{
    bool ok = true;
    // fdatasync flushes the data and the metadata needed to read it back, not the timestamps.
    if (sync && ::fdatasync(m_fd) != 0) {
        m_error = systemText(errno);
        ok = false;
    }
    // close still runs when the sync failed, and the first error is the one kept.
    if (::close(m_fd) != 0 && ok) {
        m_error = systemText(errno);
        ok = false;
    }
    m_fd = -1;
    if (ok && !m_temporary)
        m_kept = true;
    return ok;
}

bool NewFile::renameOver(const QString& target)
{
    // renameat replaces target in one step; a link at target is replaced itself, never what it
    // points to.
    if (::renameat(m_folder->m_fd, encoded(m_name).constData(), m_folder->m_fd, encoded(target).constData()) != 0) {
        m_error = systemText(errno);
        return false;
    }
    m_kept = true;
    return true;
}

// SourceFile

SourceFile SourceFile::open(const Folder& folder, const QString& name)
{
    // Without waiting, should a pipe have taken the file's place.
    const int fd = ::openat(folder.m_fd, encoded(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // errno is read straight after openat, before any other call can change it.
    return settled(fd, errno);
}

SourceFile SourceFile::openFollowingLinks(const QString& path)
{
    // O_NOCTTY stops a terminal device opened here from becoming the controlling terminal.
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    return settled(fd, errno);
}

SourceFile SourceFile::settled(int fd, int openError)
{
    SourceFile file;
    file.m_fd = fd;
    if (file.m_fd < 0) {
        // ENOENT means NoFile. Other errors, including ELOOP from a link under O_NOFOLLOW, mean
        // Failed.
        file.m_status = openError == ENOENT ? Status::NoFile : Status::Failed;
        file.m_error = systemText(openError);
        return file;
    }
    struct stat info;
    // A folder, pipe or device is closed and reported as NoFile, with no error text.
    if (::fstat(file.m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        closeDescriptor(file.m_fd);
        file.m_status = Status::NoFile;
        return file;
    }
    file.m_status = Status::Open;
    return file;
}

SourceFile::SourceFile(SourceFile&& other) noexcept
    : m_status(other.m_status), m_error(std::move(other.m_error)), m_fd(other.m_fd)
{
    other.m_fd = -1;
}

SourceFile::~SourceFile()
{
    closeDescriptor(m_fd);
}

qint64 SourceFile::read(char* buffer, qint64 size)
{
    for (;;) {
        // One read per call, so the count can be shorter than size; callers repeat until 0.
        const ssize_t n = ::read(m_fd, buffer, static_cast<size_t>(size));
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            m_error = systemText(errno);
            return -1;
        }
    }
}

// FileLock

FileLock FileLock::tryToTake(const Folder& folder, const QString& name)
{
    FileLock lock;
    // Read-only is enough for flock, and works on a lock file another user
    // made. Without waiting, should a pipe have taken the file's place.
    lock.m_fd = ::openat(folder.m_fd, encoded(name).constData(),
                         O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (lock.m_fd < 0) {
        lock.m_error = systemText(errno);
        return lock;
    }
    struct stat info;
    if (::fstat(lock.m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // m_state stays at its default Failed.
        lock.m_error = QStringLiteral("it is not a plain file");
        lock.release();
        return lock;
    }
    // flock, not fcntl: its lock belongs to this open file, so two holders in
    // one process exclude each other too, and it ends with the process.
    int result = 0;
    do {
        // A non-blocking lock attempt can still be interrupted by a signal, so EINTR is retried.
        result = ::flock(lock.m_fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        lock.m_state = State::Held;
    } else {
        // EWOULDBLOCK means another open file holds the lock; any other errno is a failure.
        lock.m_state = errno == EWOULDBLOCK ? State::Busy : State::Failed;
        lock.m_error = systemText(errno);
        lock.release();
    }
    return lock;
}

FileLock::FileLock(FileLock&& other) noexcept
    : m_state(other.m_state), m_error(std::move(other.m_error)), m_fd(other.m_fd)
{
    other.m_fd = -1;
    // The moved-from lock reads Failed and owns no descriptor.
    other.m_state = State::Failed;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        // This object's own lock is released before it takes the other's.
        release();
        m_state = other.m_state;
        m_error = std::move(other.m_error);
        m_fd = other.m_fd;
        other.m_fd = -1;
        other.m_state = State::Failed;
    }
    return *this;
}

FileLock::~FileLock()
{
    release();
}

void FileLock::release()
{
    // Closing the only descriptor of the open file ends the lock.
    closeDescriptor(m_fd);
}

} // namespace platform
