#include "platform/Installation.h"

#include <QDir>

namespace platform {

QString installedDataFolder(const QString& programFolder)
{
    return QDir::cleanPath(programFolder + QStringLiteral("/../share/gc20417"));
}

} // namespace platform
