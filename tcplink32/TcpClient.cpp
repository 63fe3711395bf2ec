/*
 * Connects a non-blocking IPv4 TCP socket within a time-out, then reads and writes it through
 * poll() so no call waits past its deadline. Connect resolves the host, and Disconnect closes the
 * descriptor and empties the read buffer. Every other method fails at once while fd_ is -1.
 * ReadByte hands out bytes of buffer_ between begin_ and end_, and Fill refills it only once those
 * are used up.
 */
#include "tcplink32/TcpClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "tcplink32/HostKey.h"

namespace tcplink {
namespace {

using Clock = std::chrono::steady_clock;

// Clamps at zero so poll() never gets a negative wait, which it would take as waiting forever; a
// deadline 30 ms past gives 0.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

std::optional<in_addr> ResolveIpv4(const std::string& host) {
  in_addr address{};
  // The text as given: a dotted address only when it is a valid one (the slot
  // key, which cuts every part to 8 bits, is for matching slots alone).
  if (const auto dotted = DottedIpv4Address(host)) {
    address.s_addr = htonl(*dotted);
    return address;
  }
  // Text that IsDottedQuadText accepts but DottedIpv4Address rejected fails here instead of going
  // to the resolver.
  if (IsDottedQuadText(host)) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  // Only the first IPv4 result is used.
  address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return address;
}

}  // namespace

TTcpClient::~TTcpClient() { Disconnect(); }

bool TTcpClient::Connect(const std::string& host, int port, int timeoutMs) {
  // Closing any earlier socket first also resets the buffer; host, port and time-out are kept even
  // when the connect below fails.
  Disconnect();
  host_ = host;
  port_ = port;
  connectTimeoutMs_ = timeoutMs;
  if (port < 1 || port > 65535) return false;
  const auto address = ResolveIpv4(host);
  if (!address) return false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<std::uint16_t>(port));
  target.sin_addr = *address;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    if (errno != EINPROGRESS) {
      ::close(fd);
      return false;
    }
    // The connect is still running: writability within the time-out, then a zero SO_ERROR, makes
    // it a success.
    pollfd watch{fd, POLLOUT, 0};
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int ready;
    do {
      ready = ::poll(&watch, 1, RemainingMs(deadline));
    } while (ready < 0 && errno == EINTR);
    int error = 0;
    socklen_t length = sizeof error;
    if (ready <= 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      ::close(fd);
      return false;
    }
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  fd_ = fd;
  begin_ = end_ = 0;
  return true;
}

void TTcpClient::Disconnect() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  begin_ = end_ = 0;
}

bool TTcpClient::Alive() {
  if (fd_ < 0) return false;
  if (begin_ < end_) return true;
  pollfd watch{fd_, POLLIN | POLLRDHUP, 0};
  if (::poll(&watch, 1, 0) < 0) return false;
  if ((watch.revents & (POLLERR | POLLHUP | POLLRDHUP | POLLNVAL)) != 0) return false;
  if ((watch.revents & POLLIN) != 0) {
    std::uint8_t peek = 0;
    // POLLIN with nothing to peek means the peer closed in order; MSG_PEEK leaves any real byte
    // for ReadByte.
    const auto count = ::recv(fd_, &peek, 1, MSG_PEEK | MSG_DONTWAIT);
    if (count == 0) return false;
    if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
  }
  return true;
}

bool TTcpClient::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return false;
  std::size_t done = 0;
  // One deadline covers the whole array and is at least 2000 ms: with readTimeoutMs_ at 500 the
  // write may still wait 2000 ms in all.
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(readTimeoutMs_, 2000));
  while (done < bytes.size()) {
    // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE.
    const auto count = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (count > 0) {
      done += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd watch{fd_, POLLOUT, 0};
      const int left = RemainingMs(deadline);
      if (left == 0 || ::poll(&watch, 1, left) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

bool TTcpClient::Write(std::string_view text) {
  return Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool TTcpClient::Fill(int timeoutMs) {
  if (fd_ < 0) return false;
  // A negative time-out becomes 0, giving one non-blocking recv and false if nothing is waiting.
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  while (true) {
    const auto count = ::recv(fd_, buffer_, sizeof buffer_, MSG_DONTWAIT);
    if (count > 0) {
      // ReadByte calls Fill only when begin_ equals end_, so new data can start at index 0.
      begin_ = 0;
      end_ = static_cast<std::size_t>(count);
      return true;
    }
    if (count == 0) return false;  // the peer closed
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    const int left = RemainingMs(deadline);
    if (left == 0) return false;
    pollfd watch{fd_, POLLIN, 0};
    const int ready = ::poll(&watch, 1, left);
    // An interrupted poll() loops back to recv with the same deadline.
    if (ready < 0 && errno != EINTR) return false;
    if (ready == 0) return false;
  }
}

std::optional<std::uint8_t> TTcpClient::ReadByte(int timeoutMs) {
  if (begin_ == end_ && !Fill(timeoutMs)) return std::nullopt;
  return buffer_[begin_++];
}

}  // namespace tcplink
