# What the Windows build needs at run time beside its own files, and how it
# runs its programs under wine when cross-built on Linux (the language-folder
# tool at build time, the tests). Included before the targets are made, so
# they take the emulator; WindowsInstall.cmake follows them.

# The MinGW runtime the compiler links against: libstdc++ and libgcc are not
# linked statically, and winpthreads comes with the POSIX thread model.
set(GC_MINGW_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(found "${found}" REALPATH)
    if(NOT EXISTS "${found}")
        message(FATAL_ERROR "${dll} was not found beside ${CMAKE_CXX_COMPILER}")
    endif()
    list(APPEND GC_MINGW_RUNTIME_DLLS "${found}")
endforeach()

# pugixml's package names its shared library pugixml::shared; pugixml::pugixml
# only forwards to it.
if(TARGET pugixml::shared)
    set(GC_PUGIXML_LIBRARY pugixml::shared)
else()
    set(GC_PUGIXML_LIBRARY pugixml::pugixml)
endif()

# Fonts for Qt's offscreen platform, which on Windows reads font files from
# one folder only (see platform/ProcessSetup.h): DejaVu Sans and Sans Mono,
# which the report asks for by name (report/ReportPdf.cpp), so its pages are
# laid out as on Linux. Debian's fonts-dejavu-core has them.
set(GC_DEJAVU_FONTS_DIR /usr/share/fonts/truetype/dejavu CACHE PATH
    "Folder with the DejaVu TrueType fonts shipped in the program folder's fonts folder")
set(GC_DEJAVU_LICENSE /usr/share/doc/fonts-dejavu-core/copyright CACHE FILEPATH
    "The DejaVu fonts' licence, shipped beside them")
file(GLOB GC_DEJAVU_FONTS ${GC_DEJAVU_FONTS_DIR}/DejaVuSans*.ttf)
if(NOT GC_DEJAVU_FONTS)
    message(FATAL_ERROR "No DejaVu fonts in ${GC_DEJAVU_FONTS_DIR} (apt-get install fonts-dejavu-core)")
endif()
set(gc_font_folder ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/fonts)
set(gc_font_outputs)
foreach(font IN LISTS GC_DEJAVU_FONTS GC_DEJAVU_LICENSE)
    get_filename_component(name ${font} NAME)
    if(font STREQUAL GC_DEJAVU_LICENSE)
        set(name LICENSE-DejaVu.txt)
    endif()
    add_custom_command(
        OUTPUT ${gc_font_folder}/${name}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${gc_font_folder}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${font} ${gc_font_folder}/${name}
        DEPENDS ${font}
        VERBATIM)
    list(APPEND gc_font_outputs ${gc_font_folder}/${name})
endforeach()
add_custom_target(gc20417_fonts ALL DEPENDS ${gc_font_outputs})

if(CMAKE_CROSSCOMPILING)
    find_program(GC_WINE wine REQUIRED)
    # Programs of this build run through a small script around wine that
    # finds the DLLs where they lie (no copies in the build tree) and keeps
    # wine quiet and in a prefix of its own. It replaces the plain wine of
    # the toolchain file, so CTest and the build use it alike.
    set(gc_dll_folders
        "$<TARGET_FILE_DIR:Qt6::Core>"
        "$<TARGET_FILE_DIR:${GC_PUGIXML_LIBRARY}>")
    foreach(dll IN LISTS GC_MINGW_RUNTIME_DLLS)
        get_filename_component(folder "${dll}" DIRECTORY)
        list(APPEND gc_dll_folders "${folder}")
    endforeach()
    list(REMOVE_DUPLICATES gc_dll_folders)
    list(TRANSFORM gc_dll_folders PREPEND "Z:")
    string(JOIN ";" gc_winepath ${gc_dll_folders})
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/wine-run.sh
        CONTENT "#!/bin/sh
# Made by CMake (cmake/WindowsRuntime.cmake): runs a program of this build
# under wine with the DLLs it needs on WINEPATH.
: \"\${WINEPREFIX:=\${GC20417_WINDOWS_CACHE:-\${XDG_CACHE_HOME:-\$HOME/.cache}/gc20417-windows}/wine}\"
export WINEPREFIX
export WINEDEBUG=\"\${WINEDEBUG:--all}\"
export WINEDLLOVERRIDES=\"\${WINEDLLOVERRIDES:-mscoree,mshtml=}\"
export WINEPATH=\"${gc_winepath}\${WINEPATH:+;\$WINEPATH}\"
exec ${GC_WINE} \"\$@\"
"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
endif()
