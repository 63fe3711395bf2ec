// The numbers of the data view: axis ranges, label form, margins, grid panel
// height, percentage zoom, page texts and grid value texts.

#include "shell/DataFrameRules.h"

#include <gtest/gtest.h>

namespace quorta {
namespace {

// Each case expects both ends to move out by a tenth of the span, or by one where the span is too
// small. For example, -20..120 spans 140, so 14 is added to give -34..134, while 0..1 becomes
// -1..2. Swapped ends (100, 0) give the same range as 0..100.
TEST(DataFrameRules, InitialAxisRangeAddsTenPercentOrOne) {
  struct Case {
    double a, b, minimum, maximum;
  };
  for (const Case& c : {Case{5, 5, 4, 6}, Case{0, 100, -10, 110}, Case{100, 0, -10, 110}, Case{0, 1, -1, 2},
                        Case{-20, 120, -34, 134}}) {
    const TAxisRange range = InitialAxisRange(c.a, c.b);
    EXPECT_DOUBLE_EQ(range.Minimum, c.minimum) << c.a << ".." << c.b;
    EXPECT_DOUBLE_EQ(range.Maximum, c.maximum) << c.a << ".." << c.b;
  }
}

// 20000..30000 is first widened to 19000..31000 and still needs exponents. The check goes by
// magnitude, so -10000 needs them too, while ±9999 stays plain.
TEST(DataFrameRules, LabelsUseExponentAbove9999) {
  EXPECT_TRUE(AxisLabelsUseExponent(InitialAxisRange(20000, 30000).Minimum, InitialAxisRange(20000, 30000).Maximum));
  EXPECT_TRUE(AxisLabelsUseExponent(-10000, 0));
  EXPECT_FALSE(AxisLabelsUseExponent(-9999, 9999));
  EXPECT_FALSE(AxisLabelsUseExponent(-10, 110));
}

// 99999 rounds to ten in the mantissa and is expected as 1.0E+5, so the mantissa is normalised
// again after rounding. Zero is expected as 0.0E+0.
TEST(DataFrameRules, ExponentLabelsHaveOneDecimalAndAShortSignedExponent) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {2e7, "2.0E+7"},     {-2.5e6, "-2.5E+6"}, {12345, "1.2E+4"}, {99999, "1.0E+5"},
      {0.0015, "1.5E-3"},  {0, "0.0E+0"},       {1, "1.0E+0"},   {8e5, "8.0E+5"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExponentLabelText(c.value), c.text) << c.value;
}

TEST(DataFrameRules, MarginsForVisibleAxes) {
  struct Case {
    int axes, left, right;
  };
  // In every case the right margin is two pixels less than the left. The margins do not grow with
  // the count: one visible axis needs 105, more than the 74 needed for two.
  for (const Case& c : {Case{0, 70, 68}, Case{1, 105, 103}, Case{2, 74, 72}, Case{3, 146, 144}, Case{4, 148, 146}}) {
    const TPlotMargins margins = PlotMarginsForAxes(c.axes);
    EXPECT_EQ(margins.Left, c.left) << c.axes;
    EXPECT_EQ(margins.Right, c.right) << c.axes;
  }
}

// The first argument is the client height and the second the graph height. 700 - 689 = 11 is still
// kept, while 700 - 690 = 10 and a graph taller than the client both fall back to 312.
TEST(DataFrameRules, GridPanelHeightFallsBackTo312) {
  EXPECT_EQ(GridPanelHeight(700, 300), 400);
  EXPECT_EQ(GridPanelHeight(700, 689), 11);
  EXPECT_EQ(GridPanelHeight(700, 690), 312);
  EXPECT_EQ(GridPanelHeight(700, 5000), 312);
}

TEST(DataFrameRules, PercentZoomNarrowsAndWidens) {
  struct Case {
    double percent, lo, hi;
  };
  // Range -10..110 (120 wide): 105 narrows by 10 %, 95 widens by 10 %, 90 by 20 %, 80 by 40 %.
  for (const Case& c : {Case{105, -4, 104}, Case{95, -16, 116}, Case{90, -22, 122}, Case{80, -34, 134}}) {
    // Each end moves by half the change in width. At 90 % the 120-wide range widens by 24, so each
    // end moves 12, giving -22..122.
    const TAxisRange range = ZoomedRange(-10, 110, c.percent);
    EXPECT_NEAR(range.Minimum, c.lo, 1e-9) << c.percent;
    EXPECT_NEAR(range.Maximum, c.hi, 1e-9) << c.percent;
  }
}

// PageCount rounds up, so 10 points at 3 a page need 4 pages. No points, or a page size of zero,
// still yields one page. GridValueText gives two decimals when its flag is set and a rounded whole
// number otherwise.
TEST(DataFrameRules, PagesAndTexts) {
  EXPECT_EQ(PageText("Page", 2, "of", 7), "Page 2 of 7");
  EXPECT_EQ(PageCount(10, 3), 4);
  EXPECT_EQ(PageCount(9, 3), 3);
  EXPECT_EQ(PageCount(0, 3), 1);
  EXPECT_EQ(PageCount(10, 0), 1);
  EXPECT_EQ(GridValueText(1234.5, true), "1234.50");
  EXPECT_EQ(GridValueText(-1, true), "-1.00");
  EXPECT_EQ(GridValueText(2.6, false), "3");
  EXPECT_EQ(CursorValueText(45.456), "45.46");
}

}  // namespace
}  // namespace quorta
