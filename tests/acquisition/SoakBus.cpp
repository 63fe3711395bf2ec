/*
 * Simulates QLX sensors on two serial ports against a simulated clock. Each request is mapped to a
 * sensor and to the measuring interval the clock is in, then answered with values computed from
 * both, or failed as a fault plan demands. HourlySoakFaults builds that plan, and
 * TSoakFault::Covers decides which sensors and intervals a fault strikes. The bus consults the
 * plan both when a port is opened and when values are asked for. The set of open ports and the
 * counters are shared under one mutex, and every request advances the clock by its wire time, so
 * intervals pass as requests are made.
 */
#include "tests/acquisition/SoakBus.h"

#include <chrono>
#include <string>
#include <utility>

#include "devices/AbstractDevice.h"
#include "linkcommon/LinkErrors.h"

namespace quorta::testing {
namespace {

using namespace std::chrono_literals;

// Wire times of one request at 9600 baud, and the reply time-out of a silent sensor.
constexpr auto kAnswerTime = 25ms;
constexpr auto kDamagedAnswerTime = 60ms;
constexpr auto kReplyTimeout = 1000ms;

// Fault lengths are counted in measuring intervals, not in requests.
constexpr int kSilentIntervals = 4;
constexpr int kGarbledIntervals = 2;
constexpr int kDroppedIntervals = 3;

// The sensor a target names, or -1.
int SensorOf(const TLinkTarget& target) {
  // Example: port 4 with address 'c' gives bus 1 and slot 2, so sensor 1 * 8 + 2 = 10.
  const int bus = target.Port - kSoakFirstPort;
  const int slot = target.BusAddress - 'a';
  // Any other protocol, or a port or address outside the two buses of eight, yields -1.
  if (ProtocolOf(target) != pnQLX || bus < 0 || bus >= kSoakBuses || slot < 0 || slot >= kSoakSensorsPerBus) return -1;
  return bus * kSoakSensorsPerBus + slot;
}

}  // namespace

// This is the inverse of SensorOf: sensor 10 gives port 3 + 10 / 8 = 4.
int SoakSensorPort(int sensor) { return kSoakFirstPort + sensor / kSoakSensorsPerBus; }

// Sensor 10 gives 'a' + 10 % 8 = 'c'.
char SoakSensorAddress(int sensor) { return static_cast<char>('a' + sensor % kSoakSensorsPerBus); }

TSoakValues SoakSensorValues(int sensor, std::int64_t interval) {
  // The values follow only from sensor and interval, so a checker can recompute them. Example:
  // sensor 3 in interval 100 gives (700 + 111) % 1000 = 811 and (100 + 150) % 400 = 250.
  return {static_cast<int>((interval * 7 + sensor * 37) % 1000), static_cast<int>((interval + sensor * 50) % 400)};
}

bool TSoakFault::Covers(int sensor, std::int64_t interval) const {
  // The interval range is half-open, [FirstInterval, FirstInterval + Intervals), so a fault with
  // Intervals 0 covers nothing.
  if (interval < FirstInterval || interval >= FirstInterval + Intervals) return false;
  // A dropped bus strikes every sensor sharing the faulted sensor's port, not just that sensor.
  if (Kind == TSoakFaultKind::BusDropped) return SoakSensorPort(sensor) == SoakSensorPort(Sensor);
  return sensor == Sensor;
}

std::vector<TSoakFault> HourlySoakFaults(int hours, int intervalSeconds) {
  // Integer division: with 10-second intervals this gives 360 intervals per hour.
  const std::int64_t perHour = 3600 / intervalSeconds;
  std::vector<TSoakFault> faults;
  for (int hour = 0; hour < hours; ++hour) {
    TSoakFault fault;
    // Hour 2 at 10 s gives 720 + 180 = 900, so the fault sits half an hour into each hour.
    fault.FirstInterval = hour * perHour + perHour / 2;
    // Sensor 5 * hour walks through all sixteen (5 is prime to 16), both buses in turn.
    fault.Sensor = (hour * 5) % kSoakSensors;
    // The kinds rotate Silent, Garbled, BusDropped. In hour 2, for example, sensor 10's port 4
    // drops for intervals 900 to 902.
    switch (hour % 3) {
      case 0:
        fault.Kind = TSoakFaultKind::Silent;
        fault.Intervals = kSilentIntervals;
        break;
      case 1:
        fault.Kind = TSoakFaultKind::Garbled;
        fault.Intervals = kGarbledIntervals;
        break;
      default:
        fault.Kind = TSoakFaultKind::BusDropped;
        fault.Intervals = kDroppedIntervals;
        break;
    }
    faults.push_back(fault);
  }
  return faults;
}

TSoakBus::TSoakBus(TSimulatedClock& clock, TDateTime start, int intervalSeconds, std::vector<TSoakFault> faults)
    : clock_(clock), start_(start), intervalSeconds_(intervalSeconds), faults_(std::move(faults)) {}

std::int64_t TSoakBus::CurrentInterval() const {
  const TDateTime now = clock_.Now();
  // Before the start there is no interval, and GetMeasuringValues answers such requests as an
  // unknown device.
  if (now < start_) return -1;
  // Example: 25 s after the start at 10 s intervals gives interval 2.
  return SecondsBetween(now, start_) / intervalSeconds_;
}

// The first matching fault in plan order wins; callers hold mutex_.
const TSoakFault* TSoakBus::ActiveFault(int sensor, std::int64_t interval) const {
  for (const TSoakFault& fault : faults_) {
    if (fault.Covers(sensor, interval)) return &fault;
  }
  return nullptr;
}

bool TSoakBus::PortDropped(int port, std::int64_t interval) const {
  for (const TSoakFault& fault : faults_) {
    if (fault.Kind == TSoakFaultKind::BusDropped && SoakSensorPort(fault.Sensor) == port &&
        fault.Covers(fault.Sensor, interval)) {
      return true;
    }
  }
  return false;
}

bool TSoakBus::IsOpen(const TLinkTarget& target) {
  std::lock_guard lock(mutex_);
  return open_.count(target.Port) != 0;
}

std::int32_t TSoakBus::Open(const TLinkTarget& target) {
  std::lock_guard lock(mutex_);
  ++counts_.Opens;
  // A refused open leaves the port out of open_, so requests keep failing with errTransmit until a
  // later Open succeeds.
  if (PortDropped(target.Port, CurrentInterval())) {
    ++counts_.RefusedOpens;
    return linkcommon::errComPortBlocked;
  }
  open_.insert(target.Port);
  return 0;
}

std::int32_t TSoakBus::Close(const TLinkTarget& target) {
  std::lock_guard lock(mutex_);
  open_.erase(target.Port);
  return 0;
}

void TSoakBus::CloseAll() {
  std::lock_guard lock(mutex_);
  open_.clear();
}

TLinkAnswer TSoakBus::GetFullInfo(const TLinkTarget& /*target*/, std::int32_t /*linkOption*/) {
  TLinkAnswer answer;
  answer.Error = linkcommon::errDeviceNotFound;  // the soak's sensors are known in advance
  return answer;
}

TLinkAnswer TSoakBus::GetPortCount(const TLinkTarget& /*target*/) {
  TLinkAnswer answer;
  answer.Error = linkcommon::errNoDeviceFound;
  return answer;
}

TLinkAnswer TSoakBus::GetMeasuringValues(const TLinkTarget& target, std::int32_t /*linkOption*/,
                                         const std::string& /*request*/) {
  std::lock_guard lock(mutex_);
  ++counts_.Requests;
  TLinkAnswer answer;
  const int sensor = SensorOf(target);
  const std::int64_t interval = CurrentInterval();
  if (sensor < 0 || interval < 0) {
    answer.Error = linkcommon::errDeviceNotFound;
    return answer;
  }
  if (PortDropped(target.Port, interval)) {
    // The port vanished under the open handle: it stays closed until reopened.
    open_.erase(target.Port);
    answer.Error = linkcommon::errTransmit;
    return answer;
  }
  // A port never opened, or erased just above, fails the same way. After a drop ends, a sensor
  // answers again only once its port has been reopened.
  if (open_.count(target.Port) == 0) {
    answer.Error = linkcommon::errTransmit;
    return answer;
  }
  const TSoakFault* fault = ActiveFault(sensor, interval);
  if (fault && fault->Kind == TSoakFaultKind::Silent) {
    // Silence costs the full reply time-out on the clock; enough of it can push later requests
    // into the next interval.
    clock_.Advance(kReplyTimeout);
    answer.Error = linkcommon::errReceive;
    return answer;
  }
  if (fault && fault->Kind == TSoakFaultKind::Garbled) {
    clock_.Advance(kDamagedAnswerTime);
    answer.Error = linkcommon::errInvalidChecksum;
    return answer;
  }
  // A good answer costs 25 ms, so sixteen answered sensors take 400 ms of each interval.
  clock_.Advance(kAnswerTime);
  const TSoakValues values = SoakSensorValues(sensor, interval);
  // Example: sensor 3 in interval 100 answers "811\r250\rOK".
  answer.Text = std::to_string(values.First) + "\r" + std::to_string(values.Second) + "\rOK";
  answer.StateByte = 0;
  answer.StateCode = SoakStateCode(sensor);
  // Only successful answers count here, so Requests minus Answered is the number of failed
  // requests.
  ++counts_.Answered;
  return answer;
}

std::int32_t TSoakBus::SetMeasuringState(const TLinkTarget& /*target*/) { return 0; }

TSoakBus::TCounts TSoakBus::Counts() const {
  // The counters are copied under the lock so that a reader sees one consistent set.
  std::lock_guard lock(mutex_);
  return counts_;
}

}  // namespace quorta::testing
