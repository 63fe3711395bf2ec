#pragma once
// quorta-cli record: scans, then records the devices' values at a fixed
// interval into a data file, as the program's recording page does.

#include "cli/CliCommon.h"

namespace quorta::cli {

TCommandRegistration AddRecordCommand(CLI::App& app);

}  // namespace quorta::cli
