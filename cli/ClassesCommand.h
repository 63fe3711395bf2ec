#pragma once
// quorta-cli classes nas|sae|iso [--row R] COUNT...: contamination classes of
// particle counts per 100 ml, fractional and rounded up.

#include "cli/CliCommon.h"

namespace quorta::cli {

TCommandRegistration AddClassesCommand(CLI::App& app);

}  // namespace quorta::cli
