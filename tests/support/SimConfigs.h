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
// A QLX sensor ("QX4 SET 1.10", SupportedFeatures bit 1) that describes a
// settings dialog of three sections, texts in English (language 0) and German (1):
//   section 0: label "Sensor settings" (style 1), links "Measuring" (to 1) and
//     "Device" (to 2), a label with text number 0x8005 "Uptime check <n>" whose
//     number n counts the reads of that text;
//   section 1: "Name" (text field, 11 bytes: Hello), "Interval, s" (UInt16,
//     1 decimal: 50.0), "Offset" (Int8: -5), "Alarm on" (check box: on),
//     "Unit" (drop-down of mg/l, ppm (hidden), %: %), "Save" (send, back to 0).
//     A write whose interval lies above 102.3 s is refused with text 20
//     "Interval above 102.3 s refused";
//   section 2: "Serial number" (read-only text: QX-4711), "Operating hours"
//     (read-only UInt32: 1234), a timer of 1 s and "Back" (link to 0).
// Besides, element list 9 holds the bytes 3, 0, 255, and command 114 (the
// RM6000 settings) answers a block of 5 bytes, one short of the settings.
std::string DialogSensor(char address);
// An RM6000 ("RM6 000 1.31") with the settings 0, 1, 20, 10 and a "Parts"
// channel that counts one part per measuring request until the part counter is
// reset; it keeps the recording time block (command 161: 60, 0) and the device
// settings (119 read, 118 write: 1, 2, 3).
std::string Rm6000Sensor(char address);
// An RMNova ("RM6 06 1.40") with user parameters (stop bits 2, parity 1,
// baud rate 19200, Modbus address 5) and a "Parts" channel.
std::string RmNovaSensor(char address);
// The settings system: on COM `com` the dialog sensor at 'a', the RM6000 at 'b'
// and the RMNova at 'c'; a KTP gateway whose own device has the dialog on
// kSettingsKtpHost:`ktpPort`; a QLXTCP gateway (GW-A-5, 4 throughput ports)
// on kSettingsQlxTcpHost:`qlxTcpPort` with the dialog sensor at 'a' and the
// RMNova at 'b'.
inline constexpr const char* kSettingsKtpHost = "127.0.0.1";
inline constexpr const char* kSettingsQlxTcpHost = "127.0.0.2";
std::string SettingsSystemConfig(int com, int ktpPort, int qlxTcpPort);
// A bus on COM `com` (no echo, no baud pacing) with the given sensors.
std::string BusJson(int com, const std::vector<std::string>& sensors);
// A configuration of buses.
std::string BusesConfig(const std::vector<std::string>& buses);

}  // namespace quorta::testsupport
