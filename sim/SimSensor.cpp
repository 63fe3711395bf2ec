/*
 * Turns a SensorConfig into a simulated device that answers QLX requests. The constructor encodes
 * the info block once, seeds a SignalSet and takes a first set of values. Handle dispatches on the
 * command code to the private answer builders and passes every other code to the SimDeviceData
 * member. Measured values move only when a measuring request arrives: CatchUp steps the signals
 * once per elapsed update period, and TakeValues converts the physical values to raw channel
 * integers and widens the running minimum and maximum. Parts channels bypass the generators and
 * count up once per measuring request.
 */
#include "sim/SimSensor.h"

#include <algorithm>

#include "linkcommon/QlxFrame.h"
#include "linkcommon/QlxInfoBlock.h"

namespace quorta::sim {
namespace {

namespace qlx = linkcommon::qlx;

// A long silence (a sensor nobody asked for hours) is not replayed step by step.
constexpr std::int64_t kMaxCatchUpSteps = 10000;
// Command code that resets the parts counters when config_.rm6000 is set; the request is then
// still passed on to the device data.
constexpr std::uint8_t kPartCounterReset = 108;

std::vector<GeneratorConfig> GeneratorsOf(const SensorConfig& config) {
  std::vector<GeneratorConfig> generators;
  for (const auto& channel : config.channels) generators.push_back(channel.generator);
  return generators;
}

// Header bytes first, then one encoded descriptor per channel in config order; InfoPiece serves
// slices of this block by offset.
std::vector<std::uint8_t> BuildInfoBlock(const SensorConfig& config) {
  std::vector<std::uint8_t> block;
  const auto header = qlx::EncodeHeader(config.header);
  block.insert(block.end(), header.begin(), header.end());
  for (const auto& channel : config.channels) {
    const auto descriptor = qlx::EncodeChannel(channel.descriptor);
    block.insert(block.end(), descriptor.begin(), descriptor.end());
  }
  return block;
}

// Writes the low size bytes of value, least significant first; negative values come out in two's
// complement, e.g. -2 with size 2 gives FE FF.
void AppendLittleEndian(std::vector<std::uint8_t>& out, std::int64_t value, int size) {
  const auto bits = static_cast<std::uint64_t>(value);
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// Bits 32 and above count as clear instead of being shifted out of range, so channels past the
// 32nd are never reported.
bool HasBit(std::uint32_t mask, std::size_t bit) { return bit < 32 && ((mask >> bit) & 1u) != 0; }

}  // namespace

SimSensor::SimSensor(const SensorConfig& config, std::uint64_t seed, SimClock::time_point start)
    : config_(config),
      address_(config.address),
      fault_(config.fault),
      infoBlock_(BuildInfoBlock(config)),
      signals_(GeneratorsOf(config), seed),
      lastStep_(start),
      data_(config) {
  // One step before any request, so current_, minimum_ and maximum_ are filled and sized to the
  // channel count.
  signals_.Step();
  TakeValues();
  for (const auto& channel : config.channels)
    parts_.push_back(static_cast<std::int64_t>(channel.generator.level));
}

std::optional<std::vector<std::uint8_t>> SimSensor::Handle(std::uint8_t command, std::span<const std::uint8_t> data,
                                                           SimClock::time_point now) {
  switch (command) {
    case qlx::cmdIdentity: return Identity();
    case qlx::cmdState: return State();
    case qlx::cmdInfoBlock: return InfoPiece(data);
    case qlx::cmdMeasuringValues: return MeasuringValues(now);
    case qlx::cmdBusAddress: return BusAddress(data);
    case qlx::cmdThroughputMode: return ThroughputMode(data);
    case kPartCounterReset:
      // Only parts channels are zeroed; parts_ is indexed like config_.channels.
      if (config_.rm6000)
        for (std::size_t i = 0; i < parts_.size(); ++i)
          if (config_.channels[i].generator.kind == GeneratorKind::parts) parts_[i] = 0;
      return data_.Handle(command, data);
    default: return data_.Handle(command, data);
  }
}

std::vector<std::uint8_t> SimSensor::Identity() const {
  std::vector<std::uint8_t> answer(config_.identity.begin(), config_.identity.end());
  answer.push_back(0);
  return answer;
}

std::vector<std::uint8_t> SimSensor::State() const {
  std::vector<std::uint8_t> answer{config_.state.stateByte};
  AppendLittleEndian(answer, config_.state.code, 2);
  answer.insert(answer.end(), config_.state.text.begin(), config_.state.text.end());
  answer.push_back(0);
  return answer;
}

std::optional<std::vector<std::uint8_t>> SimSensor::InfoPiece(std::span<const std::uint8_t> data) const {
  // A request without a proper offset is not understood; sensors with logs also
  // take the four-byte form (offset, two zero bytes) that opens a log transfer.
  const bool logForm = data.size() == 4 && data_.HasLogs() && data[2] == 0 && data[3] == 0;
  if (data.size() != 2 && !logForm) return std::nullopt;
  // The offset is little-endian, e.g. bytes 0x20 0x01 give 288.
  const std::size_t offset = data[0] | (data[1] << 8);
  // Past the end, the answer is empty, or a full piece of zeros when config_.answerAllOffsets is
  // set.
  if (offset >= infoBlock_.size()) {
    if (!config_.answerAllOffsets) return std::vector<std::uint8_t>{};
    return std::vector<std::uint8_t>(qlx::kInfoPieceSize, 0);
  }
  std::vector<std::uint8_t> piece(qlx::kInfoPieceSize, 0);
  // Near the end, the piece is zero-padded: a 10-byte block read at offset 8 copies 2 bytes and
  // leaves the rest of the kInfoPieceSize piece at zero.
  const std::size_t available = std::min(qlx::kInfoPieceSize, infoBlock_.size() - offset);
  std::copy_n(infoBlock_.begin() + static_cast<std::ptrdiff_t>(offset), available, piece.begin());
  return piece;
}

std::vector<std::uint8_t> SimSensor::MeasuringValues(SimClock::time_point now) {
  CatchUp(now);
  const auto& header = config_.header;
  std::vector<std::uint8_t> answer;
  for (std::size_t i = 0; i < config_.channels.size(); ++i) {
    // Only channels in the header's activity mask are reported. Each one gives its value, then its
    // minimum and maximum when the min and max masks have its bit, all in dataSize bytes.
    if (!HasBit(header.activityMask, i)) continue;
    const int size = config_.channels[i].descriptor.dataSize;
    if (size != 1 && size != 2 && size != 4) continue;  // no value layout for other sizes
    // A parts channel counts before it reports, so the first request after construction reports
    // level + 1, and the first after a reset reports 1.
    if (config_.channels[i].generator.kind == GeneratorKind::parts) current_[i] = ++parts_[i];
    AppendLittleEndian(answer, current_[i], size);
    if (HasBit(header.minMask, i)) AppendLittleEndian(answer, minimum_[i], size);
    if (HasBit(header.maxMask, i)) AppendLittleEndian(answer, maximum_[i], size);
  }
  return answer;
}

std::vector<std::uint8_t> SimSensor::BusAddress(std::span<const std::uint8_t> data) {
  // The reserved addresses cannot be taken; the device keeps its own and says so.
  if (!data.empty() && data[0] != qlx::kMasterAddress && data[0] != qlx::kAnyDevice && data[0] != 0)
    address_ = data[0];
  // Answers the address in effect after the request, new or kept; an empty request only reads it.
  return {address_};
}

std::optional<std::vector<std::uint8_t>> SimSensor::ThroughputMode(std::span<const std::uint8_t> data) {
  if (!config_.throughputPorts) return std::nullopt;
  // Without data, the answer is the configured port count.
  if (data.empty()) return std::vector<std::uint8_t>{*config_.throughputPorts};
  const std::uint8_t mode = data[0];
  std::uint8_t result = 0;
  // 1..16 switches forwarding to that port and echoes it; 129..160 answers mode - 128 without
  // changing the port; 0 leaves throughput mode and answers 0; any other value answers 0 and keeps
  // the current port.
  if (mode >= 1 && mode <= 16) {
    throughputPort_ = mode;
    result = mode;
  } else if (mode >= 129 && mode <= 160) {
    result = static_cast<std::uint8_t>(mode - 128);
  } else if (mode == 0) {
    throughputPort_ = 0;
  }
  return std::vector<std::uint8_t>{result};
}

void SimSensor::CatchUp(SimClock::time_point now) {
  if (now <= lastStep_) return;
  const auto period = config_.updatePeriod;
  // Whole periods only: with a 100 ms period, 250 ms since lastStep_ gives 2 steps and moves
  // lastStep_ on by 200 ms, leaving 50 ms toward the next step.
  const std::int64_t due = (now - lastStep_) / period;
  if (due <= 0) return;
  // At most kMaxCatchUpSteps steps run, yet lastStep_ still advances by every due period, so the
  // skipped time is not owed later.
  for (std::int64_t i = 0; i < std::min(due, kMaxCatchUpSteps); ++i) {
    signals_.Step();
    TakeValues();
  }
  lastStep_ += due * period;
}

void SimSensor::TakeValues() {
  const auto& values = signals_.Values();
  // An empty current_ marks the first call, which seeds minimum and maximum with the first values
  // instead of comparing.
  const bool first = current_.empty();
  current_.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto& d = config_.channels[i].descriptor;
    // Raw values are held to the descriptor range and to what dataSize bytes can carry, as ToRaw
    // does.
    current_[i] = ToRaw(values[i], d.decimals, d.lowerRange, d.upperRange, d.dataSize);
  }
  if (first) {
    minimum_ = current_;
    maximum_ = current_;
    return;
  }
  for (std::size_t i = 0; i < current_.size(); ++i) {
    minimum_[i] = std::min(minimum_[i], current_[i]);
    maximum_[i] = std::max(maximum_[i], current_[i]);
  }
}

}  // namespace quorta::sim
