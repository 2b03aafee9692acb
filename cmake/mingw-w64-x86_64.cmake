# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (POSIX threads,
# which std::thread and Qt need); the results run on this machine under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GC_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GC_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GC_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${GC_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GC_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs the build runs (tests, the tools that generate files) go through
# wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
