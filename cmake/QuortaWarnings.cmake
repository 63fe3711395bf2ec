# Strict warnings for our own code only; third-party headers come in as SYSTEM.
function(quorta_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wshadow -Wconversion -Wno-sign-conversion)
endfunction()

# A link library: C ABI, only the exports visible, placed in INIFiles/.
function(quorta_link_library target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${QUORTA_INIFILES_DIR})
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
endfunction()

# An executable of the portable folder: at the top of the build tree, finding
# the link libraries in INIFiles/ beside it.
function(quorta_program target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    BUILD_RPATH "\$ORIGIN/INIFiles"
    INSTALL_RPATH "\$ORIGIN/INIFiles")
endfunction()
