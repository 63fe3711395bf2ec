# The project list and its pages (measuring page and file pages).
list(APPEND QUORTA_GUI_SOURCES
  ProjectFrameUnit.cpp
  ProjectListUnit.cpp
  RecordInfoViewUnit.cpp)
