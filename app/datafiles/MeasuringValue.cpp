/*
 * Keeps a quantity's texts and value range, and owns up to six view objects that are told to
 * release their views before they are replaced or freed with the quantity. QuantityName turns a
 * channel name into the text that decides which channels share one value axis.
 */
#include "datafiles/MeasuringValue.h"

#include "settings/ProgSettings.h"

#include <algorithm>
#include <utility>

namespace quorta::inline core {

TMeasuringValue::TMeasuringValue(std::string caption, double minimum, double maximum, std::string unit,
                                 std::string name)
    : caption_(std::move(caption)), name_(std::move(name)), unit_(std::move(unit)), minimum_(minimum),
      maximum_(maximum) {}

TMeasuringValue::~TMeasuringValue() {
  // Each held view is told to release before the unique_ptr array frees it; empty slots are
  // skipped.
  for (auto& view : views_) {
    if (view) view->ReleaseView();
  }
}

// The range only grows: 0..10 widened by -2..5 becomes -2..10.
void TMeasuringValue::Widen(double minimum, double maximum) {
  minimum_ = std::min(minimum_, minimum);
  maximum_ = std::max(maximum_, maximum);
}

void TMeasuringValue::AttachView(int slot, std::unique_ptr<TMeasuringValueView> view) {
  if (slot < 0 || slot >= kMeasuringValueViewCount) {
    if (view) view->ReleaseView();
    return;
  }
  auto& held = views_[slot];
  // The old view is released before the assignment frees it.
  if (held) held->ReleaseView();
  held = std::move(view);
}

TMeasuringValueView* TMeasuringValue::View(int slot) const {
  if (slot < 0 || slot >= kMeasuringValueViewCount) return nullptr;
  return views_[slot].get();
}

namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

std::string QuantityName(std::string_view channelName, std::string_view unit, bool withUnit,
                         const TProgSettings& settings) {
  // The checks run in order, so a name holding both "PX 1" and "µm" gets text 1209.
  for (const std::string_view counter : {"PX 1", "PX 2", "PX 3", "PX 4"}) {
    if (Contains(channelName, counter)) return settings.GetText(1209);
  }
  if (Contains(channelName, "ISO ")) return settings.GetText(1210);
  if (Contains(channelName, "SAE ")) return settings.GetText(1211);
  if (Contains(channelName, "NAS ")) return settings.GetText(1212);
  // Names are UTF-8 inside the program: "µm" is the micro sign U+00B5 then 'm'.
  if (Contains(channelName, "\xC2\xB5m")) {
    // '>' is tested before '-', so a name holding both counts as cumulative (1201).
    if (Contains(channelName, ">")) return settings.GetText(1201);
    if (Contains(channelName, "-")) return settings.GetText(1200);
    // Micrometre names are returned without the unit even when withUnit is set.
    return std::string(channelName);
  }
  std::string name(channelName);
  if (withUnit && !unit.empty()) {
    name += ", ";
    name += unit;
  }
  return name;
}

std::string QuantityName(std::string_view channelName, std::string_view unit, bool withUnit) {
  return QuantityName(channelName, unit, withUnit, GetProgSettings());
}

}  // namespace quorta::core
