#pragma once
// TCommThread: reads a whole KTP log (measurement data part) in the background
// into hex lines. The connector belongs to a connection-table slot; the caller
// leaves it alone until the thread reports state 100.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tcplink {

class TQlxTpMasterConnector;

class TCommThread {
 public:
  static constexpr int kRunning = 200;
  static constexpr int kDone = 100;

  TCommThread(TQlxTpMasterConnector& connector, std::int32_t logNumber, std::size_t bytesPerLine);
  ~TCommThread();  // waits for the body to end
  TCommThread(const TCommThread&) = delete;
  TCommThread& operator=(const TCommThread&) = delete;

  int State() const { return state_; }
  int Progress() const { return progress_; }
  bool Finished() const { return state_ == kDone; }
  // Valid once Finished().
  const std::vector<std::string>& Lines() const { return lines_; }
  const TQlxTpMasterConnector* Connector() const { return connector_; }

 private:
  void Body();

  TQlxTpMasterConnector* connector_;
  std::int32_t logNumber_;
  std::size_t bytesPerLine_;
  std::vector<std::string> lines_;
  std::atomic<int> state_{0};
  std::atomic<int> progress_{0};
  std::thread thread_;
};

}  // namespace tcplink
