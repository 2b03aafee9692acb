# An installed program on Linux, laid out as cmake/InstallLayout.cmake says.
# The portable marker is never installed: an installed program keeps each
# user's data in that user's folders (src/app/DataFolders.h).
set(GC_APP_ID io.github.gc20417.Configurator)
set(gc_packaging ${PROJECT_SOURCE_DIR}/packaging/linux)

install(TARGETS gc20417 gc20417-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS Ethernet_Update RUNTIME DESTINATION ${GC_INSTALL_HELPERDIR})
# The modules are loaded by name from their folder, never linked: no
# version, no SONAME link, no development files.
install(TARGETS gc20417_report gc20417_versioncheck snap7 LIBRARY DESTINATION ${GC_INSTALL_MODULEDIR})
install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/LANGUAGE DESTINATION ${GC_INSTALL_SHAREDIR})
# The converter's firmware belongs to its maker and is not in our sources; a
# package built with the file at hand ships it for every user.
set(GC20417_FIRMWARE_FILE "" CACHE FILEPATH "The converter's firmware (Sim20417.sim) to install into the shipped MASTER")
if(GC20417_FIRMWARE_FILE)
    install(FILES ${GC20417_FIRMWARE_FILE} DESTINATION ${GC_INSTALL_SHAREDIR}/MASTER RENAME Sim20417.sim)
endif()

# The desktop: menu entry, software-centre metadata, icons.
install(FILES ${gc_packaging}/${GC_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${gc_packaging}/${GC_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${gc_packaging}/${GC_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48x48 256x256)
    install(FILES ${gc_packaging}/icons/${size}/${GC_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
install(FILES ${gc_packaging}/gc20417-cli.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME gc20417-cli)

# Manual pages and the Debian changelog go compressed, without a name or a
# time stamp in the gzip header, so the same sources give the same bytes.
set(gc_compressed)
foreach(source gc20417.1 gc20417-cli.1 changelog)
    set(compressed ${CMAKE_BINARY_DIR}/packaging/${source}.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
        COMMAND gzip -9nc ${gc_packaging}/${source} > ${compressed}
        DEPENDS ${gc_packaging}/${source} VERBATIM)
    list(APPEND gc_compressed ${compressed})
endforeach()
add_custom_target(gc20417_packaging_files ALL DEPENDS ${gc_compressed})
install(FILES ${CMAKE_BINARY_DIR}/packaging/gc20417.1.gz ${CMAKE_BINARY_DIR}/packaging/gc20417-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${gc_packaging}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${gc_packaging}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME gc20417)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME changelog.Debian.gz)

include(cmake/DebianPackage.cmake)
