#include "common/SafeFile.h"

#include "common/Paths.h"
#include "lang/EnglishTexts.h"
#include "platform/FileSystem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <memory>
#include <system_error>

using platform::EntryKind;

namespace {

WriteResult failed(const QString& path, const QString& reason)
{
    return WriteResult::failure(QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), reason));
}

bool isLink(const QString& path)
{
    return platform::entryKind(path) == EntryKind::Link;
}

WriteResult linkRefused(const QString& path)
{
    return failed(path, QStringLiteral("it is a symbolic link, and the program writes no file through a link, so "
                                       "that nothing elsewhere is changed. Put a plain file or folder in its place."));
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).path();
}

QString nameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// A temporary file of ours that old was left by a write that was killed; a
// write still under way finishes in far less.
constexpr qint64 kLeftoverAgeSeconds = 3600;

// Removes what killed writes left in folder: only our own temporary files
// (NewFile::isTemporaryName), never anything a user could have named so.
void removeLeftoverTemporaryFiles(const platform::Folder& folder)
{
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-kLeftoverAgeSeconds);
    QString ignored;
    for (const QString& name : folder.entries()) {
        if (!platform::NewFile::isTemporaryName(name) || folder.kindOf(name) != EntryKind::File)
            continue;
        if (folder.modifiedOf(name) < before)
            folder.remove(name, &ignored);
    }
}

// Replaces the file at path with what fill writes into a temporary file
// beside it (see writeFileSafely). fill returns false, with the system's
// text in the file's error, when it cannot write.
template <typename Fill> WriteResult replaceFile(const QString& path, Fill fill)
{
    if (const WriteResult refusal = checkReplaceable(path); !refusal)
        return refusal;
    const platform::Folder folder = platform::Folder::open(folderOf(path));
    if (!folder.isOpen())
        return failed(path, folder.error());
    const QString name = nameOf(path);
    removeLeftoverTemporaryFiles(folder);
    // The permissions of the file it replaces, as the user set them.
    platform::NewFile file = platform::NewFile::createTemporary(folder, folder.modeOf(name));
    // On the disk before the rename, so that a power cut leaves the old file
    // or the new one, never an empty one. A file not renamed is removed when
    // it goes out of scope.
    if (!file.isOpen() || !fill(file) || !file.finish(true) || !file.renameOver(name))
        return failed(path, file.error());
    return WriteResult::success();
}

// ".bin-new" and ".bin-old" beside "bin".
QString siblingName(const QString& folderName, const QString& role)
{
    return QStringLiteral(".%1-%2").arg(folderName, role);
}

// Removes a folder of ours and all it holds; links in it are removed, never
// followed.
void removeTree(const platform::Folder& parent, const QString& name)
{
    std::error_code ignored;
    std::filesystem::remove_all(platform::nativePath(joinPath(parent.path(), name)), ignored);
}

// An old folder after the swap (old, in parent): the user's own entries in
// it (anything but the files just replaced, whatever their names) go back
// into the folder, then it is removed. An entry that cannot go back (the
// folder is read-only, or holds that name by now) is never deleted: the old
// folder then stays, under a name of its own beside the folder ("bin-kept"),
// so it neither blocks the next write nor loses anything.
void disposeOfOldFolder(const platform::Folder& parent, const QString& old, const QString& folderName,
                        const QStringList& replaced, const std::function<bool(PairWriteStep)>& stopped)
{
    const platform::Folder from = parent.openFolder(old);
    if (!from.isOpen())
        return;
    const platform::Folder into = parent.openFolder(folderName);
    const QStringList entries = from.entries();
    bool allBack = into.isOpen();
    QString ignored;
    for (const QString& name : entries) {
        if (!replaced.contains(name))
            allBack = into.isOpen() && from.moveWithoutReplacing(name, into, name, &ignored) && allBack;
    }
    if (stopped(PairWriteStep::KeptEntriesMovedBack))
        return;
    if (allBack) {
        removeTree(parent, old);
        return;
    }
    for (const QString& name : entries) {
        if (replaced.contains(name) && from.kindOf(name) != EntryKind::Folder)
            from.remove(name, &ignored);
    }
    for (int n = 1; n < 100; ++n) {
        const QString kept =
            n == 1 ? folderName + QStringLiteral("-kept") : QStringLiteral("%1-kept-%2").arg(folderName).arg(n);
        if (parent.moveWithoutReplacing(old, parent, kept, &ignored))
            return;
    }
}

// Puts right what an interrupted replaceFilesTogether left: a folder set
// aside and not yet replaced comes back; the fresh and the old folders go,
// after the user's entries in them went back.
void recoverInterruptedWrite(const platform::Folder& parent, const QString& folderName, const QString& fresh,
                             const QString& aside, const QStringList& replaced)
{
    QString ignored;
    if (parent.kindOf(folderName) == EntryKind::Missing && parent.kindOf(aside) == EntryKind::Folder)
        parent.moveWithoutReplacing(aside, parent, folderName, &ignored);
    for (const QString& leftover : {fresh, aside}) {
        const EntryKind kind = parent.kindOf(leftover);
        if (kind == EntryKind::Folder)
            disposeOfOldFolder(parent, leftover, folderName, replaced, [](PairWriteStep) { return false; });
        else if (kind != EntryKind::Missing)
            parent.remove(leftover, &ignored); // not ours to look into: a link goes, its target stays
    }
}

} // namespace

