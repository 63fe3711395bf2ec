#pragma once
// quorta-cli info FILE: what a data file holds. quorta-cli convert FILE: its
// data rows as TSV, CSV or JSON lines.

#include "cli/CliCommon.h"

namespace quorta::cli {

TCommandRegistration AddInfoCommand(CLI::App& app);
TCommandRegistration AddConvertCommand(CLI::App& app);

}  // namespace quorta::cli
