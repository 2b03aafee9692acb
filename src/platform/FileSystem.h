#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <filesystem>

// The steps of a safe write and the lock of a configuration, where Linux and
// Windows differ: FileSystemLinux.cpp and FileSystemWindows.cpp, of which the
// build takes the one of its system. common/SafeFile builds the writes on
// top; nothing else calls these.
//
// Every step names an entry of a folder held open and never follows a link
// at that entry: a file is created only where nothing is (Linux: O_CREAT |
// O_EXCL | O_NOFOLLOW; Windows: CREATE_NEW with FILE_FLAG_OPEN_REPARSE_POINT),
// read or locked only when it is a plain file reached without a link, and a
// rename over a name replaces whatever lies there, a link included, never
// what the link points to. On Linux the folder is a descriptor and every step
// is relative to it (openat, renameat), so a link swapped in for the folder's
// path meanwhile changes nothing; the Win32 calls take whole paths. Failures
// carry the system's own text.
namespace platform {

enum class EntryKind
{
    Missing,
    File,   // a plain file
    Folder, // a folder, not a link to one
    Link,   // a symbolic link (on Windows any reparse point: a junction too)
    Other,  // a pipe, a device, a socket
};

// What is at path, without following a link there.
EntryKind entryKind(const QString& path);

// What path names with links followed (never Link; a link to nothing is
// Missing), and the size of a plain file. Reads follow links: which file to
// read is the user's choice, only writes never go through one.
EntryKind targetKind(const QString& path, qint64* size = nullptr);

// path as the system's own functions (std::filesystem) take it: on Linux
// the very bytes the program was given (pathBytes in common/Paths.h).
std::filesystem::path nativePath(const QString& path);

// Whether the user may write to the plain file or folder at path; else the
// system's reason.
bool canWrite(const QString& path, QString* error);

enum class Exchange
{
    Done,
    Unsupported, // the file system cannot exchange two entries in one step
    Failed,
};

// A folder held open while entries in it are made, moved and removed.
class Folder
{
public:
    // The folder at path. A link on the way there, the last part included, is
    // followed: which folder to work in is the caller's choice.
    static Folder open(const QString& path);
    // The folder name in this one; refused when name is a link.
    Folder openFolder(const QString& name) const;

    Folder() = default;
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    bool isOpen() const { return m_open; }
    const QString& error() const { return m_error; } // why it could not be opened
    const QString& path() const { return m_path; }

    EntryKind kindOf(const QString& name) const;
    // The permission bits of the entry, or -1 (none there, or a system
    // without them).
    int modeOf(const QString& name) const;
    // When the entry (not what a link names) was last changed; invalid when
    // there is none.
    QDateTime modifiedOf(const QString& name) const;
    // Gives this folder the permission bits (where the system has them).
    void setOwnMode(int mode) const;
    // The names in the folder, sorted, without "." and "..".
    QStringList entries() const;

    bool makeFolder(const QString& name, QString* error) const;
    // Moves the entry name to newName in folder to (which may be this one);
    // fails, and moves nothing, when newName is taken.
    bool moveWithoutReplacing(const QString& name, const Folder& to, const QString& newName, QString* error) const;
    // Exchanges the entries a and b in one step, where the system can.
    Exchange exchange(const QString& a, const QString& b, QString* error) const;
    // Removes a file or a link (never what it points to).
    bool remove(const QString& name, QString* error) const;

private:
    friend class NewFile;
    friend class SourceFile;
    friend class FileLock;
    QString m_path;
    QString m_error;
    bool m_open = false;
#ifdef Q_OS_WIN
    QString entryPath(const QString& name) const;
#else
    int m_fd = -1;
#endif
};

// A file the program writes: made new in a folder, filled, then kept under
// its name or renamed over the file it replaces. A file not kept is removed
// when the object goes.
class NewFile
{
public:
    // Creates name in folder; nothing may be there yet. mode: the permission
    // bits to give it, or -1 for the system's default.
    static NewFile create(const Folder& folder, const QString& name, int mode);
    // Creates a file under a fresh name of ours (".gc20417-<12 letters or
    // digits>.tmp"), to be renamed over another.
    static NewFile createTemporary(const Folder& folder, int mode);

    NewFile(NewFile&& other) noexcept;
    NewFile& operator=(NewFile&&) = delete;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile();

    bool isOpen() const;
    const QString& error() const { return m_error; }
    const QString& name() const { return m_name; }

    // Writes all of data, or fails (a full disk, a size limit).
    bool write(const char* data, qint64 size);
    // Closes the file; with sync, only once its data is on the disk. A file
    // made by create() is kept from then on.
    bool finish(bool sync);
    // Renames the finished file over target in the same folder.
    bool renameOver(const QString& target);

    // The names createTemporary() gives, so that leftovers can be told apart
    // from anything else with certainty.
    static bool isTemporaryName(const QString& name);

private:
    NewFile() = default;
    const Folder* m_folder = nullptr;
    QString m_name;
    QString m_error;
    bool m_temporary = false;
    bool m_kept = false;
    bool m_nameTaken = false; // create() found an entry of that name
#ifdef Q_OS_WIN
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

// A plain file opened for reading, never through a link.
class SourceFile
{
public:
    enum class Status
    {
        Open,
        NoFile, // nothing there, or no plain file
        Failed, // see error: a link, no permission, ...
    };
    static SourceFile open(const Folder& folder, const QString& name);
    // The plain file at path, links followed (see targetKind).
    static SourceFile openFollowingLinks(const QString& path);

    SourceFile(SourceFile&& other) noexcept;
    SourceFile& operator=(SourceFile&&) = delete;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile();

    Status status() const { return m_status; }
    const QString& error() const { return m_error; }
    // Up to size bytes into buffer: their count, 0 at the end, -1 on failure.
    qint64 read(char* buffer, qint64 size);

private:
    SourceFile() = default;
    Status m_status = Status::NoFile;
    QString m_error;
#ifdef Q_OS_WIN
    void* m_handle = nullptr;
#else
    // Takes the descriptor open() or openFollowingLinks() got (or the errno
    // of their failure): open only when it is a plain file.
    static SourceFile settled(int fd, int openError);
    int m_fd = -1;
#endif
};

// An advisory lock on a file of ours: while one object holds it, any other
// (in this process or another) is told Busy. Released when the object goes,
// or when the process ends, however it ends.
class FileLock
{
public:
    enum class State
    {
        Held,
        Busy,
        Failed, // see error
    };
    // Opens name in folder (made when missing; a plain file, never through a
    // link) and takes the lock if nobody holds it, without waiting.
    static FileLock tryToTake(const Folder& folder, const QString& name);

    FileLock() = default; // holds nothing
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    State state() const { return m_state; }
    const QString& error() const { return m_error; }

private:
    void release();
    State m_state = State::Failed;
    QString m_error;
#ifdef Q_OS_WIN
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

} // namespace platform
