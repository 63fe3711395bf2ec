#pragma once
// A scripted TCP peer on 127.0.0.1 for the network library's tests: it
// listens on a free port and runs a session function for every connection it
// accepts, one after the other, on its own thread. Every read has a time-out,
// so a session never hangs the test. What the peer reads is kept in a log
// that the test inspects afterwards.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "linkcommon/KtpFrame.h"
#include "linkcommon/KtpResponder.h"

namespace tcptest {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

class PeerLog {
 public:
  void Add(std::string entry);
  std::vector<std::string> Entries() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

class PeerLink {
 public:
  PeerLink(int fd, PeerLog& log) : fd_(fd), log_(log) {}
  ~PeerLink();
  PeerLink(const PeerLink&) = delete;
  PeerLink& operator=(const PeerLink&) = delete;

  // One KTP frame ("[" up to "#", the line feed after it is taken too); the
  // body between "[" and "#" goes to the log. Nothing on time-out or close.
  std::optional<linkcommon::ktp::DecodedFrame> ReadKtpFrame(std::chrono::milliseconds timeout = 3s);
  // One QLX request frame (STX, LEN, LEN + 2 more bytes), logged as hex.
  std::optional<Bytes> ReadQlxRequest(std::chrono::milliseconds timeout = 3s);
  // One KODRA request behind its TCP header (12 bytes, then as many as the
  // header's length field says), logged as hex.
  std::optional<Bytes> ReadKodraTcpRequest(std::chrono::milliseconds timeout = 3s);
  // One Modbus TCP request (MBAP header and PDU), logged as hex.
  std::optional<Bytes> ReadModbusRequest(std::chrono::milliseconds timeout = 3s);
  // Whatever arrives until the line is quiet for `quiet`; logged.
  std::string ReadText(std::chrono::milliseconds timeout = 3s, std::chrono::milliseconds quiet = 100ms);

  void Write(std::string_view text);
  void Write(std::span<const std::uint8_t> bytes);
  // Ends the connection with a reset instead of an orderly close.
  void Reset();
  // Waits until the other side closes (true) or the time-out passes.
  bool WaitClosed(std::chrono::milliseconds timeout = 3s);

 private:
  std::optional<std::uint8_t> ReadByte(std::chrono::steady_clock::time_point deadline);
  bool ReadInto(Bytes& frame, std::size_t count, std::chrono::steady_clock::time_point deadline);

  int fd_;
  PeerLog& log_;
};

class LoopbackPeer {
 public:
  using Session = std::function<void(PeerLink&)>;
  explicit LoopbackPeer(Session session);
  ~LoopbackPeer();
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  int Port() const { return port_; }
  int Accepted() const { return accepted_; }
  std::vector<std::string> Log() const { return log_.Entries(); }

 private:
  void Run();

  int listenFd_ = -1;
  int port_ = 0;
  Session session_;
  PeerLog log_;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

// Per answer frame: the frame to send instead (or nothing for silence).
struct KtpFault {
  std::function<std::optional<std::string>(int frameIndex, const linkcommon::ktp::AnswerChunk& chunk)> shape;
};

// Answers KTP request frames with the responder until the requester closes or
// stays quiet for `idle`. Returns the number of frames read.
int ServeKtp(PeerLink& link, const linkcommon::ktp::Responder::Handler& handler, std::int32_t chunkLimit = 2000,
             const KtpFault& fault = {}, std::chrono::milliseconds idle = 3s);

// Answers QLX request frames (address, command, data) with the handler's data until quiet.
int ServeQlx(PeerLink& link, const std::function<std::optional<Bytes>(std::uint8_t address, std::uint8_t command,
                                                                    std::span<const std::uint8_t> data)>& handler,
             std::chrono::milliseconds idle = 3s);

// Answers KODRA requests with the bytes the handler returns for each request
// (the whole request frame), until quiet. Returns the number of requests read.
int ServeRaw(PeerLink& link, bool modbus, const std::function<std::optional<Bytes>(const Bytes& request)>& handler,
             std::chrono::milliseconds idle = 3s);

std::string Hex(std::span<const std::uint8_t> bytes);

// A loopback TCP port that nothing listens on right now, and that no earlier
// call of this process handed out: a test that asks for several ports before
// anything binds them gets distinct ones.
int FreeLoopbackPort();

}  // namespace tcptest
