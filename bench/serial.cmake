# Serial measuring round trip and silent-address scan against their floors.
if(TARGET quorta_test_support)
  add_executable(serial_roundtrip_bench ${CMAKE_CURRENT_LIST_DIR}/SerialRoundTripBench.cpp)
  target_link_libraries(serial_roundtrip_bench PRIVATE serlink32 quorta_test_support)
  target_compile_definitions(serial_roundtrip_bench PRIVATE QUORTA_DEMO_CONFIG="${CMAKE_SOURCE_DIR}/dist/sim/demo.json")
  quorta_warnings(serial_roundtrip_bench)
endif()
