# Settings files: the languages table.
if(TARGET quorta_settings)
  quorta_fuzz_target(languages_file_fuzz LanguagesFileFuzz.cpp languages_files)
  target_link_libraries(languages_file_fuzz PRIVATE quorta_settings)
endif()
