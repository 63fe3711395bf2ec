#pragma once
// quorta-cli logs: the logs sensors keep in their own memory.
//   logs list [--scan-ini F] [--json]            every device found and its log directory
//   logs download --log N <device> [--out FILE | --data-dir DIR]
//   logs erase --log N <device> --yes
// <device> is --device SERIAL (searched with the scan settings), --port N
// --address a (a QLX sensor on COM N) or --host IP[:PORT] --protocol
// ktp|qlxtcp [--address a] (a sensor behind a network gateway).

#include "cli/CliCommon.h"

namespace quorta::cli {

// Exit codes besides success, failure and usage.
enum TLogsExitCode : int { exitNoLogs = 3, exitUnknownDevice = 4 };

TCommandRegistration AddLogsCommand(CLI::App& app);

}  // namespace quorta::cli
