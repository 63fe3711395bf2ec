# Data files: the header readers and the data-line parsers.
if(TARGET quorta_core)
  quorta_fuzz_target(datafile_header_fuzz DataFileHeaderFuzz.cpp datafile_headers)
  target_link_libraries(datafile_header_fuzz PRIVATE quorta_core)
endif()
