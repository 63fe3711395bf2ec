#pragma once
// quorta-cli config: a device's settings. show prints every page of the
// settings dialog the device describes, set writes one value through the
// dialog's checks, address moves a sensor to another bus address, throughput
// switches a gateway's throughput mode, rm6000 shows an RM6000's settings and
// resets its part counter.

#include "cli/CliCommon.h"

namespace quorta::cli {

TCommandRegistration AddConfigCommand(CLI::App& app);

}  // namespace quorta::cli
