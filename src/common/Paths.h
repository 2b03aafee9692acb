#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QString>
#include <QStringList>

// Joins a folder and a name, the way every path of the program is built (the
// folder is kept without a trailing separator). Inside the program a path
// separates with "/" on every system, as Qt does; a path that leaves it, for
// the user's eyes or another program, goes through QDir::toNativeSeparators.
inline QString joinPath(const QString& folder, const QString& name)
{
    return folder + u'/' + name;
}

// True when name is a folder name that is safe and portable: one entry inside
// a folder (no separator, not "." or ".."), no blank at either end, no final
// ".", none of < > : " | ? * and no control character, and not a device name
// that Windows reserves (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without
// an extension). Configurations are copied between machines, so a name one
// system accepts but another cannot hold is refused everywhere.
bool isPortableFolderName(const QString& name);

// A path and the bytes the system knows it by. On Linux a name is any bytes,
// and the command line hands over the bytes the user typed; Qt reads them as
// UTF-8 and turns every byte that is no UTF-8 into U+FFFD, so the folder
// "caf\xE9" would be looked for as another one, and a file would be written
// under another name. pathFromBytes keeps each such byte as the lone
// surrogate U+DC80 + byte instead (as Python does), which no UTF-8 text can
// give, and pathBytes gives back exactly the bytes it was made from. The
// program's own file functions (SafeFile.h) go by pathBytes, so such a path
// is found and written under its own name, and shownText shows such a byte as
// \xHH. On Windows, where paths are UTF-16, they are plain UTF-8 conversions.
QString pathFromBytes(QByteArrayView bytes);
QByteArray pathBytes(const QString& path);

// The program's arguments after its own name, each as the system handed it
// over: pathFromBytes of argv on Unix; on Windows, where they come as UTF-16,
// Qt's (the application object must exist there).
QStringList commandLineArguments(int argc, char** argv);

// path made absolute against the current folder and cleaned, keeping its
// bytes (QFileInfo::absoluteFilePath would lose those that are no UTF-8).
QString absolutePathOf(const QString& path);
