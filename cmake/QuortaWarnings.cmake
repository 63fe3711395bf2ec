# Strict warnings for our own code only; third-party headers come in as SYSTEM.
function(quorta_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wshadow -Wconversion -Wno-sign-conversion)
endfunction()

# A link library: C ABI, only the exports visible, placed in INIFiles/.
# The version script lists the exports; everything else (template statics of
# the standard library included) stays local.
function(quorta_link_library target version_script)
  target_link_options(${target} PRIVATE -Wl,--version-script=${version_script})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${version_script})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${QUORTA_INIFILES_DIR})
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
  # Every symbol resolved inside the library, except in a libFuzzer build:
  # there the sanitizer and coverage runtime comes with the fuzz executable.
  if(NOT QUORTA_LIBFUZZER)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# An executable of the portable folder: at the top of the build tree, finding
# the link libraries in INIFiles/ beside it and nowhere else, in the build tree
# as where it is installed (a copy of the folder runs as it is).
function(quorta_program target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    BUILD_WITH_INSTALL_RPATH TRUE
    INSTALL_RPATH "\$ORIGIN/INIFiles")
endfunction()

# A C-ABI link library whose sources are compiled once, as objects: the shared
# library in INIFiles/ is made of them, and fuzz targets and tests may link the
# objects directly to reach the parts behind the exports.
#   quorta_c_abi_library(name BUILD_DEFINE version_script sources...)
function(quorta_c_abi_library name build_define version_script)
  add_library(${name}_objects OBJECT ${ARGN})
  target_compile_definitions(${name}_objects PUBLIC ${build_define})
  target_link_libraries(${name}_objects PUBLIC linkcommon Threads::Threads)
  set_target_properties(${name}_objects PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  quorta_warnings(${name}_objects)

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  target_link_libraries(${name} PRIVATE linkcommon Threads::Threads)
  quorta_link_library(${name} ${version_script})
endfunction()