WriteResult WriteResult::refusal(int messageIndex, const QStringList& arguments)
{
    WriteResult result{false, {}, messageIndex, arguments};
    result.error = result.filledIn(QString::fromUtf8(englishText(messageIndex)));
    return result;
}

QString WriteResult::filledIn(const QString& text) const
{
    QString filled;
    filled.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = i + 1 < text.size() ? text.at(i + 1).digitValue() : -1;
        if (text.at(i) == u'%' && n >= 1 && n <= arguments.size()) {
            filled += arguments.at(n - 1);
            ++i;
        } else {
            filled += text.at(i);
        }
    }
    return filled;
}

WriteResult checkReplaceable(const QString& path)
{
    QString error;
    switch (platform::entryKind(path)) {
    case EntryKind::Missing:
        return WriteResult::success();
    case EntryKind::Link:
        return linkRefused(path);
    case EntryKind::Folder:
        return failed(path, QStringLiteral("it is a folder"));
    case EntryKind::Other:
        // A pipe or a device would block or take the data somewhere else.
        return failed(path, QStringLiteral("it is not a plain file"));
    case EntryKind::File:
        break;
    }
    if (!platform::canWrite(path, &error))
        return failed(path, error);
    return WriteResult::success();
}

WriteResult writeFileSafely(const QString& path, const QByteArray& data, ReadBack readBack)
{
    if (readBack == ReadBack::ByThisProgram && data.size() > Max_Read_File_Size) {
        return WriteResult::refusal(Text_Save_Too_Large, {QDir::toNativeSeparators(path), QString::number(data.size()),
                                                          QString::number(Max_Read_File_Size)});
    }
    return replaceFile(path, [&data](platform::NewFile& file) { return file.write(data.constData(), data.size()); });
}

WriteResult replaceFilesTogether(const QString& folder, const QList<FileContent>& files, const PairWriteFaults& faults)
{
    const QString folderName = nameOf(folder);
    const QString fresh = siblingName(folderName, QStringLiteral("new"));
    const QString aside = siblingName(folderName, QStringLiteral("old"));
    const auto stopped = [&faults](PairWriteStep step) { return faults.stopAt && faults.stopAt(step); };
    const WriteResult interrupted = WriteResult::failure(QStringLiteral("the write was interrupted"));
    QStringList names;
    for (const FileContent& file : files)
        names.append(file.path);
    const auto target = [&folder](const FileContent& file) { return joinPath(folder, file.path); };
    const QString first = files.isEmpty() ? folder : target(files.first());

    if (isLink(folder))
        return linkRefused(folder);
    // Every step below names its entry relative to the parent held open.
    const platform::Folder parent = platform::Folder::open(folderOf(folder));
    if (!parent.isOpen())
        return failed(first, parent.error());
    recoverInterruptedWrite(parent, folderName, fresh, aside, names);

    const EntryKind folderKind = parent.kindOf(folderName);
    const bool folderExists = folderKind != EntryKind::Missing;
    QString error;
    if (folderKind == EntryKind::Link)
        return linkRefused(folder);
    if (folderExists && folderKind != EntryKind::Folder)
        return failed(folder, QStringLiteral("it is not a folder"));
    // A folder the user made read-only is not replaced behind their back.
    if (folderExists && !platform::canWrite(folder, &error))
        return failed(folder, error);
    for (const FileContent& file : files) {
        if (const WriteResult refusal = checkReplaceable(target(file)); !refusal)
            return refusal;
    }

    if (!parent.makeFolder(fresh, &error))
        return failed(first, error);
    if (stopped(PairWriteStep::FreshFolderMade))
        return interrupted;
    {
        const platform::Folder freshFolder = parent.openFolder(fresh);
        const platform::Folder oldFolder = parent.openFolder(folderName);
        if (!freshFolder.isOpen()) {
            removeTree(parent, fresh);
            return failed(first, freshFolder.error());
        }
        for (const FileContent& file : files) {
            // Each file takes over the permissions of the one it replaces.
            const int mode = oldFolder.isOpen() ? oldFolder.modeOf(file.path) : -1;
            platform::NewFile written = platform::NewFile::create(freshFolder, file.path, mode);
            // Nothing here waits for the disk (fsync): the pair is made anew
            // from the project files before every use, so it need not
            // outlast a power cut, and the wait would triple the time of a
            // compile. The exchange alone keeps the pair whole whenever the
            // program stops.
            if (!written.isOpen() || !written.write(file.data.constData(), file.data.size()) ||
                !written.finish(false)) {
                const QString why = written.error();
                removeTree(parent, fresh);
                return failed(target(file), why);
            }
            if (stopped(PairWriteStep::FileWritten))
                return interrupted;
        }
        if (folderExists)
            freshFolder.setOwnMode(parent.modeOf(folderName));
    }

    QString old; // where the old folder is once the new one is in place
    if (!folderExists) {
        if (!parent.moveWithoutReplacing(fresh, parent, folderName, &error)) {
            removeTree(parent, fresh);
            return failed(folder, error);
        }
    } else {
        const platform::Exchange exchange =
            faults.withoutExchange ? platform::Exchange::Unsupported : parent.exchange(fresh, folderName, &error);
        if (exchange == platform::Exchange::Failed) {
            removeTree(parent, fresh);
            return failed(folder, error);
        }
        if (exchange == platform::Exchange::Done) {
            old = fresh;
        } else {
            if (!parent.moveWithoutReplacing(folderName, parent, aside, &error)) {
                removeTree(parent, fresh);
                return failed(folder, error);
            }
            if (stopped(PairWriteStep::OldFolderSetAside))
                return interrupted;
            if (!parent.moveWithoutReplacing(fresh, parent, folderName, &error)) {
                QString ignored;
                parent.moveWithoutReplacing(aside, parent, folderName, &ignored);
                removeTree(parent, fresh);
                return failed(folder, error);
            }
            old = aside;
        }
    }
    if (stopped(PairWriteStep::NewFolderInPlace))
        return interrupted;
    if (!old.isEmpty())
        disposeOfOldFolder(parent, old, folderName, names, stopped);
    return WriteResult::success();
}

