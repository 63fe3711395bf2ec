// quorta-cli: the main jobs of Quorta without a screen.

#include <cstdio>
#include <exception>
#include <vector>

#include "cli/CliApp.h"
#include "cli/CliCommon.h"
#ifdef QUORTA_CLI_PLOT
#include "cli/PlotCommand.h"
#endif

int main(int argc, char** argv) {
  using namespace quorta::cli;
  CLI::App app(kCliDescription);
  std::vector<TCommandRegistration> commands = AddCliCommands(app);
#ifdef QUORTA_CLI_PLOT
  commands.push_back(AddPlotCommand(app));
#endif
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // app.exit prints the help or error text. A zero code, as for --help, becomes exitSuccess and
    // any other code becomes exitUsage.
    const int code = app.exit(error);
    return code == 0 ? exitSuccess : exitUsage;
  }
  try {
    // The first parsed command runs, and its return value becomes the exit code. A TCliFailure
    // supplies its own exit code.
    for (const auto& command : commands)
      if (command.command->parsed()) return command.run();
  } catch (const TCliFailure& failure) {
    std::fprintf(stderr, "quorta-cli: %s\n", failure.what());
    return failure.ExitCode();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quorta-cli: %s\n", error.what());
    return exitFailure;
  }
  // Reached when parsing succeeded but no subcommand was selected.
  return exitUsage;
}
