# The desktop program: the main window on the window layer.
add_executable(Quorta ${PROJECT_SOURCE_DIR}/app/QuortaMain.cpp)
target_link_libraries(Quorta PRIVATE quorta_gui)
quorta_program(Quorta)
# The program reads its texts from INIFiles/languages.txt beside it.
add_dependencies(Quorta quorta_inifiles)
quorta_warnings(Quorta)
