# Data files: the own format, the foreign headers, data-line parsers and the
# file threads; the measurement data handler of the acquisition folder too,
# since it is the data files' main user.
list(APPEND QUORTA_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DataFileStreamUnit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataLineUnit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileHandlingUnit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileLinesUnit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ForeignHeaderUnit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileThreadsUnit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeaderRecordUnit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../acquisition/MeasDataHandlerUnit.cpp)
