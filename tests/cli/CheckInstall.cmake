# Installs the build into a fresh folder and runs the command-line program
# from there: the installed folder is a program folder that runs by itself.
# Usage: cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder> -P CheckInstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
foreach(expected quorta-cli quorta-sim INIFiles/libserlink32.so INIFiles/libtcplink32.so
                 INIFiles/libfieldbus32.so INIFiles/languages.txt Data Export quorta.desktop
                 quorta-mime.xml INIFiles/help/en/index.html INIFiles/help/de/index.html)
  if(NOT EXISTS ${PREFIX}/${expected})
    message(FATAL_ERROR "the installed folder lacks ${expected}")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/quorta-cli classes iso 300
  RESULT_VARIABLE ran OUTPUT_VARIABLE printed ERROR_VARIABLE errors)
if(NOT ran EQUAL 0 OR NOT printed STREQUAL "8.26\t9\n")
  message(FATAL_ERROR "the installed quorta-cli did not run (${ran}): ${printed}${errors}")
endif()
# The desktop registration of the installed folder, into a private data folder.
if(EXISTS ${PREFIX}/Quorta)
  set(xdg ${PREFIX}/xdg-data)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${xdg}
      ${CMAKE_CURRENT_LIST_DIR}/../../scripts/install-desktop.sh ${PREFIX}
    RESULT_VARIABLE registered OUTPUT_VARIABLE printed ERROR_VARIABLE errors)
  file(READ ${xdg}/applications/quorta.desktop entry)
  if(NOT registered EQUAL 0 OR NOT entry MATCHES "\nExec=\"${PREFIX}/Quorta\" %F\n"
     OR NOT EXISTS ${xdg}/mime/packages/quorta.xml)
    message(FATAL_ERROR "install-desktop.sh did not register the folder (${registered}): ${printed}${errors}")
  endif()
  if(EXISTS /usr/bin/update-mime-database AND NOT EXISTS ${xdg}/mime/mime.cache)
    message(FATAL_ERROR "install-desktop.sh did not refresh the MIME database")
  endif()
endif()
message(STATUS "installed folder runs")
