# The Debian packages, made by CPack's DEB generator from a build of the
# preset "package" (Release, prefix /usr, the Debian layout):
#
#   trovanel              the program, the module, the platform library, the
#                         demo device with its tone files, trovanel(1)
#   libtrovanel-conf0     the shared configuration library
#   libtrovanel-conf-dev  its header, static library, CMake package,
#                         pkg-config file and trovanel-conf(3)
#
# `./dev package` makes them (cpack in build/package); the version is the
# project's, from the top CMakeLists.txt.
if(NOT TROVANEL_DEBIAN_LAYOUT)
  return()
endif()

set(TROVANEL_PACKAGE_MAINTAINER "Trovanel developers <trovanel@example.org>"
    CACHE STRING "the Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trovanel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TROVANEL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program library development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends from dpkg-shlibdeps (which finds the platform library through
# the program's RUNPATH, in the package's own folder).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME trovanel)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
    "tone dialer for a contacts application
Trovanel is a tone dialer: a plug-in module for a handheld's contacts
application that shows the selected contact's phone numbers and the
user's dialing locations in a small dialog, turns the chosen number into a
dial string for the chosen location and plays it through the speaker as
DTMF tones, so that a telephone held to the speaker dials it.

This package holds the program trovanel, which plays the contacts
application around the module on a stand-in of the handheld's platform
(ALSA sound, a vCard contacts file, a registry file, a dialog in the
terminal), with a demo device and its tone files.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libtrovanel-conf0)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
# A shlibs file for the programs built against the library, and ldconfig's
# trigger for the folder it is installed in.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package-control/library/triggers
     CONTENT "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/package-control/library/triggers)
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION
    "configuration file library of Trovanel
A small C library that loads typed parameter tables from plain and
sectioned configuration files (quoted texts, braces blocks of lists),
fetches a single parameter, and writes a table back, replacing the file
only once all of it was written.

This package holds the shared library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtrovanel-conf-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libtrovanel-conf0 (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "configuration file library of Trovanel (development files)
A small C library that loads typed parameter tables from plain and
sectioned configuration files (quoted texts, braces blocks of lists),
fetches a single parameter, and writes a table back, replacing the file
only once all of it was written.

This package holds the header, the static library, the CMake package
(find_package(Trovanel)), the pkg-config file (trovanel-conf) and the
manual page trovanel-conf(3).")

# Each package's copyright and changelog, as Debian wants them in
# /usr/share/doc/PACKAGE (the changelog compressed).
# The changelog's date is the last commit's, so that the same tree makes
# the same packages.
execute_process(COMMAND git log -1 --format=%cD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE package_date OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE git_status ERROR_QUIET)
if(NOT git_status EQUAL 0 OR package_date STREQUAL "")
  string(TIMESTAMP package_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
foreach(component program library development)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  set(doc ${CMAKE_BINARY_DIR}/package-doc/${package})
  file(MAKE_DIRECTORY ${doc})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/package-copyright ${doc}/copyright COPYONLY)
  file(CONFIGURE OUTPUT ${doc}/changelog CONTENT
       "${package} (${PROJECT_VERSION}) unstable; urgency=medium\n\n  * Release ${PROJECT_VERSION}.\n\n -- ${TROVANEL_PACKAGE_MAINTAINER}  ${package_date}\n")
  add_custom_command(OUTPUT ${doc}/changelog.gz
                     COMMAND gzip -9nkf ${doc}/changelog
                     DEPENDS ${doc}/changelog VERBATIM)
  add_custom_target(package_doc_${component} ALL DEPENDS ${doc}/changelog.gz)
  install(FILES ${doc}/copyright ${doc}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

include(CPack)
