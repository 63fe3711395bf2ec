/*
 * Registers "config" with five subcommands that share one TConfigOptions; the runner calls the
 * handler of whichever subcommand was parsed. Each handler opens a TCliSession, turns the device
 * options into a link target and fails when no sensor answers there. show and set work on
 * TConfigDialog pages. address, throughput and the counter reset run as a one-device TConfigThread
 * job, whose final task state is mapped to a message text. Handlers close the library links when
 * they are done with the device, before they print or throw.
 */
#include "cli/ConfigCommand.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <memory>

#include "cli/CliSession.h"
#include "cli/ConfigDialog.h"
#include "cli/DeviceTarget.h"
#include "cli/LogsCommand.h"
#include "devices/DeviceList.h"
#include "devicetasks/DeviceConfigCalls.h"
#include "devicetasks/DeviceThreads.h"
#include "linkcommon/LinkText.h"

namespace quorta::cli {
namespace {

// Program texts the configuration window shows for the same outcomes.
enum : int {
  // Text ids looked up with Settings().GetText, so that the messages read like those of the
  // configuration window.
  txtDeviceError = 1330,
  txtInvalidInput = 1334,
  txtChoosePort = 1331,
  txtSettingsWritten = 1332,
  txtCounterReset = 1341,
  txtAddressChanged = 5050,
  txtNoAnswer = 5051,
  txtRejected = 5054,
  txtThroughputOn = 5053,
  txtThroughputOff = 5055,
  txtNotOpened = 5056,
  txtInvalidAnswer = 5061,
  txtTimedOut = 5063,
};

// Upper limit of --ports when throughput is switched on; the lower limit is 1.
constexpr int kMaxThroughputPort = 16;

struct TConfigOptions {
  TDeviceChoice device;
  int language = -1;  // the program's language when not given
  // -1 means no --section was given; show then lists every page.
  int section = -1;
  int element = -1;
  std::string value;
  bool json = false;
  std::string newAddress;
  std::string mode;
  int ports = 0;
  bool resetCounter = false;
};

// The device the options name; fails when nobody answers there.
std::unique_ptr<TAbstractDevice> NamedDevice(const TLinkTarget& target) {
  // DeviceAt yields null when no sensor answers, which fails with exitUnknownDevice.
  auto device = DeviceAt(target);
  if (!device) throw TCliFailure("unknown device: no sensor answers at " + WhereText(target), exitUnknownDevice);
  return device;
}

std::string NameOf(const TAbstractDevice& device, const TLinkTarget& target) {
  return device.GetSensorID() + " (" + WhereText(target) + ")";
}

// The message of a failed job, as the configuration window words it.
std::string FailureText(TCliSession& session, int state) {
  // Any task state not listed here gets the general device-error text.
  switch (state) {
    case tsAddressFailed: return session.Settings().GetText(txtNoAnswer);
    case tsThroughputOnFailed: return session.Settings().GetText(txtRejected);
    case tsThroughputOffFailed: return session.Settings().GetText(txtNotOpened);
    case tsBlockFailed: return session.Settings().GetText(txtInvalidAnswer);
    case tsCounterNotReset: return session.Settings().GetText(txtTimedOut);
    default: return session.Settings().GetText(txtDeviceError);
  }
}

// Runs one configuration job on the device; its task state.
int RunJob(TCliSession& session, TDeviceList& devices, int operation, std::int32_t value, std::string text = {}) {
  // The braces end the thread's life before CloseAll runs. The outcome is read from device 0's
  // state code, which the job leaves behind.
  int state = tsFailed;
  {
    TConfigThread thread(devices, session.Settings(), LibraryLinks(), &session.Dispatcher());
    // The job always works on device 0, the only entry in the list the callers build.
    thread.SetTask(0, value, operation, std::move(text));
    RunThread(session, thread, "");
    state = devices.Get(0)->GetStateCode();
  }
  LibraryLinks().CloseAll();
  return state;
}

int Language(TCliSession& session, const TConfigOptions& options) {
  return options.language >= 0 ? options.language : session.Settings().LanNumber();
}

TConfigDialog OpenDialog(TCliSession& session, const TConfigOptions& options, const TLinkTarget& target,
                         const TAbstractDevice& device) {
  // A device that describes no dialog fails with the default exitFailure code.
  if (!device.HasDeviceDialog())
    throw TCliFailure(NameOf(device, target) + " describes no settings dialog");
  return TConfigDialog(target, device.GetSensorID(), Language(session, options), false);
}

// Returns an empty text for anything that is not a button. Callers use that emptiness to tell
// buttons from values. dkLink and dkSendLink both name their target page in FAddInfo.
std::string ButtonTarget(const TDlgSection& page, int k) {
  const auto& element = page.Element(k);
  if (element.FElType == dkLink) return "opens page " + std::to_string(element.FAddInfo);
  if (element.FElType == dkSendLink) return "writes the page, opens page " + std::to_string(element.FAddInfo);
  return {};
}

// Labels print without a number and buttons in brackets. Values print with their index, with a
// checkbox shown as on or off, for example "   4  Alarm: on  (read-only)". Choices are joined with
// " | ".
void PrintPage(int section, const TDlgSection& page) {
  std::printf("page %d\n", section);
  for (const auto& v : page.Values()) {
    const std::string button = ButtonTarget(page, v.Index);
    if (v.Kind == dkLabel) {
      std::printf("       %s\n", v.Label.c_str());
    } else if (!button.empty()) {
      std::printf("  %3d  [%s] (%s)\n", v.Index, v.Label.c_str(), button.c_str());
    } else {
      std::string line = v.Label + ": " + (v.Kind == dkCheckbox ? (v.Value == "1" ? "on" : "off") : v.Value);
      if (!v.Editable) line += "  (read-only)";
      if (!v.Range.empty()) line += "  range " + v.Range;
      if (!v.Choices.empty()) {
        line += "  choices:";
        for (std::size_t i = 0; i < v.Choices.size(); ++i) line += (i == 0 ? " " : " | ") + v.Choices[i];
      }
      std::printf("  %3d  %s\n", v.Index, line.c_str());
    }
  }
}

// The JSON form of a page: "value" is left out for labels and buttons. Buttons carry "opens" with
// their target page instead.
nlohmann::json PageJson(int section, const TDlgSection& page) {
  nlohmann::json elements = nlohmann::json::array();
  for (const auto& v : page.Values()) {
    nlohmann::json element = {{"element", v.Index},      {"kind", std::string(DlgKindName(v.Kind))},
                              {"label", v.Label},        {"editable", v.Editable}};
    if (v.Kind != dkLabel && ButtonTarget(page, v.Index).empty()) element["value"] = v.Value;
    if (!ButtonTarget(page, v.Index).empty()) element["opens"] = page.Element(v.Index).FAddInfo;
    if (!v.Range.empty()) element["range"] = v.Range;
    if (!v.Choices.empty()) element["choices"] = v.Choices;
    elements.push_back(std::move(element));
  }
  return {{"page", section}, {"elements", elements}};
}

int ShowDialog(const TConfigOptions& options) {
  TCliSession session;
  const TLinkTarget target = TargetOf(options.device);
  const auto device = NamedDevice(target);
  TConfigDialog dialog = OpenDialog(session, options, target, *device);
  // With --section only that page is loaded; otherwise every section the dialog reports, in its
  // order.
  const std::vector<int> sections = options.section >= 0 ? std::vector<int>{options.section} : dialog.Sections();
  // The device name is printed only in text mode, so --json output stays one JSON object per line.
  if (!options.json) std::printf("%s\n", NameOf(*device, target).c_str());
  for (int section : sections) {
    const TDlgSection& page = dialog.Load(section);
    if (options.json) std::cout << PageJson(section, page).dump() << std::endl;
    else PrintPage(section, page);
  }
  LibraryLinks().CloseAll();
  return exitSuccess;
}

int SetValue(const TConfigOptions& options) {
  TCliSession session;
  const TLinkTarget target = TargetOf(options.device);
  const auto device = NamedDevice(target);
  TConfigDialog dialog = OpenDialog(session, options, target, *device);
  TDlgSection& page = dialog.Load(options.section);
  const std::string name = NameOf(*device, target);
  // SetValueText returns a refusal when the value does not fit the element. The refusal is worded
  // with the program's texts, and nothing has been sent to the device at that point.
  if (const auto refusal = page.SetValueText(options.element, options.value)) {
    LibraryLinks().CloseAll();
    throw TCliFailure(name + ": " + DlgRefusalText(*refusal, [&](int id) { return session.Settings().GetText(id); }) +
                      " (nothing was written)");
  }
  // Collect checks the whole page and builds the text to send. An invalid page or an unchanged one
  // stops here without writing.
  const TDlgCollectResult collected = page.Collect();
  if (!collected.Valid) {
    LibraryLinks().CloseAll();
    throw TCliFailure(name + ": " + session.Settings().GetText(txtInvalidInput) + " (nothing was written)");
  }
  if (!collected.Changed) {
    LibraryLinks().CloseAll();
    std::printf("nothing changed; nothing was written to %s\n", name.c_str());
    return exitSuccess;
  }
  // Write returns 0 on success, or the id of a text the dialog can turn into the device's reason
  // for refusing.
  const int refusedText = dialog.Write(collected.DataText);
  if (refusedText != 0) {
    const std::string why = dialog.Text(refusedText);
    LibraryLinks().CloseAll();
    throw TCliFailure(name + " refused the value: " + why + " (ID: " + std::to_string(refusedText) + ")");
  }
  // What the device holds now, as it shows it.
  const TDlgSection& written = dialog.Load(options.section);
  LibraryLinks().CloseAll();
  std::printf("%s: %s\n", name.c_str(), session.Settings().GetText(txtSettingsWritten).c_str());
  // Only the element the user named is printed back, with checkboxes as on or off.
  for (const auto& v : written.Values())
    if (v.Index == options.element)
      std::printf("  %s: %s\n", v.Label.c_str(), v.Kind == dkCheckbox ? (v.Value == "1" ? "on" : "off") : v.Value.c_str());
  return exitSuccess;
}

int SetAddress(const TConfigOptions& options) {
  TCliSession session;
  const TLinkTarget target = TargetOf(options.device);
  const std::uint32_t newAddress = AddressByte(options.newAddress);
  // '+' passes AddressByte but is rejected here; throughput uses it as the default address of a
  // gateway.
  if (newAddress == '+') throw TCliFailure("+ is no address a sensor can take; give a letter a..z", exitUsage);
  auto device = NamedDevice(target);
  const std::string name = NameOf(*device, target);
  // For a QLX target the current address is its bus address; otherwise it is the gateway's bus
  // address. An equal new address means nothing is sent.
  const std::int32_t current = target.Protocol == pnQLX ? target.BusAddress : target.GatewayBusAddress;
  if (static_cast<std::int32_t>(newAddress) == current) {
    LibraryLinks().CloseAll();
    std::printf("%s already answers at %s; nothing changed\n", name.c_str(), options.newAddress.c_str());
    return exitSuccess;
  }
  TDeviceList devices;
  devices.Add(std::move(device));
  const int state = RunJob(session, devices, coSetBusAddress, static_cast<std::int32_t>(newAddress));
  if (state != tsSuccess) throw TCliFailure(FailureText(session, state) + " " + name);
  // The new location is printed by building the target again from the options with the new address
  // put in.
  TDeviceChoice moved = options.device;
  moved.address = options.newAddress;
  std::printf("%s %s -> %s\n", session.Settings().GetText(txtAddressChanged).c_str(), name.c_str(),
              WhereText(TargetOf(moved)).c_str());
  return exitSuccess;
}

int SwitchThroughput(const TConfigOptions& options) {
  TCliSession session;
  const bool on = options.mode == "on";
  // The port range is checked only for "on"; "off" always sends 0.
  if (on && (options.ports < 1 || options.ports > kMaxThroughputPort))
    throw TCliFailure(session.Settings().GetText(txtChoosePort), exitUsage);
  TDeviceChoice gateway = options.device;
  // A host without a protocol defaults to qlxtcp. With no --address the job targets "+".
  if (!gateway.host.empty() && gateway.protocol.empty()) gateway.protocol = "qlxtcp";
  if (gateway.address.empty()) gateway.address = "+";
  const TLinkTarget target = TargetOf(gateway);
  auto device = NamedDevice(target);
  const std::string name = NameOf(*device, target);
  TDeviceList devices;
  devices.Add(std::move(device));
  const int state = RunJob(session, devices, on ? coThroughputOn : coThroughputOff, on ? options.ports : 0);
  if (state != tsSuccess) throw TCliFailure(FailureText(session, state) + " " + name);
  std::printf("%s %s%s\n", session.Settings().GetText(on ? txtThroughputOn : txtThroughputOff).c_str(), name.c_str(),
              on ? (", port " + std::to_string(options.ports)).c_str() : "");
  return exitSuccess;
}

int Rm6000(const TConfigOptions& options) {
  TCliSession session;
  const TLinkTarget target = TargetOf(options.device);
  auto device = NamedDevice(target);
  const std::string name = NameOf(*device, target);
  if (options.resetCounter) {
    TDeviceList devices;
    devices.Add(std::move(device));
    const int state = RunJob(session, devices, coResetPartCounter, 0);
    if (state != tsSuccess) throw TCliFailure(FailureText(session, state) + " " + name);
    std::printf("%s: %s\n", name.c_str(), session.Settings().GetText(txtCounterReset).c_str());
    return exitSuccess;
  }
  const auto settings = configcalls::ReadRM6000Settings(target);
  LibraryLinks().CloseAll();
  // An error code or an empty settings text both count as failure.
  if (settings.Error != 0 || settings.Text.empty())
    throw TCliFailure(name + " gives no RM6000 settings: " + configcalls::ErrorText(target, settings.Error));
  const char* labels[] = {"switch output mode", "switch level", "switch pulses", "save time"};
  // Fields are labelled by position. Fields past the fourth are not printed, and a shorter answer
  // prints fewer lines.
  const auto fields = linkcommon::SplitFields(settings.Text);
  std::printf("%s\n", name.c_str());
  for (std::size_t i = 0; i < fields.size() && i < std::size(labels); ++i)
    std::printf("  %s: %s\n", labels[i], fields[i].c_str());
  return exitSuccess;
}

void AddDeviceOptions(CLI::App& command, TDeviceChoice& device) {
  // Each subcommand writes these options into the same TDeviceChoice, which CLI11 fills only for
  // the subcommand that was parsed.
  command.add_option("--port", device.port, "COM port number of a QLX sensor (with --address), or the TCP port with --host");
  command.add_option("--address", device.address, "bus address a..z (behind a QLXTCP gateway too)");
  command.add_option("--host", device.host, "IP address of a network gateway (with --protocol)");
  command.add_option("--protocol", device.protocol, "ktp or qlxtcp")->check(CLI::IsMember({"ktp", "qlxtcp"}));
}

}  // namespace

TCommandRegistration AddConfigCommand(CLI::App& app) {
  auto options = std::make_shared<TConfigOptions>();
  auto* config = app.add_subcommand("config", "Show and change a device's settings");
  config->require_subcommand(1);

  auto* show = config->add_subcommand("show", "Every page of the device's settings dialog with its values");
  AddDeviceOptions(*show, options->device);
  show->add_option("--section", options->section, "only this page")->check(CLI::Range(0, 255));
  show->add_flag("--json", options->json, "one JSON object per page");
  show->add_option("--language", options->language, "the device's text language (0, 1, ...; default: the program's)");

  auto* set = config->add_subcommand("set", "Write one value through the dialog's checks");
  AddDeviceOptions(*set, options->device);
  set->add_option("--section", options->section, "the page")->required()->check(CLI::Range(0, 255));
  set->add_option("--element", options->element, "the element's number (as show prints it)")->required();
  set->add_option("--value", options->value, "the new value, as show prints values")->required();
  set->add_option("--language", options->language, "the device's text language");

  auto* address = config->add_subcommand("address", "Move a sensor to another bus address");
  AddDeviceOptions(*address, options->device);
  address->add_option("--new", options->newAddress, "the new bus address a..z")->required();

  auto* throughput = config->add_subcommand("throughput", "Switch a gateway's throughput mode");
  throughput->add_option("mode", options->mode, "on or off")->required()->check(CLI::IsMember({"on", "off"}));
  throughput->add_option("--ports", options->ports, "with on: the port 1..16 the gateway passes the bus to");
  AddDeviceOptions(*throughput, options->device);

  auto* rm6000 = config->add_subcommand("rm6000", "An RM6000's settings, or reset its part counter");
  AddDeviceOptions(*rm6000, options->device);
  rm6000->add_flag("--reset-counter", options->resetCounter, "reset the part counter");

  // Handlers are tried in this order by parsed(); exitUsage is returned when none matched.
  return {config, [options, show, set, address, throughput, rm6000] {
            if (show->parsed()) return ShowDialog(*options);
            if (set->parsed()) return SetValue(*options);
            if (address->parsed()) return SetAddress(*options);
            if (throughput->parsed()) return SwitchThroughput(*options);
            if (rm6000->parsed()) return Rm6000(*options);
            return static_cast<int>(exitUsage);
          }};
}

}  // namespace quorta::cli
