# The project list and its pages: file pages, and scanning and recording
# against quorta-sim.
quorta_gui_test(gui_pages_tests ProjectFileTest.cpp)
