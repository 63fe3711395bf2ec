/*
 * Holds a device's channel definition and turns its raw integers into real values by dividing by
 * 10^Decimals. SetEdits only stages changes in the Edit fields; they become the definition when
 * CommitEdits runs.
 */
#include "devices/Channel.h"

#include "platform/NumberText.h"

#include <cmath>

namespace quorta::inline devices {

double DecimalDivisor(std::int32_t decimals) {
  return decimals > 0 ? std::pow(10.0, decimals) : 1.0;
}

namespace {
// Example: raw 12345 with Decimals 2 gives 12345 / 100 = 123.45. Decimals of 0 or below divide by
// 1.
double ScaleBy(double raw, std::int32_t decimals) {
  const double divisor = DecimalDivisor(decimals);
  // 10^Decimals overflows for absurd decimals; keep the raw number then.
  if (divisor == 0 || !std::isfinite(divisor)) return raw;
  return raw / divisor;
}
}  // namespace

TDeviceChannel::TDeviceChannel(const TChannelInfoRec& info) : info_(info) {}

double TDeviceChannel::LowerRange() const { return ScaleBy(info_.LowerRange, info_.Decimals); }
double TDeviceChannel::UpperRange() const { return ScaleBy(info_.UpperRange, info_.Decimals); }
double TDeviceChannel::EditLowerRange() const { return ScaleBy(info_.EditLowerRange, info_.Decimals); }
double TDeviceChannel::EditUpperRange() const { return ScaleBy(info_.EditUpperRange, info_.Decimals); }

double TDeviceChannel::Scale(double raw) const { return ScaleBy(raw, info_.Decimals); }

// Text that ParseNumberText cannot read counts as 0, which is still 0 after scaling.
double TDeviceChannel::ReadValueText(std::string_view text) const {
  return Scale(ParseNumberText(text).value_or(0.0));
}

void TDeviceChannel::SetEdits(std::string_view name, std::string_view unit, double upper, double lower) {
  info_.EditName = name;
  info_.EditUnit = unit;
  info_.EditUpperRange = upper;
  info_.EditLowerRange = lower;
}

// Copies without checking anything; TDeviceCore::SetChannelEdits checks the name and range before
// it calls SetEdits.
void TDeviceChannel::CommitEdits() {
  info_.chName = info_.EditName;
  info_.chUnit = info_.EditUnit;
  info_.LowerRange = info_.EditLowerRange;
  info_.UpperRange = info_.EditUpperRange;
}

}  // namespace quorta::devices
