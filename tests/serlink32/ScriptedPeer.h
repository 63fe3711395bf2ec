#pragma once
// A scripted device on the other end of a pseudo-terminal: the serial library
// opens the slave side as COM<n> (through a temporary comports.ini), the peer
// reads request frames on the master side, records every byte and answers with
// whatever the test's responder returns.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "linkcommon/KodraFrame.h"
#include "linkcommon/QlxFrame.h"

namespace serlink_test {

using Bytes = std::vector<std::uint8_t>;

class ScriptedPeer {
 public:
  // Answer bytes to write for a request (empty: stay silent).
  using Responder = std::function<Bytes(const linkcommon::qlx::Frame&)>;

  explicit ScriptedPeer(int comNumber);
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  void SetResponder(Responder responder);
  // KODRA request frames are answered by this one (bytes to write; empty: silent).
  using KodraResponder = std::function<Bytes(const linkcommon::kodra::Frame&)>;
  void SetKodraResponder(KodraResponder responder);
  // Echoing interface: every received byte goes back before the answer.
  void SetEcho(bool echo) { echo_ = echo; }
  // Closes the master side after the next request frame, as a vanished device.
  void HangUpAfterNextRequest() { hangUpAfterRequest_ = true; }

  Bytes ReceivedBytes() const;
  std::vector<linkcommon::qlx::Frame> Requests() const;
  void ClearRecord();

  // What the library wrote to its log file (QUORTA_LINK_LOG) so far.
  std::string LinkLog() const;
  const std::string& SlavePath() const { return slavePath_; }
  const std::filesystem::path& Folder() const { return folder_; }
  int ComNumber() const { return comNumber_; }

 private:
  void Run();

  int comNumber_;
  int masterFd_ = -1;
  int slaveFd_ = -1;  // kept open so the master never sees a hang-up between calls
  std::string slavePath_;
  std::filesystem::path folder_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> echo_{false};
  std::atomic<bool> hangUpAfterRequest_{false};
  mutable std::mutex mutex_;
  Responder responder_;
  KodraResponder kodraResponder_;
  Bytes received_;
  std::vector<linkcommon::qlx::Frame> requests_;
  std::thread thread_;
};

// The answer of a KODRA device at `address` to a request, with this payload.
Bytes KodraAnswer(const linkcommon::kodra::Frame& request, std::uint8_t address, const Bytes& payload);

// Answer frame helpers.
Bytes Answer(std::uint8_t command, const Bytes& data);
Bytes AnswerWithBadChecksum(std::uint8_t command, const Bytes& data);

}  // namespace serlink_test
