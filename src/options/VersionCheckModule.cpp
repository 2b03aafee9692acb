// The entry point of the version check module: LoadedVersionCheck loads this
// module at the first check and makes its check here.
#include "options/HttpVersionCheck.h"
#include "options/LoadedVersionCheck.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT VersionCheck* gc20417_create_version_check(const QUrl& site, int timeLimitMs)
{
    return new HttpVersionCheck(site, timeLimitMs);
}

// The loader calls through this type; a change on either side must not
// compile silently.
static_assert(std::is_same_v<decltype(&gc20417_create_version_check), CreateVersionCheckFunction>);
