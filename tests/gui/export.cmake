# Exports from the main window, chart pictures and chart printing; exported
# files are read back by the independent readers of tests/export.
find_package(Qt6 REQUIRED COMPONENTS Svg)
quorta_gui_test(gui_export_tests ExportFormTest.cpp ChartPrintFormTest.cpp PlotCommandTest.cpp)
add_dependencies(gui_export_tests quorta-cli)
target_link_libraries(gui_export_tests PRIVATE Qt6::Svg QCustomPlotQt6::QCustomPlotQt6 nlohmann_json::nlohmann_json)
target_compile_definitions(gui_export_tests PRIVATE
  QUORTA_EXPORT_READER="${PROJECT_SOURCE_DIR}/tests/export/read_export.py"
  QUORTA_CLI_PATH="$<TARGET_FILE:quorta-cli>")

# Draws the export dialog and the print window for docs/ (scripts/export-screenshots.sh).
add_executable(quorta_export_screens ExportScreensTool.cpp)
target_link_libraries(quorta_export_screens PRIVATE quorta_gui)
target_compile_definitions(quorta_export_screens PRIVATE QUORTA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
quorta_warnings(quorta_export_screens)
