#pragma once
// Sixteen simulated QLX sensors on two serial buses for long recordings on
// simulated time: every answer carries values that follow from the sensor and
// the measuring interval it was asked in, so a reader of the data file knows
// each value to expect; faults come from a plan fixed in advance. Nothing is
// logged per call (counters only), so memory stays flat however long it runs.

#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "acquisition/LinkDispatch.h"
#include "acquisition/WallClock.h"
#include "platform/DateTime.h"

namespace quorta::testing {

inline constexpr int kSoakBuses = 2;
inline constexpr int kSoakSensorsPerBus = 8;
inline constexpr int kSoakSensors = kSoakBuses * kSoakSensorsPerBus;
inline constexpr int kSoakFirstPort = 3;  // COM3 and COM4

int SoakSensorPort(int sensor);
char SoakSensorAddress(int sensor);

// The two channel values sensor `sensor` answers in measuring interval `interval`.
struct TSoakValues {
  int First = 0;
  int Second = 0;
};
TSoakValues SoakSensorValues(int sensor, std::int64_t interval);
// The state code every answer of a sensor carries.
inline int SoakStateCode(int sensor) { return 100 + sensor; }

enum class TSoakFaultKind {
  Silent,      // the sensor does not answer (each request costs the reply time-out)
  Garbled,     // the answer arrives damaged: the library reports a checksum error
  BusDropped,  // the sensor's serial port is gone: requests fail, the port cannot be opened
};

struct TSoakFault {
  TSoakFaultKind Kind = TSoakFaultKind::Silent;
  int Sensor = 0;  // a dropped bus takes every sensor on this sensor's port
  std::int64_t FirstInterval = 0;
  int Intervals = 0;  // how many measuring intervals the fault lasts

  bool Covers(int sensor, std::int64_t interval) const;
};

// One fault every simulated hour, half an hour in; kind and sensor rotate so
// that every kind strikes both buses and many sensors.
std::vector<TSoakFault> HourlySoakFaults(int hours, int intervalSeconds);

class TSoakBus final : public TLinks {
 public:
  // Measuring interval n runs from start + n * intervalSeconds; every request
  // moves the clock on by the time it takes on the wire.
  TSoakBus(TSimulatedClock& clock, TDateTime start, int intervalSeconds, std::vector<TSoakFault> faults);

  bool IsOpen(const TLinkTarget& target) override;
  std::int32_t Open(const TLinkTarget& target) override;
  std::int32_t Close(const TLinkTarget& target) override;
  void CloseAll() override;
  TLinkAnswer GetFullInfo(const TLinkTarget& target, std::int32_t linkOption) override;
  TLinkAnswer GetPortCount(const TLinkTarget& target) override;
  TLinkAnswer GetMeasuringValues(const TLinkTarget& target, std::int32_t linkOption,
                                 const std::string& request) override;
  std::int32_t SetMeasuringState(const TLinkTarget& target) override;

  struct TCounts {
    std::int64_t Requests = 0;
    std::int64_t Answered = 0;
    std::int64_t Opens = 0;
    std::int64_t RefusedOpens = 0;
  };
  TCounts Counts() const;

 private:
  std::int64_t CurrentInterval() const;
  const TSoakFault* ActiveFault(int sensor, std::int64_t interval) const;
  bool PortDropped(int port, std::int64_t interval) const;

  TSimulatedClock& clock_;
  TDateTime start_;
  int intervalSeconds_;
  std::vector<TSoakFault> faults_;
  mutable std::mutex mutex_;
  std::set<int> open_;
  TCounts counts_;
};

}  // namespace quorta::testing
