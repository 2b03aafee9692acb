#pragma once

// windows.h as every Windows file of ours takes it: without the min and max
// macros, which break std::min and Qt's headers, and without the rarely used
// parts (winsock.h among them, so winsock2.h may follow). Windows builds only.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
