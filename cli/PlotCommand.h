#pragma once
// quorta-cli plot: the chart of a data file as a picture, drawn offscreen.

#include "cli/CliCommon.h"

namespace quorta::cli {

TCommandRegistration AddPlotCommand(CLI::App& app);

}  // namespace quorta::cli
