#pragma once
// The library-wide state of tcplink32: the connection table (256 slots found by
// the IPv4 key of their host, lowest slot first), the result text, the
// was-open flag of the connection rule, the trace, the line list of the last
// KTP log read and the transmit log. Calls into the library never overlap, so
// none of this is locked.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tcplink32/CommThread.h"
#include "linkcommon/LinkTrace.h"
#include "tcplink32/QlxTpConnector.h"

namespace tcplink {

inline constexpr int kSlotCount = 256;

class TConnectionTable {
 public:
  // OpenConnection_KTP: the lowest empty slot gets a connected connector.
  // Returns 0, or 32 when connecting failed (the host's lowest slot is then closed).
  int Open(const std::string& host, int port);
  // CloseConnection_KTP: closes and frees the lowest slot holding the host.
  void Close(const std::string& host);
  void CloseAll();
  // IsConnectionOpened_KTP: the liveness check; a dead connection is freed.
  bool IsOpened(const std::string& host, int port);
  // The connector of the lowest slot holding the host, or nullptr.
  TQlxTpMasterConnector* Find(const std::string& host);
  int UsedSlots() const;

  // Result text handed out by text exports; valid until the next call.
  const char* Result(std::string text);
  linkcommon::TraceList& Trace() { return trace_; }
  std::vector<std::string>& LogLines() { return logLines_; }
  std::string& TransmitLog() { return transmitLog_; }
  bool& WasOpen() { return wasOpen_; }

  // The background log read of GetDeviceLogDataBlock_KTP_New, if any.
  TCommThread* CommThread() { return commThread_.get(); }
  void StartCommThread(TQlxTpMasterConnector& connector, std::int32_t logNumber, std::size_t bytesPerLine);
  void EndCommThread() { commThread_.reset(); }

 private:
  struct Slot {
    std::uint32_t key = 0;
    std::unique_ptr<TQlxTpMasterConnector> connector;
  };
  int FindSlot(const std::string& host) const;
  void Free(Slot& slot);

  std::array<Slot, kSlotCount> slots_;
  std::string result_;
  linkcommon::TraceList trace_;
  std::vector<std::string> logLines_;
  std::string transmitLog_;
  bool wasOpen_ = false;
  std::unique_ptr<TCommThread> commThread_;
};

TConnectionTable& Connections();

// The connection rule around one request: clears the result, sets err 0, opens
// the connection when it is not open, finds the slot, and on destruction closes
// a connection that the request opened (unless told to keep it) and writes the
// trace to the log.
class TRequest {
 public:
  TRequest(const char* name, const char* host, std::int32_t port, std::int32_t* err);
  ~TRequest();
  TRequest(const TRequest&) = delete;
  TRequest& operator=(const TRequest&) = delete;

  // The connector, or nullptr when there is no connection (err is then 32).
  TQlxTpMasterConnector* Connector() { return connector_; }
  void SetError(int code);
  int Error() const { return err_ != nullptr ? *err_ : 0; }
  const std::string& Host() const { return host_; }
  int Port() const { return port_; }
  // For requests that leave a connection they opened themselves open.
  void KeepOpen() { keepOpen_ = true; }
  // Closes now, when this request opened the connection.
  void CloseIfOpenedHere();

 private:
  const char* name_;
  std::string host_;
  int port_;
  std::int32_t* err_;
  std::int32_t localErr_ = 0;
  TQlxTpMasterConnector* connector_ = nullptr;
  bool keepOpen_ = false;
  bool closed_ = false;
};

}  // namespace tcplink
