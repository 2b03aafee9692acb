#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Files the program reads are small; anything larger than this is not one of
// them and is refused before it is read, so a wrong file cannot exhaust memory.
inline constexpr qint64 Max_Read_File_Size = 16 * 1024 * 1024;

// The outcome of a write: success, or why it failed. A refusal of the
// program's own (rather than the system's) also names its entry in the text
// table and the values for that text's %1, %2, ..., so a window can say it in
// the user's language; error holds the same in English.
struct WriteResult
{
    bool ok = true;
    QString error;
    int messageIndex = -1;
    QStringList arguments;

    static WriteResult success() { return {}; }
    static WriteResult failure(const QString& text) { return {false, text, -1, {}}; }
    static WriteResult refusal(int messageIndex, const QStringList& arguments);
    explicit operator bool() const { return ok; }

    // text (the refusal's entry of a text table) with its placeholders
    // filled in, all at once: a value holding "%2" stays as it is.
    QString filledIn(const QString& text) const;
};

// "%1 was not saved: it would hold %2 bytes, more than the 16 MB (%3 bytes)
// the program reads..."
inline constexpr int Text_Save_Too_Large = 38;

// Refuses a target that must not be replaced: a symbolic link (the write
// would land wherever it points, maybe outside the project), a folder or
// anything else that is no plain file, or a file the user made read-only
// (the rename would replace it as long as its folder is writable).
// Success when the path is free or holds a plain file we may replace.
WriteResult checkReplaceable(const QString& path);

// Whether the program reads the file back. A file it reads must not be saved
// larger than its loaders take (Max_Read_File_Size): the next load would
// refuse the whole file, and with it all the user's work in it.
enum class ReadBack
{
    ByThisProgram, // project files, settings, the job, an exported list
    Never,         // reports, logs
};

// Replaces the file at path with data, or leaves it exactly as it was.
//
// The data goes to a temporary file of ours in the same folder (created only
// where nothing is, never through a link, and on the disk before it is
// used), which is then renamed over the name: a crash, a full disk or a
// failing write never leaves a half-written file behind, and a link swapped
// in for the file meanwhile is replaced itself, never followed. Whatever
// checkReplaceable refuses is refused, and so is data larger than
// Max_Read_File_Size in a file the program reads back (Text_Save_Too_Large).
// A temporary file of ours that a killed write left in the folder an hour or
// more ago is removed.
WriteResult writeFileSafely(const QString& path, const QByteArray& data, ReadBack readBack = ReadBack::ByThisProgram);

struct FileContent
{
    QString path; // for replaceFilesTogether: the file's name in the folder
    QByteArray data;
};

// The steps of replaceFilesTogether, at which a test can stop it as if the
// process had been killed there.
enum class PairWriteStep
{
    FreshFolderMade,
    FileWritten,       // once per file
    OldFolderSetAside, // only where folders cannot be exchanged in one step
    NewFolderInPlace,
    KeptEntriesMovedBack,
};

struct PairWriteFaults
{
    // Returns true to stop at that step, leaving everything as it lies.
    std::function<bool(PairWriteStep)> stopAt;
    // Act as on a file system that cannot exchange two folders in one step.
    bool withoutExchange = false;
};

// Writes files that belong together (the two bank files) into folder so that,
// whatever happens, the folder holds either all the old files or all the new
// ones, never a mix: the files are written into a fresh folder beside it
// (".<name>-new"), which is then exchanged with the folder in one step
// (renameat2 with RENAME_EXCHANGE); the old folder is removed afterwards.
// Other entries of the folder, not written here, are moved over and kept.
// Where the file system cannot exchange folders, the old folder is set aside
// (".<name>-old") and the new one renamed into place: for a moment there is
// no folder, but still never a mix. What an interrupted write leaves beside
// the folder is cleaned up by the next one. folder must not be a link, nor
// any of the files in it.
WriteResult replaceFilesTogether(const QString& folder, const QList<FileContent>& files,
                                 const PairWriteFaults& faults = {});

// Keeps a copy of the file at path as <path>.bak (replacing an older copy), so
// a file the program could not read is not lost when it is next replaced.
// The copy is written as writeFileSafely writes, piece by piece, so a file of
// any size takes little memory. Nothing to do, and success, when there is no
// plain file at path; refused when path is a symbolic link, whose target is
// no file of ours to copy.
WriteResult keepBackupCopy(const QString& path);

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

// Whether path names a folder; the size of the plain file it names, or
// nothing. Links are followed, as QFileInfo's isDir and isFile follow them.
// Like every function here they go by the path's own bytes (pathBytes in
// Paths.h), so a name that is no UTF-8 is found too, where QFileInfo would
// look for another one.
bool isFolderAt(const QString& path);
std::optional<qint64> plainFileSize(const QString& path);

// What a loader reads: the bytes of a file (or that there is none, or why it
// could not be read) and its path, for the messages. Every loader takes one,
// so tests and fuzzers hand it bytes from memory; the loader that takes a
// path reads the file into one.
struct FileBytes
{
    QString path;
    ReadResult read;

    // The file at path, read whole (at most Max_Read_File_Size bytes).
    static FileBytes of(const QString& path) { return {path, readWholeFile(path)}; }
    // bytes, as if read from a file at path.
    static FileBytes held(const QString& path, const QByteArray& bytes)
    {
        return {path, {ReadResult::Status::Read, bytes, {}}};
    }
    // No file at path.
    static FileBytes absent(const QString& path) { return {path, {}}; }
};
