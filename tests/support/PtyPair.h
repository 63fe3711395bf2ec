#pragma once
// A pseudo-terminal pair for scripted-peer tests: the code under test opens
// SlavePath() like a serial port, the test plays the device on the master.
// The pair keeps the slave open itself in raw mode, so the line settings stay
// raw and the master sees no hang-up while the client closes and reopens.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tests/support/FdIo.h"

namespace quorta::testsupport {

class PtyPair {
 public:
  // Throws std::system_error when no pseudo-terminal can be had.
  PtyPair();

  int MasterFd() const { return master_.Get(); }
  const std::string& SlavePath() const { return slavePath_; }

  // Reads until count bytes came from the client or the time-out passed.
  std::vector<std::uint8_t> ReadMaster(std::size_t count, std::chrono::milliseconds timeout);
  // Everything the client sends within the window.
  std::vector<std::uint8_t> ReadMasterFor(std::chrono::milliseconds window);
  void WriteMaster(std::span<const std::uint8_t> bytes);

  // The device goes away: the client sees a hang-up.
  void CloseMaster();
  // Stops holding the slave open, so that the master notices when the client closes it.
  void ReleaseSlave() { slave_.Reset(); }

 private:
  UniqueFd master_;
  UniqueFd slave_;
  std::string slavePath_;
};

}  // namespace quorta::testsupport
