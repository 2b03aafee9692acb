#pragma once

#include <QString>
#include <QStringList>

// Where the program keeps what it writes and finds what it ships. A build
// folder or an unpacked ZIP keeps everything beside the program, as the
// program always did; an installed program cannot (Program Files and /usr
// are not the user's to write), so it keeps each user's data in that user's
// folders. One rule, used by the configurator, the command line and the
// updater alike, so that they agree:
//
//  1. a folder named explicitly: --data-folder DIR, else the environment
//     variable GC20417_DATA_FOLDER; everything the program writes goes there;
//  2. else, with the file gc20417.portable beside the executable, the program
//     folder itself (the build tree and the ZIP carry the marker);
//  3. else per user: Quendil.xml in the user's configuration folder
//     (~/.config/gc20417, %LOCALAPPDATA%\gc20417), PROJECTS, MASTER, the
//     updater's job and log in the user's data folder (~/.local/share/gc20417,
//     %APPDATA%\gc20417).
//
// What the program ships read-only (LANGUAGE, the firmware in MASTER) is
// looked for in the data folder first, then where it was installed: beside
// the program on Windows, <prefix>/share/gc20417 on Linux.

inline constexpr char Portable_Marker_Name[] = "gc20417.portable";
inline constexpr char Data_Folder_Variable[] = "GC20417_DATA_FOLDER";
inline constexpr char Data_Folder_Option[] = "--data-folder";

enum class DataFolderMode
{
    Named,    // --data-folder or GC20417_DATA_FOLDER
    Portable, // the marker beside the program
    PerUser,
};

// What the rule is decided from; systemDataFolderRequest fills it in from
// the running system, tests give their own.
struct DataFolderRequest
{
    QString programFolder;    // the executable's folder
    QString optionFolder;     // --data-folder, or empty
    QString variableFolder;   // GC20417_DATA_FOLDER, or empty
    QString userConfigFolder; // ~/.config/gc20417 or %LOCALAPPDATA%\gc20417
    QString userDataFolder;   // ~/.local/share/gc20417 or %APPDATA%\gc20417
    QString installedFolder;  // the shipped files: beside the program or <prefix>/share/gc20417
};

struct DataFolders
{
    DataFolderMode mode = DataFolderMode::Portable;
    QString programFolder;  // the executables (the updater is started there)
    QString settingsFolder; // Quendil.xml
    QString dataFolder;     // PROJECTS, MASTER, Ethernet_Update.xml and .log
    QString installedFolder;
    // Not empty: the program cannot go on (English; the folder is named).
    QString error;
    // Not empty: a PROJECTS folder beside the program that is no longer used
    // (the program runs per user now); the user is told once where the data
    // lives and how to keep using the old folder.
    QString oldProjectsFolder;

    bool ok() const { return error.isEmpty(); }

    // Everything in folder, as a portable program keeps it.
    static DataFolders inOneFolder(const QString& folder);
};

// The request of this process: the environment variable, the user's folders
// and the installed folder of this system. optionFolder: the --data-folder
// value given, or empty.
DataFolderRequest systemDataFolderRequest(const QString& programFolder, const QString& optionFolder);

// Decides the folders by the rule above and makes the folders written to
// when they are missing; a named or portable folder the user cannot write to
// is an error, never a silent fall-back to another place.
DataFolders resolveDataFolders(const DataFolderRequest& request);

// Takes "--data-folder DIR" (or "--data-folder=DIR") out of arguments: DIR,
// or empty when not given. *error is set when the option lacks its value.
QString takeDataFolderOption(QStringList& arguments, QString* error);

// Where a shipped folder (LANGUAGE, MASTER) is read from: the data folder's
// when it holds a file matching nameFilter ("*.lng", "Sim20417.sim"), else
// the installed one (which is the same in one folder).
QString shippedFolder(const DataFolders& folders, const QString& name, const QString& nameFilter);
