# Where the install puts the module and the stand-in platform library,
# which only the program loads. Known before the targets are made, because
# the build tree is laid out as the install is and the program finds its
# module relative to itself.
include(GNUInstallDirs)

# The Debian packages' layout (the preset "package"): the module and the
# platform library have no soname of their own and so stay out of the
# linker's folders, in a folder of the program's (lib/<arch>/trovanel);
# man pages are installed compressed, with each package's copyright and
# changelog.
option(TROVANEL_DEBIAN_LAYOUT "Install as the Debian packages lay the files out" OFF)
if(TROVANEL_DEBIAN_LAYOUT)
  set(TROVANEL_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/trovanel)
else()
  set(TROVANEL_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR})
endif()
