#pragma once

#include <QString>

namespace platform {

// Where an installed program's parts are, given the folder of its
// executables. On Windows everything lies in that one folder, as the
// installer and the ZIP put it. On Linux an installed program spreads over
// the usual folders (cmake/InstallLayout.cmake); a build folder or a folder
// copied from it keeps everything beside the executables, and is told apart
// by the installed folders being absent.

// The read-only files (LANGUAGE, MASTER): beside the program on Windows;
// <prefix>/share/gc20417 for <prefix>/bin on Linux.
QString installedDataFolder(const QString& programFolder);

// The modules the program loads when they are needed (the report, the
// version check, snap7): <prefix>/lib/<multiarch>/gc20417 when that folder
// exists, else the program folder.
QString moduleFolder(const QString& programFolder);

// The folder of the updater stand-in the configurator starts:
// <prefix>/libexec/gc20417 when that folder exists, else the program folder.
QString helperProgramFolder(const QString& programFolder);

} // namespace platform
