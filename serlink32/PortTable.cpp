/*
 * Owns one process-wide table of serial connectors, one slot per COM number 1 to 255 at index port
 * minus one, plus the result text, trace and answer buffer all exports share. Open chooses device
 * path and baud rate from the COM map. TExportCall wraps each export: it resets err, result and
 * trace, opens the port on demand, and runs exchanges into the cleared answer buffer. On
 * destruction it traces the error, flushes the trace and closes a port it opened.
 */
#include "serlink32/PortTable.h"

#include <sys/resource.h>

#include <algorithm>

#include "linkcommon/ComPortMap.h"
#include "linkcommon/LinkErrors.h"

namespace serlink {
namespace {

constexpr int kHighPriorityNice = -10;
constexpr int kSlowBaud = 9600;
constexpr int kBridgeBaud = 460800;

}  // namespace

TPortTable& Ports() {
  // Function-local static, built on first use; its destructor closes every port and sets the
  // process nice value to 0.
  static TPortTable table;
  return table;
}

TPortTable::~TPortTable() {
  CloseAll();
  setpriority(PRIO_PROCESS, 0, 0);
}

int TPortTable::Open(int port, std::optional<int> requestedBaud) {
  if (!ValidPort(port)) {
    TraceError(port, linkcommon::errComPortBlocked);
    return linkcommon::errComPortBlocked;
  }
  // The old entry is destroyed and a fresh connector stored before opening, so a failed open
  // leaves an entry whose port is closed.
  Close(port);
  auto& entry = ports_[static_cast<std::size_t>(port - 1)];
  entry = std::make_unique<TCom3Connector>();
  entry->SetTrace(&trace_);

  const auto map = linkcommon::ComPortMap::Load(linkcommon::ComPortsIniPath(linkcommon::ThisModuleDir()));
  const auto* mapped = map.Find(port);
  const bool fastBridge = mapped != nullptr && linkcommon::ComPortMap::IsFastBridgeDriver(mapped->driver);
  // An explicit rate always wins; otherwise a port mapped to a fast bridge driver gets 460800 baud
  // and every other port gets 9600.
  const int baud = requestedBaud.value_or(fastBridge ? kBridgeBaud : kSlowBaud);

  bool opened = false;
  if (mapped == nullptr) {
    trace_.Add(" OPEN PORT: COM " + std::to_string(port) + ", " + std::to_string(baud));
    trace_.Add("Did not open com port");
    trace_.Add("COM" + std::to_string(port) + " is not mapped to a device (comports.ini or a present serial port)");
  } else {
    opened = entry->OpenPort(port - 1, mapped->devicePath, baud);
  }
  if (!opened) {
    TraceError(port, linkcommon::errComPortBlocked);
    return linkcommon::errComPortBlocked;
  }
  entry->SetTimeout(TCom3Connector::kDefaultTimeoutMs);
  return linkcommon::errNone;
}

void TPortTable::Adopt(int port, std::unique_ptr<TCom3Connector> connector) {
  if (!ValidPort(port)) return;
  connector->SetTrace(&trace_);
  // For an invalid port the connector is not stored and is destroyed on return.
  ports_[static_cast<std::size_t>(port - 1)] = std::move(connector);
}

void TPortTable::Close(int port) {
  if (!ValidPort(port)) return;
  ports_[static_cast<std::size_t>(port - 1)].reset();
}

void TPortTable::CloseAll() {
  for (int port = 1; port <= kPortCount; ++port) Close(port);
}

bool TPortTable::IsOpen(int port) const {
  if (!ValidPort(port)) return false;
  const auto& entry = ports_[static_cast<std::size_t>(port - 1)];
  return entry != nullptr && entry->IsOpen();
}

TCom3Connector* TPortTable::Connector(int port) {
  return ValidPort(port) ? ports_[static_cast<std::size_t>(port - 1)].get() : nullptr;
}

const char* TPortTable::Result(std::string text) {
  // The pointer stays valid until the next Result call, and every TExportCall makes one.
  result_ = std::move(text);
  return result_.c_str();
}

void TPortTable::TraceError(int port, int code) {
  trace_.Add("(COM " + std::to_string(port) + ": ERROR " + std::to_string(code) + ")");
  if (auto* connector = Connector(port)) connector->SetTimeout(TCom3Connector::kDefaultTimeoutMs);
}

// A null err is redirected to ownErr_, so the code can always be written and read.
TExportCall::TExportCall(const char* exportName, std::int32_t port, std::int32_t* err, int byteTimeoutMs,
                         PortOpening opening)
    : name_(exportName), port_(port), err_(err != nullptr ? err : &ownErr_) {
  *err_ = linkcommon::errNone;
  Ports().Result({});
  Ports().Trace().Clear();
  if (!Ports().IsOpen(port) && opening == PortOpening::mustBeOpen) {
    *err_ = linkcommon::errReceive;
    return;
  }
  if (!Ports().IsOpen(port)) {
    // Set before Open, so the destructor also removes the entry a failed open leaves behind.
    openedHere_ = true;
    if (Ports().Open(port, std::nullopt) != linkcommon::errNone) {
      *err_ = linkcommon::errComPortBlocked;
      return;
    }
  }
  // Reached only with an open port; both early returns leave connector_ null, which PortReady
  // reports.
  connector_ = Ports().Connector(port);
  connector_->SetTimeout(byteTimeoutMs);
}

TExportCall::~TExportCall() {
  if (*err_ != linkcommon::errNone) Ports().TraceError(port_, *err_);
  Ports().Trace().Flush(name_, *err_);
  if (openedHere_) Ports().Close(port_);
}

ExchangeResult TExportCall::Exchange(std::uint8_t command, std::span<const std::uint8_t> data,
                                     std::uint8_t destination) {
  auto& answer = Answer();
  // Clearing first makes bytes past a short answer read as zero, not as an earlier answer.
  answer.fill(0);
  return connector_->Exchange(command, data, destination, answer);
}

TExportCall::KodraAnswer TExportCall::Kodra(std::uint8_t destination, std::uint8_t function, std::uint8_t subCode,
                                            std::span<const std::uint8_t> payload) {
  auto& answer = Answer();
  answer.fill(0);
  // The length starts at payload size plus 6, which is 10 for a 4-byte payload. Its value after
  // KodraExchange sets the returned payload span's length.
  TCom3Connector::KodraFrameFields fields{subCode, static_cast<int>(payload.size() + 6)};
  const int code = connector_->KodraExchange(destination, function, fields, payload, answer);
  return {code, std::span<const std::uint8_t>(answer.data(), static_cast<std::size_t>(fields.length))};
}

// Nice value -10 with the result ignored; the destructor sets 0, not the earlier value.
TProcessPriorityRaise::TProcessPriorityRaise() { setpriority(PRIO_PROCESS, 0, kHighPriorityNice); }

TProcessPriorityRaise::~TProcessPriorityRaise() { setpriority(PRIO_PROCESS, 0, 0); }

}  // namespace serlink
