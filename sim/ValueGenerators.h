#pragma once
// Values that move over time like a sensor's readings. Every channel of a
// sensor has one generator; a SignalSet steps all of them together from one
// seeded random source, so a seed always replays the same sequence.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace quorta::sim {

enum class GeneratorKind { constant, particles, temperature, saturation, flow, parts };

struct GeneratorConfig {
  GeneratorKind kind = GeneratorKind::constant;
  // constant: the value; particles: the mean count of this size channel;
  // temperature and flow: the set point; saturation: the starting level (%).
  double level = 0.0;
  // How far one step may move the value (the standard deviation of a step).
  // Zero picks the kind's default.
  double step = 0.0;
};

using RandomSource = std::mt19937_64;

// What all generators of one sensor see in a step: the shared random source
// and the contamination factor that scales every particle channel alike.
struct StepContext {
  RandomSource& random;
  double contamination = 1.0;
};

class ValueGenerator {
 public:
  virtual ~ValueGenerator() = default;
  // The next physical value (the unit of the channel, before scaling by decimals).
  virtual double Next(StepContext& context) = 0;
};

std::unique_ptr<ValueGenerator> MakeGenerator(const GeneratorConfig& config);

// The generators of one sensor. Particle channels share one slowly wandering
// contamination level and differ only by a small jitter, so channels whose
// mean counts fall with particle size keep falling at every step.
class SignalSet {
 public:
  SignalSet(const std::vector<GeneratorConfig>& channels, std::uint64_t seed);

  // Moves every channel one step and returns the new physical values.
  const std::vector<double>& Step();
  const std::vector<double>& Values() const { return values_; }
  double Contamination() const { return contamination_; }

 private:
  RandomSource random_;
  double logContamination_ = 0.0;
  double contamination_ = 1.0;
  std::vector<std::unique_ptr<ValueGenerator>> generators_;
  std::vector<double> values_;
};

// A physical value as the raw integer a channel reports: value × 10^decimals,
// rounded, kept inside [lowerRange, upperRange] when that range is not empty
// and inside what dataSize bytes can carry (1: 0..255, 2: int16, 4: int32).
std::int64_t ToRaw(double value, int decimals, std::int32_t lowerRange, std::int32_t upperRange, int dataSize);

}  // namespace quorta::sim
