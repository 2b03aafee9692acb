# The Debian package (scripts/package-deb.sh): cpack -G DEB in a build
# configured with CMAKE_INSTALL_PREFIX=/usr. Its dependencies are worked out
# by dpkg-shlibdeps from what the programs and modules link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gc20417)
# The program's own version, as its windows show it.
set(CPACK_PACKAGE_VERSION 1.000)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_CONTACT "The GC20417 configurator developers <gc20417@gc20417.github.io>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://gc20417.github.io/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator for the Ethernet / S7comm converter GT20417")
# (The generic description, not the Debian one: CPack takes the Debian one's
# first line as the synopsis as well, which lintian reports as repeated.)
set(CPACK_PACKAGE_DESCRIPTION "\
Keeps one configuration per converter as a project folder, sets the
converter's network parameters, edits up to 512 S7 read rules and 512 write
rules, compiles them into the two images the device loads, tests every rule
by reading it once from its PLC over S7comm, pings the device and hands the
job to the updater. With a data map of the converter's arrays, a printable
report, CSV import and export, and gc20417-cli for the command line.
The user interface speaks English, Italian, German, French and Spanish.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
