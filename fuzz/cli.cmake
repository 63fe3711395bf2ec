# quorta-cli's command line, parsed by the program's own command setup.
if(TARGET quorta_cli_commands)
  quorta_fuzz_target(cli_args_fuzz CliArgsFuzz.cpp cli_args)
  target_link_libraries(cli_args_fuzz PRIVATE quorta_cli_commands)
endif()
