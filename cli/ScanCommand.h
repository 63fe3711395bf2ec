#pragma once
// quorta-cli scan: searches the ports and addresses of the scan settings and
// prints every device found with its channels.

#include <memory>
#include <string>

#include "cli/CliCommon.h"
#include "cli/CliSession.h"
#include "acquisition/ScanManager.h"
#include "acquisition/ScanSettings.h"

namespace quorta::cli {

// A finished scan: the manager owns the devices found.
struct TScanResult {
  std::unique_ptr<TScanSettings> settings;
  std::unique_ptr<TScanManager> manager;
};

// Runs the scan of the given scan.ini (the program's when empty); progress
// lines go to stderr. Throws TCliFailure when the file cannot be read, the scan
// cannot start or finds no device.
TScanResult ScanDevices(TCliSession& session, const std::string& scanIniPath);

TCommandRegistration AddScanCommand(CLI::App& app);

}  // namespace quorta::cli
