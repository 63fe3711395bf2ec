/*
 * Implements `quorta-cli logs` and its three subcommands. `list` scans with the scan settings and
 * reads every found device's log directory in one thread. It prints one text block or JSON object
 * per device. `download` and `erase` first narrow to a single device with SelectDevice, then
 * FindLog reads that device's directory and picks the entry with the asked number. Then a load or
 * erase thread runs on that one-device list. After the device threads end, each path calls
 * LibraryLinks().CloseAll(), and failures leave through TCliFailure with the exit codes of
 * LogsCommand.h.
 */
#include "cli/LogsCommand.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "acquisition/LinkDispatch.h"
#include "cli/CliSession.h"
#include "cli/DeviceTarget.h"
#include "cli/ScanCommand.h"
#include "devices/QlxDevice.h"
#include "devices/QlxTcpDevice.h"
#include "devices/QlxTpDevice.h"
#include "devices/SensorInfo.h"
#include "devicetasks/DeviceThreads.h"
#include "devicetasks/LogRecords.h"
#include "linkcommon/LinkText.h"

namespace quorta::cli {
namespace {

using namespace std::chrono_literals;

// One options record is filled by all three subcommands; `log` stays -1 unless given, but download
// and erase mark --log required, and `port` 0 means no --port.
struct TLogsOptions {
  std::string scanIni;
  bool json = false;
  int log = -1;
  std::string serial;
  int port = 0;
  std::string address;
  std::string host;
  std::string protocol;
  std::string out;
  std::string dataDir;
  bool force = false;
  bool yes = false;
};

// Any state code besides the three named ones, tsFailed included, reads as "directory could not be
// read".
std::string StateText(int state) {
  switch (state) {
    case tsSuccess: return "ok";
    case tsNothingFound: return "no logs";
    case tsOpenFailed: return "port or connection could not be opened";
    default: return "directory could not be read";
  }
}

// The device the options name, alone in a list of its own (the scan's other
// devices are dropped).
struct TSelection {
  // Holds the scan result for as long as the selection lives; with --device the chosen device
  // comes out of this scan's device list.
  TScanResult scan;
  // Starts empty; SelectDevice adds exactly one device or throws.
  std::unique_ptr<TDeviceList> devices = std::make_unique<TDeviceList>();
};

// Picks the single device of --device, --port/--address or --host/--protocol, or throws with
// exitUsage or exitUnknownDevice.
TSelection SelectDevice(TCliSession& session, const TLogsOptions& options) {
  TSelection selection;
  // Counts how many ways of naming a device were given: --port counts alone only without --host,
  // since with --host it is the TCP port. For example, --device X --host h gives 2 and is a usage
  // error, while --host h --port 5000 gives 1.
  const int ways = (options.serial.empty() ? 0 : 1) + (options.port > 0 && options.host.empty() ? 1 : 0) +
                   (options.host.empty() ? 0 : 1);
  if (ways != 1)
    throw TCliFailure("name one device: --device SERIAL, --port N --address a, or --host IP --protocol ktp|qlxtcp",
                      exitUsage);
  if (!options.serial.empty()) {
    selection.scan = ScanDevices(session, options.scanIni);
    TDeviceList& found = selection.scan.manager->Devices();
    // Takes the first scanned device whose serial matches; case and blanks are ignored on both
    // sides, so "ab 12" matches "AB12".
    for (int i = 0; i < found.Count(); ++i) {
      const TAbstractDevice& device = *found.Get(i);
      if (linkcommon::EqualsIgnoringCase(linkcommon::WithoutBlanks(device.GetSerialText()),
                                         linkcommon::WithoutBlanks(options.serial))) {
        // Extract takes the device out of the scan's list into the selection's own list, so the
        // threads that follow see only this device.
        selection.devices->Add(found.Extract(i));
        return selection;
      }
    }
    throw TCliFailure("unknown device: no device with the serial " + options.serial + " was found", exitUnknownDevice);
  }
  // A COM port target needs a bus address; a gateway target may go without one.
  if (options.host.empty() && options.address.empty()) throw TCliFailure("--port needs --address", exitUsage);
  const TLinkTarget target = TargetOf({options.port, options.address, options.host, options.protocol});
  // Text for messages only: "COM3:a" for a serial target, or host and target.Port (the port
  // TargetOf settled on) for a gateway.
  const std::string where = options.host.empty() ? "COM" + std::to_string(options.port) + ":" + options.address
                                                 : options.host + ":" + std::to_string(target.Port);
  // A null result means no sensor answered at the target, which is reported with
  // exitUnknownDevice.
  auto device = DeviceAt(target);
  if (!device) throw TCliFailure("unknown device: no sensor answers at " + where, exitUnknownDevice);
  selection.devices->Add(std::move(device));
  return selection;
}

// The directory of every device of the list, read by one thread.
std::vector<std::string> ReadDirectories(TCliSession& session, TDeviceList& devices) {
  // Each device's state code is set by this thread; the results are read back by device index, as
  // ListLogs does with directories[i].
  TLoadLogDirThread thread(devices, session.Settings(), LibraryLinks(), &session.Dispatcher());
  RunThread(session, thread, "");
  return thread.Results();
}

// The directory entry of the asked log; throws when the device has none.
TLogDirectoryEntry FindLog(TCliSession& session, TDeviceList& devices, int log) {
  // The directory has to be read first, since the device's state code checked below comes from
  // that read.
  const auto directories = ReadDirectories(session, devices);
  TAbstractDevice& device = *devices.Get(0);
  const int state = device.GetStateCode();
  // A device without log support, or one reporting tsNothingFound, exits with exitNoLogs; any
  // other failing state gets the generic failure code.
  if (!device.LogsSupported() || state == tsNothingFound)
    throw TCliFailure("no logs: " + device.GetSensorID() + " keeps no logs", exitNoLogs);
  if (state != tsSuccess) throw TCliFailure(device.GetSensorID() + ": " + StateText(state));
  // Returns the first entry with the asked number; an empty result list is parsed as an empty
  // directory text.
  for (const auto& entry : ReadLogDirectory(directories.empty() ? "" : directories.front()))
    if (entry.Number == log) return entry;
  throw TCliFailure("no log " + std::to_string(log) + " on " + device.GetSensorID() + " (see quorta-cli logs list)",
                    exitNoLogs);
}

// Scans all devices and lists each one's logs; exits with exitNoLogs when not one device has a
// log, even after printing every device.
int ListLogs(const TLogsOptions& options) {
  TCliSession session;
  TScanResult scan = ScanDevices(session, options.scanIni);
  TDeviceList& devices = scan.manager->Devices();
  const auto directories = ReadDirectories(session, devices);
  bool anyLogs = false;
  for (int i = 0; i < devices.Count(); ++i) {
    const TAbstractDevice& device = *devices.Get(i);
    // Devices that keep no logs count as tsNothingFound whatever their state code, so they print
    // "no logs".
    const int state = device.LogsSupported() ? device.GetStateCode() : tsNothingFound;
    // Only a successful read is parsed; directories is indexed by the device's position in the
    // list.
    const auto entries = state == tsSuccess ? ReadLogDirectory(directories[static_cast<std::size_t>(i)])
                                            : std::vector<TLogDirectoryEntry>{};
    anyLogs = anyLogs || !entries.empty();
    const std::string where = DeviceAddressText(device.GetProtocol(), device.GetPort(), device.GetAddressText());
    if (options.json) {
      nlohmann::json logs = nlohmann::json::array();
      for (const auto& entry : entries)
        logs.push_back({{"number", entry.Number}, {"name", entry.Name}, {"records", entry.First}, {"start", entry.StartText}});
      const nlohmann::json line = {{"sensorId", device.GetSensorID()}, {"serial", device.GetSerialText()},
                                   {"protocol", device.GetProtocol() & kProtocolMask}, {"address", where},
                                   {"state", StateText(state)}, {"logs", logs}};
      std::cout << line.dump() << std::endl;
      continue;
    }
    std::printf("%s  serial %s  at %s: %s\n", device.GetSensorID().c_str(), device.GetSerialText().c_str(),
                where.c_str(), entries.empty() ? StateText(state).c_str() : (std::to_string(entries.size()) + " logs").c_str());
    for (const auto& entry : entries)
      std::printf("  %5d  %-32s %8lld records  %s\n", entry.Number, entry.Name.c_str(),
                  static_cast<long long>(entry.First), entry.StartText.c_str());
  }
  LibraryLinks().CloseAll();
  if (!anyLogs) {
    std::fprintf(stderr, "quorta-cli: no logs: none of the devices found keeps a log\n");
    return exitNoLogs;
  }
  return exitSuccess;
}

int DownloadLog(const TLogsOptions& options) {
  // --out and --data-dir exclude each other; this is checked before any device is touched.
  if (!options.out.empty() && !options.dataDir.empty()) throw TCliFailure("give --out or --data-dir, not both", exitUsage);
  TCliSession session;
  TSelection selection = SelectDevice(session, options);
  const TLogDirectoryEntry entry = FindLog(session, *selection.devices, options.log);
  std::string file = options.out;
  if (file.empty()) {
    // Without either option, the file goes into the settings' data folder, named by LogFileName
    // from the log's name and start text.
    const std::string folder = options.dataDir.empty() ? session.Settings().DataFolder() : options.dataDir;
    if (!std::filesystem::is_directory(folder)) throw TCliFailure("no such folder: " + folder);
    file = (std::filesystem::path(folder) / LogFileName(entry.Name, entry.StartText)).string();
  }
  // An existing file (with --force) is replaced only by a complete download.
  if (std::filesystem::exists(file) && !options.force) throw TCliFailure(file + " exists; use --force to replace it");
  // Starts as a failure so that anything short of the thread's success reports the download as
  // failed.
  int state = tsFailed;
  std::string fileError;
  {
    TLoadLogThread thread(*selection.devices, session.Settings(), LibraryLinks(), &session.Dispatcher());
    // Index 0 is the only device in the selection's list.
    thread.SetLog(0, entry.Number, entry.StartText, file);
    RunThread(session, thread, "log " + std::to_string(entry.Number) + " " + entry.Name);
    state = selection.devices->Get(0)->GetStateCode();
    fileError = thread.FileError();
  }
  LibraryLinks().CloseAll();
  if (state != tsSuccess) {
    // A stop request is reported apart from device or file failures; either way the target file is
    // left unwritten.
    if (TCliSession::StopRequested()) throw TCliFailure("download stopped; no file written");
    throw TCliFailure(state == tsFileFailed
                          ? "download failed: " + file + " could not be written (" + fileError + "); no file written"
                          : "download failed: the device did not deliver the whole log; no file written");
  }
  std::printf("%s\n", file.c_str());
  return exitSuccess;
}

// Erasing needs --yes. Without it the log is still looked up first, so a wrong number or device
// fails as such before the confirmation message.
int EraseLog(const TLogsOptions& options) {
  TCliSession session;
  TSelection selection = SelectDevice(session, options);
  const TLogDirectoryEntry entry = FindLog(session, *selection.devices, options.log);
  const std::string what = "log " + std::to_string(entry.Number) + " \"" + entry.Name + "\" of " +
                           selection.devices->Get(0)->GetSensorID();
  if (!options.yes) {
    // Links opened for the directory read are closed before the usage failure is thrown.
    LibraryLinks().CloseAll();
    throw TCliFailure("erasing " + what + " cannot be undone; repeat with --yes to erase it", exitUsage);
  }
  int state = tsFailed;
  {
    TEraseLogThread thread(*selection.devices, session.Settings(), LibraryLinks(), &session.Dispatcher());
    thread.SetLog(0, entry.Number, entry.Name);
    RunThread(session, thread, "");
    state = selection.devices->Get(0)->GetStateCode();
  }
  LibraryLinks().CloseAll();
  if (state != tsSuccess) throw TCliFailure("erase failed: the device did not erase " + what);
  std::printf("erased %s\n", what.c_str());
  return exitSuccess;
}

// Adds the shared device options to download and erase; both write into the one TLogsOptions.
void AddDeviceOptions(CLI::App& command, TLogsOptions& options) {
  command.add_option("--log", options.log, "the log's number (as logs list shows it)")->required();
  command.add_option("--device", options.serial, "the device with this serial, searched with the scan settings");
  command.add_option("--port", options.port, "COM port number of a QLX sensor (with --address), or the TCP port with --host");
  command.add_option("--address", options.address, "bus address: a..z (behind a QLXTCP gateway too), + for any");
  command.add_option("--host", options.host, "IP address of a network gateway (with --protocol)");
  command.add_option("--protocol", options.protocol, "ktp or qlxtcp")->check(CLI::IsMember({"ktp", "qlxtcp"}));
  command.add_option("--scan-ini", options.scanIni, "scan settings for --device (default: the program's scan.ini)");
}

}  // namespace

// The options live in a shared_ptr captured by the run callback, because the option fields bound
// here are filled only after this function has returned.
TCommandRegistration AddLogsCommand(CLI::App& app) {
  auto options = std::make_shared<TLogsOptions>();
  auto* logs = app.add_subcommand("logs", "List, download and erase the logs sensors keep");
  // Exactly one of list, download or erase must follow `logs`.
  logs->require_subcommand(1);
  auto* list = logs->add_subcommand("list", "Every device found and its log directory");
  list->add_option("--scan-ini", options->scanIni, "scan settings (default: the program's scan.ini)");
  list->add_flag("--json", options->json, "one JSON object per device");
  auto* download = logs->add_subcommand("download", "Download a log into a data file");
  AddDeviceOptions(*download, *options);
  download->add_option("--out", options->out, "the data file to write");
  download->add_option("--data-dir", options->dataDir, "folder for the file (named after the log and its start)");
  download->add_flag("--force", options->force, "replace an existing file");
  auto* erase = logs->add_subcommand("erase", "Erase a log in the sensor");
  AddDeviceOptions(*erase, *options);
  erase->add_flag("--yes", options->yes, "really erase");
  // Dispatches on the subcommand the parser met; exitUsage comes back if none was parsed.
  return {logs, [options, list, download, erase] {
            if (list->parsed()) return ListLogs(*options);
            if (download->parsed()) return DownloadLog(*options);
            if (erase->parsed()) return EraseLog(*options);
            return static_cast<int>(exitUsage);
          }};
}

}  // namespace quorta::cli
