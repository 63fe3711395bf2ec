/*
 * Wraps POSIX descriptor calls so that tests can talk to ttys and pipes without blocking past a
 * deadline. Each reader turns its time-out into one steady-clock deadline and waits through
 * WaitReadable, which polls for input, retries on EINTR and sorts the result into data, hang-up or
 * time-out. The readers treat EAGAIN and EINTR from read as "wait again" and stop on end of file
 * or other errors. UniqueFd owns one descriptor and closes it on reset, destruction or
 * move-assignment. OpenRawTty calls MakeRaw before returning, so its descriptor is already raw.
 */
#include "tests/support/FdIo.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

namespace quorta::testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// Reads errno when it throws, so it must be called straight after the failing call, before
// anything else can change errno.
[[noreturn]] void ThrowErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

int RemainingMs(Clock::time_point deadline) {
  // Rounds up, so 0.4 ms left still gives a 1 ms poll instead of 0; a past deadline clamps to 0
  // and any wait is capped at 60 000 ms.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

enum class WaitResult { readable, hangup, timeout };

WaitResult WaitReadable(int fd, Clock::time_point deadline) {
  while (true) {
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, RemainingMs(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("poll");
    }
    if (ready == 0) return WaitResult::timeout;
    // POLLIN is checked before anything else, so bytes still queued when the line hangs up are
    // delivered first and the hang-up shows on a later wait.
    if (entry.revents & POLLIN) return WaitResult::readable;
    return WaitResult::hangup;  // POLLHUP, POLLERR or POLLNVAL without data
  }
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this check a self-move would close the descriptor that is about to be taken over.
  if (this != &other) {
    Reset();
    fd_ = other.Release();
  }
  return *this;
}

int UniqueFd::Release() {
  // After Release the caller owns the descriptor and this object no longer closes it.
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::Reset() {
  if (fd_ >= 0) ::close(fd_);
  // Setting -1 makes a second Reset or the destructor do nothing instead of closing the number
  // again.
  fd_ = -1;
}

void MakeRaw(int fd) {
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) ThrowErrno("tcgetattr");
  ::cfmakeraw(&settings);
  // CLOCAL ignores the modem lines and CREAD enables the receiver.
  settings.c_cflag |= CLOCAL | CREAD;
  // With VMIN and VTIME both 0 a read returns at once with whatever is queued, so all waiting is
  // left to poll and its deadline.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &settings) != 0) ThrowErrno("tcsetattr");
}

UniqueFd OpenRawTty(const std::string& path) {
  // If MakeRaw throws, the UniqueFd destructor closes the descriptor.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.IsOpen()) ThrowErrno("open " + path);
  MakeRaw(fd.Get());
  return fd;
}

std::vector<std::uint8_t> ReadBytes(int fd, std::size_t count, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 512> buffer{};
  while (bytes.size() < count) {
    if (WaitReadable(fd, deadline) != WaitResult::readable) break;
    // Asks only for the bytes still missing, so nothing past count is consumed: for count 600 the
    // first read asks for 512 and the next for 88.
    const auto got = ::read(fd, buffer.data(), std::min(buffer.size(), count - bytes.size()));
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got <= 0) break;  // end of file or EIO: the line hung up
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
  }
  // May hold fewer than count bytes; callers compare the size themselves.
  return bytes;
}

std::optional<std::vector<std::uint8_t>> ReadAvailable(int fd, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::array<std::uint8_t, 512> buffer{};
  while (true) {
    switch (WaitReadable(fd, deadline)) {
      case WaitResult::timeout: return std::vector<std::uint8_t>{};
      case WaitResult::hangup: return std::nullopt;
      case WaitResult::readable: break;
    }
    const auto got = ::read(fd, buffer.data(), buffer.size());
    if (got > 0) return std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + got);
    // End of file or a real error is reported like a hang-up; EAGAIN and EINTR go back to waiting
    // with the same deadline.
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) return std::nullopt;
  }
}

std::vector<std::uint8_t> ReadFor(int fd, std::chrono::milliseconds window) {
  // The count is never reached in practice, so only the window or a hang-up ends the read.
  return ReadBytes(fd, static_cast<std::size_t>(-1) / 2, window);
}

void WriteBytes(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  // This ten-second deadline applies whatever the caller's own time-outs are.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (written < bytes.size()) {
    const auto result = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (result > 0) {
      written += static_cast<std::size_t>(result);
      continue;
    }
    if (result < 0 && errno == EINTR) continue;
    // On a full buffer it waits for room until the deadline; an EAGAIN after the deadline, or a
    // zero-byte write, falls through to the throw.
    if (result < 0 && errno == EAGAIN && Clock::now() < deadline) {
      pollfd entry{fd, POLLOUT, 0};
      ::poll(&entry, 1, RemainingMs(deadline));
      continue;
    }
    ThrowErrno("write");
  }
}

bool WaitForHangup(int fd, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::array<std::uint8_t, 512> buffer{};
  while (true) {
    switch (WaitReadable(fd, deadline)) {
      case WaitResult::timeout: return false;
      case WaitResult::hangup: return true;
      case WaitResult::readable: break;
    }
    // Bytes that arrive are discarded; only end of file or a real read error counts as a hang-up.
    const auto got = ::read(fd, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0 && errno != EAGAIN && errno != EINTR) return true;
  }
}

}  // namespace quorta::testsupport
