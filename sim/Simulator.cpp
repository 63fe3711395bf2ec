#include "Simulator.h"

#include <iostream>

namespace quorta::sim {

Simulator::Simulator(const SimConfig& config, std::uint64_t seed, std::string comportsIniPath)
    : comports_(std::move(comportsIniPath)) {
  for (const auto& bus : config.buses)
    buses_.push_back(std::make_unique<BusEngine>(bus, seed ^ (static_cast<std::uint64_t>(bus.com) << 40)));
}

Simulator::~Simulator() {
  try {
    Shutdown();
  } catch (const std::exception& error) {
    std::cerr << "quorta-sim: " << error.what() << '\n';
  }
}

void Simulator::Start() {
  std::map<int, std::string> ports;
  for (const auto& bus : buses_) ports[bus->Com()] = bus->SlavePath();
  comports_.Publish(ports);
  running_ = true;
  for (auto& bus : buses_) bus->Start();
}

void Simulator::Shutdown() {
  for (auto& bus : buses_) bus->Stop();
  if (!running_) return;
  running_ = false;
  comports_.Withdraw();
}

Simulator::Reply Simulator::Execute(std::string_view line) {
  const auto command = ParseControlLine(line);
  if (const auto* fault = std::get_if<FaultCommand>(&command)) return Apply(*fault);
  if (const auto* drop = std::get_if<DropCommand>(&command)) return Apply(*drop);
  if (std::holds_alternative<QuitCommand>(command)) return Reply{"OK", true};
  return Reply{"ERR " + std::get<BadCommand>(command).reason};
}

BusEngine* Simulator::FindBus(int com) {
  for (auto& bus : buses_)
    if (bus->Com() == com) return bus.get();
  return nullptr;
}

Simulator::Reply Simulator::Apply(const FaultCommand& command) {
  BusEngine* bus = FindBus(command.com);
  if (!bus) return Reply{"ERR no bus on COM" + std::to_string(command.com)};
  switch (bus->SetFault(command.address, command.fault)) {
    case BusEngine::FaultResult::changed: return Reply{"OK"};
    case BusEngine::FaultResult::noSuchSensor:
      return Reply{"ERR no sensor at address " + std::to_string(command.address) + " on COM" +
                   std::to_string(command.com)};
    case BusEngine::FaultResult::dropped: return Reply{"ERR COM" + std::to_string(command.com) + " was dropped"};
  }
  return Reply{"ERR internal"};
}

Simulator::Reply Simulator::Apply(const DropCommand& command) {
  BusEngine* bus = FindBus(command.com);
  if (!bus) return Reply{"ERR no bus on COM" + std::to_string(command.com)};
  if (!bus->Drop()) return Reply{"ERR COM" + std::to_string(command.com) + " was dropped before"};
  return Reply{"OK"};
}

}  // namespace quorta::sim
