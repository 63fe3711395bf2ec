# Message box, user interface, styles, the scan windows and the merge windows. The scan start
# window runs real scans on the scripted links of the acquisition tests.
quorta_gui_test(gui_dialogs_tests
  MsgBoxFormTest.cpp
  QtUserInterfaceTest.cpp
  StyleTest.cpp
  StartScanFormTest.cpp
  LightDevSelectFormTest.cpp
  MergeFormsTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/acquisition/ScriptedLinks.cpp)

# The log import window against quorta-sim.
if(TARGET quorta-sim)
  quorta_gui_test(gui_import_tests ImportLogFormTest.cpp)
  target_link_libraries(gui_import_tests PRIVATE tcplink_loopback_peer)
endif()

# The device configuration window and the device dialog against quorta-sim.
if(TARGET quorta-sim)
  quorta_gui_test(gui_config_tests ConfigFormTest.cpp)
  target_link_libraries(gui_config_tests PRIVATE tcplink_loopback_peer)
endif()

# The web update window against Python's http.server on loopback.
quorta_gui_test(gui_web_update_tests WebUpdateFormTest.cpp)
find_package(Qt6 REQUIRED COMPONENTS Network)
target_link_libraries(gui_web_update_tests PRIVATE Qt6::Network)

# The gateway network settings windows and the scan start window's button
# against quorta-sim's QLXTCP gateways.
if(TARGET quorta-sim)
  quorta_gui_test(gui_gateway_tests GatewayFormsTest.cpp ${PROJECT_SOURCE_DIR}/tests/acquisition/ScriptedLinks.cpp)
endif()
# The program settings, comment and file properties windows, and what a new
# user finds at the first start.
quorta_gui_test(gui_settings_tests SettingsFormTest.cpp CommentFilePropFormTest.cpp FirstStartTest.cpp)
# Draws those three windows for docs/ (scripts/settings-screenshots.sh).
add_executable(quorta_settings_screens SettingsScreensTool.cpp)
target_link_libraries(quorta_settings_screens PRIVATE quorta_gui)
target_compile_definitions(quorta_settings_screens PRIVATE QUORTA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
quorta_warnings(quorta_settings_screens)
