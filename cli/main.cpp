// quorta-cli: the main jobs of Quorta without a screen.

#include <cstdio>
#include <exception>
#include <vector>

#include "cli/ClassesCommand.h"
#include "cli/CliCommon.h"
#include "cli/ConfigCommand.h"
#include "cli/InfoCommand.h"
#include "cli/LogsCommand.h"
#include "cli/MergeCommand.h"
#ifdef QUORTA_CLI_PLOT
#include "cli/PlotCommand.h"
#endif
#include "cli/PortsCommand.h"
#include "cli/RecordCommand.h"
#include "cli/ScanCommand.h"

int main(int argc, char** argv) {
  using namespace quorta::cli;
  CLI::App app(
      "quorta-cli: scan fluid sensors, record their values, download their logs, change their settings, read, convert "
      "and merge data files");
  app.require_subcommand(1);
  std::vector<TCommandRegistration> commands = {AddPortsCommand(app),  AddScanCommand(app),    AddRecordCommand(app),
                                                AddInfoCommand(app),   AddConvertCommand(app), AddClassesCommand(app),
                                                AddMergeCommand(app),  AddLogsCommand(app)};
  commands.push_back(AddConfigCommand(app));
#ifdef QUORTA_CLI_PLOT
  commands.push_back(AddPlotCommand(app));
#endif
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? exitSuccess : exitUsage;
  }
  try {
    for (const auto& command : commands)
      if (command.command->parsed()) return command.run();
  } catch (const TCliFailure& failure) {
    std::fprintf(stderr, "quorta-cli: %s\n", failure.what());
    return failure.ExitCode();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quorta-cli: %s\n", error.what());
    return exitFailure;
  }
  return exitUsage;
}
