# The main window: action rules, status bar, menus, start-up pieces, and the
# whole program driven against the simulator.
quorta_gui_test(gui_mainwindow_tests
  MainFormRulesTest.cpp
  MainFormTest.cpp
  MainFormEndToEndTest.cpp
  MainFormPxTcpTest.cpp)
add_dependencies(gui_mainwindow_tests quorta-sim)
# The real program ended by a signal, or killed outright, while it records.
quorta_gui_test(gui_program_end_tests ProgramEndTest.cpp ProgramKillTest.cpp)
add_dependencies(gui_program_end_tests Quorta quorta-sim quorta-cli)
target_compile_definitions(gui_program_end_tests PRIVATE QUORTA_PROGRAM_PATH="$<TARGET_FILE:Quorta>"
  QUORTA_CLI_PATH="$<TARGET_FILE:quorta-cli>")
# The program on the desktop: files on the command line, the hand-over of a
# second start's files, the desktop entry and the MIME definition.
quorta_gui_test(gui_desktop_tests DesktopIntegrationTest.cpp HelpPagesTest.cpp)
add_dependencies(gui_desktop_tests Quorta)
target_compile_definitions(gui_desktop_tests PRIVATE QUORTA_PROGRAM_PATH="$<TARGET_FILE:Quorta>")
target_link_libraries(gui_desktop_tests PRIVATE Qt6::Network)
