# An installed program on Linux: the executables and the modules they load
# from their own folder in <prefix>/bin, the shipped language files in
# <prefix>/share/gc20417, where the program looks for them when no
# gc20417.portable lies beside it (src/platform/InstallationLinux.cpp). The
# marker itself is never installed: an installed program keeps each user's
# data in that user's folders.
install(TARGETS gc20417 gc20417-cli Ethernet_Update gc20417_report gc20417_versioncheck
        RUNTIME DESTINATION bin
        LIBRARY DESTINATION bin)
install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/LANGUAGE DESTINATION share/gc20417)
# snap7 for the PLC test, loaded from the program's folder, with its licence.
install(TARGETS snap7 LIBRARY DESTINATION bin)
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/snap7-lgpl-3.0.txt ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/snap7-gpl-3.0.txt
        DESTINATION bin)
