#pragma once
// The one place where a protocol number chooses a link library: QLX serial
// goes to serlink32, DIN-Messbus to fieldbus32, the network protocols (KTP,
// PXTCP, QLXTCP) to the network link library. Scanning, measuring and the
// preparation of a recording call the links only through TLinks, so tests can
// put a scripted bus in their place.
//
// Texts given to and returned by TLinks are the library's 8-bit texts
// (Windows-1252); callers convert device texts at this edge.

#include <cstdint>
#include <string>

namespace quorta::inline devices {
class TAbstractDevice;
}  // namespace quorta::devices

namespace quorta::inline core {

// Where a call goes. Serial protocols use Port (COM number), BusAddress
// (character code or fieldbus address) and Baudrate; network protocols use
// IpText and Port (TCP port), QLXTCP also GatewayBusAddress.
struct TLinkTarget {
  int Protocol = 0;  // low 7 bits are used
  int Port = 0;
  std::int32_t BusAddress = 0;
  int Baudrate = 9600;
  std::string IpText;
  std::int32_t GatewayBusAddress = 43;
};

// What a request brings back: the text (copied out of the library's buffer),
// the two state values of a measuring call and the error code (0 = success).
struct TLinkAnswer {
  std::string Text;
  std::int32_t StateByte = -1;
  std::int32_t StateCode = -1;
  std::int32_t Value = 0;  // the number a counting call returns (port count)
  std::int32_t Error = 0;
};

class TLinks {
 public:
  virtual ~TLinks() = default;

  // Serial: the COM port is open; network: a connection to (IpText, Port) is open.
  virtual bool IsOpen(const TLinkTarget& target) = 0;
  // Opens the port (QLX with the target's baud rate) or the connection; the error code.
  virtual std::int32_t Open(const TLinkTarget& target) = 0;
  // Closes the port or the connection; the error code.
  virtual std::int32_t Close(const TLinkTarget& target) = 0;
  // Closes every port and connection, fieldbus first, then QLX, then network.
  virtual void CloseAll() = 0;

  // The identification (full-info) text.
  virtual TLinkAnswer GetFullInfo(const TLinkTarget& target, std::int32_t linkOption) = 0;
  // The port count of a gateway in throughput mode (QLX serial, KTP, QLXTCP;
  // other protocols answer error 34 "no device found").
  virtual TLinkAnswer GetPortCount(const TLinkTarget& target) = 0;
  // Measuring values and state for the request text.
  virtual TLinkAnswer GetMeasuringValues(const TLinkTarget& target, std::int32_t linkOption,
                                         const std::string& request) = 0;
  // Puts a DIN-Messbus device into measuring state (mode 0); the error code.
  virtual std::int32_t SetMeasuringState(const TLinkTarget& target) = 0;
};

// Where a device's calls go.
TLinkTarget LinkTargetOf(const TAbstractDevice& device);
// The target's protocol number without its flag bits.
int ProtocolOf(const TLinkTarget& target);
// A library's text copied out of its buffer (none gives an empty text).
std::string CopyLinkText(const char* text);
// The answer of a call that the target's protocol does not offer.
TLinkAnswer UnsupportedAnswer();

// The link libraries themselves. Calls into one library must not overlap:
// only one scan or measuring thread talks to the links at a time.
TLinks& LibraryLinks();

}  // namespace quorta::core
