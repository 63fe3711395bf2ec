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
// A bus on COM `com` (no echo, no baud pacing) with the given sensors.
std::string BusJson(int com, const std::vector<std::string>& sensors);
// A configuration of buses.
std::string BusesConfig(const std::vector<std::string>& buses);

}  // namespace quorta::testsupport
