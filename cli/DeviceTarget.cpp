/*
 * Turns the device options of the command line into a link target, finds the device answering
 * there and runs device worker threads in the foreground. TargetOf builds a serial target from
 * port and address, or a gateway target from host and protocol, and WhereText names that target in
 * messages. DeviceAt asks the target for its full info and builds the device class that matches
 * the protocol. RunThread polls a started thread while handling the session's messages.
 */
#include "cli/DeviceTarget.h"

#include <chrono>
#include <cstdio>

#include "cli/CliCommon.h"
#include "devices/QlxDevice.h"
#include "devices/QlxTcpDevice.h"
#include "devices/QlxTpDevice.h"
#include "devices/SensorInfo.h"
#include "devicetasks/DeviceLogCalls.h"

namespace quorta::cli {

using namespace std::chrono_literals;

namespace {
constexpr int kDefaultKtpPort = 5000;
}  // namespace

std::uint32_t AddressByte(const std::string& text) {
  // Only one lowercase letter or '+' passes: "b" gives 98, while "B", "ab" or an empty text throw
  // a usage error.
  if (text.size() == 1 && ((text[0] >= 'a' && text[0] <= 'z') || text[0] == '+')) return static_cast<unsigned char>(text[0]);
  throw TCliFailure("not a bus address: \"" + text + "\" (a letter a..z, or +)", exitUsage);
}

TLinkTarget TargetOf(const TDeviceChoice& choice) {
  TLinkTarget target;
  if (choice.host.empty()) {
    if (choice.port <= 0 || choice.address.empty())
      throw TCliFailure("name the device: --port N --address a, or --host IP --protocol ktp|qlxtcp", exitUsage);
    target.Protocol = pnQLX;
    target.Port = choice.port;
    target.BusAddress = static_cast<std::int32_t>(AddressByte(choice.address));
    return target;
  }
  if (choice.protocol != "ktp" && choice.protocol != "qlxtcp")
    throw TCliFailure("--host needs --protocol ktp or qlxtcp", exitUsage);
  target.Protocol = choice.protocol == "ktp" ? pnKTP : pnQLXTCP;
  target.IpText = choice.host;
  // A port of 0 or below picks the protocol's default: 5000 for KTP, or the gateway's QLX port for
  // QLXTCP.
  target.Port = choice.port > 0 ? choice.port : target.Protocol == pnKTP ? kDefaultKtpPort : kGatewayQlxPort;
  // Without --address the gateway gets '+', and the bus address is set equal to the gateway's in
  // both network protocols.
  target.GatewayBusAddress = static_cast<std::int32_t>(AddressByte(choice.address.empty() ? "+" : choice.address));
  target.BusAddress = target.GatewayBusAddress;
  return target;
}

std::string WhereText(const TLinkTarget& target) {
  const char letter = static_cast<char>(target.Protocol == pnQLX ? target.BusAddress : target.GatewayBusAddress);
  if (target.Protocol == pnQLX) return "COM" + std::to_string(target.Port) + ":" + letter;
  std::string where = target.IpText + ":" + std::to_string(target.Port);
  if (target.Protocol == pnQLXTCP) where += std::string(" (") + letter + ")";
  return where;
}

std::unique_ptr<TAbstractDevice> DeviceAt(const TLinkTarget& target) {
  TLinks& links = LibraryLinks();
  // A link that was already open stays open. One opened here is closed right after the info
  // request, before its answer is checked.
  const bool wasOpen = links.IsOpen(target);
  if (!wasOpen && links.Open(target) != 0) return nullptr;
  const TLinkAnswer answer = links.GetFullInfo(target, 0);
  if (!wasOpen) links.Close(target);
  if (answer.Error != 0) return nullptr;
  const TQLXFullInfo info = ParseQLXFullInfo(answer.Text);
  if (info.Check != fiValid) return nullptr;
  switch (target.Protocol) {
    case pnQLX:
      return std::make_unique<TQLXDevice>(target.Port, info.Record, info.SensorID, target.Baudrate,
                                          static_cast<std::uint32_t>(target.BusAddress));
    case pnKTP: return std::make_unique<TQLXTPDevice>(target.Port, info.Record, target.IpText, info.SensorID);
    default: {
      auto device = std::make_unique<TQLXTCPDevice>(target.Port, info.Record, target.IpText, info.SensorID);
      device->SetGatewayBusAddress(static_cast<std::uint32_t>(target.GatewayBusAddress));
      return device;
    }
  }
}

void RunThread(TCliSession& session, TAbstractDeviceThread& thread, const std::string& progressLabel) {
  thread.Start();
  int shown = -1;
  // Messages are handled every 200 ms while the thread works. Progress is reprinted only when it
  // changes, and the carriage return keeps it on one stderr line.
  while (thread.ReturnValue() == kThreadWorking) {
    if (TCliSession::StopRequested()) thread.Terminate();
    session.Dispatcher().WaitAndProcessMessages(200ms);
    const int progress = thread.Progress();
    if (!progressLabel.empty() && progress != shown) {
      std::fprintf(stderr, "\r%s: %3d%%", progressLabel.c_str(), progress);
      std::fflush(stderr);
      shown = progress;
    }
  }
  // Once the thread reports a result, wait for it to end, then handle the messages it queued last.
  thread.WaitFor(1h);
  session.Dispatcher().ProcessMessages();
  if (!progressLabel.empty() && shown >= 0) std::fprintf(stderr, "\r%s: 100%%\n", progressLabel.c_str());
}

}  // namespace quorta::cli
