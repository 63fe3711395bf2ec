# Acquisition: the answer-line filter of the measuring thread and the IP texts of scan.ini.
if(TARGET quorta_core)
  quorta_fuzz_target(acquisition_answer_fuzz AcquisitionAnswerFuzz.cpp acquisition_answers)
  target_link_libraries(acquisition_answer_fuzz PRIVATE quorta_core)
endif()
