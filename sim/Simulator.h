#pragma once
// The running simulator: one bus engine per configured bus, their entries in
// comports.ini, one network gateway per configured loopback port, and the
// control commands that change faults, drop a bus or bring it back.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/BusEngine.h"
#include "sim/ComportsIni.h"
#include "sim/ControlCommand.h"
#include "sim/NetGateway.h"
#include "sim/SimConfig.h"

namespace quorta::sim {

class Simulator {
 public:
  // Opens a pseudo-terminal per bus; throws std::system_error when that fails.
  Simulator(const SimConfig& config, std::uint64_t seed, std::string comportsIniPath);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Writes the comports.ini entries and starts the buses.
  void Start();
  // Stops the buses and removes the comports.ini entries.
  void Shutdown();

  struct Reply {
    std::string text;  // "OK" or "ERR <reason>"
    bool quit = false;
  };
  Reply Execute(std::string_view line);

 private:
  Reply Apply(const FaultCommand& command);
  Reply Apply(const DropCommand& command);
  Reply Apply(const BackCommand& command);
  Reply Apply(const NetFaultCommand& command);
  Reply Apply(const ThroughputQuery& command);
  BusEngine* FindBus(int com);

  std::vector<std::unique_ptr<BusEngine>> buses_;
  std::vector<std::unique_ptr<NetGateway>> gateways_;
  ComportsIni comports_;
  bool running_ = false;
};

}  // namespace quorta::sim
