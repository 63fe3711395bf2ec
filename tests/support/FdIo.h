#pragma once
// Small descriptor helpers for tests that talk to serial lines: open a tty in
// raw mode, read with a time-out, write, notice a hang-up. Every wait has a
// time-out; nothing here can block a test for ever.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorta::testsupport {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  int Release();
  void Reset();

 private:
  int fd_ = -1;
};

// Puts a tty (serial port or pseudo-terminal) into raw 8N1 mode.
// Throws std::system_error on failure.
void MakeRaw(int fd);

// Opens a tty read/write, non-blocking, not as controlling terminal, in raw
// mode. Throws std::system_error on failure.
UniqueFd OpenRawTty(const std::string& path);

// Reads until count bytes came, the time-out passed or the line hung up.
std::vector<std::uint8_t> ReadBytes(int fd, std::size_t count, std::chrono::milliseconds timeout);

// Waits up to the time-out for bytes and returns those that are there:
// an empty list after the time-out, nothing at all when the line hung up.
std::optional<std::vector<std::uint8_t>> ReadAvailable(int fd, std::chrono::milliseconds timeout);

// Everything that arrives within the window (for "nothing came" checks).
std::vector<std::uint8_t> ReadFor(int fd, std::chrono::milliseconds window);

// Writes every byte or throws std::system_error.
void WriteBytes(int fd, std::span<const std::uint8_t> bytes);

// True when the other side hangs up within the time-out (poll reports a
// hang-up, or a read ends with end of file or EIO). Bytes that still arrive
// before the hang-up are read and dropped.
bool WaitForHangup(int fd, std::chrono::milliseconds timeout);

}  // namespace quorta::testsupport
