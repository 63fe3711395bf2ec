/*
 * Runs a scripted loopback TCP peer for tests. LoopbackPeer binds a listener to a kernel-chosen
 * loopback port, and a background thread accepts connections one by one. Each connection is
 * wrapped in a PeerLink and handed to the session callback, which must return before the next
 * accept. PeerLink builds KTP, QLX, KODRA-over-TCP and Modbus TCP frames from one deadline-bounded
 * byte reader, and it records each frame in the PeerLog owned by the peer. That log's mutex lets
 * the test thread read the log while sessions add to it. ServeKtp, ServeQlx and ServeRaw pair a
 * frame reader with a handler until a read fails.
 */
#include "tests/tcplink32/LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <stdexcept>

#include "linkcommon/QlxTcpFrame.h"

namespace tcptest {

using Clock = std::chrono::steady_clock;

void PeerLog::Add(std::string entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
}

std::vector<std::string> PeerLog::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

// Each byte becomes two uppercase hex digits with spaces between bytes, so {0x02, 0xAF} gives "02
// AF" and an empty span gives "".
std::string Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (auto byte : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 15]);
  }
  return out;
}

PeerLink::~PeerLink() {
  if (fd_ >= 0) ::close(fd_);
}

// The remaining time is recomputed on every pass, so the deadline stays absolute across retries. A
// closed peer (recv returns 0), a recv error and a time-out all return nothing, so callers cannot
// tell them apart. After Reset, fd_ is -1 and nothing is returned at once.
std::optional<std::uint8_t> PeerLink::ReadByte(Clock::time_point deadline) {
  while (fd_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd watch{fd_, POLLIN, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(left));
    // A poll time-out or failure such as EINTR loops back, and the deadline check above then ends
    // the wait.
    if (ready <= 0) continue;
    std::uint8_t byte = 0;
    const auto count = ::recv(fd_, &byte, 1, 0);
    if (count == 1) return byte;
    return std::nullopt;  // closed or failed
  }
  return std::nullopt;
}

// Bytes before "[" are dropped, and the search plus the body share a single deadline.
std::optional<linkcommon::ktp::DecodedFrame> PeerLink::ReadKtpFrame(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::optional<std::uint8_t> byte;
  do {
    byte = ReadByte(deadline);
    if (!byte) return std::nullopt;
  } while (*byte != '[');
  std::string body;
  while (true) {
    byte = ReadByte(deadline);
    if (!byte) return std::nullopt;
    if (*byte == '#') break;
    body.push_back(static_cast<char>(*byte));
  }
  (void)ReadByte(Clock::now() + 200ms);  // the line feed
  // The body is logged before decoding, so a body that does not decode still appears in the log.
  log_.Add(body);
  auto result = linkcommon::ktp::DecodeBody(body);
  return result.frame;
}

std::optional<Bytes> PeerLink::ReadQlxRequest(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  Bytes frame;
  auto first = ReadByte(deadline);
  if (!first) return std::nullopt;
  frame.push_back(*first);
  auto length = ReadByte(deadline);
  if (!length) return std::nullopt;
  frame.push_back(*length);
  // LEN is promoted from uint8_t, so up to 257 more bytes are read; LEN 3 reads 5 more bytes,
  // giving a 7-byte frame.
  for (int i = 0; i < *length + 2; ++i) {
    auto byte = ReadByte(deadline);
    if (!byte) return std::nullopt;
    frame.push_back(*byte);
  }
  log_.Add(Hex(frame));
  return frame;
}

bool PeerLink::ReadInto(Bytes& frame, std::size_t count, std::chrono::steady_clock::time_point deadline) {
  for (std::size_t i = 0; i < count; ++i) {
    auto byte = ReadByte(deadline);
    if (!byte) return false;
    frame.push_back(*byte);
  }
  return true;
}

std::optional<Bytes> PeerLink::ReadKodraTcpRequest(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  Bytes frame;
  if (!ReadInto(frame, 12, deadline)) return std::nullopt;
  // The length is little-endian in header bytes 4 to 6: bytes 10 00 00 mean 16 more bytes.
  // Anything over 4096 is refused without reading.
  const std::size_t following = frame[4] | (frame[5] << 8) | (frame[6] << 16);
  if (following > 4096 || !ReadInto(frame, following, deadline)) return std::nullopt;
  log_.Add(Hex(frame));
  return frame;
}

std::optional<Bytes> PeerLink::ReadModbusRequest(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  Bytes frame;
  if (!ReadInto(frame, 6, deadline)) return std::nullopt;
  // The MBAP length is big-endian in bytes 4 and 5 and counts everything after the 6-byte header:
  // 00 06 reads 6 more bytes, giving 12 in all.
  const std::size_t following = static_cast<std::size_t>((frame[4] << 8) | frame[5]);
  if (!ReadInto(frame, following, deadline)) return std::nullopt;
  log_.Add(Hex(frame));
  return frame;
}

