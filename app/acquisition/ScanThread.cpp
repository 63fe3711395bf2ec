/*
 * Turns scan settings entries, or devices found before, into a flat list of identification
 * requests and works through it on a background thread. Execute walks the list in order.
 * ShouldProcess and NoDeviceYetOnTarget drop requests already made useless by the last accepted
 * device or by earlier answers. The rest are sent through the links, opening COM ports or network
 * targets as needed, and ReportRequest then runs on the main thread, where a valid answer becomes
 * a device object handed to OnDeviceFound. found_, lastTarget_, reportIndex_ and the Skip flags
 * carry state from one request to the next, so the order of the requests matters: on a QLX bus the
 * 26 lettered addresses come before the catch-all '+'.
 */
#include "acquisition/ScanThread.h"

#include "linkcommon/LinkText.h"
#include "devices/SensorInfo.h"
#include "devices/DeviceList.h"
#include "devices/DmbDevice.h"
#include "devices/PxTcpDevice.h"
#include "devices/QlxDevice.h"
#include "devices/QlxTcpDevice.h"
#include "devices/QlxTpDevice.h"

#include <fmt/format.h>

#include <exception>
#include <stdexcept>

namespace quorta::inline core {
namespace {

// Letter addresses of a QLX bus: a full QLX scan sends one request per letter 'a'..'z' (26) and
// then one more with the catch-all address 43.
constexpr std::uint32_t kFirstQlxAddress = 'a';
constexpr std::uint32_t kLastQlxAddress = 'z';
constexpr std::uint32_t kLastFieldbusAddress = 31;
constexpr std::int32_t kThroughputFeature = 1;  // SupportedFeatures1 bit 0: gateway with throughput mode

// Copies the entry's mode, protocol, port, baud rate and address into a fresh request; TargetText
// and BusAddress are left to the caller, BusAddress keeping its default 43.
TRequestInfoRec NewRequest(const TScanPortRec& entry, const std::string& protocolName) {
  TRequestInfoRec request;
  request.ProtocolName = protocolName;
  request.Mode = entry.Mode;
  request.Protocol = entry.Protocol;
  request.Port = entry.Port;
  request.Baudrate = entry.Baudrate;
  request.Address = entry.Address;
  return request;
}

// Only the low byte is used: address 97 gives "a", 43 gives "+".
std::string QlxAddressText(std::uint32_t address) { return std::string(1, static_cast<char>(address & 0xFF)); }

void AppendAllAddresses(const TScanPortRec& entry, const std::string& protocolName,
                        std::vector<TRequestInfoRec>& requests) {
  switch (entry.Protocol) {
    case dpQLX:
    case dpQLXTCP:
      // The loop runs one step past 'z', 27 steps in all; the last step stands for the catch-all
      // address 43, so it follows every lettered address, and NoDeviceYetOnTarget can drop it once
      // a letter has answered.
      for (std::uint32_t address = kFirstQlxAddress; address <= kLastQlxAddress + 1; ++address) {
        const std::uint32_t bus = address > kLastQlxAddress ? static_cast<std::uint32_t>(kAnyQlxAddress) : address;
        TRequestInfoRec request = NewRequest(entry, protocolName);
        // Serial QLX puts the bus address in Address; a QLXTCP gateway keeps its IP in Address and
        // gets the bus address in BusAddress, with the IP as target text.
        if (entry.Protocol == dpQLX) {
          request.Address = bus;
          request.TargetText = QlxAddressText(bus);
        } else {
          request.BusAddress = static_cast<std::int32_t>(bus);
          request.TargetText = IntToIp(entry.Address);
        }
        requests.push_back(std::move(request));
      }
      break;
    case dpDMB:
      for (std::uint32_t address = 1; address <= kLastFieldbusAddress; ++address) {
        TRequestInfoRec request = NewRequest(entry, protocolName);
        // Fieldbus requests always use 9600 baud, whatever the entry holds.
        request.Baudrate = kDefaultBaudrate;
        request.Address = address;
        request.TargetText = std::to_string(address);
        requests.push_back(std::move(request));
      }
      break;
    // KTP and PXTCP entries get no requests here.
    default: break;
  }
}

bool IsQlxFamily(int protocol) { return protocol == dpQLX || protocol == dpKTP || protocol == dpQLXTCP; }

}  // namespace

// Only modes 1 and 2 yield requests; mode 0 or any other value appends nothing. Mode 2 means every
// address, as does mode 1 on a serial entry whose address is '*' (42).
void AppendEntryRequests(const TScanPortRec& entry, const std::string& protocolName,
                         std::vector<TRequestInfoRec>& requests) {
  if (entry.Mode == smMultipleDevices) {
    AppendAllAddresses(entry, protocolName, requests);
    return;
  }
  if (entry.Mode != smOneDevice) return;
  if (!IsNetworkProtocol(entry.Protocol)) {
    if (entry.Address == static_cast<std::uint32_t>(kAllAddresses)) {
      AppendAllAddresses(entry, protocolName, requests);
      return;
    }
    // Mode 1 on a serial entry gives exactly one request: QLX address 98 gives target "b",
    // fieldbus address 5 gives "5" at 9600 baud.
    TRequestInfoRec request = NewRequest(entry, protocolName);
    if (entry.Protocol == dpQLX) {
      request.TargetText = QlxAddressText(entry.Address);
    } else {
      request.Baudrate = kDefaultBaudrate;
      request.TargetText = std::to_string(entry.Address);
    }
    requests.push_back(std::move(request));
    return;
  }
  // Mode 1 on a network entry gives one request to the IP with the catch-all bus address 43; PXTCP
  // always goes to TCP port 49322 instead of the entry's port.
  TRequestInfoRec request = NewRequest(entry, protocolName);
  if (entry.Protocol == dpPXTCP) request.Port = kDefaultTcpPort;
  request.TargetText = IntToIp(entry.Address);
  request.BusAddress = kAnyQlxAddress;
  requests.push_back(std::move(request));
}

// One multiple-devices request per device, in list order; masked protocols above QLXTCP are left
// out. Bus address and baud rate come from the device, except that the fieldbus is again set to
// 9600.
std::vector<TRequestInfoRec> RequestsForDevices(const TDeviceList& devices,
                                                const std::function<std::string(int)>& protocolText) {
  std::vector<TRequestInfoRec> requests;
  for (int i = 0; i < devices.Count(); ++i) {
    const TAbstractDevice* device = devices.Get(i);
    const int protocol = device->GetProtocol() & kProtocolMask;
    if (protocol > dpQLXTCP) continue;
    TRequestInfoRec request;
    request.Mode = smMultipleDevices;
    request.Protocol = static_cast<std::uint8_t>(protocol);
    request.ProtocolName = protocolText(protocol);
    request.Address = device->GetBusAddress();
    request.Baudrate = device->GetBaudrate();
    switch (protocol) {
      case dpQLX:
        request.Port = device->GetPort();
        request.TargetText = QlxAddressText(request.Address);
        break;
      case dpDMB:
        request.Port = device->GetPort();
        request.Baudrate = kDefaultBaudrate;
        request.TargetText = std::to_string(request.Address);
        break;
      default:
        // KTP keeps the device's port, while PXTCP and QLXTCP use 49322; when the device is a
        // TQLXTCPDevice, its gateway bus address replaces the default 43.
        request.Port = protocol == dpKTP ? device->GetPort() : kDefaultTcpPort;
        request.TargetText = IntToIp(request.Address);
        if (const auto* gatewayDevice = dynamic_cast<const TQLXTCPDevice*>(device)) {
          request.BusAddress = static_cast<std::int32_t>(gatewayDevice->GetGatewayBusAddress());
        }
        break;
    }
    requests.push_back(std::move(request));
  }
  return requests;
}

// --- TAbstractScanThread ----------------------------------------------------

TAbstractScanThread::TAbstractScanThread(std::vector<TRequestInfoRec> requests, const TScanEnvironment& environment)
    : TThread(environment.Dispatcher),
      links_(environment.Links ? *environment.Links : LibraryLinks()),
      linkOption_(environment.LinkOption),
      requestRest_(environment.RequestRest),
      requests_(std::move(requests)) {}

// Asks the thread to stop and waits up to one hour for Execute to return, so the members outlive
// the running scan.
TAbstractScanThread::~TAbstractScanThread() {
  Terminate();
  WaitFor(std::chrono::hours(1));
}

// Return value 200 is set while the scan runs and 100 at its end, also after an exception.
void TAbstractScanThread::Execute() {
  SetReturnValue(200);
  progress_ = 0;
  lastTarget_ = 0;
  // Every link is closed first, so each scan opens its targets afresh.
  CloseAllLinks();
  const int count = static_cast<int>(requests_.size());
  for (int index = 0; index < count; ++index) {
    // After Terminate the remaining indices are passed over without sending, and progress stays
    // where it was until the final 100.
    if (Terminated()) continue;
    try {
      if (ShouldProcess(index)) {
        ProcessRequest(index);
        reportIndex_ = index;
        // ReportRequest runs on the main thread through Synchronize; it is left out once the
        // thread has been asked to stop.
        if (!Terminated()) Synchronize([this] { ReportRequest(); });
      }
      // The share done, rounded up: with 3 requests it reads 34, 67 and 100 after each. count is
      // at least 1 inside the loop, so there is no division by zero.
      progress_ = (index * 100 + 100 + count - 1) / count;
    } catch (const std::exception& error) {
      // A failing request ends the scan; what was found so far stays found.
      failure_ = error.what();
      break;
    } catch (...) {
      failure_ = "unknown exception";
      break;
    }
  }
  progress_ = 100;
  SetReturnValue(100);
}

// --- TScanThread ------------------------------------------------------------

namespace {

// One block of requests per settings entry, in the order of the entries.
std::vector<TRequestInfoRec> RequestsFromSettings(const TScanSettings& settings) {
  std::vector<TRequestInfoRec> requests;
  for (const TScanPortRec& entry : settings.Entries()) {
    AppendEntryRequests(entry, settings.ProtocolText(entry.Protocol), requests);
  }
  return requests;
}

}  // namespace

TScanThread::TScanThread(const TScanSettings& settings, const TScanEnvironment& environment)
    : TAbstractScanThread(RequestsFromSettings(settings), environment) {}

TScanThread::TScanThread(std::vector<TRequestInfoRec> requests, const TScanEnvironment& environment)
    : TAbstractScanThread(std::move(requests), environment) {}

// Decides from found_, the request of the last accepted device. One-device mode stops a serial
// port once a device was accepted on it, and a network address once a device was found at that IP.
// Multiple-devices mode always sends on another port; on the found port it drops the catch-all 43
// and any other protocol. For example, after a QLX device on COM3, a COM3 QLX request for 'd' is
// sent, while COM3 fieldbus requests and the COM3 '+' are not.
bool TScanThread::ShouldProcess(int index) {
  if (index < 0 || index >= static_cast<int>(requests_.size())) return false;
  const TRequestInfoRec& request = requests_[static_cast<std::size_t>(index)];
  switch (request.Mode) {
    case smNoScan: return false;
    case smOneDevice:
      if (IsNetworkProtocol(request.Protocol)) return request.Address != found_.Address;
      return request.Port != found_.Port;
    case smMultipleDevices:
      if (request.Port != found_.Port) return true;
      if (request.Address == static_cast<std::uint32_t>(kAnyQlxAddress)) return false;
      return request.Protocol == found_.Protocol;
    default: return true;
  }
}

// The catch-all requests (QLX '+' on a COM port, QLXTCP bus address 43 at an IP) are only needed
// while nothing has answered there. Any request on the same port, or with the same IP text
// ignoring case, that holds an answer and error 0 makes this false; every other request gives
// true.
bool TScanThread::NoDeviceYetOnTarget(int index) const {
  const TRequestInfoRec& request = requests_[static_cast<std::size_t>(index)];
  auto answered = [](const TRequestInfoRec& other) { return !other.Answer.empty() && other.Error == 0; };
  if (request.Protocol == dpQLX && request.Address == static_cast<std::uint32_t>(kAnyQlxAddress)) {
    for (const auto& other : requests_) {
      if (other.Port == request.Port && answered(other)) return false;
    }
  }
  if (request.Protocol == dpQLXTCP && request.BusAddress == kAnyQlxAddress) {
    for (const auto& other : requests_) {
      if (linkcommon::EqualsIgnoringCase(other.TargetText, request.TargetText) && answered(other)) return false;
    }
  }
  return true;
}

// Sets Skip on every request with the failed one's protocol and port, the failed one included, so
// a COM port that could not be opened is not tried again for that protocol.
void TScanThread::MarkTargetFailed(int index) {
  const TRequestInfoRec failed = requests_[static_cast<std::size_t>(index)];
  for (auto& request : requests_) {
    if (request.Protocol == failed.Protocol && request.Port == failed.Port) request.Skip = true;
  }
}

// Two decimals, e.g. 12.5 ms later gives "12.50".
std::string TScanThread::Elapsed(double startMs) const { return fmt::format("{:.2f}", timer_.ElapsedMs() - startMs); }

// Sends nothing for a skipped request or for a catch-all whose target already answered; Error and
// Answer are reset so a request that is sent carries no old result.
void TScanThread::ProcessRequest(int index) {
  if (index < 0 || index >= static_cast<int>(requests_.size()) || Terminated()) return;
  TRequestInfoRec& request = requests_[static_cast<std::size_t>(index)];
  if (request.Skip || !NoDeviceYetOnTarget(index)) return;
  request.Error = 0;
  request.Answer.clear();
  switch (request.Protocol) {
    case dpQLX:
    case dpDMB: {
      const TLinkTarget target{request.Protocol, request.Port, static_cast<std::int32_t>(request.Address),
                               request.Baudrate, {}, kAnyQlxAddress};
      // lastTarget_ holds the COM number of the previous serial request or the IP of a network
      // one, so the progress and error callbacks fire once per run of requests to the same port,
      // not once per address.
      const bool newTarget = request.Port != lastTarget_;
      if (newTarget && OnTargetProgress) {
        OnTargetProgress("COM" + std::to_string(request.Port) + " (" + request.ProtocolName + ")...");
      }
      // An open port is reused; when opening fails, the port is skipped from now on for this
      // protocol.
      const std::int32_t openError = links_.IsOpen(target) ? 0 : links_.Open(target);
      if (openError != 0) {
        request.Error = openError;
        MarkTargetFailed(index);
        if (newTarget && OnTargetError) OnTargetError("COM" + std::to_string(request.Port), false);
      } else {
        ProcessSerial(request);
      }
      lastTarget_ = request.Port;
      break;
    }
    case dpKTP:
    case dpPXTCP:
    case dpQLXTCP: ProcessNetwork(request); break;
    // Unknown protocols return before the rest, so they cost no wait.
    default: return;  // nothing is sent
  }
  // Waits requestRest_, 500 ms by default, after each request that was handled, unless the thread
  // was asked to stop.
  SleepUnlessTerminated(requestRest_);
}

void TScanThread::ProcessSerial(TRequestInfoRec& request) {
  const TLinkTarget target{request.Protocol, request.Port, static_cast<std::int32_t>(request.Address),
                           request.Baudrate, {}, kAnyQlxAddress};
  const double start = timer_.ElapsedMs();
  // If GetFullInfo throws, a fieldbus request keeps -1 here, while a QLX request keeps the 0 set
  // by ProcessRequest.
  if (request.Protocol == dpDMB) request.Error = -1;
  const TLinkAnswer answer = links_.GetFullInfo(target, linkOption_);
  request.Answer = answer.Text;
  request.Error = answer.Error;
  request.Duration = Elapsed(start);
  // Only a QLX answer with error 0 is parsed; the port count is asked for only when bit 0 of
  // SupportedFeatures1 is set, and it reads 0 when that query fails.
  if (request.Protocol == dpQLX) {
    if (request.Error != 0) return;
    request.PortCount = 0;
    const auto header = ReadQLXFullInfo(SplitFullInfo(request.Answer).Rest).Header;
    if ((header.SupportedFeatures1 & kThroughputFeature) != 0) {
      const TLinkAnswer ports = links_.GetPortCount(target);
      request.PortCount = ports.Error == 0 ? ports.Value : 0;
    }
    return;
  }
  // A fieldbus port is reset after a failed request; the request keeps its error.
  if (request.Error != 0) {
    // The port is closed and opened again; the result of the reopen is not checked.
    links_.Close(target);
    links_.Open(target);
  }
}

// The network target is named by the IP text and the bus address, not by Address; KTP and QLXTCP
// answers also get the throughput port count, PXTCP answers do not.
void TScanThread::ProcessNetwork(TRequestInfoRec& request) {
  const TLinkTarget target{request.Protocol, request.Port, 0, request.Baudrate, request.TargetText,
                           request.BusAddress};
  // Compares the IP value with lastTarget_, so consecutive requests to one address, such as the 27
  // bus addresses behind a gateway, report progress once.
  const bool newTarget = static_cast<std::int64_t>(request.Address) != lastTarget_;
  if (newTarget && OnTargetProgress) OnTargetProgress(request.TargetText + " (" + request.ProtocolName + ")...");
  const std::int32_t openError = links_.IsOpen(target) ? 0 : links_.Open(target);
  if (openError == 0) {
    const double start = timer_.ElapsedMs();
    request.Error = -1;
    const TLinkAnswer answer = links_.GetFullInfo(target, linkOption_);
    request.Answer = answer.Text;
    request.Error = answer.Error;
    request.Duration = Elapsed(start);
    if (request.Error == 0 && request.Protocol != dpPXTCP) {
      request.PortCount = 0;
      const auto header = ReadQLXFullInfo(SplitFullInfo(request.Answer).Rest).Header;
      if ((header.SupportedFeatures1 & kThroughputFeature) != 0) {
        const TLinkAnswer ports = links_.GetPortCount(target);
        request.PortCount = ports.Error == 0 ? ports.Value : 0;
      }
    }
  } else {
    // Failed connections are not skipped: the next request to the address tries again.
    request.Error = openError;
    if (newTarget && OnTargetError) OnTargetError(request.TargetText, true);
  }
  lastTarget_ = static_cast<std::int64_t>(request.Address);
}

// Handles the request at reportIndex_ on the main thread, and only when it holds an answer with
// error 0. The answer is replaced by its part after the sensor ID, and that shortened text is what
// found_ and later NoDeviceYetOnTarget see.
void TScanThread::ReportRequest() {
  if (Terminated() || reportIndex_ < 0 || reportIndex_ >= static_cast<int>(requests_.size())) return;
  TRequestInfoRec& request = requests_[static_cast<std::size_t>(reportIndex_)];
  if (request.Answer.empty() || request.Error != 0) return;
  TFullInfoParts parts = SplitFullInfo(request.Answer);
  request.Answer = parts.Rest;
  const std::string& identText = parts.SensorID;

  std::unique_ptr<TAbstractDevice> device;
  // QLX, KTP and QLXTCP answers are read as QLX info, fieldbus and PXTCP answers as DMB info; an
  // answer that fails its check is dropped without being counted.
  if (IsQlxFamily(request.Protocol)) {
    TQLXGeneralSensorInfoRec rec = ReadQLXFullInfo(parts.Rest);
    if (CheckQLXFullInfo(rec) != fiValid) return;
    ++foundCount_;
    found_ = request;
    // The device is counted and becomes found_ even without an OnDeviceFound, so ShouldProcess
    // still narrows the scan.
    if (!OnDeviceFound) return;
    // OnQLXInfo gets rec by reference before the device is built from it, so any change it makes
    // reaches the device.
    if (OnQLXInfo) OnQLXInfo(identText, rec);
    const std::string ipText = IntToIp(request.Address);
    switch (request.Protocol) {
      case dpQLX:
        device = std::make_unique<TQLXDevice>(request.Port, rec, identText, request.Baudrate, request.Address);
        break;
      case dpKTP: device = std::make_unique<TQLXTPDevice>(request.Port, rec, ipText, identText); break;
      // The QLXTCP case: the gateway device also gets the bus address the request was sent to.
      default: {
        auto gatewayDevice = std::make_unique<TQLXTCPDevice>(request.Port, rec, ipText, identText);
        gatewayDevice->SetGatewayBusAddress(static_cast<std::uint32_t>(request.BusAddress));
        device = std::move(gatewayDevice);
        break;
      }
    }
    // PortCount is 0 unless the throughput query succeeded.
    device->SetPortCount(request.PortCount);
  } else {
    TDMBGeneralSensorInfoRec rec = ReadDMBFullInfo(parts.Rest);
    if (CheckDMBFullInfo(rec) != fiValid) return;
    ++foundCount_;
    found_ = request;
    if (!OnDeviceFound) return;
    // As with OnQLXInfo, a change OnDMBInfo makes to rec reaches the device built from it.
    if (OnDMBInfo) OnDMBInfo(identText, rec);
    if (request.Protocol == dpDMB) {
      device = std::make_unique<TDMBDevice>(request.Port, rec, identText, request.Baudrate, request.Address);
    } else {
      device = std::make_unique<TPXTCPDevice>(request.Port, rec, IntToIp(request.Address), identText);
    }
  }
  // Ownership of the device passes to OnDeviceFound.
  OnDeviceFound(std::move(device));
}

// --- TContinueThread --------------------------------------------------------

TContinueThread::TContinueThread(const TDeviceList& devices, const std::function<std::string(int)>& protocolText,
                                 const TScanEnvironment& environment)
    : TScanThread(RequestsForDevices(devices, protocolText), environment) {
  // Links are closed already at construction, before Start, and again when Execute begins.
  CloseAllLinks();
}

}  // namespace quorta::core
