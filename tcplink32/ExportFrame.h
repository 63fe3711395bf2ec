#pragma once
// What every export of tcplink32 shares: no exception crosses the C boundary,
// requests run inside the connection rule (TRequest), and little-endian
// helpers for building requests and reading answers.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tcplink32/ConnectionTable.h"
#include "linkcommon/LinkErrors.h"

namespace tcplink {

inline void SetOut(std::int32_t* out, std::int32_t value) {
  if (out != nullptr) *out = value;
}

// Runs an export's body; an escaping exception reports `code` and the fallback.
template <typename Result, typename Body>
Result Guarded(std::int32_t* err, int code, Result fallback, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    SetOut(err, code);
    return fallback;
  }
}

// A text export: the body builds the text, which is handed out from the result buffer.
template <typename Body>
const char* TextExport(std::int32_t* err, Body&& body) noexcept {
  try {
    return Connections().Result(body());
  } catch (...) {
    SetOut(err, linkcommon::errNoConnection);
    try {
      return Connections().Result({});
    } catch (...) {
      return "";
    }
  }
}

// A request refused on its arguments alone, before any connection is looked
// for or opened: nothing is sent, the result is empty and err holds `code`.
inline void RefuseRequest(const char* name, const char* host, std::int32_t* err, int code) {
  auto& table = Connections();
  table.Result({});
  table.Trace().Clear();
  table.Trace().Add(std::string("host ") + (host != nullptr ? host : "") + ": refused before connecting");
  SetOut(err, code);
  table.Trace().Flush(name, code);
  table.Trace().Clear();
}

// A request under the connection rule: body(request, connector) runs only
// when the connection is there; an exception inside gives `failureCode`.
template <typename Result, typename Body>
Result UnderRule(const char* name, const char* host, std::int32_t port, std::int32_t* err, Result fallback,
                 Body&& body, int failureCode = linkcommon::errNoConnection) {
  TRequest request(name, host, port, err);
  if (request.Connector() == nullptr) return fallback;
  try {
    return body(request, *request.Connector());
  } catch (...) {
    request.SetError(failureCode);
    return fallback;
  }
}

// Waits while an exchange is in progress on the connector; true when it is idle.
bool PassIdleGate(TQlxTpConnector& connector);

inline void PutU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

inline std::uint16_t U16At(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (offset + 2 > bytes.size()) return 0;
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::int32_t S32At(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (offset + 4 > bytes.size()) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(U16At(bytes, offset)) |
                                   (static_cast<std::uint32_t>(U16At(bytes, offset + 2)) << 16));
}


}  // namespace tcplink