// Only the first byte may wait the full timeout; each later byte waits only `quiet`, so the text
// ends at the first gap. Empty text is still logged.
std::string PeerLink::ReadText(std::chrono::milliseconds timeout, std::chrono::milliseconds quiet) {
  std::string text;
  auto byte = ReadByte(Clock::now() + timeout);
  while (byte) {
    text.push_back(static_cast<char>(*byte));
    byte = ReadByte(Clock::now() + quiet);
  }
  log_.Add(text);
  return text;
}

void PeerLink::Write(std::string_view text) {
  Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void PeerLink::Write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (fd_ >= 0 && done < bytes.size()) {
    // MSG_NOSIGNAL stops a send to a closed peer from raising SIGPIPE. Partial sends loop on the
    // rest, and a failure ends the write silently.
    const auto count = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (count <= 0) return;
    done += static_cast<std::size_t>(count);
  }
}

void PeerLink::Reset() {
  if (fd_ < 0) return;
  // Linger enabled with zero time makes close send a reset and discard unsent data. Setting fd_ to
  // -1 makes later reads, writes and the destructor treat the link as closed.
  linger hard{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(fd_);
  fd_ = -1;
}

bool PeerLink::WaitClosed(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    pollfd watch{fd_, POLLIN, 0};
    if (::poll(&watch, 1, 50) <= 0) continue;
    std::uint8_t byte;
    // Data that still arrives is read and discarded; only end of stream or an error counts as
    // closed.
    const auto count = ::recv(fd_, &byte, 1, 0);
    if (count <= 0) return true;
  }
  return false;
}

LoopbackPeer::LoopbackPeer(Session session) : session_(std::move(session)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("peer: no socket");
  const int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // A zeroed port asks the kernel to choose one, and getsockname reads it back into port_.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 512) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("peer: cannot listen");
  port_ = ntohs(address.sin_port);
  // The thread starts last, so Run sees a listening socket and a set port.
  thread_ = std::thread([this] { Run(); });
}

LoopbackPeer::~LoopbackPeer() {
  // Run checks stop_ only between sessions, so a running session must finish, for example when its
  // reads time out, before join returns.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  ::close(listenFd_);
}

void LoopbackPeer::Run() {
  while (!stop_) {
    pollfd watch{listenFd_, POLLIN, 0};
    if (::poll(&watch, 1, 50) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++accepted_;
    // The link closes the accepted socket at the end of each iteration.
    PeerLink link(fd, log_);
    if (session_) session_(link);
  }
}

int ServeKtp(PeerLink& link, const linkcommon::ktp::Responder::Handler& handler, std::int32_t chunkLimit,
             const KtpFault& fault, std::chrono::milliseconds idle) {
  linkcommon::ktp::Responder responder(chunkLimit);
  int frames = 0;
  while (auto request = link.ReadKtpFrame(idle)) {
    const auto chunk = responder.OnRequest(*request, handler);
    std::optional<std::string> text = linkcommon::ktp::EncodeFrame(chunk.codes, chunk.data);
    // When shape is set, its result replaces the encoded answer; frameIndex counts from 0, and
    // nothing returned means no answer is sent.
    if (fault.shape) text = fault.shape(frames, chunk);
    ++frames;
    if (text) link.Write(*text);
  }
  return frames;
}

int ServeQlx(PeerLink& link,
             const std::function<std::optional<Bytes>(std::uint8_t, std::uint8_t, std::span<const std::uint8_t>)>& handler,
             std::chrono::milliseconds idle) {
  int frames = 0;
  while (auto request = link.ReadQlxRequest(idle)) {
    ++frames;
    // Frames under 6 bytes are counted but not answered.
    if (request->size() < 6) continue;
    // Data excludes STX, LEN, address and command and the last two bytes, so an 8-byte frame gives
    // 2 data bytes. The answer echoes the request's command.
    const std::span<const std::uint8_t> data(request->data() + 4, request->size() - 6);
    const auto answer = handler((*request)[2], (*request)[3], data);
    if (answer) link.Write(linkcommon::qlxtcp::EncodeAnswer((*request)[3], *answer));
  }
  return frames;
}

int ServeRaw(PeerLink& link, bool modbus, const std::function<std::optional<Bytes>(const Bytes&)>& handler,
             std::chrono::milliseconds idle) {
  int frames = 0;
  // The modbus flag selects MBAP framing; otherwise KODRA framing is used.
  while (auto request = modbus ? link.ReadModbusRequest(idle) : link.ReadKodraTcpRequest(idle)) {
    ++frames;
    if (const auto answer = handler(*request)) link.Write(*answer);
  }
  return frames;
}

int FreeLoopbackPort() {
  // The system may hand the port it just handed out again once its socket is
  // closed; the ports given to this process are remembered to avoid that.
  static std::mutex mutex;
  static std::set<int> handedOut;
  const std::lock_guard lock(mutex);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) break;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    // A port the kernel repeats is retried, up to 1000 attempts. The function throws when socket
    // creation fails or the attempts run out.
    if (bound && handedOut.insert(ntohs(address.sin_port)).second) return ntohs(address.sin_port);
  }
  throw std::runtime_error("no free loopback port");
}

}  // namespace tcptest
