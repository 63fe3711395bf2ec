/*
 * Plays the device side of a serial line for library tests. It opens a pseudo-terminal and points
 * the library at the slave end through an ini file and a log path, both in a temporary folder
 * named in environment variables. A background thread reads the master end, records every byte,
 * decodes QLX and KODRA frames and writes back whatever the installed responders return. Setters
 * and readers share the record and the responders under one mutex, and the thread copies the
 * responders out so they run without the lock.
 */
#include "tests/serlink32/ScriptedPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace serlink_test {

namespace qlx = linkcommon::qlx;

ScriptedPeer::ScriptedPeer(int comNumber) : comNumber_(comNumber) {
  masterFd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (masterFd_ < 0 || ::grantpt(masterFd_) != 0 || ::unlockpt(masterFd_) != 0)
    throw std::runtime_error("no pseudo-terminal");
  slavePath_ = ::ptsname(masterFd_);
  slaveFd_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Raw mode on the slave keeps the terminal from translating or buffering bytes, so frames pass
  // unchanged.
  termios raw{};
  ::tcgetattr(slaveFd_, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slaveFd_, TCSANOW, &raw);

  char pattern[] = "/tmp/serlink-peer-XXXXXX";
  folder_ = ::mkdtemp(pattern);
  const auto ini = folder_ / "comports.ini";
  // The ini names only this peer's COM number; tests append further mappings to the same file.
  std::ofstream(ini) << "[Ports]\nCOM" << comNumber_ << "=" << slavePath_ << "\n";
  ::setenv("QUORTA_COMPORTS_INI", ini.c_str(), 1);
  ::setenv("QUORTA_LINK_LOG", (folder_ / "link.log").c_str(), 1);
  // The reader thread starts last, once the descriptors and files it uses exist.
  thread_ = std::thread([this] { Run(); });
}

ScriptedPeer::~ScriptedPeer() {
  // Run checks stop_ between polls of at most 20 ms, so join returns quickly; the descriptors
  // close only after the thread is gone.
  stop_ = true;
  thread_.join();
  if (masterFd_ >= 0) ::close(masterFd_);
  if (slaveFd_ >= 0) ::close(slaveFd_);
  ::unsetenv("QUORTA_COMPORTS_INI");
  ::unsetenv("QUORTA_LINK_LOG");
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(folder_, ec);
}

void ScriptedPeer::SetResponder(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

void ScriptedPeer::SetKodraResponder(KodraResponder responder) {
  std::lock_guard lock(mutex_);
  kodraResponder_ = std::move(responder);
}

Bytes ScriptedPeer::ReceivedBytes() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<qlx::Frame> ScriptedPeer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::string ScriptedPeer::LinkLog() const {
  // Read straight from the file, so no lock is taken.
  std::ifstream in(folder_ / "link.log");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ScriptedPeer::ClearRecord() {
  std::lock_guard lock(mutex_);
  received_.clear();
  requests_.clear();
}

void ScriptedPeer::Run() {
  qlx::FrameDecoder decoder;
  linkcommon::kodra::FrameDecoder kodraDecoder;
  std::uint8_t buffer[512];
  while (!stop_) {
    pollfd pfd{masterFd_, POLLIN, 0};
    // Polls in 20 ms steps so stop_ is seen promptly; after a hang-up has closed the descriptors,
    // the loop only sleeps until stopped.
    if (masterFd_ < 0 || ::poll(&pfd, 1, 20) <= 0 || (pfd.revents & POLLIN) == 0) {
      if (masterFd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    const ssize_t n = ::read(masterFd_, buffer, sizeof buffer);
    if (n <= 0) continue;
    const auto chunk = std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n));
    // With echo_ set, every chunk goes back to the library before any answer, as on an echoing
    // line.
    if (echo_) (void)!::write(masterFd_, chunk.data(), chunk.size());
    std::vector<qlx::Frame> frames;
    Responder responder;
    KodraResponder kodraResponder;
    std::vector<linkcommon::kodra::Frame> kodraFrames;
    {
      std::lock_guard lock(mutex_);
      received_.insert(received_.end(), chunk.begin(), chunk.end());
      // Both decoders are created once outside the loop, so each instance sees the whole byte
      // stream chunk by chunk.
      frames = decoder.Feed(chunk);
      kodraFrames = kodraDecoder.Feed(chunk);
      requests_.insert(requests_.end(), frames.begin(), frames.end());
      // Responders are copied under the lock and called after it is released, so tests can swap
      // them while an answer is being built.
      responder = responder_;
      kodraResponder = kodraResponder_;
    }
    if (kodraResponder) {
      // KODRA answers go out before any QLX answers from the same chunk.
      for (const auto& frame : kodraFrames) {
        const Bytes answer = kodraResponder(frame);
        if (!answer.empty()) (void)!::write(masterFd_, answer.data(), answer.size());
      }
    }
    for (const auto& frame : frames) {
      // With hangUpAfterRequest_ set, the first decoded QLX request closes both ends and no answer
      // is sent.
      if (hangUpAfterRequest_) {
        // Both sides gone: the library's descriptor now sees a hang-up.
        ::close(masterFd_);
        ::close(slaveFd_);
        // Set to -1 so Run stops reading and the destructor does not close them again.
        masterFd_ = slaveFd_ = -1;
        break;
      }
      if (!responder) continue;
      const Bytes answer = responder(frame);
      if (!answer.empty()) (void)!::write(masterFd_, answer.data(), answer.size());
    }
  }
}

// Answers come from the master address and carry the request's function, sub-code and sequence
// byte.
Bytes KodraAnswer(const linkcommon::kodra::Frame& request, std::uint8_t address, const Bytes& payload) {
  return linkcommon::kodra::EncodeFrame(linkcommon::kodra::Frame{linkcommon::kodra::kMasterAddress, address,
                                                                 request.function, request.subCode, request.sequence,
                                                                 payload});
}

Bytes Answer(std::uint8_t command, const Bytes& data) { return qlx::EncodeFrame(qlx::kMasterAddress, command, data); }

Bytes AnswerWithBadChecksum(std::uint8_t command, const Bytes& data) {
  Bytes frame = Answer(command, data);
  // Flipping bits of the second-to-last byte makes the library see a bad checksum.
  frame[frame.size() - 2] ^= 0x5A;
  return frame;
}

}  // namespace serlink_test
