#pragma once

#include <QByteArray>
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

// Keeps a copy of the file at path as <path>.bak (replacing an older copy), so
// a file the program could not read is not lost when it is next replaced.
// Nothing to do, and success, when there is no file at path.
WriteResult keepBackupCopy(const QString& path);
