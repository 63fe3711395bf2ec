// Arbitrary bytes as quorta-cli's command line: the input split on NUL bytes
// gives the arguments after the program name, parsed by the program's own
// command setup; nothing runs. A refused command line is answered as the
// program answers it (usage or help text, into memory). Any other exception
// escapes as a crash: the program would end on it. Aborts when an accepted
// command line selects other than exactly one command.

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliApp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments = {"quorta-cli"};
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (size > 0) arguments.push_back(current);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  CLI::App app(quorta::cli::kCliDescription);
  const std::vector<quorta::cli::TCommandRegistration> commands = quorta::cli::AddCliCommands(app);
  try {
    app.parse(static_cast<int>(arguments.size()), argv.data());
  } catch (const CLI::ParseError& error) {
    std::ostringstream out;
    std::ostringstream err;
    (void)app.exit(error, out, err);
    return 0;
  }
  int selected = 0;
  for (const auto& command : commands) {
    if (command.command->parsed()) {
      ++selected;
      if (!command.run) std::abort();
    }
  }
  if (selected != 1) std::abort();
  return 0;
}
