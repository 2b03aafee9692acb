/*
 * Joins the relative folders the build sets to the executables' folder. The data folder is always
 * the joined path, while the module and helper folders are used only where they exist as folders.
 */
#include "platform/Installation.h"

#include <QDir>
#include <QFileInfo>

// The installed folders relative to the executables' folder, set by the
// build (cmake/InstallLayout.cmake).
#ifndef GC_RELATIVE_MODULEDIR
#error "GC_RELATIVE_MODULEDIR is set by the build"
#endif

namespace platform {

namespace {

QString installedOrBeside(const QString& programFolder, const char* relative)
{
    const QString installed = QDir::cleanPath(programFolder + u'/' + QString::fromUtf8(relative));
    // A missing path, or one that names a file, falls back to the executables' folder itself.
    return QFileInfo(installed).isDir() ? installed : programFolder;
}

} // namespace

QString installedDataFolder(const QString& programFolder)
{
    return QDir::cleanPath(programFolder + u'/' + QStringLiteral(GC_RELATIVE_SHAREDIR));
}

QString moduleFolder(const QString& programFolder)
{
    return installedOrBeside(programFolder, GC_RELATIVE_MODULEDIR);
}

QString helperProgramFolder(const QString& programFolder)
{
    return installedOrBeside(programFolder, GC_RELATIVE_HELPERDIR);
}

} // namespace platform
