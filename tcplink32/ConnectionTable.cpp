/*
 * Holds the library's one connection table and the request wrapper that opens and closes
 * connections around each export. Slots are matched by the integer key HostKey derives from the
 * host text, and every lookup returns the lowest matching slot. Free is the one path that tears a
 * slot down: it first ends a background log read bound to that connector, then disconnects and
 * clears the key. TRequest stores in the table-wide was-open flag whether its connection existed
 * before it, and its destructor closes only a connection it opened, then flushes and clears the
 * trace.
 */
#include "tcplink32/ConnectionTable.h"

#include "tcplink32/HostKey.h"
#include "linkcommon/LinkErrors.h"

namespace tcplink {

// Function-local static: built on first use and shared by every export for the life of the
// library.
TConnectionTable& Connections() {
  static TConnectionTable table;
  return table;
}

// Returns the first occupied slot whose key equals the host's key, or -1; empty slots are skipped
// whatever their key holds.
int TConnectionTable::FindSlot(const std::string& host) const {
  const std::uint32_t key = HostKey(host);
  for (int i = 0; i < kSlotCount; ++i)
    if (slots_[static_cast<std::size_t>(i)].connector && slots_[static_cast<std::size_t>(i)].key == key) return i;
  return -1;
}

TQlxTpMasterConnector* TConnectionTable::Find(const std::string& host) {
  const int index = FindSlot(host);
  return index < 0 ? nullptr : slots_[static_cast<std::size_t>(index)].connector.get();
}

int TConnectionTable::UsedSlots() const {
  int used = 0;
  for (const auto& slot : slots_) used += slot.connector ? 1 : 0;
  return used;
}

void TConnectionTable::StartCommThread(TQlxTpMasterConnector& connector, std::int32_t logNumber,
                                       std::size_t bytesPerLine) {
  commThread_ = std::make_unique<TCommThread>(connector, logNumber, bytesPerLine);
}

void TConnectionTable::Free(Slot& slot) {
  // A background read on this connector ends before the connector goes.
  if (commThread_ && commThread_->Connector() == slot.connector.get()) commThread_.reset();
  // Both time-outs are set to 0 before Disconnect, and the connected flag is cleared so the
  // connector reads as down until it is destroyed.
  if (slot.connector) {
    auto& client = slot.connector->Client();
    client.SetReadTimeoutMs(0);
    client.SetConnectTimeoutMs(0);
    client.Disconnect();
    slot.connector->SetConnectedFlag(false);
  }
  // Destroys the connector; with key 0 this puts the slot back in the state Open looks for.
  slot.connector.reset();
  slot.key = 0;
}

// Takes the first empty slot and never checks whether the host is already held, so repeated opens
// can fill several slots with one key.
int TConnectionTable::Open(const std::string& host, int port) {
  for (auto& slot : slots_) {
    if (slot.connector) continue;
    slot.connector = std::make_unique<TQlxTpMasterConnector>(&trace_);
    slot.key = HostKey(host);
    auto& client = slot.connector->Client();
    client.SetReadTimeoutMs(kDefaultReadTimeoutMs);
    trace_.Add("CONNECT " + host + ":" + std::to_string(port));
    // The connect time-out bounds this call; the read time-out set above applies to later
    // exchanges.
    const bool connected = client.Connect(host, port, kConnectTimeoutMs);
    slot.connector->SetConnectedFlag(connected);
    if (connected) return linkcommon::errNone;
    trace_.Add("connect failed");
    // The slot just made goes, not the lowest one holding the same host: a
    // failed open leaves no slot behind and takes no other connection with it.
    Free(slot);
    return linkcommon::errNoConnection;
  }
  return linkcommon::errNone;  // every slot is taken: nothing opened, nothing reported
}

void TConnectionTable::Close(const std::string& host) {
  const int index = FindSlot(host);
  if (index >= 0) Free(slots_[static_cast<std::size_t>(index)]);
}

void TConnectionTable::CloseAll() {
  for (auto& slot : slots_) Free(slot);
}

// Hosts with key 0 and ports outside 1..65534 report not opened without touching the table; a dead
// connector found here is freed, so the next request opens afresh.
bool TConnectionTable::IsOpened(const std::string& host, int port) {
  if (HostKey(host) == 0 || port < 1 || port > 65534) return false;
  const int index = FindSlot(host);
  if (index < 0) return false;
  auto& slot = slots_[static_cast<std::size_t>(index)];
  if (slot.connector->Alive()) return true;
  trace_.Add("connection to " + host + " found dead");
  Free(slot);
  return false;
}

// The text is kept in the table so the returned pointer stays valid until the next call replaces
// result_.
const char* TConnectionTable::Result(std::string text) {
  result_ = std::move(text);
  return result_.c_str();
}

// A null err is redirected to localErr_, so every later write through err_ has a target. The
// was-open flag is recorded before any open; the destructor relies on it to decide whether to
// close.
TRequest::TRequest(const char* name, const char* host, std::int32_t port, std::int32_t* err)
    : name_(name), host_(host != nullptr ? host : ""), port_(port), err_(err != nullptr ? err : &localErr_) {
  auto& table = Connections();
  table.Result({});
  table.Trace().Clear();
  table.Trace().Add("host " + host_ + ":" + std::to_string(port_));
  *err_ = 0;
  table.WasOpen() = table.IsOpened(host_, port_);
  if (!table.WasOpen() && table.Open(host_, port_) != linkcommon::errNone) {
    *err_ = linkcommon::errNoConnection;
    return;
  }
  // Find can still miss after Open returned errNone, since Open also returns errNone when every
  // slot is taken and nothing was opened.
  connector_ = table.Find(host_);
  if (connector_ == nullptr) *err_ = linkcommon::errNoConnection;
}

void TRequest::SetError(int code) { *err_ = code; }

// closed_ makes this run at most once, whether an export calls it early or the destructor does.
void TRequest::CloseIfOpenedHere() {
  if (closed_) return;
  closed_ = true;
  if (!Connections().WasOpen()) Connections().Close(host_);
  connector_ = nullptr;
}

// With keepOpen_ a connection opened here stays in the table; the trace is flushed under the
// request's name with the final err either way.
TRequest::~TRequest() {
  if (!keepOpen_) CloseIfOpenedHere();
  Connections().Trace().Flush(name_, *err_);
  Connections().Trace().Clear();
}

}  // namespace tcplink
