# The main window: action rules, status bar, menus, start-up pieces, and the
# whole program driven against the simulator.
quorta_gui_test(gui_mainwindow_tests
  MainFormRulesTest.cpp
  MainFormTest.cpp
  MainFormEndToEndTest.cpp
  MainFormPxTcpTest.cpp)
add_dependencies(gui_mainwindow_tests quorta-sim)
# The real program ended by a signal while it records.
quorta_gui_test(gui_program_end_tests ProgramEndTest.cpp)
add_dependencies(gui_program_end_tests Quorta quorta-sim)
target_compile_definitions(gui_program_end_tests PRIVATE QUORTA_PROGRAM_PATH="$<TARGET_FILE:Quorta>")
