#pragma once
// One simulated bus: a pseudo-terminal, the sensors on it and a thread that
// reads requests from the master side, answers them and paces the answers.
// The thread sleeps in poll() until bytes arrive, an answer is due or it is
// told to stop.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "linkcommon/KodraFrame.h"
#include "sim/BusDispatcher.h"
#include "sim/KodraCounter.h"
#include "sim/PacedTransmitter.h"
#include "sim/PseudoTerminal.h"
#include "linkcommon/QlxFrame.h"
#include "sim/SimConfig.h"

namespace quorta::sim {

class BusEngine {
 public:
  // Opens the pseudo-terminal (throws std::system_error when that fails).
  BusEngine(const BusConfig& config, std::uint64_t seed);
  ~BusEngine();
  BusEngine(const BusEngine&) = delete;
  BusEngine& operator=(const BusEngine&) = delete;

  int Com() const { return com_; }
  const std::string& SlavePath() const { return pty_.SlavePath(); }

  void Start();
  // Stops the thread; the pseudo-terminal stays open until destruction.
  void Stop();

  enum class FaultResult { changed, noSuchSensor, dropped };
  FaultResult SetFault(std::uint8_t address, Fault fault);

  // The device vanishes: stops the thread and closes the pseudo-terminal, so
  // that a client sees a hang-up. False when it was dropped before.
  bool Drop();
  // The device is plugged in again: a fresh pseudo-terminal (SlavePath()
  // changes), the sensors as they were. False when the bus was not dropped;
  // throws std::system_error when no pseudo-terminal can be had.
  bool Back();
  bool Dropped() const { return dropped_; }

 private:
  void Run();
  void Receive(SimClock::time_point now);
  void Transmit(SimClock::time_point now);
  int PollTimeout(SimClock::time_point now) const;
  void Wake();

  int com_;
  bool echo_;
  int baud_;
  PseudoTerminal pty_;
  FileDescriptor wake_;
  std::mutex sensorsMutex_;  // the dispatcher's sensors: bus thread and control commands
  BusDispatcher dispatcher_;
  PacedTransmitter transmitter_;
  linkcommon::qlx::FrameDecoder decoder_;
  // KODRA counters on the same line: their frames start with 0x68, not STX.
  std::vector<KodraCounter> kodra_;
  linkcommon::kodra::FrameDecoder kodraDecoder_;
  SimClock::time_point lastReceived_{};
  std::atomic<bool> stopRequested_{false};
  bool dropped_ = false;
  std::thread thread_;
};

}  // namespace quorta::sim
