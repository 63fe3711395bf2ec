# Recompute of the computed channels against a plain copy of the stored
# arrays (run by scripts/bench-computed.sh).
if(TARGET quorta_core)
  add_executable(computed_channels_bench ComputedChannelsBench.cpp)
  target_link_libraries(computed_channels_bench PRIVATE quorta_core fmt::fmt)
  quorta_warnings(computed_channels_bench)
endif()
