# The main window: action rules, status bar, menus, start-up pieces, and the
# whole program driven against the simulator.
quorta_gui_test(gui_mainwindow_tests
  MainFormRulesTest.cpp
  MainFormTest.cpp
  MainFormEndToEndTest.cpp
  MainFormPxTcpTest.cpp)
add_dependencies(gui_mainwindow_tests quorta-sim)
