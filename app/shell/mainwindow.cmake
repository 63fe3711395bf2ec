# The main window and what it is made of.
list(APPEND QUORTA_GUI_SOURCES
  AboutFormUnit.cpp
  LastOpenedMenuUnit.cpp
  MainActionsUnit.cpp
  MainFormUnit.cpp
  MainIconsUnit.cpp
  SingleInstanceUnit.cpp
  StatusPanelsUnit.cpp)
