/*
 * Owns the bus engines and network gateways built from a SimConfig, plus the ComportsIni that
 * lists each bus's pseudo-terminal. Start publishes every bus's COM number and slave path before
 * starting the buses and gateways. Shutdown stops them all and withdraws the entries only if Start
 * ran. Execute parses one control line and routes each command kind to an Apply overload. Each
 * overload finds the bus by COM number or the gateway by port and turns the outcome into an OK or
 * ERR reply.
 */
#include "sim/Simulator.h"

#include <iostream>
#include <system_error>

namespace quorta::sim {

Simulator::Simulator(const SimConfig& config, std::uint64_t seed, std::string comportsIniPath)
    : comports_(std::move(comportsIniPath)) {
  // Each bus gets the seed mixed with its COM number shifted up 40 bits, so buses sharing one seed
  // still draw different values; gateways below mix in their port shifted 20 bits.
  for (const auto& bus : config.buses)
    buses_.push_back(std::make_unique<BusEngine>(bus, seed ^ (static_cast<std::uint64_t>(bus.com) << 40)));
  for (const auto& gateway : config.gateways) {
    try {
      gateways_.push_back(
          std::make_unique<NetGateway>(gateway, seed ^ (static_cast<std::uint64_t>(gateway.port) << 20)));
    } catch (const std::system_error& error) {
      // A port already in use (usually by another simulator on the same
      // configuration) costs that gateway only; the buses still run.
      if (error.code() != std::errc::address_in_use) throw;
      std::cerr << "quorta-sim: gateway " << gateway.host << ":" << gateway.port
                << " not started: the port is in use\n";
    }
  }
}

Simulator::~Simulator() {
  // A destructor must not throw, so a failure while shutting down is only printed.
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
  // running_ is set only after publishing; if Publish throws, it stays false and Shutdown
  // withdraws nothing.
  running_ = true;
  for (auto& bus : buses_) bus->Start();
  for (auto& gateway : gateways_) gateway->Start();
}

void Simulator::Shutdown() {
  // Stop is called on every bus and gateway each time; only the withdrawal of the ini entries
  // depends on running_, so a later Shutdown from the destructor does not withdraw them again.
  for (auto& bus : buses_) bus->Stop();
  for (auto& gateway : gateways_) gateway->Stop();
  if (!running_) return;
  running_ = false;
  comports_.Withdraw();
}

Simulator::Reply Simulator::Execute(std::string_view line) {
  const auto command = ParseControlLine(line);
  if (const auto* fault = std::get_if<FaultCommand>(&command)) return Apply(*fault);
  if (const auto* drop = std::get_if<DropCommand>(&command)) return Apply(*drop);
  if (const auto* back = std::get_if<BackCommand>(&command)) return Apply(*back);
  if (const auto* netFault = std::get_if<NetFaultCommand>(&command)) return Apply(*netFault);
  if (const auto* throughput = std::get_if<ThroughputQuery>(&command)) return Apply(*throughput);
  // Quit answers OK and sets quit, so the caller stops reading lines.
  if (std::holds_alternative<QuitCommand>(command)) return Reply{"OK", true};
  // The remaining alternative is taken as BadCommand, whose reason follows ERR.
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
  // Each FaultResult maps to its own reply; the final ERR internal covers a value outside the
  // listed cases.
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
  // Drop returns false for a bus already dropped, and the ini entry is then left as it is.
  if (!bus->Drop()) return Reply{"ERR COM" + std::to_string(command.com) + " was dropped before"};
  // An unplugged adapter leaves the port list too.
  comports_.WithdrawPort(command.com);
  return Reply{"OK"};
}

Simulator::Reply Simulator::Apply(const BackCommand& command) {
  BusEngine* bus = FindBus(command.com);
  if (!bus) return Reply{"ERR no bus on COM" + std::to_string(command.com)};
  try {
    // Republishes only this bus's entry; a throw from Back or Publish becomes an ERR reply instead
    // of leaving Execute.
    if (!bus->Back()) return Reply{"ERR COM" + std::to_string(command.com) + " was not dropped"};
    comports_.Publish({{command.com, bus->SlavePath()}});
  } catch (const std::exception& error) {
    return Reply{"ERR COM" + std::to_string(command.com) + " did not come back: " + error.what()};
  }
  return Reply{"OK"};
}

Simulator::Reply Simulator::Apply(const NetFaultCommand& command) {
  // The first gateway on the port takes the fault.
  for (auto& gateway : gateways_) {
    if (gateway->Port() != command.port) continue;
    gateway->SetFault(command.fault);
    return Reply{"OK"};
  }
  return Reply{"ERR no gateway on port " + std::to_string(command.port)};
}

Simulator::Reply Simulator::Apply(const ThroughputQuery& command) {
  for (auto& gateway : gateways_) {
    if (gateway->Port() != command.port) continue;
    // Answers OK followed by the device's current throughput port as a decimal number.
    return Reply{"OK " + std::to_string(gateway->DeviceThroughputPort())};
  }
  return Reply{"ERR no gateway on port " + std::to_string(command.port)};
}

}  // namespace quorta::sim
