#pragma once
// quorta-cli record: scans, then records the devices' values at a fixed
// interval into a data file, as the program's recording page does.

#include "CliCommon.h"

namespace quorta::cli {

// The file name of a recording started at the given time: yymmdd_hhnn.dat.
std::string RecordingFileName(double startTime);

TCommandRegistration AddRecordCommand(CLI::App& app);

}  // namespace quorta::cli
