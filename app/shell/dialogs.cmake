# Message box, user interface, styles and the scan windows.
list(APPEND QUORTA_GUI_SOURCES
  LightDevSelectFormUnit.cpp
  MsgBoxFormUnit.cpp
  QtUserInterfaceUnit.cpp
  ScanGridCellUnit.cpp
  StartScanFormUnit.cpp
  StyleUnit.cpp)
