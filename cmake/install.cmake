# What `cmake --install` puts in place: the module and the host with the
# stand-in platform they share, the demo device, and the configuration
# library with its header, a CMake package and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(TARGET trovanel AND TARGET trovanel_host)
  install(TARGETS trovanel trovanel_platform
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(TARGETS trovanel_host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The demo device with the tone files the build made; the program only
  # reads it.
  install(DIRECTORY ${TROVANEL_DEMO_DEVICE_BUILD}/
          DESTINATION ${CMAKE_INSTALL_DATADIR}/trovanel/device)
endif()

install(TARGETS trovanel_conf EXPORT TrovanelConfTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/trovanel)
install(FILES ${PROJECT_SOURCE_DIR}/conf/conf.h ${PROJECT_SOURCE_DIR}/dialing/dialing.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/trovanel)
install(EXPORT TrovanelConfTargets NAMESPACE Trovanel::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Trovanel)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/TrovanelConfig.cmake
     "include(\"\${CMAKE_CURRENT_LIST_DIR}/TrovanelConfTargets.cmake\")\n")
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/TrovanelConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/TrovanelConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/TrovanelConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Trovanel)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/trovanel-conf.pc
"prefix=${CMAKE_INSTALL_PREFIX}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}/trovanel

Name: trovanel-conf
Description: Typed parameter tables in plain and sectioned configuration files
Version: ${PROJECT_VERSION}
Libs: -L\${libdir} -ltrovanel_conf -lstdc++
Cflags: -I\${includedir}
")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/trovanel-conf.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
