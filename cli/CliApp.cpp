/*
 * Builds quorta-cli's command table. It requires exactly one subcommand, registers each command
 * unit in the order the help lists them, and returns their runners so that main can run the parsed
 * one.
 */
#include "cli/CliApp.h"

#include "cli/ClassesCommand.h"
#include "cli/ConfigCommand.h"
#include "cli/InfoCommand.h"
#include "cli/LogsCommand.h"
#include "cli/MergeCommand.h"
#include "cli/PortsCommand.h"
#include "cli/RecordCommand.h"
#include "cli/ScanCommand.h"

namespace quorta::cli {

std::vector<TCommandRegistration> AddCliCommands(CLI::App& app) {
  app.require_subcommand(1);
  std::vector<TCommandRegistration> commands = {AddPortsCommand(app), AddScanCommand(app),    AddRecordCommand(app),
                                                AddInfoCommand(app),  AddConvertCommand(app), AddClassesCommand(app),
                                                AddMergeCommand(app), AddLogsCommand(app)};
  commands.push_back(AddConfigCommand(app));
  return commands;
}

}  // namespace quorta::cli
