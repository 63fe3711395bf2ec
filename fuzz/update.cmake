# The web update: control files and RTF licence texts from an update source.
if(TARGET quorta_core)
  quorta_fuzz_target(update_source_fuzz UpdateSourceFuzz.cpp update_sources)
  target_link_libraries(update_source_fuzz PRIVATE quorta_core)
endif()
