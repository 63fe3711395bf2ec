#pragma once
// A measuring quantity of a recording: the channels of one quantity and unit
// share a value axis, whose range covers the ranges of all of them.

#include <memory>
#include <string>
#include <string_view>

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline core {


// Something a data view attaches to a quantity (an axis, a series group); told
// to release its view when the quantity goes away.
class TMeasuringValueView {
 public:
  virtual ~TMeasuringValueView() = default;
  virtual void ReleaseView() = 0;
};

inline constexpr int kMeasuringValueViewCount = 6;

class TMeasuringValue {
 public:
  TMeasuringValue(std::string caption, double minimum, double maximum, std::string unit, std::string name);
  ~TMeasuringValue();
  TMeasuringValue(const TMeasuringValue&) = delete;
  TMeasuringValue& operator=(const TMeasuringValue&) = delete;

  // Quantity text with unit: the axis title.
  const std::string& Caption() const { return caption_; }
  // Quantity text without unit.
  const std::string& Name() const { return name_; }
  const std::string& Unit() const { return unit_; }
  double Minimum() const { return minimum_; }
  double Maximum() const { return maximum_; }

  // Widens the range by a further channel's range.
  void Widen(double minimum, double maximum);

  // The view objects, two groups of three (slots 0..5); an attached view is
  // owned by the quantity, told to release its view and freed when it is
  // replaced or the quantity is destroyed. A view given for a slot outside
  // 0..5 is released and freed at once (such slots read nullptr).
  void AttachView(int slot, std::unique_ptr<TMeasuringValueView> view);
  TMeasuringValueView* View(int slot) const;

 private:
  std::string caption_;
  std::string name_;
  std::string unit_;
  double minimum_;
  double maximum_;
  std::unique_ptr<TMeasuringValueView> views_[kMeasuringValueViewCount];
};

// The quantity text of a channel, which groups channels on one axis:
//  - "PX 1".."PX 4" in the name: the particle-count text;
//  - "ISO ", "SAE ", "NAS " in the name: the class texts;
//  - "µm" in the name: cumulative with '>', differential with '-', else the name;
//  - else the name, with ", " and the unit when withUnit is set and the unit
//    is not empty.
// Texts from the settings' languages table (the program's settings object
// when none is given).
std::string QuantityName(std::string_view channelName, std::string_view unit, bool withUnit,
                         const TProgSettings& settings);
std::string QuantityName(std::string_view channelName, std::string_view unit, bool withUnit);

}  // namespace quorta::core