WriteResult keepBackupCopy(const QString& path)
{
    if (isLink(path))
        return linkRefused(path);
    const platform::Folder folder = platform::Folder::open(folderOf(path));
    if (!folder.isOpen())
        return WriteResult::success(); // no folder, so no file to keep
    platform::SourceFile source = platform::SourceFile::open(folder, nameOf(path));
    if (source.status() == platform::SourceFile::Status::NoFile)
        return WriteResult::success();
    if (source.status() == platform::SourceFile::Status::Failed) {
        return WriteResult::failure(
            QStringLiteral("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(path), source.error()));
    }
    // A copy of what no loader reads back need not fit any limit; it is
    // copied a piece at a time, whatever its size.
    QString readError;
    const WriteResult copied = replaceFile(path + QStringLiteral(".bak"), [&](platform::NewFile& file) {
        constexpr qint64 Piece = 256 * 1024;
        const std::unique_ptr<char[]> buffer(new char[Piece]);
        qint64 n = 0;
        while ((n = source.read(buffer.get(), Piece)) > 0) {
            if (!file.write(buffer.get(), n))
                return false;
        }
        if (n < 0)
            readError = source.error();
        return n == 0;
    });
    if (!readError.isEmpty()) {
        return WriteResult::failure(
            QStringLiteral("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(path), readError));
    }
    return copied;
}

ReadResult readWholeFile(const QString& path, qint64 maxBytes)
{
    ReadResult result;
    qint64 size = 0;
    if (platform::targetKind(path, &size) != EntryKind::File)
        return result;
    result.status = ReadResult::Status::Failed;
    const QString where = QDir::toNativeSeparators(path);
    if (maxBytes >= 0 && size > maxBytes) {
        result.error = QStringLiteral("\"%1\" holds %2 bytes, more than any file of this program (at most %3)")
                           .arg(where)
                           .arg(size)
                           .arg(maxBytes);
        return result;
    }
    platform::SourceFile file = platform::SourceFile::openFollowingLinks(path);
    if (file.status() == platform::SourceFile::Status::NoFile) {
        result.status = ReadResult::Status::Missing; // gone meanwhile
        return result;
    }
    QString error = file.error();
    bool tooLarge = false;
    if (file.status() == platform::SourceFile::Status::Open) {
        // Read in pieces and stop past the limit, even if the file grew
        // meanwhile. (Reserving the whole limit would cost every small file
        // 16 MB.)
        result.bytes.reserve(static_cast<qsizetype>(size));
        char chunk[64 * 1024];
        qint64 n = 0;
        while ((n = file.read(chunk, sizeof chunk)) > 0) {
            result.bytes.append(chunk, static_cast<qsizetype>(n));
            if (maxBytes >= 0 && result.bytes.size() > maxBytes) {
                tooLarge = true;
                break;
            }
        }
        if (n == 0 && !tooLarge) {
            result.status = ReadResult::Status::Read;
            return result;
        }
        error = file.error();
    }
    result.bytes.clear();
    result.error =
        QStringLiteral("Cannot read \"%1\": %2").arg(where, tooLarge ? QStringLiteral("it is too large") : error);
    return result;
}

bool isFolderAt(const QString& path)
{
    return platform::targetKind(path) == EntryKind::Folder;
}

std::optional<qint64> plainFileSize(const QString& path)
{
    qint64 size = 0;
    if (platform::targetKind(path, &size) != EntryKind::File)
        return std::nullopt;
    return size;
}
