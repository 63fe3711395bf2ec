# Acquisition: scan settings and scan manager, scan threads, measuring thread,
# measuring quantities and the one place where a protocol picks its link
# library. (The data handler of this folder is listed by the data files part.)
list(APPEND QUORTA_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LinkDispatchUnit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeasThreadUnit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeasuringValueUnit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordingFileUnit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScanManagerUnit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScanThreadUnit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WallClockUnit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scanSettingsUnit.cpp)
