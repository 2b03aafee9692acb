/*
 * On Windows each lookup returns the executables' folder unchanged.
 */
#include "platform/Installation.h"

namespace platform {

QString installedDataFolder(const QString& programFolder)
{
    return programFolder;
}

QString moduleFolder(const QString& programFolder)
{
    return programFolder;
}

QString helperProgramFolder(const QString& programFolder)
{
    return programFolder;
}

} // namespace platform
