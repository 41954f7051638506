# Makes the Windows bundle: a folder and its zip of the three programs, the
# tone files, the example location file and contacts, the settings as a
# .reg file, install.cmd and uninstall.cmd (with Windows line ends).
#
#   cmake -DBIN=DIR -DTROVANEL=PROGRAM -DOUT=DIR -DBITS=64|32 -DVERSION=X.Y.Z [-DSTRIP=TOOL] -P bundle.cmake
#
# BIN holds the cross-built trovanel.exe, trovanel.dll and
# trovanel_contacts.dll; TROVANEL is a native trovanel, whose `trovanel
# tones` writes the same tone files as the Windows host's does.
foreach(var BIN TROVANEL OUT BITS VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "bundle.cmake needs -D${var}=...")
  endif()
endforeach()
get_filename_component(here ${CMAKE_CURRENT_LIST_DIR} ABSOLUTE)
get_filename_component(source ${here}/../.. ABSOLUTE)
set(name trovanel-${VERSION}-win${BITS})
set(folder ${OUT}/${name})
file(REMOVE_RECURSE ${folder} ${OUT}/${name}.zip)
file(MAKE_DIRECTORY ${folder}/wav)

foreach(file trovanel.exe trovanel.dll trovanel_contacts.dll)
  if(NOT EXISTS ${BIN}/${file})
    message(FATAL_ERROR "no ${BIN}/${file}: build the Windows preset first")
  endif()
  file(COPY ${BIN}/${file} DESTINATION ${folder})
  # Without the debugging sections (STRIP: the tool chain's strip, if given).
  if(STRIP)
    execute_process(COMMAND ${STRIP} ${folder}/${file} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${STRIP} ${folder}/${file} failed")
    endif()
  endif()
endforeach()
set(TROVANEL_BUNDLE_BITS ${BITS})
set(TROVANEL_VERSION ${VERSION})
foreach(file install.cmd uninstall.cmd trovanel.reg README.txt)
  configure_file(${here}/${file} ${folder}/${file} @ONLY NEWLINE_STYLE CRLF)
endforeach()
file(COPY "${source}/examples/device/Program Files/Trovanel/location.ini"
          ${source}/examples/device/contacts.vcf DESTINATION ${folder})
execute_process(COMMAND ${TROVANEL} tones ${folder}/wav RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0 OR NOT EXISTS ${folder}/wav/hash.wav)
  message(FATAL_ERROR "${TROVANEL} tones did not write the tone files")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${name}.zip --format=zip ${name}
                WORKING_DIRECTORY ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the zip ${OUT}/${name}.zip could not be made")
endif()
message(STATUS "${OUT}/${name}.zip")
