# Data view: filling and redrawing the chart with 16 series of a million
# points, a zoom step, and the grid at a million rows (offscreen); or a data
# file from the open to its first painted chart. Run by hand:
#   QT_QPA_PLATFORM=offscreen <build>/bench/gui_plot_bench
#   QT_QPA_PLATFORM=offscreen <build>/bench/gui_plot_bench open FILE
if(TARGET quorta_gui)
  add_executable(gui_plot_bench ${CMAKE_CURRENT_LIST_DIR}/GuiPlotBench.cpp)
  target_link_libraries(gui_plot_bench PRIVATE quorta_gui QCustomPlotQt6::QCustomPlotQt6)
  quorta_warnings(gui_plot_bench)
endif()
