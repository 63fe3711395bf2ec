# The settings dialog pages that devices describe with their lists.
if(TARGET quorta_core)
  quorta_fuzz_target(dialog_lists_fuzz DialogListsFuzz.cpp dialog_lists)
  target_link_libraries(dialog_lists_fuzz PRIVATE quorta_core)
endif()
