#pragma once
// The control lines the simulator reads on stdin:
//   fault <com> <address> <none|silent|late|badchecksum|garbage|silentmidlog>
//   drop <com>
//   back <com>   (a dropped bus returns on a fresh pseudo-terminal)
//   netfault <tcp port> <none|badcrc|wrongoffset|wrongservice|silent|reset|exception>
//   throughput <tcp port>   (answers "OK <port>": the gateway's throughput port, 0 when off)
//   quit
// <com> is a number (3) or a port name (COM3); <address> a letter or number.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "sim/SimConfig.h"

namespace quorta::sim {

struct FaultCommand {
  int com = 0;
  std::uint8_t address = 0;
  Fault fault = Fault::none;
};
struct DropCommand {
  int com = 0;
};
struct BackCommand {
  int com = 0;
};
struct NetFaultCommand {
  int port = 0;
  NetFault fault = NetFault::none;
};
struct ThroughputQuery {
  int port = 0;
};
struct QuitCommand {};
struct BadCommand {
  std::string reason;
};

using ControlCommand =
    std::variant<FaultCommand, DropCommand, BackCommand, NetFaultCommand, ThroughputQuery, QuitCommand, BadCommand>;

ControlCommand ParseControlLine(std::string_view line);

}  // namespace quorta::sim
