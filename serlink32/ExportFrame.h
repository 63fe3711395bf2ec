#pragma once
// What every device export of serlink32 shares around its exchanges: no
// exception crosses the C boundary, a call's body runs only on a ready port,
// and a request refused on its arguments touches no port.

#include <cstdint>

#include "linkcommon/LinkErrors.h"
#include "serlink32/PortTable.h"

namespace serlink {

inline void SetOut(std::int32_t* out, std::int32_t value) {
  if (out != nullptr) *out = value;
}

// Runs an export's body with the call pattern; any exception is an aborted exchange.
template <typename Body>
void RunCall(TExportCall& call, Body&& body) {
  if (!call.PortReady()) return;
  try {
    body();
  } catch (...) {
    call.SetError(linkcommon::errReceive);
  }
}

// A request refused before any port is touched.
inline void RefuseCall(const char* name, std::int32_t port, std::int32_t* err, int code) {
  Ports().Result({});
  Ports().Trace().Clear();
  if (err != nullptr) *err = code;
  Ports().TraceError(port, code);
  Ports().Trace().Flush(name, code);
}

// Exports never let an exception cross the C boundary.
template <typename Result, typename Body>
Result Exported(std::int32_t* err, Result fallback, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    if (err != nullptr) *err = linkcommon::errReceive;
    return fallback;
  }
}

inline const char* ExportedText(std::int32_t* err, auto&& body) noexcept {
  return Exported<const char*>(err, "", [&] { return Ports().Result(body()); });
}

}  // namespace serlink
