# CPU used by a recording: the measuring thread on an injected clock.
if(TARGET quorta_core AND TARGET quorta_test_support)
  add_executable(acquisition_cpu_bench ${CMAKE_CURRENT_LIST_DIR}/AcquisitionCpuBench.cpp)
  target_link_libraries(acquisition_cpu_bench PRIVATE quorta_core quorta_test_support)
  target_compile_definitions(acquisition_cpu_bench PRIVATE QUORTA_DEMO_CONFIG="${CMAKE_SOURCE_DIR}/dist/sim/demo.json")
  quorta_warnings(acquisition_cpu_bench)
endif()
