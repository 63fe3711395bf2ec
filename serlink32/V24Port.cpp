#include "serlink32/V24Port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "serlink32/TermiosBaud.h"

namespace serlink {
namespace {

int PollMs(std::chrono::milliseconds timeout) {
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, timeout.count()));
}

}  // namespace

TV24Port::TV24Port() : ioctl_([](int fd, unsigned long request, int* argument) { return ::ioctl(fd, request, argument); }) {}

TV24Port::~TV24Port() { Close(); }

std::string TV24Port::OpenFailureReason(const std::string& devicePath, int errorNumber) {
  std::string reason = devicePath + ": " + std::strerror(errorNumber);
  if (errorNumber == EACCES || errorNumber == EPERM)
    reason += " (the user needs the rights of the group that owns the device, usually 'dialout')";
  else if (errorNumber == EWOULDBLOCK || errorNumber == EBUSY)
    reason = devicePath + ": held by another process";
  else if (errorNumber == EISDIR)
    reason = devicePath + ": not a serial port (a folder)";
  return reason;
}

bool TV24Port::Open(const std::string& devicePath, int inputQueueSize, int /*outputQueueSize*/) {
  Close();
  lastError_.clear();
  const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    lastError_ = OpenFailureReason(devicePath, errno);
    return false;
  }
  // A regular file opens like a port but would take the frames as its content.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && !S_ISCHR(info.st_mode)) {
    lastError_ = devicePath + ": not a serial port (" +
                 (S_ISREG(info.st_mode) ? "a regular file" : "not a character device") + ")";
    ::close(fd);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    lastError_ = OpenFailureReason(devicePath, errno);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  gone_ = false;
  inputQueueSize_ = inputQueueSize;  // the tty layer sizes its own queues
  return true;
}

bool TV24Port::Configure(int baud, int handshakeMode) {
  rtsCts_ = handshakeMode == 2;
  dtrDsr_ = handshakeMode == 3;
  if (fd_ < 0) return false;
  termios settings{};
  if (::tcgetattr(fd_, &settings) != 0) {
    lastError_ = std::string("terminal settings refused: ") + std::strerror(errno);
    return false;
  }
  if (baud <= 0) {
    lastError_ = "baud rate " + std::to_string(baud) + " is not a rate";
    return false;
  }
  ::cfmakeraw(&settings);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  // DSR/DTR flow control has no termios equivalent; RTS/CTS does.
  if (rtsCts_) settings.c_cflag |= CRTSCTS;
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  if (::tcsetattr(fd_, TCSANOW, &settings) != 0) {
    lastError_ = std::string("terminal settings refused: ") + std::strerror(errno);
    return false;
  }
  // Any rate, not only the fixed speed constants (scan settings name it freely).
  if (!SetBaudRate(fd_, baud, lastError_)) return false;
  // The driver raises DTR and RTS on open; without handshake both stay low,
  // or an RS-485 converter that switches its direction on RTS never listens.
  int lowered = 0;
  if (!rtsCts_) lowered |= TIOCM_RTS;
  if (!dtrDsr_) lowered |= TIOCM_DTR;
  // Best effort: a pseudo-terminal or a USB adapter without modem lines refuses.
  if (lowered != 0) (void)ioctl_(fd_, TIOCMBIC, &lowered);
  return true;
}

bool TV24Port::Write(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds writeTimeout) {
  std::size_t written = 0;
  while (written < count) {
    const ssize_t n = ::write(fd_, data + written, count - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pfd{fd_, POLLOUT, 0};
      if (::poll(&pfd, 1, PollMs(writeTimeout)) <= 0 || (pfd.revents & (POLLERR | POLLHUP)) != 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

std::size_t TV24Port::Read(std::uint8_t* buffer, std::size_t count) {
  if (fd_ < 0) return 0;
  while (true) {
    const ssize_t n = ::read(fd_, buffer, count);
    // Non-blocking: no bytes yet is EAGAIN; end of file means the device is gone.
    if (n == 0 && count > 0) gone_ = true;
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno == EIO || errno == ENXIO || errno == ENODEV) gone_ = true;
    return 0;
  }
}

int TV24Port::BytesWaiting() const {
  int waiting = 0;
  if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &waiting) != 0) return 0;
  return waiting;
}

WaitResult TV24Port::WaitReadable(std::chrono::milliseconds timeout) const {
  if (fd_ < 0 || gone_) return WaitResult::HungUp;
  pollfd pfd{fd_, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&pfd, 1, PollMs(timeout));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return WaitResult::Timeout;
  // A hung-up terminal (the device or its USB adapter gone) reports POLLIN too,
  // but every read then gives end of file at once: with nothing left to read,
  // the line is gone instead of readable, or the wait would spin on it.
  const bool hungUp = (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  if (hungUp && BytesWaiting() == 0) return WaitResult::HungUp;
  if ((pfd.revents & POLLIN) != 0) return WaitResult::Readable;
  return WaitResult::HungUp;
}

void TV24Port::Close() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace serlink
