/*
 * Has the system allocate and fill the message for an error code, then frees that buffer.
 */
#include "platform/WindowsText.h"

#include "platform/WindowsApi.h"

namespace platform {

QString windowsErrorText(unsigned long error)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    // A length of zero means the system has no text for the code, so its number is shown. Trimming
    // drops the line end that system messages carry.
    const QString result = length > 0 ? QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed()
                                      : QStringLiteral("system error %1").arg(error);
    if (text)
        LocalFree(text);
    return result;
}

} // namespace platform
