# Acquisition: scan settings and scan manager, scan threads, measuring thread,
# measuring quantities. (The data handler of this folder is listed by the data
# files part.)
list(APPEND QUORTA_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MeasuringValueUnit.cpp)
