# Fuzz target of the PXTCP answer decoders and the settings pages' data mapping.
if(TARGET tcplink32_objects)
  quorta_fuzz_target(pxtcp_answer_fuzz PxTcpAnswerFuzz.cpp pxtcp_answers)
  target_link_libraries(pxtcp_answer_fuzz PRIVATE tcplink32_objects)
endif()
