#pragma once

#include <QDir>
#include <QString>

// Joins a folder and a name with the platform's separator, the way every path
// of the program is built (the folder is kept without a trailing separator).
inline QString joinPath(const QString& folder, const QString& name)
{
    return folder + QDir::separator() + name;
}

// True when name can only mean one entry inside a folder: not empty, not "."
// or "..", and without a separator of any platform. A configuration name read
// from a hand-edited file must not lead outside the projects folder.
inline bool isSingleFolderName(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") && !name.contains(u'/') &&
           !name.contains(u'\\');
}
