# Settings files: the languages table.
if(TARGET quorta_settings)
  quorta_fuzz_target(languages_file_fuzz LanguagesFileFuzz.cpp languages_files)
  target_link_libraries(languages_file_fuzz PRIVATE quorta_settings)
endif()

# Settings files: Quorta.ini, scan.ini, comports.ini and devices.txt.
if(TARGET quorta_core)
  quorta_fuzz_target(settings_files_fuzz SettingsFilesFuzz.cpp settings_files)
  target_link_libraries(settings_files_fuzz PRIVATE quorta_core)
endif()
