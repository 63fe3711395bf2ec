/*
 * Owns file descriptors and opens a pseudo-terminal pair whose slave side is set to raw mode, so
 * bytes written on one side reach the other unchanged.
 */
#include "sim/PseudoTerminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace quorta::sim {
namespace {

[[noreturn]] void ThrowErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  // Without the self-move guard, Close would shut the very descriptor that is about to be kept.
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

int FileDescriptor::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void FileDescriptor::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

PseudoTerminal PseudoTerminal::Open() {
  PseudoTerminal pty;
  // grantpt and unlockpt must succeed before the slave can be opened by its name.
  pty.master_ = FileDescriptor(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!pty.master_.IsOpen()) ThrowErrno("posix_openpt");
  if (::grantpt(pty.master_.Get()) != 0) ThrowErrno("grantpt");
  if (::unlockpt(pty.master_.Get()) != 0) ThrowErrno("unlockpt");
  char name[128] = {};
  if (::ptsname_r(pty.master_.Get(), name, sizeof name) != 0) ThrowErrno("ptsname");
  pty.slavePath_ = name;
  pty.slave_ = FileDescriptor(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!pty.slave_.IsOpen()) ThrowErrno("open " + pty.slavePath_);
  // Raw mode turns off echo, line editing and byte translation; CLOCAL ignores modem control lines
  // and CREAD enables the receiver.
  termios settings{};
  if (::tcgetattr(pty.slave_.Get(), &settings) != 0) ThrowErrno("tcgetattr " + pty.slavePath_);
  ::cfmakeraw(&settings);
  settings.c_cflag |= CLOCAL | CREAD;
  if (::tcsetattr(pty.slave_.Get(), TCSANOW, &settings) != 0) ThrowErrno("tcsetattr " + pty.slavePath_);
  return pty;
}

void PseudoTerminal::Close() {
  slave_.Close();
  master_.Close();
}

}  // namespace quorta::sim
