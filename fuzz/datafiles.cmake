# Data files: the header readers and the data-line parsers.
if(TARGET quorta_core)
  quorta_fuzz_target(datafile_header_fuzz DataFileHeaderFuzz.cpp datafile_headers)
  target_link_libraries(datafile_header_fuzz PRIVATE quorta_core)
endif()

# Sensor log recordings: the XML header and the binary part.
if(TARGET quorta_core)
  quorta_fuzz_target(sensor_recording_fuzz SensorRecordingFuzz.cpp sensor_recordings)
  target_link_libraries(sensor_recording_fuzz PRIVATE quorta_core)
endif()

# Data files: the whole load of every readable kind, own files chunked on
# several threads against one piece.
if(TARGET quorta_core)
  quorta_fuzz_target(datafile_load_fuzz DataFileLoadFuzz.cpp datafile_loads)
  target_link_libraries(datafile_load_fuzz PRIVATE quorta_core)
endif()
