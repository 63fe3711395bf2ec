/*
 * Pure layout and formatting rules for the data view. Every function works only from its arguments
 * and shares no state, so the window code can call them in any order and the tests can check them
 * without a window.
 */
#include "shell/DataFrameRules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace quorta::inline gui {

// The arguments may come in either order. For example, a=20 and b=0 give span 20 and margin 2, so
// the range is [-2, 22]. A span of 0.5 gets the fixed margin of 1 instead.
TAxisRange InitialAxisRange(double a, double b) {
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  const double span = hi - lo;
  const double margin = span > 1 ? span * 0.1 : 1.0;
  return {lo - margin, hi + margin};
}

bool AxisLabelsUseExponent(double minimum, double maximum) {
  return std::fabs(minimum) > 9999 || std::fabs(maximum) > 9999;
}

std::string ExponentLabelText(double value) {
  if (value == 0 || !std::isfinite(value)) return std::isfinite(value) ? "0.0E+0" : fmt::format("{}", value);
  // For 99600, log10 gives 4.998, so the exponent is 4 and the mantissa is 9.96. The check below
  // turns this into 0.996 with exponent 5, which prints as "1.0E+5".
  int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  double mantissa = value / std::pow(10.0, exponent);
  // 9.96 shows as 10.0 with one decimal: it is 1.0 of the next power.
  if (std::fabs(std::round(mantissa * 10) / 10) >= 10) {
    ++exponent;
    mantissa /= 10;
  }
  return fmt::format("{:.1f}E{:+d}", mantissa, exponent);
}

// A negative count is treated as 0. For example, n=3 gives max(111, 70) + 35 = 146 on the left and
// 144 on the right. n=0 gives 70 and 68.
TPlotMargins PlotMarginsForAxes(int visibleAxes) {
  const int n = std::max(visibleAxes, 0);
  int left = std::max(37 * n, 70);
  if (n % 2 == 1) left += 35;
  return {left, left - 2};
}

int GridPanelHeight(int clientHeight, int graphPanelHeight) {
  // The grid needs more than 10 spare pixels. With client 600 and graph 500 the result is 100;
  // with graph 595 the fallback height is used.
  if (graphPanelHeight + 10 < clientHeight) return clientHeight - graphPanelHeight;
  return kFallbackGridPanelHeight;
}

TAxisRange ZoomedRange(double lo, double hi, double percent) {
  const double range = hi - lo;
  // For lo=0, hi=100 and percent=110, d is 10, which narrows the range to [10, 90]. A percent
  // below 100 gives a negative d and widens the range.
  const double d = percent * range / 100.0 - range;
  return {lo + d, hi - d};
}

std::string PageText(const std::string& pageWord, int page, const std::string& ofWord, int pageCount) {
  return fmt::format("{} {} {} {}", pageWord, page, ofWord, pageCount);
}

int PageCount(int points, int pointsPerPage) {
  if (pointsPerPage <= 0 || points <= 0) return 1;
  // This is ceiling division: 25 points at 10 per page gives 3 pages.
  return (points + pointsPerPage - 1) / pointsPerPage;
}

std::string TimeAxisFormat(const std::string& chosen, double visibleSeconds) {
  if (!chosen.empty()) return chosen;
  constexpr double kSecondsPerDay = 86400;
  // A range of exactly one day still uses the time-only format.
  return visibleSeconds > kSecondsPerDay ? kDateAndTimeFormat : kTimeOnlyFormat;
}

std::string GridValueText(double value, bool twoDecimals) {
  std::string text = twoDecimals ? fmt::format("{:.2f}", value) : fmt::format("{:.0f}", value);
  std::replace(text.begin(), text.end(), ',', '.');
  return text;
}

std::string CursorValueText(double value) { return fmt::format("{:.2f}", value); }

}  // namespace quorta::gui
