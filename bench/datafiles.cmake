# Loading own data files: speed and peak memory (run by scripts/bench-datafiles.sh).
if(TARGET quorta_core)
  add_executable(datafile_bench DataFileBench.cpp)
  target_link_libraries(datafile_bench PRIVATE quorta_core)
  quorta_warnings(datafile_bench)
endif()
