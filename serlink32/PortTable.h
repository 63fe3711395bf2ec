#pragma once
// The library-wide state every export shares: the table of open ports, the
// result buffer that returned texts live in, the trace list and the answer
// buffer. The library takes no locks; its callers serialise their calls.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "serlink32/Com3Connector.h"
#include "linkcommon/LinkTrace.h"
#include "linkcommon/LogCodec.h"

namespace serlink {

inline constexpr int kPortCount = 255;
inline constexpr std::size_t kExchangeBufferSize = 256;

class TPortTable {
 public:
  TPortTable() = default;
  TPortTable(const TPortTable&) = delete;
  TPortTable& operator=(const TPortTable&) = delete;
  ~TPortTable();

  static bool ValidPort(int port) { return port >= 1 && port <= kPortCount; }

  // Opens the port at the baud rate (none: the rate its COM map entry calls
  // for), replacing an existing entry. Returns the error code: 0 or 8. The
  // entry stays, with its port closed, when opening fails.
  int Open(int port, std::optional<int> baud);
  // Puts a ready connector into the entry (a line from memory in tests and the fuzzer).
  void Adopt(int port, std::unique_ptr<TCom3Connector> connector);
  // Closes and removes the entry; a port without an entry is left alone.
  void Close(int port);
  void CloseAll();
  bool IsOpen(int port) const;
  TCom3Connector* Connector(int port);

  linkcommon::TraceList& Trace() { return trace_; }
  // Copies the text into the result buffer and returns it zero-terminated.
  const char* Result(std::string text);
  std::array<std::uint8_t, kExchangeBufferSize>& Answer() { return answer_; }

  // The one log transfer of the library: the bytes received but not yet
  // formatted, kept between block calls.
  linkcommon::TLogBlockDecoder& LogTransfer() { return logTransfer_; }

  // Appends "(COM <port>: ERROR <code>)" and resets the port's byte time-out.
  void TraceError(int port, int code);

 private:
  std::array<std::unique_ptr<TCom3Connector>, kPortCount> ports_;
  std::string result_;
  linkcommon::TraceList trace_;
  std::array<std::uint8_t, kExchangeBufferSize> answer_{};
  linkcommon::TLogBlockDecoder logTransfer_;
};

// The library's one port table, alive from load to unload (unloading closes every port).
TPortTable& Ports();

// One export call on a port: resets err, result and trace; opens the port when
// it was not open and closes it again at the end; hands the trace to the log.
class TExportCall {
 public:
  enum class PortOpening { automatic, mustBeOpen };
  TExportCall(const char* exportName, std::int32_t port, std::int32_t* err, int byteTimeoutMs = 1000,
              PortOpening opening = PortOpening::automatic);
  TExportCall(const TExportCall&) = delete;
  TExportCall& operator=(const TExportCall&) = delete;
  ~TExportCall();

  bool PortReady() const { return connector_ != nullptr; }
  TCom3Connector& Connector() { return *connector_; }
  int Error() const { return *err_; }
  void SetError(int code) { *err_ = code; }
  std::array<std::uint8_t, kExchangeBufferSize>& Answer() { return Ports().Answer(); }

  // One QLX exchange with a cleared answer buffer.
  ExchangeResult Exchange(std::uint8_t command, std::span<const std::uint8_t> data, std::uint8_t destination);

  // One KODRA exchange with a cleared answer buffer: the code and the answer payload.
  struct KodraAnswer {
    int code = excOk;
    std::span<const std::uint8_t> payload;
  };
  KodraAnswer Kodra(std::uint8_t destination, std::uint8_t function, std::uint8_t subCode,
                    std::span<const std::uint8_t> payload);

 private:
  const char* name_;
  std::int32_t port_;
  std::int32_t* err_;
  std::int32_t ownErr_ = 0;
  bool openedHere_ = false;
  TCom3Connector* connector_ = nullptr;
};

// Raises the whole process to high priority for a call's duration, best-effort,
// and sets it back to normal afterwards.
class TProcessPriorityRaise {
 public:
  TProcessPriorityRaise();
  ~TProcessPriorityRaise();
  TProcessPriorityRaise(const TProcessPriorityRaise&) = delete;
  TProcessPriorityRaise& operator=(const TProcessPriorityRaise&) = delete;
};

}  // namespace serlink
