# The program folder, as the ZIP and the installer ship it: the programs and
# the modules, the DLLs they load, Qt's plugins, the LANGUAGE and the fonts
# folders. Listed one by one: CMake's search for runtime dependencies does
# not work from a Linux host (it would miss Qt6Core.dll, named in another
# case), and a list shows what ships.
install(TARGETS gc20417 gc20417-cli Ethernet_Update RUNTIME DESTINATION .)
install(TARGETS gc20417_versioncheck gc20417_report snap7 LIBRARY DESTINATION . RUNTIME DESTINATION .)
# snap7's licence beside it.
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/snap7-lgpl-3.0.txt ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/snap7-gpl-3.0.txt
        DESTINATION .)
install(FILES
    $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets> $<TARGET_FILE:Qt6::Network>
    $<TARGET_FILE:${GC_PUGIXML_LIBRARY}>
    ${GC_MINGW_RUNTIME_DLLS}
    DESTINATION .)
# The windows on the screen, and the report drawn without one.
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin>
        DESTINATION platforms)
if(TARGET Qt6::QWindowsVistaStylePlugin)
    install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
endif()
# The version check asks over HTTPS: Qt's TLS on Windows is a plugin.
install(FILES $<TARGET_FILE:Qt6::QSchannelBackendPlugin> DESTINATION tls)
install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/LANGUAGE ${gc_font_folder} DESTINATION .)
