#include "platform/ProcessSetup.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <iterator>

#include <fcntl.h>
#include <io.h>

#include "platform/WindowsApi.h"

namespace platform {

namespace {

// The folder of the running program, before any QCoreApplication exists.
QString programFolder()
{
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    if (length == 0 || length >= std::size(buffer))
        return {};
    return QFileInfo(QString::fromWCharArray(buffer, qsizetype(length))).absolutePath();
}

// The system's fonts folder, as Windows names it.
QString systemFontsFolder()
{
    wchar_t buffer[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(buffer, UINT(std::size(buffer)));
    if (length == 0 || length >= std::size(buffer))
        return {};
    return QDir(QString::fromWCharArray(buffer, qsizetype(length))).filePath(QStringLiteral("Fonts"));
}

} // namespace

void makeStandardStreamsBinary()
{
    for (FILE* stream : {stdout, stderr}) {
        std::fflush(stream);
        _setmode(_fileno(stream), _O_BINARY);
    }
}

void prepareHeadlessGui()
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    if (!qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR"))
        return;
    QString fonts = QDir(programFolder()).filePath(QStringLiteral("fonts"));
    if (!QFileInfo(fonts).isDir())
        fonts = systemFontsFolder();
    // Qt reads the variable in the local code page.
    if (!fonts.isEmpty())
        qputenv("QT_QPA_FONTDIR", QDir::toNativeSeparators(fonts).toLocal8Bit());
}

} // namespace platform
