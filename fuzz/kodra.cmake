# Fuzz target of the KODRA and Modbus answer readers of both link libraries.
quorta_fuzz_target(kodra_modbus_answer_fuzz KodraModbusAnswerFuzz.cpp kodra_modbus_answers)
target_link_libraries(kodra_modbus_answer_fuzz PRIVATE serlink32_objects)
