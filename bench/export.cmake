# Exporting to CSV and to a workbook: speed and peak memory against pandas
# (run by scripts/bench-export.sh).
if(TARGET quorta_core)
  add_executable(export_bench ExportBench.cpp)
  target_link_libraries(export_bench PRIVATE quorta_core)
  quorta_warnings(export_bench)
endif()
