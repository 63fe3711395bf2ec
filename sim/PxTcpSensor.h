#pragma once
// One simulated PXTCP sensor or measuring unit behind a TCP port: answers the
// text commands of that protocol (identification, parameter reads and writes,
// measured values, status, measuring on and off, date and time). Pure: a
// command text in, the answer text out; the gateway adds the socket and faults.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sim/SimConfig.h"
#include "sim/ValueGenerators.h"

namespace quorta::sim {

class PxTcpSensor {
 public:
  using Clock = std::chrono::steady_clock;
  PxTcpSensor(const PxTcpSensorConfig& config, std::uint64_t seed, Clock::time_point start);

  // The answer to one command as the device writes it; an unknown command is
  // answered with "?" and the command.
  std::string Answer(std::string_view command, Clock::time_point now);

  // A parameter as a read shows it: a number, or a text in double quotes.
  std::string ParameterText(int number) const;

 private:
  std::string Identification() const;
  std::string Read(const std::vector<std::string>& tokens) const;
  std::string Write(const std::vector<std::string>& tokens);
  std::string Values(Clock::time_point now);
  std::string Status() const;
  std::string DateTime() const;
  std::string SetDateTime(const std::vector<std::string>& tokens);
  void CatchUp(Clock::time_point now);

  PxTcpSensorConfig config_;
  std::map<int, PxTcpParameter> parameters_;
  std::int64_t measuringWord_;
  SignalSet signals_;
  Clock::time_point lastStep_;
  std::int64_t clockOffsetSeconds_ = 0;  // the device's clock against the local time
};

// Blank-separated words and double-quoted texts (kept with their quotes).
std::vector<std::string> PxTokens(std::string_view command);

}  // namespace quorta::sim
