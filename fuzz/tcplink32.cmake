# Fuzz targets of the network link: the KTP frame reader and the QLX-over-TCP answer reader.
if(TARGET tcplink32_objects)
  quorta_fuzz_target(tcp_ktp_frame_fuzz TcpKtpFrameFuzz.cpp tcp_ktp_frames)
  target_link_libraries(tcp_ktp_frame_fuzz PRIVATE linkcommon)

  quorta_fuzz_target(tcp_qlx_answer_fuzz TcpQlxAnswerFuzz.cpp tcp_qlx_answers)
  target_link_libraries(tcp_qlx_answer_fuzz PRIVATE tcplink32_objects)
endif()
