#pragma once

#include <QString>

namespace platform {

// Where an installed program's read-only files (LANGUAGE, MASTER) are, given
// the folder of its executables: beside them on Windows, as an installer
// puts them; <prefix>/share/gc20417 for <prefix>/bin on Linux.
QString installedDataFolder(const QString& programFolder);

} // namespace platform
