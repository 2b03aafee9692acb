#include "TestSupport.h"

// The helpers that need a system's own headers, kept out of TestSupport.h so
// that windows.h reaches no test.

#ifdef Q_OS_WIN
#include "platform/WindowsText.h"

#include <qt_windows.h>
#else
#include <cerrno>
#include <cstring>
#endif

namespace testsupport {

bool runningUnderWine()
{
#ifdef Q_OS_WIN
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

bool namesAMissingFolder(const QString& error)
{
#ifdef Q_OS_WIN
    return error.contains(platform::windowsErrorText(ERROR_PATH_NOT_FOUND)) ||
           error.contains(platform::windowsErrorText(ERROR_FILE_NOT_FOUND));
#else
    return error.contains(QString::fromLocal8Bit(std::strerror(ENOENT)));
#endif
}

} // namespace testsupport
