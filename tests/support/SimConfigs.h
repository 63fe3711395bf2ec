#pragma once
// Simulator configurations that several tests record from: a particle counter
// and a saturation sensor with constant values (so that they can be
// recognised in a data file), and a bus that carries sensors.

#include <string>
#include <vector>

namespace quorta::testsupport {

// A PX52 counter: "4µm(c)" at 42000 and "Temp" (°C, one decimal) at 23.5;
// with minMax the counter channel answers its maximum and Temp its minimum
// and maximum too.
std::string ParticleCounterSensor(char address, int serialNumber = 10233, bool minMax = false);
// A WT2 saturation sensor: "SatLevel" (%, one decimal) at 37.5; with
// minMaxAndTemp the channel answers minimum and maximum, and a "Temp"
// channel at 38.5 follows.
std::string SaturationSensor(char address, bool minMaxAndTemp = false);
// A WT2 sensor that keeps two logs: log 1 "Tank A" (30 records with time
// stamps from 01.01.2000 00:00:00 every 60 s, states, minimum and maximum)
// and log 2 "Run B" (12 records, values only). Channels "Sat" (%, 2 decimals,
// 2 bytes) and "Temp" (°C, 1 decimal, 4 bytes). Blocks of commands 5 and 7
// carry `blockSize` bytes.
std::string LoggingSensor(char address, int blockSize = 253);
// The logging sensor three ways at once: on the bus of COM `com`, as the
// device of a KTP gateway on kLoggingKtpHost:`ktpPort` and behind a QLXTCP
// gateway (address 'a') on kLoggingQlxTcpHost:`qlxTcpPort`, so that one log
// can be read over every path. The QLXTCP gateway keeps the Ethernet
// settings 192.168.1.50 / 255.255.255.0 / 192.168.1.1, 0, 1. The network library keeps one connection per
// host, so the two gateways listen on two loopback addresses.
inline constexpr const char* kLoggingKtpHost = "127.0.0.1";
inline constexpr const char* kLoggingQlxTcpHost = "127.0.0.2";
std::string LoggingSystemConfig(int com, int ktpPort, int qlxTcpPort, int blockSize = 253);
// A bus on COM `com` (no echo, no baud pacing) with the given sensors.
std::string BusJson(int com, const std::vector<std::string>& sensors);
// A configuration of buses.
std::string BusesConfig(const std::vector<std::string>& buses);

}  // namespace quorta::testsupport
