#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The outcome of a write: success, or the system's own text for the failure.
struct WriteResult
{
    bool ok = true;
    QString error;

    static WriteResult success() { return {}; }
    static WriteResult failure(const QString& text) { return {false, text}; }
    explicit operator bool() const { return ok; }
};

// Replaces the file at path with data, or leaves it exactly as it was.
//
// The data goes to a temporary file in the same folder, which is then renamed
// over the old file, so a crash, a full disk or a failing write never leaves a
// half-written file behind. A file the user made read-only is refused rather
// than silently replaced by the rename.
WriteResult writeFileSafely(const QString& path, const QByteArray& data);

struct FileContent
{
    QString path;
    QByteArray data;
};

// Writes files that belong together (the two bank files): every file is
// written in full before any of them replaces its old file, so a failure part
// way leaves all of them as they were.
WriteResult writeFilesSafely(const QList<FileContent>& files);

// Keeps a copy of the file at path as <path>.bak (replacing an older copy), so
// a file the program could not read is not lost when it is next replaced.
// Nothing to do, and success, when there is no file at path.
WriteResult keepBackupCopy(const QString& path);

// Files the program reads are small; anything larger than this is not one of
// them and is refused before it is read, so a wrong file cannot exhaust memory.
inline constexpr qint64 Max_Read_File_Size = 16 * 1024 * 1024;

struct ReadResult
{
    enum class Status
    {
        Read,
        Missing, // no file at the path (a folder counts as none)
        Failed,  // see error
    };
    Status status = Status::Missing;
    QByteArray bytes;
    QString error; // the system's text, or why the file was refused
};

// Reads a whole file of at most maxBytes bytes.
ReadResult readWholeFile(const QString& path, qint64 maxBytes = Max_Read_File_Size);
