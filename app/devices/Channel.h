#pragma once
// One channel of a device: its definition (name, unit, ranges, decimals, data
// size), pending user edits of that definition, and the current value.
//
// Ranges and values travel as raw integers; the real value is raw / 10^Decimals.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorta::inline devices {

// A channel's definition as a device describes it.
struct TChannelInfoRec {
  double LowerRange = 0;     // raw lower end of the measuring range
  double UpperRange = 0;     // raw upper end
  double LowerRawRange = 0;  // raw signal range
  double UpperRawRange = 0;
  std::string chName;
  std::string chUnit;
  std::int32_t Decimals = 0;
  std::int32_t DataSize = 0;  // bytes per value on the bus: 1, 2 or 4
  std::int32_t Reserved = 0;
  // Pending edits; copies of name, unit and range once a record has been read.
  std::string EditName;
  std::string EditUnit;
  double EditLowerRange = 0;
  double EditUpperRange = 0;
};

// 10^decimals as the divisor of raw numbers; 1 for decimals of 0 or less.
double DecimalDivisor(std::int32_t decimals);

class TDeviceChannel {
 public:
  // The value reads -1 (no value) until one is set.
  explicit TDeviceChannel(const TChannelInfoRec& info);

  const std::string& Name() const { return info_.chName; }
  const std::string& Unit() const { return info_.chUnit; }
  std::int32_t Decimals() const { return info_.Decimals; }
  std::int32_t DataSize() const { return info_.DataSize; }
  const TChannelInfoRec& Info() const { return info_; }

  double Value() const { return value_; }
  void SetValue(double value) { value_ = value; }

  // The ranges in real units.
  double LowerRange() const;
  double UpperRange() const;
  double EditLowerRange() const;
  double EditUpperRange() const;

  // raw / 10^Decimals.
  double Scale(double raw) const;

  // A value text of a measuring answer: trimmed, '.' or ',' as separator, 0
  // when unreadable, divided by 10^Decimals.
  double ReadValueText(std::string_view text) const;

  void SetEdits(std::string_view name, std::string_view unit, double upper, double lower);
  // Copies the edits into the definition.
  void CommitEdits();

 private:
  TChannelInfoRec info_;
  double value_ = -1;
};

}  // namespace quorta::devices
