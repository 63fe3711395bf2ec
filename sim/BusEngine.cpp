#include "sim/BusEngine.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <system_error>

namespace quorta::sim {
namespace {

// Even with nothing to do the thread wakes now and then; it never spins.
constexpr int kIdlePollMs = 500;
// After a read error the master is left alone this long before the next try.
constexpr int kErrorBackoffMs = 100;
// A frame is sent in one go; after a pause this long a half-received frame is
// dropped, as a device's receiver does, so that a stray STX with a large LEN
// cannot swallow the requests that follow it.
constexpr auto kFrameGap = std::chrono::milliseconds(100);

}  // namespace

BusEngine::BusEngine(const BusConfig& config, std::uint64_t seed)
    : com_(config.com),
      echo_(config.echo),
      baud_(config.baud),
      pty_(PseudoTerminal::Open()),
      wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      dispatcher_(config.sensors, seed, SimClock::now()),
      transmitter_(config.baud) {
  if (!wake_.IsOpen()) throw std::system_error(errno, std::generic_category(), "eventfd");
  for (std::size_t i = 0; i < config.kodra.size(); ++i) kodra_.emplace_back(config.kodra[i], seed + 1000 + i, true);
}

BusEngine::~BusEngine() { Stop(); }

void BusEngine::Start() {
  if (thread_.joinable() || dropped_) return;
  stopRequested_ = false;
  thread_ = std::thread([this] { Run(); });
}

void BusEngine::Stop() {
  if (!thread_.joinable()) return;
  stopRequested_ = true;
  Wake();
  thread_.join();
}

BusEngine::FaultResult BusEngine::SetFault(std::uint8_t address, Fault fault) {
  if (dropped_) return FaultResult::dropped;
  std::lock_guard lock(sensorsMutex_);
  return dispatcher_.SetFault(address, fault) ? FaultResult::changed : FaultResult::noSuchSensor;
}

bool BusEngine::Drop() {
  if (dropped_) return false;
  Stop();
  pty_.Close();
  dropped_ = true;
  return true;
}

bool BusEngine::Back() {
  if (!dropped_) return false;
  pty_ = PseudoTerminal::Open();
  // Whatever was on its way when the line went is lost with it.
  transmitter_ = PacedTransmitter(baud_);
  decoder_.Reset();
  kodraDecoder_ = linkcommon::kodra::FrameDecoder{};
  dropped_ = false;
  Start();
  return true;
}

void BusEngine::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake_.Get(), &one, sizeof one);
}

int BusEngine::PollTimeout(SimClock::time_point now) const {
  const auto due = transmitter_.NextDue();
  if (!due) return kIdlePollMs;
  if (*due <= now) return 0;
  const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
  return static_cast<int>(std::min<long long>(remaining, kIdlePollMs));
}

void BusEngine::Run() {
  while (!stopRequested_) {
    std::array<pollfd, 2> fds{{{pty_.MasterFd(), POLLIN, 0}, {wake_.Get(), POLLIN, 0}}};
    const int ready = ::poll(fds.data(), fds.size(), PollTimeout(SimClock::now()));
    if (ready < 0 && errno != EINTR) {
      std::cerr << "quorta-sim: COM" << com_ << ": poll failed: " << std::strerror(errno) << '\n';
      return;
    }
    if (fds[1].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] const auto drained = ::read(wake_.Get(), &count, sizeof count);
    }
    if (stopRequested_) break;
    const auto now = SimClock::now();
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) Receive(now);
    Transmit(SimClock::now());
  }
}

void BusEngine::Receive(SimClock::time_point now) {
  std::array<std::uint8_t, 512> buffer{};
  const auto count = ::read(pty_.MasterFd(), buffer.data(), buffer.size());
  if (count <= 0) {
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // No client and no bytes: wait a little instead of polling a hung-up line in a loop.
    pollfd wake{wake_.Get(), POLLIN, 0};
    ::poll(&wake, 1, kErrorBackoffMs);
    return;
  }
  const std::span<const std::uint8_t> received(buffer.data(), static_cast<std::size_t>(count));
  if (echo_) transmitter_.Enqueue({received.begin(), received.end()}, now);
  if (decoder_.PendingBytes() > 0 && now - lastReceived_ > kFrameGap) decoder_.Reset();
  lastReceived_ = now;
  for (const auto& frame : decoder_.Feed(received)) {
    std::vector<Outgoing> replies;
    {
      std::lock_guard lock(sensorsMutex_);
      replies = dispatcher_.OnRequest(frame, now);
    }
    for (auto& reply : replies) transmitter_.Enqueue(std::move(reply.bytes), reply.notBefore);
  }
  if (kodra_.empty()) return;
  for (const auto& frame : kodraDecoder_.Feed(received)) {
    if (!frame.checksumOk || frame.second != linkcommon::kodra::kMasterAddress) continue;
    for (auto& counter : kodra_) {
      if (counter.Address() != frame.first) continue;
      const auto answer = counter.Handle(frame.function, frame.payload, now);
      transmitter_.Enqueue(linkcommon::kodra::EncodeFrame(linkcommon::kodra::Frame{
                               linkcommon::kodra::kMasterAddress, counter.Address(), answer.function, frame.subCode,
                               frame.sequence, answer.payload}),
                           now);
    }
  }
}

void BusEngine::Transmit(SimClock::time_point now) {
  const auto bytes = transmitter_.DueBytes(now);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const auto result = ::write(pty_.MasterFd(), bytes.data() + written, bytes.size() - written);
    if (result > 0) {
      written += static_cast<std::size_t>(result);
      continue;
    }
    if (result < 0 && errno == EINTR) continue;
    // The line's buffer is full because nobody reads it: like bytes on a bus
    // without a listener, the rest is lost.
    return;
  }
}

}  // namespace quorta::sim
