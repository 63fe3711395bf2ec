#pragma once
// The numbers of the data view that need no window: value axis ranges, the
// label format, plot margins for the visible axes, the grid panel height,
// percentage zoom, the page text and the grid's value texts. The window
// classes apply them; the tests check them without a screen too.

#include <string>

namespace quorta::inline gui {

struct TAxisRange {
  double Minimum = 0;
  double Maximum = 0;
};

// The range a new value axis gets for the quantity range a..b: 10 % of the
// span added on both ends, or 1 when the span is 1 or less.
TAxisRange InitialAxisRange(double a, double b);

// Labels switch to a short exponent form ("#.0E+0") when either end of the
// range exceeds 9999 in magnitude.
bool AxisLabelsUseExponent(double minimum, double maximum);
// A label in that form: one decimal, "E", the exponent's sign and its digits
// ("2.0E+7", "-1.5E-3", "0.0E+0").
std::string ExponentLabelText(double value);

struct TPlotMargins {
  int Left = 0;
  int Right = 0;
};

// Left: max(37 n, 70) plus 35 when n is odd; right two pixels less.
TPlotMargins PlotMarginsForAxes(int visibleAxes);

// Pixels between neighbouring axes of one side.
inline constexpr int kAxisSpacing = 70;

// Height of the grid panel in the mode "graph and grid": the view height less
// the stored graph height when that leaves room, else 312.
int GridPanelHeight(int clientHeight, int graphPanelHeight);
inline constexpr int kFallbackGridPanelHeight = 312;

// ZoomBy(percent) on one axis: d = p r / 100 - r, new range [lo + d, hi - d].
TAxisRange ZoomedRange(double lo, double hi, double percent);

// "<Page> 2 <of> 7".
std::string PageText(const std::string& pageWord, int page, const std::string& ofWord, int pageCount);

// Number of pages of `points` points at `pointsPerPage` each (at least 1).
int PageCount(int points, int pointsPerPage);

// The date-time format of the time axis: the chosen one, or, when none is
// chosen (automatic), the date with the time once the visible range spans
// more than a day, else the time alone.
std::string TimeAxisFormat(const std::string& chosen, double visibleSeconds);
inline constexpr const char* kTimeOnlyFormat = "hh:mm:ss";
inline constexpr const char* kDateAndTimeFormat = "dd.MM.yy hh:mm";

// A grid value: two decimals or none, always with '.'.
std::string GridValueText(double value, bool twoDecimals);

// A value text in the chart's cursor annotation.
std::string CursorValueText(double value);

}  // namespace quorta::gui
