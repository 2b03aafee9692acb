#pragma once

#include <QString>

namespace platform {

// The system's own text for a Windows error code (GetLastError), in the
// user's language, or "system error N" when it has none. Windows builds only.
QString windowsErrorText(unsigned long error);

} // namespace platform
