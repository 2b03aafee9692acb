/*
 * Carries out the FileSystem.h operations on Windows through Win32 calls on whole paths. Folder
 * only records a path and builds each entry's path from it, while NewFile, SourceFile and FileLock
 * each own one file handle that their destructors close. A NewFile that is not marked kept deletes
 * its file when destroyed: a failed create, a successful finish of a non-temporary file and a
 * successful renameOver mark it kept, so a temporary file lasts only until it is renamed over its
 * target. Links are recognised by name-surrogate reparse tags and refused where a plain file is
 * wanted, except in targetKind and openFollowingLinks, which let the system follow them.
 */
#include "platform/FileSystem.h"

#include "platform/FileSystemNames.h"
#include "platform/WindowsText.h"

#include <QDir>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/WindowsApi.h"

// Windows: the Win32 calls take whole paths, so each step names its entry by
// the folder's path; every file is opened with FILE_FLAG_OPEN_REPARSE_POINT,
// so a link (a symbolic link or a junction) is opened as itself and refused,
// never followed. Other reparse points (files kept in the cloud, for example)
// are plain files to the program.

namespace platform {

namespace {

// Turns a path with either kind of slash into the backslash wide string the W functions take, so
// "C:/a/b" becomes L"C:\a\b".
std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// Must be called right after the failing call, before any other Win32 call can overwrite the
// thread's last error.
QString lastError()
{
    return platform::windowsErrorText(GetLastError());
}

const QString& linkText()
{
    static const QString text = QStringLiteral("it is a link");
    return text;
}

// Only name-surrogate tags, those of symbolic links and junctions, count as links. An entry with
// any other reparse tag stays a plain file or folder here.
bool isLinkTag(DWORD attributes, DWORD tag)
{
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(tag);
}

// The attributes and reparse tag of what is at path, not following it.
bool attributesOf(const QString& path, DWORD* attributes, DWORD* tag)
{
    WIN32_FIND_DATAW data;
    // FindFirstFileW describes the entry itself without following it. Its dwReserved0 holds the
    // reparse tag only when the reparse attribute is set, so the tag is zeroed in every other
    // case.
    const HANDLE find = FindFirstFileW(native(path).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    *attributes = data.dwFileAttributes;
    *tag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? data.dwReserved0 : 0;
    return true;
}

// The same of an open handle.
bool attributesOf(HANDLE handle, DWORD* attributes, DWORD* tag)
{
    FILE_ATTRIBUTE_TAG_INFO info;
    // Reads the attributes and tag of whatever the handle was opened on, which is the link itself
    // when it was opened with FILE_FLAG_OPEN_REPARSE_POINT.
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info))
        return false;
    *attributes = info.FileAttributes;
    *tag = info.ReparseTag;
    return true;
}

// Takes the handle by reference and nulls it, so a second call, such as a destructor running after
// release, does nothing.
void closeHandle(void*& handle)
{
    if (handle)
        CloseHandle(static_cast<HANDLE>(handle));
    handle = nullptr;
}

// Maps the CreateFileW failure value to nullptr, so every handle member uses nullptr alone to mean
// "none".
void* opened(HANDLE handle)
{
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

} // namespace

// The link test comes before the folder test because a junction or folder link also carries the
// directory attribute. Any failure of the lookup is reported as Missing, whatever its reason.
EntryKind entryKind(const QString& path)
{
    DWORD attributes = 0;
    DWORD tag = 0;
    if (!attributesOf(path, &attributes, &tag))
        return EntryKind::Missing;
    if (isLinkTag(attributes, tag))
        return EntryKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EntryKind::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return EntryKind::Other;
    return EntryKind::File;
}

// Describes what the path finally leads to once every link is followed. FILE_FLAG_BACKUP_SEMANTICS
// is what lets a folder be opened at all.
EntryKind targetKind(const QString& path, qint64* size)
{
    // Opened without FILE_FLAG_OPEN_REPARSE_POINT: the system follows links.
    const HANDLE handle =
        CreateFileW(native(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return EntryKind::Missing;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info);
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    // When the information cannot be read, a disk handle counts as missing, while a pipe, console
    // or other non-disk handle counts as Other.
    if (!known)
        return type == FILE_TYPE_DISK ? EntryKind::Missing : EntryKind::Other;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return EntryKind::Folder;
    if (type != FILE_TYPE_DISK || (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE))
        return EntryKind::Other;
    // Only a plain disk file reports its size, built from two 32-bit halves: high 1 and low 0 give
    // 4294967296 bytes.
    if (size)
        *size = (qint64(info.nFileSizeHigh) << 32) | qint64(info.nFileSizeLow);
    return EntryKind::File;
}

std::filesystem::path nativePath(const QString& path)
{
    return std::filesystem::path(native(path));
}

// error must point to a string. A path whose attributes cannot be read fails with the system's
// text for that failure.
bool canWrite(const QString& path, QString* error)
{
    const DWORD attributes = GetFileAttributesW(native(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        *error = lastError();
        return false;
    }
    // Windows ignores the read-only mark of a folder when files are made in it.
    if ((attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *error = platform::windowsErrorText(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// Folder

Folder Folder::open(const QString& path)
{
    // The path counts as open only when it exists and has the directory attribute. A path that
    // exists but is not a folder gets the text of ERROR_DIRECTORY.
    Folder folder;
    folder.m_path = path;
    const DWORD attributes = GetFileAttributesW(native(path).c_str());
    folder.m_open = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!folder.m_open)
        folder.m_error =
            attributes == INVALID_FILE_ATTRIBUTES ? lastError() : platform::windowsErrorText(ERROR_DIRECTORY);
    return folder;
}

// Goes through entryKind, so a link to a folder is refused with the link text and a missing entry
// gets ERROR_PATH_NOT_FOUND's text.
Folder Folder::openFolder(const QString& name) const
{
    Folder folder;
    folder.m_path = entryPath(name);
    switch (entryKind(folder.m_path)) {
    case EntryKind::Folder:
        folder.m_open = true;
        break;
    case EntryKind::Missing:
        folder.m_error = platform::windowsErrorText(ERROR_PATH_NOT_FOUND);
        break;
    case EntryKind::Link:
        folder.m_error = linkText();
        break;
    default:
        folder.m_error = platform::windowsErrorText(ERROR_DIRECTORY);
        break;
    }
    return folder;
}

// The moved-from folder is left closed, so it can no longer be taken for an open one.
Folder::Folder(Folder&& other) noexcept
    : m_path(std::move(other.m_path)), m_error(std::move(other.m_error)), m_open(other.m_open)
{
    other.m_open = false;
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    m_path = std::move(other.m_path);
    m_error = std::move(other.m_error);
    m_open = other.m_open;
    other.m_open = false;
    return *this;
}

Folder::~Folder() = default;

// Folder path "C:/data" and name "x.txt" give "C:\data\x.txt".
QString Folder::entryPath(const QString& name) const
{
    return QDir::toNativeSeparators(m_path + u'/' + name);
}

EntryKind Folder::kindOf(const QString& name) const
{
    return entryKind(entryPath(name));
}

// Windows keeps no mode here: -1 is returned for every name, and setOwnMode below ignores its
// argument.
int Folder::modeOf(const QString&) const
{
    return -1;
}

void Folder::setOwnMode(int) const {}

// Returns an invalid QDateTime when nothing is found. The integer division drops the sub-second
// part, and ticks of 116444736000000000 give 0 seconds since the Unix epoch.
QDateTime Folder::modifiedOf(const QString& name) const
{
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(native(entryPath(name)).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return {};
    FindClose(find);
    // 100 ns steps since 1601-01-01.
    const qint64 ticks = (qint64(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    constexpr qint64 Seconds_1601_To_1970 = 11644473600LL;
    return QDateTime::fromSecsSinceEpoch(ticks / 10000000 - Seconds_1601_To_1970, Qt::UTC);
}

QStringList Folder::entries() const
{
    // Lists hidden and system entries as well, sorted by name. An unreadable folder yields an
    // empty list.
    return QDir(m_path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool Folder::makeFolder(const QString& name, QString* error) const
{
    // Fails with the system's text when the name is already taken.
    if (CreateDirectoryW(native(entryPath(name)).c_str(), nullptr))
        return true;
    *error = lastError();
    return false;
}

bool Folder::moveWithoutReplacing(const QString& name, const Folder& to, const QString& newName, QString* error) const
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when newName is taken.
    if (MoveFileExW(native(entryPath(name)).c_str(), native(to.entryPath(newName)).c_str(), 0))
        return true;
    *error = lastError();
    return false;
}

Exchange Folder::exchange(const QString&, const QString&, QString*) const
{
    // Callers get Unsupported and must fall back on another way to swap the entries.
    return Exchange::Unsupported;
}

bool Folder::remove(const QString& name, QString* error) const
{
    // A link to a folder (a junction too) is removed as a folder: the link
    // goes, what it points to stays.
    const std::wstring path = native(entryPath(name));
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A missing entry gives INVALID_FILE_ATTRIBUTES, so DeleteFileW is tried and its error is what
    // gets reported.
    const bool folderLink = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (folderLink ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str()))
        return true;
    *error = lastError();
    return false;
}

// NewFile

NewFile NewFile::create(const Folder& folder, const QString& name, int)
{
    NewFile file;
    file.m_folder = &folder;
    file.m_name = name;
    // CREATE_NEW fails on a taken name instead of truncating it. A share mode of 0 keeps every
    // other handle out while this one is open. The mode argument is not used.
    file.m_handle = opened(CreateFileW(native(folder.entryPath(name)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.m_handle) {
        const DWORD error = GetLastError();
        // A taken name is told apart from other failures so that createTemporary knows to try
        // another name.
        file.m_nameTaken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        file.m_error = platform::windowsErrorText(error);
        file.m_kept = true; // not ours: whatever is there stays
    }
    return file;
}

NewFile NewFile::createTemporary(const Folder& folder, int mode)
{
    // Stops at the first name that is not taken, or after Temporary_Name_Tries attempts. If all
    // 100 names are taken, the 100th failed file is returned with m_nameTaken set. m_temporary is
    // set even on failure, and because a failed file is already kept, nothing gets deleted.
    for (int attempt = 1;; ++attempt) {
        NewFile file = create(folder, temporaryName(), mode);
        if (!file.m_nameTaken || attempt == Temporary_Name_Tries) {
            file.m_temporary = true;
            return file;
        }
    }
}

NewFile::NewFile(NewFile&& other) noexcept
    : m_folder(other.m_folder), m_name(std::move(other.m_name)), m_error(std::move(other.m_error)),
      m_temporary(other.m_temporary), m_kept(other.m_kept), m_nameTaken(other.m_nameTaken), m_handle(other.m_handle)
{
    other.m_handle = nullptr;
    // Marking the moved-from object kept stops its destructor from deleting the file this object
    // now owns.
    other.m_kept = true;
}

// The handle is closed before the delete, because DeleteFileW cannot remove a file that is still
// open with share mode 0.
NewFile::~NewFile()
{
    closeHandle(m_handle);
    if (!m_kept && m_folder)
        DeleteFileW(native(m_folder->entryPath(m_name)).c_str());
}

bool NewFile::isOpen() const
{
    return m_handle != nullptr;
}

bool NewFile::write(const char* data, qint64 size)
{
    qint64 written = 0;
    while (written < size) {
        // Writes at most 1 GiB per call so each count fits a DWORD. A 3 GiB write therefore takes
        // three calls, or more when a call writes only part of its chunk.
        const DWORD chunk = static_cast<DWORD>(std::min<qint64>(size - written, 1 << 30));
        DWORD n = 0;
        if (!WriteFile(static_cast<HANDLE>(m_handle), data + written, chunk, &n, nullptr) || n == 0) {
            m_error =
                n == 0 && GetLastError() == ERROR_SUCCESS ? platform::windowsErrorText(ERROR_DISK_FULL) : lastError();
            return false;
        }
        written += n;
    }
    return true;
}

// The handle is closed even when the flush fails, and the first error is the one kept.
bool NewFile::finish(bool sync)
{
    bool ok = true;
    if (sync && !FlushFileBuffers(static_cast<HANDLE>(m_handle))) {
        m_error = lastError();
        ok = false;
    }
    if (!CloseHandle(static_cast<HANDLE>(m_handle)) && ok) {
        m_error = lastError();
        ok = false;
    }
    // Nulled even when CloseHandle fails, so the destructor never closes the handle a second time.
    m_handle = nullptr;
    // A temporary file stays unkept after a good finish, so it is deleted on destruction unless
    // renameOver takes it.
    if (ok && !m_temporary)
        m_kept = true;
    return ok;
}

bool NewFile::renameOver(const QString& target)
{
    // The rename replaces the entry at target, a link as itself.
    if (!MoveFileExW(native(m_folder->entryPath(m_name)).c_str(), native(m_folder->entryPath(target)).c_str(),
                     MOVEFILE_REPLACE_EXISTING)) {
        m_error = lastError();
        return false;
    }
    // After the rename, nothing is left under m_name for the destructor to delete.
    m_kept = true;
    return true;
}

// SourceFile

// Opens path for reading with flags besides FILE_FLAG_BACKUP_SEMANTICS (which
// opens a folder too, so the caller tells it apart); when it cannot, sets
// status (nothing there, or a failure) and the system's text.
static void* openForReading(const QString& path, DWORD flags, SourceFile::Status* status, QString* error)
{
    // The share flags let others read, write, rename or delete the file while it is being read.
    void* handle =
        opened(CreateFileW(native(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, flags | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) {
        const DWORD code = GetLastError();
        *status = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? SourceFile::Status::NoFile
                                                                               : SourceFile::Status::Failed;
        *error = platform::windowsErrorText(code);
    }
    return handle;
}

SourceFile SourceFile::open(const Folder& folder, const QString& name)
{
    SourceFile file;
    file.m_handle = openForReading(folder.entryPath(name), FILE_FLAG_OPEN_REPARSE_POINT, &file.m_status, &file.m_error);
    if (!file.m_handle)
        return file;
    DWORD attributes = 0;
    DWORD tag = 0;
    if (!attributesOf(static_cast<HANDLE>(file.m_handle), &attributes, &tag)) {
        file.m_status = Status::Failed;
        file.m_error = lastError();
    } else if (isLinkTag(attributes, tag)) {
        file.m_status = Status::Failed;
        file.m_error = linkText();
    } else if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        file.m_status = Status::NoFile;
    } else {
        file.m_status = Status::Open;
        return file;
    }
    closeHandle(file.m_handle);
    return file;
}

SourceFile SourceFile::openFollowingLinks(const QString& path)
{
    SourceFile file;
    // path is a full path that does not go through a Folder, and flags of 0 let the system follow
    // any links.
    file.m_handle = openForReading(path, 0, &file.m_status, &file.m_error);
    if (!file.m_handle)
        return file;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(static_cast<HANDLE>(file.m_handle)) == FILE_TYPE_DISK &&
        GetFileInformationByHandle(static_cast<HANDLE>(file.m_handle), &info) &&
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
        file.m_status = Status::Open;
        return file;
    }
    file.m_status = Status::NoFile;
    closeHandle(file.m_handle);
    return file;
}

SourceFile::SourceFile(SourceFile&& other) noexcept
    : m_status(other.m_status), m_error(std::move(other.m_error)), m_handle(other.m_handle)
{
    other.m_handle = nullptr;
}

SourceFile::~SourceFile()
{
    closeHandle(m_handle);
}

qint64 SourceFile::read(char* buffer, qint64 size)
{
    DWORD n = 0;
    // Reads at most 1 GiB per call, so a caller may get fewer bytes than asked for. At end of file
    // it returns 0.
    if (!ReadFile(static_cast<HANDLE>(m_handle), buffer, static_cast<DWORD>(std::min<qint64>(size, 1 << 30)), &n,
                  nullptr)) {
        m_error = lastError();
        return -1;
    }
    return n;
}

// FileLock

FileLock FileLock::tryToTake(const Folder& folder, const QString& name)
{
    FileLock lock;
    // OPEN_ALWAYS creates the lock file when it is missing, and the hidden attribute applies only
    // on creation. The file's contents are never read.
    lock.m_handle = opened(CreateFileW(native(folder.entryPath(name)).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!lock.m_handle) {
        lock.m_error = lastError();
        return lock;
    }
    DWORD attributes = 0;
    DWORD tag = 0;
    if (!attributesOf(static_cast<HANDLE>(lock.m_handle), &attributes, &tag)) {
        lock.m_error = lastError();
    } else if (isLinkTag(attributes, tag)) {
        lock.m_error = linkText();
    } else if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        lock.m_error = QStringLiteral("it is not a plain file");
    } else {
        // One byte, exclusive, without waiting: a second handle, in this
        // process or another, is refused it until this one lets go.
        OVERLAPPED at = {};
        if (LockFileEx(static_cast<HANDLE>(lock.m_handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &at)) {
            lock.m_state = State::Held;
            return lock;
        }
        const DWORD error = GetLastError();
        // A byte already locked through another handle counts as Busy, and any other error counts
        // as Failed.
        lock.m_state = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? State::Busy : State::Failed;
        lock.m_error = platform::windowsErrorText(error);
    }
    // Every path that does not hold the lock closes the handle. m_error then explains why.
    lock.release();
    return lock;
}

FileLock::FileLock(FileLock&& other) noexcept
    : m_state(other.m_state), m_error(std::move(other.m_error)), m_handle(other.m_handle)
{
    other.m_handle = nullptr;
    // The moved-from lock reads as Failed and has no handle, so it never lets go of the lock this
    // one now holds.
    other.m_state = State::Failed;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        // Any lock this object holds is let go before it takes over the other's.
        release();
        m_state = other.m_state;
        m_error = std::move(other.m_error);
        m_handle = other.m_handle;
        other.m_handle = nullptr;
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
    // Closing the handle ends its lock.
    closeHandle(m_handle);
}

} // namespace platform
