#pragma once
// quorta-cli ports: the COM port map (number, device, driver, present).

#include "cli/CliCommon.h"

namespace quorta::cli {

TCommandRegistration AddPortsCommand(CLI::App& app);

}  // namespace quorta::cli
