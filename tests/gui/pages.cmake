# The project list and its pages: file pages, and scanning and recording
# against quorta-sim.
quorta_gui_test(gui_pages_tests ProjectComputedTest.cpp ProjectFileTest.cpp ProjectRecordingTest.cpp)
if(TARGET quorta-sim)
  add_dependencies(gui_pages_tests quorta-sim)
endif()
