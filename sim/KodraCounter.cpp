/*
 * Simulates one KODRA counter answering the function codes of requests addressed to it. Handle
 * chooses the answer by function code and keeps state across calls: whether it is measuring and
 * since when, modes, parameters, digital outputs, currents and IP bytes. Values and PartLog build
 * payloads from encoded numbers. signals_ supplies particle counts and is advanced only while
 * measuring, so a stopped counter repeats its last counts.
 */
#include "sim/KodraCounter.h"

#include <algorithm>
#include <cmath>

#include "linkcommon/KodraNumber.h"

namespace quorta::sim {
namespace {

namespace kodra = linkcommon::kodra;
using Bytes = std::vector<std::uint8_t>;

// The controlled flow follows the current output of its channel (ml/min per mA).
constexpr double kFlowPerMilliampere = 12.5;
constexpr std::size_t kPartLogEntries = 16;

void PutNumber(Bytes& out, double value) {
  const auto bytes = kodra::EncodeNumber(value);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void PutU24(Bytes& out, std::uint32_t value) {
  // The value is sent low byte first: 0x012345 goes out as 45 23 01.
  for (int k = 0; k < 3; ++k) out.push_back(static_cast<std::uint8_t>((value >> (8 * k)) & 0xFF));
}

std::int32_t NumberAt(std::span<const std::uint8_t> payload, std::size_t index) {
  // Numbers are four bytes wide, so the number at index n starts at byte 4n.
  return kodra::RoundedAt(payload, 4 * index);
}

double ValueAt(std::span<const std::uint8_t> payload, std::size_t index) {
  // A payload too short for the number gives 0.0 instead of a read past its end.
  return 4 * index + 4 <= payload.size() ? kodra::DecodeNumber(payload.subspan(4 * index)) : 0.0;
}

std::uint8_t ByteAt(std::span<const std::uint8_t> payload, std::size_t index) {
  return index < payload.size() ? payload[index] : 0;
}

std::vector<GeneratorConfig> ParticleChannels(const std::vector<double>& means) {
  std::vector<GeneratorConfig> channels;
  for (double mean : means) channels.push_back(GeneratorConfig{GeneratorKind::particles, mean, 0.0});
  return channels;
}

}  // namespace

KodraCounter::KodraCounter(const KodraCounterConfig& config, std::uint64_t seed, bool valuePrefix)
    : config_(config), valuePrefix_(valuePrefix), signals_(ParticleChannels(config.particles), seed) {
  // One step up front gives Values counts to report before the first start.
  signals_.Step();
}

std::uint32_t KodraCounter::ElapsedMs(SimClock::time_point now) const {
  if (!measuring_) return elapsedAtStop_;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - started_).count();
  // The time is clamped to 24 bits because PutU24 sends it in three bytes. After 16777215 ms,
  // about 4.7 hours, it stays at that value.
  return static_cast<std::uint32_t>(std::clamp<long long>(ms, 0, 0xFFFFFF));
}

Bytes KodraCounter::Values(std::span<const std::uint8_t> selectors, SimClock::time_point now) {
  Bytes out;
  // The prefix echoes selector bytes 0, 3 and 6, and a missing byte reads as 0.
  if (valuePrefix_) out = {ByteAt(selectors, 0), ByteAt(selectors, 3), ByteAt(selectors, 6)};
  if (measuring_) signals_.Step();
  // Five leading values: elapsed seconds, mode and state of channel 0, flow, temperature.
  PutNumber(out, ElapsedMs(now) / 1000.0);
  PutNumber(out, modes_.count(0) ? modes_.at(0) : 0);
  PutNumber(out, measuring_ ? 1 : 0);
  // The flow follows the current set for output 0: 4 mA gives 50.
  PutNumber(out, currents_.count(0) ? currents_.at(0) * kFlowPerMilliampere : 0.0);
  PutNumber(out, config_.temperature);
  for (double count : signals_.Values()) PutNumber(out, std::round(count));
  return out;
}

Bytes KodraCounter::PartLog(std::span<const std::uint8_t> selectors) const {
  // Entry s3 of the log: its number, the selectors, then a count per channel
  // that falls with the entry's age (entry i holds mean / (i + 1)).
  const std::uint8_t entry = static_cast<std::uint8_t>(ByteAt(selectors, 6) % kPartLogEntries);
  Bytes out;
  // The prefix carries the reduced entry, not the raw selector byte.
  if (valuePrefix_) out = {ByteAt(selectors, 0), ByteAt(selectors, 3), entry};
  PutNumber(out, entry);
  PutNumber(out, ByteAt(selectors, 0));
  PutNumber(out, ByteAt(selectors, 3));
  PutNumber(out, ByteAt(selectors, 9));
  PutNumber(out, kPartLogEntries);
  for (double mean : config_.particles) PutNumber(out, std::round(mean / (entry + 1)));
  return out;
}

KodraCounter::Answer KodraCounter::Handle(std::uint8_t function, std::span<const std::uint8_t> payload,
                                          SimClock::time_point now) {
  const Bytes echo(payload.begin(), payload.end());
  // Byte 0 is taken as the channel, and an empty payload gives channel 0.
  const std::uint8_t channel = ByteAt(payload, 0);
  Bytes out;
  switch (function) {
    case kodra::fnSearch:
      out.assign(config_.identity.begin(), config_.identity.end());
      out.push_back(0);
      return {function, out};
    case kodra::fnLoopBack: return {function, echo};
    case kodra::fnElapsedTime:
      out = {channel, 0, 0};
      PutU24(out, ElapsedMs(now));
      return {function, out};
    case kodra::fnMeasuringValues: return {function, Values(payload, now)};
    case kodra::fnPartLog: return {function, PartLog(payload)};
    case kodra::fnGetMeasMode:
      out = {channel, 0, 0};
      PutU24(out, modes_.count(channel) ? modes_.at(channel) : 0);
      return {function, out};
    case kodra::fnSetMeasMode: modes_[channel] = ByteAt(payload, 3); return {function, echo};
    case kodra::fnStartMeasuring:
      // A start while already measuring keeps the old start time. A start after a stop begins
      // again from zero rather than from elapsedAtStop_.
      if (!measuring_) started_ = now;
      measuring_ = true;
      return {function, echo};
    case kodra::fnStopMeasuring:
      // The time is taken before measuring_ is cleared, which freezes the live value. A second
      // stop keeps the frozen value.
      elapsedAtStop_ = ElapsedMs(now);
      measuring_ = false;
      return {function, echo};
    case kodra::fnMeasState:
      out = {channel, 0, 0};
      PutU24(out, measuring_ ? 1 : 0);
      return {function, out};
    case kodra::fnSetMeasParam:
      params_[NumberAt(payload, 0)] = {NumberAt(payload, 1), NumberAt(payload, 2), NumberAt(payload, 3)};
      return {function, echo};
    case kodra::fnGetMeasParam: {
      const std::int32_t index = NumberAt(payload, 0);
      // A parameter that was never set is answered with three zeros.
      const auto values = params_.count(index) ? params_.at(index) : std::array<std::int32_t, 3>{};
      PutNumber(out, index);
      for (std::int32_t value : values) PutNumber(out, value);
      return {function, out};
    }
    case kodra::fnSetDefPara: {
      // Each set is restored only with its confirmation code; anything else is answered with zeros.
      for (int set = 0; set < 3; ++set) {
        // The payload is read as groups of three bytes at offsets 0, 3 and 6. With fewer than nine
        // bytes, one group is shorter than three bytes, counts as neither confirmed nor zero, and
        // refuses the request.
        const auto part = std::span(echo).subspan(std::min<std::size_t>(echo.size(), 3u * set));
        const bool confirmed = part.size() >= 3 && std::equal(kodra::kDefParaConfirmation.begin(),
                                                               kodra::kDefParaConfirmation.end(), part.begin());
        const bool zero = part.size() >= 3 && part[0] == 0 && part[1] == 0 && part[2] == 0;
        if (!confirmed && !zero) return {function, Bytes(9, 0)};
        // Any confirmed group clears every parameter. A group confirmed before a later group fails
        // has already cleared them.
        if (confirmed) params_.clear();
      }
      return {function, echo};
    }
    case kodra::fnSetDout:
      digitalOutputs_[NumberAt(payload, 0)] = {ValueAt(payload, 1), ValueAt(payload, 2), ValueAt(payload, 3)};
      return {function, echo};
    case kodra::fnGetDin: {
      const std::int32_t input = NumberAt(payload, 0);
      // An input reads back what was last set on the output with the same number, or zeros when
      // nothing was set.
      const auto wired = digitalOutputs_.count(input) ? digitalOutputs_.at(input) : std::array<double, 3>{};
      PutNumber(out, input);
      PutNumber(out, wired[0]);                // the level the output drives
      PutNumber(out, measuring_ ? 1 : 0);      // pulses: one while measuring
      PutNumber(out, wired[1]);
      PutNumber(out, wired[2]);
      return {function, out};
    }
    case kodra::fnSetIout: {
      const std::int32_t output = NumberAt(payload, 0);
      currents_[output] = ValueAt(payload, 1);
      // The answer starts with the output's low byte and three zeros, followed by the stored
      // current.
      out = {static_cast<std::uint8_t>(output & 0xFF), 0, 0, 0};
      PutNumber(out, currents_[output]);
      return {function, out};
    }
    case kodra::fnCtrlCurrentFlow: {
      const std::int32_t flowChannel = NumberAt(payload, 0);
      PutNumber(out, flowChannel);
      PutNumber(out, currents_.count(flowChannel) ? currents_.at(flowChannel) * kFlowPerMilliampere : 0.0);
      return {function, out};
    }
    case kodra::fnGetIpPara: return {function, Bytes(config_.ip.begin(), config_.ip.end())};
    case kodra::fnSetIpPara:
      // At most the size of ip is copied, so a shorter payload leaves the remaining bytes
      // unchanged.
      std::copy_n(echo.begin(), std::min(echo.size(), config_.ip.size()), config_.ip.begin());
      return {function, echo};
    // An unknown function gets the refusal code, with the requested function as the only payload
    // byte.
    default: return {linkcommon::kodra::kRefusedFunction, Bytes{function}};
  }
}

}  // namespace quorta::sim
