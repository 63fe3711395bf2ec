/*
 * Opens a pseudo-terminal master, grants and unlocks its slave, reads the slave's path and then
 * opens that slave itself through OpenRawTty. Because of this, the line is already in raw mode
 * when the client opens the path. Reads and writes on the master go through the FdIo helpers and
 * their time-outs.
 */
#include "tests/support/PtyPair.h"

#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>
#include <system_error>

namespace quorta::testsupport {

PtyPair::PtyPair() {
  master_ = UniqueFd(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!master_.IsOpen()) throw std::system_error(errno, std::generic_category(), "posix_openpt");
  if (::grantpt(master_.Get()) != 0 || ::unlockpt(master_.Get()) != 0)
    throw std::system_error(errno, std::generic_category(), "grantpt/unlockpt");
  char name[128] = {};
  // The slave's name is written into a fixed 128-byte buffer; a failure to get it throws like the
  // calls before it.
  if (::ptsname_r(master_.Get(), name, sizeof name) != 0)
    throw std::system_error(errno, std::generic_category(), "ptsname");
  slavePath_ = name;
  slave_ = OpenRawTty(slavePath_);
}

std::vector<std::uint8_t> PtyPair::ReadMaster(std::size_t count, std::chrono::milliseconds timeout) {
  return ReadBytes(master_.Get(), count, timeout);
}

std::vector<std::uint8_t> PtyPair::ReadMasterFor(std::chrono::milliseconds window) {
  return ReadFor(master_.Get(), window);
}

void PtyPair::WriteMaster(std::span<const std::uint8_t> bytes) { WriteBytes(master_.Get(), bytes); }

void PtyPair::CloseMaster() {
  // The pair's own slave is closed too, so nothing of the pair keeps the line open once the master
  // is gone.
  slave_.Reset();
  master_.Reset();
}

}  // namespace quorta::testsupport
