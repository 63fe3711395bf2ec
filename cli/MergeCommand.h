#pragma once
// quorta-cli merge: data files of the same devices joined into one new data
// file, by the program's merge rules.

#include "cli/CliCommon.h"

namespace quorta::cli {

TCommandRegistration AddMergeCommand(CLI::App& app);

}  // namespace quorta::cli
