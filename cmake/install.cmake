# What `cmake --install` puts in place: the module and the host with the
# stand-in platform they share, the demo device, and the configuration
# library with its header, a CMake package and a pkg-config file.
#
# Each file belongs to one component, one Debian package each
# (cmake/package.cmake): "program" (trovanel), "library" (the shared
# configuration library, libtrovanel-conf0) and "development" (what a
# program built against it needs, libtrovanel-conf-dev).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# trovanel_install_man(SOURCE SECTION COMPONENT): a man page, compressed in
# the Debian layout as Debian installs them. The build tree holds it where
# the install does, share/man/manN/ (`man build/default/share/man/man1/trovanel.1`).
function(trovanel_install_man source section component)
  get_filename_component(name ${source} NAME)
  configure_file(${source} ${CMAKE_BINARY_DIR}/share/man/man${section}/${name} COPYONLY)
  if(TROVANEL_DEBIAN_LAYOUT)
    set(compressed ${CMAKE_BINARY_DIR}/man/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
                       COMMAND ${CMAKE_COMMAND} -E copy ${source} ${CMAKE_BINARY_DIR}/man/${name}
                       COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/${name}
                       DEPENDS ${source} VERBATIM)
    add_custom_target(man_${name} ALL DEPENDS ${compressed})
    set(source ${compressed})
  endif()
  install(FILES ${source} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
          COMPONENT ${component})
endfunction()

if(TARGET trovanel AND TARGET trovanel_host)
  install(TARGETS trovanel trovanel_platform
          LIBRARY DESTINATION ${TROVANEL_INSTALL_MODULEDIR} COMPONENT program NAMELINK_SKIP)
  install(TARGETS trovanel_host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  # The demo device with the tone files the build made; the program only
  # reads it.
  install(DIRECTORY ${TROVANEL_DEMO_DEVICE_BUILD}/
          DESTINATION ${CMAKE_INSTALL_DATADIR}/trovanel/device COMPONENT program)
  trovanel_install_man(${PROJECT_SOURCE_DIR}/host/trovanel.1 1 program)
endif()

# The configuration library, shared and static. dialing.h is not installed:
# its tone player plays through the platform's PlaySoundW and Sleep and the
# command's settings, which only the module has, so a library of it would
# not link for another caller.
set(conf_targets trovanel_conf)
if(TARGET trovanel_conf_shared)
  list(APPEND conf_targets trovanel_conf_shared)
endif()
install(TARGETS ${conf_targets} EXPORT TrovanelConfTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
                NAMELINK_COMPONENT development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/trovanel)
install(FILES ${PROJECT_SOURCE_DIR}/conf/conf.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/trovanel
        COMPONENT development)
trovanel_install_man(${PROJECT_SOURCE_DIR}/conf/trovanel-conf.3 3 development)
install(EXPORT TrovanelConfTargets NAMESPACE Trovanel::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Trovanel COMPONENT development)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/TrovanelConfig.cmake
     "# Trovanel::trovanel_conf (shared) and Trovanel::trovanel_conf_static.\n"
     "include(\"\${CMAKE_CURRENT_LIST_DIR}/TrovanelConfTargets.cmake\")\n")
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/TrovanelConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/TrovanelConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/TrovanelConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Trovanel COMPONENT development)
# pkg-config: the prefix relative to the file's own folder, so it is right
# wherever the files are installed or moved.
set(pc_to_prefix "\${pcfiledir}")
file(TO_CMAKE_PATH "${CMAKE_INSTALL_LIBDIR}/pkgconfig" pc_folder)
string(REPLACE "/" ";" pc_parts "${pc_folder}")
foreach(part ${pc_parts})
  string(APPEND pc_to_prefix "/..")
endforeach()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/trovanel-conf.pc
"prefix=${pc_to_prefix}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}

Name: trovanel-conf
Description: Typed parameter tables in plain and sectioned configuration files
Version: ${PROJECT_VERSION}
Libs: -L\${libdir} -ltrovanel_conf
Libs.private: -lstdc++ -lm
Cflags: -I\${includedir}
")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/trovanel-conf.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
