# The main window: action rules, status bar, menus, start-up pieces, and the
# whole program driven against the simulator.
quorta_gui_test(gui_mainwindow_tests
  MainFormRulesTest.cpp
  MainFormTest.cpp
  MainFormEndToEndTest.cpp
  MainFormPxTcpTest.cpp)
add_dependencies(gui_mainwindow_tests quorta-sim)
# The real program ended by a signal, or killed outright, while it records or saves.
# Whole programs started, signalled and killed at measured moments: alone, so
# that no other test's programs and load shift those moments.
quorta_gui_test(gui_program_end_tests RUN_SERIAL ProgramEndTest.cpp ProgramKillTest.cpp)
# Saves a data file as the File menu does, in a process a test can kill.
add_executable(quorta_save_file SaveFileTool.cpp)
target_link_libraries(quorta_save_file PRIVATE quorta_gui)
target_compile_definitions(quorta_save_file PRIVATE QUORTA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
quorta_warnings(quorta_save_file)
add_dependencies(gui_program_end_tests Quorta quorta-sim quorta-cli quorta_save_file)
target_compile_definitions(gui_program_end_tests PRIVATE QUORTA_PROGRAM_PATH="$<TARGET_FILE:Quorta>"
  QUORTA_CLI_PATH="$<TARGET_FILE:quorta-cli>" QUORTA_SAVE_TOOL_PATH="$<TARGET_FILE:quorta_save_file>")
# The program on the desktop: files on the command line, the hand-over of a
# second start's files, the desktop entry and the MIME definition.
quorta_gui_test(gui_desktop_tests DesktopIntegrationTest.cpp HelpPagesTest.cpp)
add_dependencies(gui_desktop_tests Quorta)
target_compile_definitions(gui_desktop_tests PRIVATE QUORTA_PROGRAM_PATH="$<TARGET_FILE:Quorta>")
target_link_libraries(gui_desktop_tests PRIVATE Qt6::Network)
