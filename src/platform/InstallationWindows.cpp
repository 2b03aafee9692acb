#include "platform/Installation.h"

namespace platform {

QString installedDataFolder(const QString& programFolder)
{
    return programFolder;
}

} // namespace platform
