# The layout of an installed program on Linux, by the GNU conventions (with
# prefix /usr on Debian: /usr/lib/<multiarch>):
#   <bindir>                     gc20417, gc20417-cli
#   <libexecdir>/gc20417         Ethernet_Update, started by the configurator
#   <libdir>/gc20417             the modules loaded at run time: the report,
#                                the version check, snap7
#   <datadir>/gc20417            LANGUAGE (and a shipped MASTER)
# The executables find the others by paths relative to their own folder,
# fixed here at build time, so the installed tree may be moved as a whole
# (a temporary prefix, a chroot) and needs no RPATH.
include(GNUInstallDirs)
set(GC_INSTALL_HELPERDIR ${CMAKE_INSTALL_LIBEXECDIR}/gc20417)
set(GC_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/gc20417)
set(GC_INSTALL_SHAREDIR ${CMAKE_INSTALL_DATADIR}/gc20417)

function(gc_relative_to_bindir variable destination)
    if(IS_ABSOLUTE "${destination}")
        set(full "${destination}")
    else()
        set(full "${CMAKE_INSTALL_PREFIX}/${destination}")
    endif()
    file(RELATIVE_PATH relative "${CMAKE_INSTALL_FULL_BINDIR}" "${full}")
    set(${variable} "${relative}" PARENT_SCOPE)
endfunction()
gc_relative_to_bindir(GC_RELATIVE_HELPERDIR "${GC_INSTALL_HELPERDIR}")
gc_relative_to_bindir(GC_RELATIVE_MODULEDIR "${GC_INSTALL_MODULEDIR}")
gc_relative_to_bindir(GC_RELATIVE_SHAREDIR "${GC_INSTALL_SHAREDIR}")
