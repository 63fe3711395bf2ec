/*
 * Reads, checks and writes a gateway's Ethernet settings as the carriage-return text the gateway
 * uses. ParseGatewaySettings splits that text into groups of four lines, and GatewaySettingsText
 * builds it back from the three dotted addresses. CheckGatewaySettings decides whether OK may
 * write. WriteGatewaySettings and RestoreGatewayThroughput each hold a TGatewayConnection for the
 * length of the call. The connection opens a link only when none is open, and closes only a link
 * it opened itself.
 */
#include "devicetasks/GatewayNetSettings.h"

#include "acquisition/ScanSettings.h"
#include "tcplink32/tcplink32.h"

#include <cstdint>
#include <vector>

namespace quorta::inline core {
namespace {

constexpr std::int32_t kGatewayItself = 43;  // '+'
constexpr std::int32_t kFirstThroughputPort = 1;
constexpr int kValuesPerAddress = 4;
constexpr std::size_t kMinLineEnds = 11;

// A last piece that has no '\r' after it still becomes a line. A text ending in '\r' gives no
// empty last line: "1\r2\r" gives "1" and "2".
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\r');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Reads lines[first] to lines[first + 3], so the caller must make sure four lines remain from
// first.
std::string Joined(const std::vector<std::string_view>& lines, std::size_t first) {
  std::string address;
  for (std::size_t i = first; i < first + kValuesPerAddress; ++i) {
    if (i > first) address += '.';
    address += lines[i];
  }
  return address;
}

// A connection to the gateway for one job: opened unless it is open already
// (then its owner keeps it), closed at the end only when opened here.
class TGatewayConnection {
 public:
  TGatewayConnection(const std::string& ip, int port) : ip_(ip), port_(port) {
    // An open link belongs to someone else, so neither opened_ nor failed_ is set and the
    // destructor leaves that link open.
    if (IsConnectionOpened_KTP(ip_.c_str(), port_) != 0) return;
    std::int32_t err = 0;
    OpenConnection_KTP(ip_.c_str(), port_, &err);
    opened_ = err == 0;
    failed_ = err != 0;
  }
  ~TGatewayConnection() {
    if (!opened_) return;
    std::int32_t err = 0;
    CloseConnection_KTP(ip_.c_str(), &err);
  }
  TGatewayConnection(const TGatewayConnection&) = delete;
  TGatewayConnection& operator=(const TGatewayConnection&) = delete;

  bool Failed() const { return failed_; }

  bool ThroughputOn() const {
    std::int32_t err = 0;
    const std::int32_t port = SetThroughputMode_QLXTCP(ip_.c_str(), port_, kGatewayItself, kFirstThroughputPort, &err);
    // Only a port from 1 to 16 with no error counts as throughput mode being on.
    return err == 0 && port >= 1 && port <= 16;
  }

 private:
  std::string ip_;
  int port_;
  bool opened_ = false;
  bool failed_ = false;
};

}  // namespace

std::optional<TGatewayEthernet> ParseGatewaySettings(std::string_view text) {
  std::size_t lineEnds = 0;
  for (char c : text) lineEnds += c == '\r' ? 1 : 0;
  // Eleven line ends with text after the last one give twelve lines and all three addresses.
  // Eleven that end the text give eleven lines, so the default gateway stays empty.
  if (lineEnds < kMinLineEnds) return std::nullopt;
  const auto lines = Lines(text);
  TGatewayEthernet settings;
  // The loop runs only over whole groups of four, so Joined never reads past the end.
  for (std::size_t group = 0; (group + 1) * kValuesPerAddress <= lines.size(); ++group) {
    const std::string address = Joined(lines, group * kValuesPerAddress);
    if (group == 0) settings.IpAddress = address;
    else if (group == 1) settings.NetMask = address;
    else settings.DefaultGateway = address;
  }
  return settings;
}

std::string GatewaySettingsText(const TGatewayEthernet& settings) {
  std::string text;
  for (const std::string* address : {&settings.IpAddress, &settings.NetMask, &settings.DefaultGateway}) {
    for (char c : *address) text += c == '.' ? '\r' : c;
    text += '\r';
  }
  return text;
}

bool IsValidGatewayAddress(std::string_view ip) {
  return IsValidIpAndPort(std::string(ip) + ":" + std::to_string(kGatewayCheckPort));
}

int CheckGatewaySettings(const TGatewayEthernet& edited, const TGatewayEthernet& read) {
  // Compares the built texts, not the fields, so the check sees exactly what would be written.
  if (GatewaySettingsText(edited) == GatewaySettingsText(read)) return kTextAddressUnchangedOrInvalid;
  if (IsValidGatewayAddress(edited.IpAddress) && IsValidIp(edited.NetMask) && IsValidIp(edited.DefaultGateway))
    return 0;
  return kTextInvalidAddresses;
}

bool WriteGatewaySettings(const std::string& ip, const std::string& settingsText, int port) {
  const TGatewayConnection connection(ip, port);
  if (connection.Failed()) return false;
  std::int32_t err = 0;
  const std::int32_t written = SetGWA5Ethernet_QLXTCP(ip.c_str(), port, settingsText.c_str(), &err);
  if (err != 0 || written != 1) return false;
  // The write already succeeded, so a failed switch back to throughput mode does not change the
  // result.
  connection.ThroughputOn();
  return true;
}

bool RestoreGatewayThroughput(const std::string& ip, int port) {
  const TGatewayConnection connection(ip, port);
  return !connection.Failed() && connection.ThroughputOn();
}

}  // namespace quorta::core
