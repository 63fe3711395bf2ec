/*
 * Scans the devices named by a scan settings file and lists them for the scan command. ScanDevices
 * picks the file and loads it over a copy of the session's settings. It warns on stderr about COM
 * sections that will not be searched, then drives a TScanManager by pumping the session dispatcher
 * until the scan finishes. It returns settings and manager together in a TScanResult, whose
 * manager owns the devices found, so that result must stay alive while any device is used.
 * AddScanCommand keeps the parsed options in a shared TScanOptions that its run callback captures,
 * and prints each device as text or as one JSON line.
 */
#include "cli/ScanCommand.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <vector>

#include "acquisition/LinkDispatch.h"
#include "devices/AbstractDevice.h"
#include "devices/Channel.h"
#include "linkcommon/ComPortMap.h"
#include "linkcommon/LinkText.h"
#include "platform/IniFile.h"
#include "platform/NumberText.h"
#include "platform/ProgramPaths.h"

namespace quorta::cli {
namespace {

using namespace std::chrono_literals;

struct TScanOptions {
  std::string scanIni;
  bool json = false;
};

// The JSON form writes one compact object per line and keeps only the kProtocolMask bits of the
// protocol. The text form passes the full protocol to DeviceAddressText.
void PrintDevice(const TAbstractDevice& device, bool json) {
  if (json) {
    nlohmann::json channels = nlohmann::json::array();
    for (int i = 0; i < device.GetChannelCount(); ++i) {
      const TDeviceChannel& channel = *device.GetChannel(i);
      channels.push_back({{"name", channel.Name()},
                          {"unit", channel.Unit()},
                          {"lower", channel.LowerRange()},
                          {"upper", channel.UpperRange()},
                          {"decimals", channel.Decimals()}});
    }
    const nlohmann::json line = {{"sensorId", device.GetSensorID()},
                                 {"serial", device.GetSerialText()},
                                 {"protocol", device.GetProtocol() & kProtocolMask},
                                 {"port", device.GetPort()},
                                 {"address", device.GetAddressText()},
                                 {"channels", channels}};
    std::cout << line.dump() << std::endl;
    return;
  }
  std::printf("%s  serial %s  at %s\n", device.GetSensorID().c_str(), device.GetSerialText().c_str(),
              DeviceAddressText(device.GetProtocol(), device.GetPort(), device.GetAddressText()).c_str());
  for (int i = 0; i < device.GetChannelCount(); ++i) {
    const TDeviceChannel& channel = *device.GetChannel(i);
    std::printf("  %-12s %-8s %g .. %g  (%d decimals)\n", channel.Name().c_str(), channel.Unit().c_str(),
                channel.LowerRange(), channel.UpperRange(), channel.Decimals());
  }
}

// The COM ports the file asks to search that are not on this machine, or
// whose device file is no serial port: the scan passes over them, so they are
// named here rather than ending in a bare "no device found".
std::vector<std::string> MissingComPorts(const std::string& path, const TScanSettings& settings,
                                         const linkcommon::ComPortMap& portMap) {
  std::vector<std::string> missing;
  const TIniFile ini(path);
  for (const std::string& section : ini.ReadSections()) {
    // A section needs "COM" in any letter case plus at least one more character, so "com7" gives
    // port 7 and a bare "COM" is skipped.
    if (section.size() < 4 || !linkcommon::EqualsIgnoringCase(std::string_view(section).substr(0, 3), "COM")) continue;
    const auto port = ParseIntegerText(std::string_view(section).substr(3));
    // Unparsable numbers, ports outside 1..255 and sections whose Mode is missing or smNoScan are
    // not asks to search, so they are never reported.
    if (!port || *port < 1 || *port > 255 || ini.ReadInteger(section, "Mode", smNoScan) == smNoScan) continue;
    const auto& entries = settings.Entries();
    // Only serial entries count: a network entry with the same port number does not make the COM
    // port present.
    const bool present = std::any_of(entries.begin(), entries.end(), [&](const TScanPortRec& entry) {
      return !IsNetworkProtocol(entry.Protocol) && entry.Port == *port;
    });
    if (present) continue;
    // The port map tells a mapped device file that is no serial port, with its reason, apart from
    // a port with no entry at all.
    const linkcommon::ComPortEntry* mapped = portMap.Find(static_cast<int>(*port));
    if (mapped != nullptr && !mapped->notAPort.empty())
      missing.push_back("COM" + std::to_string(*port) + ": " + mapped->devicePath + " is not a serial port (" +
                        mapped->notAPort + ")");
    else
      missing.push_back("COM" + std::to_string(*port) + " is not on this machine");
  }
  return missing;
}

}  // namespace

TScanResult ScanDevices(TCliSession& session, const std::string& scanIniPath) {
  // An empty path falls back to the running program's scan settings file.
  const std::string path =
      scanIniPath.empty() ? TProgramPaths::ForRunningProgram().ScanSettingsFile() : scanIniPath;
  if (!std::filesystem::is_regular_file(path)) throw TCliFailure("no scan settings: " + path);
  TScanResult result;
  result.settings = std::make_unique<TScanSettings>(session.Settings());
  if (!result.settings->LoadFromFile(path)) throw TCliFailure("cannot read the scan settings " + path);
  // Any problem text stops the run before a port is touched, with the file path appended on its
  // own line.
  if (const std::string problems = result.settings->ScanProblemsText(); !problems.empty())
    throw TCliFailure(problems + "\n(" + path + ")");
  const auto portMap =
      linkcommon::ComPortMap::Load(linkcommon::ComPortsIniPath(session.Settings().Paths().IniFilesFolder()));
  // Missing ports are only warned about; the scan still runs over the rest.
  for (const std::string& port : MissingComPorts(path, *result.settings, portMap))
    std::fprintf(stderr, "port missing: %s (passed over)\n", port.c_str());
  // The manager refers to settings owned by the same result. Members are destroyed in reverse
  // order, so the manager goes before the settings it uses.
  result.manager = std::make_unique<TScanManager>(session.Settings(), *result.settings,
                                                  TScanEnvironment{nullptr, &session.Dispatcher(), 0, 500ms});
  // The found devices are printed by the caller; what cannot be reached is said here.
  result.manager->OnScanMessage = [](const std::string& text, int kind) {
    // Only error messages with text are shown; every other kind is dropped.
    if (kind == smkError && !text.empty()) std::fprintf(stderr, "not reachable: %s\n", text.c_str());
  };
  if (!result.manager->StartScan()) throw TCliFailure("the scan could not start (nothing to search in " + path + ")");
  // A ScanState of 100 marks the scan finished. Each pass waits at most 100 ms for dispatcher
  // messages, so a stop request is seen about ten times a second.
  while (result.manager->ScanState() != 100) {
    if (TCliSession::StopRequested()) {
      // The scan is stopped before throwing, so the manager is halted before the caller unwinds.
      result.manager->StopScan();
      throw TCliFailure("scan stopped");
    }
    session.Dispatcher().WaitAndProcessMessages(100ms);
  }
  // Handles messages still queued when the state reached 100, before the scan is stopped.
  session.Dispatcher().ProcessMessages();
  result.manager->StopScan();
  // An empty device list is a failure, which gives a failing exit code rather than empty output.
  if (result.manager->Devices().Count() == 0) throw TCliFailure("no device found");
  return result;
}

TCommandRegistration AddScanCommand(CLI::App& app) {
  // CLI11 writes into these options during parsing. The shared pointer keeps them alive inside the
  // run callback after this function returns.
  auto options = std::make_shared<TScanOptions>();
  auto* command = app.add_subcommand("scan", "Search the configured ports and addresses and list the devices found");
  command->add_option("--scan-ini", options->scanIni, "scan settings (default: the program's scan.ini)");
  command->add_flag("--json", options->json, "one JSON object per device");
  return {command, [options] {
            TCliSession session;
            TScanResult scan = ScanDevices(session, options->scanIni);
            const TDeviceList& devices = scan.manager->Devices();
            for (int i = 0; i < devices.Count(); ++i) PrintDevice(*devices.Get(i), options->json);
            // Link library ports are closed only after every device has been printed.
            LibraryLinks().CloseAll();
            return static_cast<int>(exitSuccess);
          }};
}

}  // namespace quorta::cli
