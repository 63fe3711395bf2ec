#pragma once
// The command line of quorta-cli: the program's description and every
// subcommand with its options. Kept apart from main so that the parsing can
// be exercised without running a job.

#include <vector>

#include "cli/CliCommon.h"

namespace quorta::cli {

inline constexpr const char* kCliDescription =
    "quorta-cli: scan fluid sensors, record their values, download their logs, change their settings, read, convert "
    "and merge data files";

// Adds the subcommands to app (which then requires exactly one) in the order
// the help lists them, and hands back what runs each. Nothing runs here.
std::vector<TCommandRegistration> AddCliCommands(CLI::App& app);

}  // namespace quorta::cli
