#pragma once
// The axis settings of the data pages: one record, held by the program
// settings and shared by all pages; it describes the axes of the data view
// that last stored it.

#include <array>
#include <cstdint>
#include <string>

namespace quorta::inline settings {

inline constexpr int kMaxDataFrameAxes = 256;

enum TAxisRangeMode : std::uint8_t { armMeasuringRange = 0, armAutomatic = 1, armManual = 2 };

struct TYAxisRec {
  std::string Title;
  bool Visible = false;
  std::uint8_t RangeMode = armMeasuringRange;
  double MeasMin = 0;
  double MeasMax = 0;
  double AutoMin = 0;
  double AutoMax = 0;
  double ManualMin = 0;
  double ManualMax = 0;
};

struct TDataFrameSettings {
  bool TitleVisible = false;
  bool LegendVisible = false;
  bool PagingActive = false;
  bool CursorActive = false;
  bool TimeAxisGridVisible = false;
  std::string TitleText;
  int PointsPerPage = 0;
  int AxisCount = 0;  // at most kMaxDataFrameAxes
  int CurrentAxis = 0;
  int CurrentAxisVisiblePosition = 0;
  std::array<TYAxisRec, kMaxDataFrameAxes> Axes{};
  bool TimeAxisShowsDateTime = false;
  std::string TimeAxisDateTimeFormat;
};

}  // namespace quorta::settings
