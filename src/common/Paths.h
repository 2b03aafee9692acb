#pragma once

#include <QDir>
#include <QString>

// Joins a folder and a name with the platform's separator, the way every path
// of the program is built (the folder is kept without a trailing separator).
inline QString joinPath(const QString& folder, const QString& name)
{
    return folder + QDir::separator() + name;
}

// True when name is a folder name that is safe and portable: one entry inside
// a folder (no separator, not "." or ".."), no blank at either end, no final
// ".", none of < > : " | ? * and no control character, and not a device name
// that Windows reserves (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without
// an extension). Configurations are copied between machines, so a name one
// system accepts but another cannot hold is refused everywhere.
bool isPortableFolderName(const QString& name);
