#include "app/DataFolders.h"

#include "common/Paths.h"
#include "common/SafeFile.h"
#include "platform/FileSystem.h"
#include "platform/Installation.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString absoluteFolder(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

// Makes folder (and what is above it) when missing; false with the reason
// when it cannot be made or written to.
bool makeWritableFolder(const QString& folder, QString* reason)
{
    if (!isFolderAt(folder)) {
        if (platform::entryKind(folder) != platform::EntryKind::Missing) {
            *reason = QStringLiteral("it is not a folder");
            return false;
        }
        if (!QDir().mkpath(folder)) {
            *reason = QStringLiteral("it cannot be created");
            return false;
        }
    }
    return platform::canWrite(folder, reason);
}

QString folderError(const QString& what, const QString& folder, const QString& reason)
{
    return QStringLiteral("The %1 \"%2\" cannot be used: %3.").arg(what, QDir::toNativeSeparators(folder), reason);
}

} // namespace

DataFolders DataFolders::inOneFolder(const QString& folder)
{
    DataFolders folders;
    folders.mode = DataFolderMode::Portable;
    folders.programFolder = folder;
    folders.settingsFolder = folder;
    folders.dataFolder = folder;
    folders.installedFolder = folder;
    return folders;
}

DataFolderRequest systemDataFolderRequest(const QString& programFolder, const QString& optionFolder)
{
    DataFolderRequest request;
    request.programFolder = programFolder;
    request.optionFolder = optionFolder;
    request.variableFolder = qEnvironmentVariable(Data_Folder_Variable);
    // The application's own folders: the application name (gc20417) with no
    // organisation name, so that they are ~/.config/gc20417 and
    // ~/.local/share/gc20417 on Linux, %LOCALAPPDATA%\gc20417 and
    // %APPDATA%\gc20417 on Windows.
    request.userConfigFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    request.userDataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    request.installedFolder = platform::installedDataFolder(programFolder);
    return request;
}

DataFolders resolveDataFolders(const DataFolderRequest& request)
{
    const QString named = !request.optionFolder.isEmpty() ? request.optionFolder : request.variableFolder;
    const bool portable =
        platform::targetKind(joinPath(request.programFolder, QString::fromLatin1(Portable_Marker_Name))) ==
        platform::EntryKind::File;
    // A portable program ships its files beside itself, whatever folder it
    // is told to write to.
    const QString installed = portable ? request.programFolder : request.installedFolder;
    QString reason;
    if (!named.isEmpty() || portable) {
        // Named or portable: one folder holds it all, as beside the program.
        const bool isNamed = !named.isEmpty();
        DataFolders folders = DataFolders::inOneFolder(absoluteFolder(isNamed ? named : request.programFolder));
        folders.mode = isNamed ? DataFolderMode::Named : DataFolderMode::Portable;
        folders.programFolder = request.programFolder;
        folders.installedFolder = installed;
        if (!makeWritableFolder(folders.dataFolder, &reason)) {
            folders.error = folderError(isNamed ? QStringLiteral("data folder")
                                                : QStringLiteral("program folder (portable, as "
                                                                 "gc20417.portable beside it "
                                                                 "says)"),
                                        folders.dataFolder, reason);
        }
        return folders;
    }
    DataFolders folders;
    folders.mode = DataFolderMode::PerUser;
    folders.programFolder = request.programFolder;
    folders.settingsFolder = request.userConfigFolder;
    folders.dataFolder = request.userDataFolder;
    folders.installedFolder = installed;
    for (const QString& folder : {folders.settingsFolder, folders.dataFolder}) {
        if (folder.isEmpty()) {
            folders.error = QStringLiteral("The system names no folder for this user's files: start the program "
                                           "with --data-folder DIR.");
            return folders;
        }
        if (!makeWritableFolder(folder, &reason)) {
            folders.error = folderError(QStringLiteral("folder for this user's files"), folder, reason);
            return folders;
        }
    }
    const QString oldProjects = joinPath(request.programFolder, QStringLiteral("PROJECTS"));
    if (isFolderAt(oldProjects) && !isFolderAt(joinPath(folders.dataFolder, QStringLiteral("PROJECTS"))))
        folders.oldProjectsFolder = oldProjects;
    return folders;
}

QString takeDataFolderOption(QStringList& arguments, QString* error)
{
    const QString option = QString::fromLatin1(Data_Folder_Option);
    QString folder;
    for (qsizetype i = 0; i < arguments.size();) {
        const QString& argument = arguments.at(i);
        if (argument == option) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                *error = QStringLiteral("%1 needs a folder").arg(option);
                arguments.remove(i);
                continue;
            }
            folder = arguments.at(i + 1);
            arguments.remove(i, 2);
        } else if (argument.startsWith(option + u'=')) {
            folder = argument.sliced(option.size() + 1);
            if (folder.isEmpty())
                *error = QStringLiteral("%1 needs a folder").arg(option);
            arguments.remove(i);
        } else {
            ++i;
        }
    }
    return folder;
}

QString shippedFolder(const DataFolders& folders, const QString& name, const QString& nameFilter)
{
    const QString own = joinPath(folders.dataFolder, name);
    if (folders.installedFolder.isEmpty() || !QDir(own).entryList({nameFilter}, QDir::Files | QDir::Readable).isEmpty())
        return own;
    return joinPath(folders.installedFolder, name);
}
