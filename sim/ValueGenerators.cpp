/*
 * Implements the per-channel value generators and the SignalSet that drives them. MakeGenerator
 * maps each GeneratorKind to a constant, particle, set-point or saturation generator, and fills in
 * a default step when none is configured. Each SignalSet::Step first moves a shared log
 * contamination level as a pulled-back random walk. It then calls every generator with the same
 * random source and contamination factor, so the draw order is fixed and a seed replays. ToRaw
 * turns a resulting physical value into the clamped integer a channel reports.
 */
#include "sim/ValueGenerators.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorta::sim {
namespace {

double Gaussian(RandomSource& random, double deviation) {
  // A fresh distribution per call draws zero-mean noise with the given standard deviation from the
  // shared engine.
  return std::normal_distribution<double>(0.0, deviation)(random);
}

class ConstantGenerator : public ValueGenerator {
 public:
  explicit ConstantGenerator(double value) : value_(value) {}
  double Next(StepContext&) override { return value_; }

 private:
  double value_;
};

// Counts per size channel: the mean count times the sensor's contamination
// factor, with a jitter of at most kMaxJitter either way. Counts are whole.
class ParticleGenerator : public ValueGenerator {
 public:
  static constexpr double kMaxJitter = 0.02;
  // A negative mean count becomes 0.
  explicit ParticleGenerator(double meanCount) : meanCount_(std::max(0.0, meanCount)) {}
  double Next(StepContext& context) override {
    const double jitter = std::uniform_real_distribution<double>(-kMaxJitter, kMaxJitter)(context.random);
    // E.g. a mean of 1000 at contamination 2 gives 1960..2040 before rounding.
    return std::round(meanCount_ * context.contamination * (1.0 + jitter));
  }

 private:
  double meanCount_;
};

// Drifts around a set point and is pulled back towards it (temperature, flow).
class SetPointGenerator : public ValueGenerator {
 public:
  SetPointGenerator(double setPoint, double stepDeviation, double pullBack)
      : setPoint_(setPoint), value_(setPoint), stepDeviation_(stepDeviation), pullBack_(pullBack) {}
  double Next(StepContext& context) override {
    // Each step closes pullBack_ of the gap to the set point, e.g. 0.05 of a 2-degree gap is 0.1,
    // then adds noise.
    value_ += pullBack_ * (setPoint_ - value_) + Gaussian(context.random, stepDeviation_);
    return value_;
  }

 private:
  double setPoint_;
  double value_;
  double stepDeviation_;
  double pullBack_;
};

// Relative saturation in percent: a random walk reflected at 0 and 100.
class SaturationGenerator : public ValueGenerator {
 public:
  SaturationGenerator(double start, double stepDeviation)
      : value_(std::clamp(start, 0.0, 100.0)), stepDeviation_(stepDeviation) {}
  double Next(StepContext& context) override {
    value_ += Gaussian(context.random, stepDeviation_);
    // Reflects an overshoot back inside, e.g. -3 becomes 3 and 104 becomes 96; the clamp catches a
    // step so large that one reflection is not enough.
    if (value_ < 0.0) value_ = -value_;
    if (value_ > 100.0) value_ = 200.0 - value_;
    value_ = std::clamp(value_, 0.0, 100.0);
    return value_;
  }

 private:
  double value_;
  double stepDeviation_;
};

// A zero or negative configured step takes the kind's fallback.
double StepOrDefault(double configured, double fallback) { return configured > 0.0 ? configured : fallback; }

// The contamination factor wanders between a quarter and four times the mean.
constexpr double kLogContaminationLimit = 1.3862943611198906;  // ln 4
constexpr double kContaminationStep = 0.02;
constexpr double kContaminationPullBack = 0.01;

}  // namespace

std::unique_ptr<ValueGenerator> MakeGenerator(const GeneratorConfig& config) {
  switch (config.kind) {
    case GeneratorKind::constant:
    case GeneratorKind::parts:  // counted by the sensor per reading, not by time
      return std::make_unique<ConstantGenerator>(config.level);
    case GeneratorKind::particles:
      return std::make_unique<ParticleGenerator>(config.level);
    case GeneratorKind::temperature:
      // By default, temperature moves 0.05 per step and is pulled back 5% of its gap per step.
      return std::make_unique<SetPointGenerator>(config.level, StepOrDefault(config.step, 0.05), 0.05);
    case GeneratorKind::flow:
      // Flow noise defaults to 0.5% of the set point, e.g. 0.5 for a set point of 100, with a
      // stronger 20% pull back.
      return std::make_unique<SetPointGenerator>(
          config.level, StepOrDefault(config.step, std::abs(config.level) * 0.005), 0.2);
    case GeneratorKind::saturation:
      return std::make_unique<SaturationGenerator>(config.level, StepOrDefault(config.step, 0.3));
  }
  // Reached only for a kind outside the switch's cases.
  return std::make_unique<ConstantGenerator>(config.level);
}

SignalSet::SignalSet(const std::vector<GeneratorConfig>& channels, std::uint64_t seed) : random_(seed) {
  generators_.reserve(channels.size());
  for (const auto& channel : channels) generators_.push_back(MakeGenerator(channel));
  values_.resize(channels.size(), 0.0);
}

const std::vector<double>& SignalSet::Step() {
  // The walk runs in logarithms, so a factor and its inverse are equally likely; clamped at ±ln 4,
  // the factor stays within 0.25..4.
  logContamination_ += -kContaminationPullBack * logContamination_ + Gaussian(random_, kContaminationStep);
  logContamination_ = std::clamp(logContamination_, -kLogContaminationLimit, kLogContaminationLimit);
  contamination_ = std::exp(logContamination_);
  StepContext context{random_, contamination_};
  // Generators draw from the one engine in channel order, so adding or reordering channels changes
  // every later value.
  for (std::size_t i = 0; i < generators_.size(); ++i) values_[i] = generators_[i]->Next(context);
  return values_;
}

std::int64_t ToRaw(double value, int decimals, std::int32_t lowerRange, std::int32_t upperRange, int dataSize) {
  double scaled = value * std::pow(10.0, decimals);
  // An empty or inverted range (lower >= upper) skips the range clamp; e.g. 23.456 with 1 decimal
  // scales to 234.56 and reports 235.
  if (lowerRange < upperRange) scaled = std::clamp(scaled, double(lowerRange), double(upperRange));
  double smallest = std::numeric_limits<std::int32_t>::min();
  double largest = std::numeric_limits<std::int32_t>::max();
  if (dataSize == 1) {
    smallest = 0;
    largest = 255;
  } else if (dataSize == 2) {
    smallest = std::numeric_limits<std::int16_t>::min();
    largest = std::numeric_limits<std::int16_t>::max();
  }
  // NaN is mapped to 0 before clamping and rounding.
  if (std::isnan(scaled)) scaled = 0.0;
  return std::llround(std::clamp(scaled, smallest, largest));
}

}  // namespace quorta::sim
