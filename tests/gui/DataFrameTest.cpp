// The data view on a loaded data file: value axes and their layout, grid
// texts and columns, zoom, paging, filtered rows, view modes, images and the
// incremental fill of a recording.

#include "shell/DataFrameRules.h"
#include "shell/DataGridModel.h"
#include "tests/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QImageReader>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QToolButton>
#include <QSplitter>
#include <QTableView>
#include <QTest>

#include <cmath>

namespace quorta {
namespace {

using testing::FixturePath;
using testing::GuiProgram;
using testing::LoadedPage;

// own_tab.dat: WT2 (SatLevel %, Temp °C, Flow l/min) and PX52 (ISO 4, 6, 14 µm),
// three records a minute apart from 01.02.2009 10:20:00.
class DataFrameTest : public ::testing::Test {
 protected:
  // A German default locale would write decimal commas; the grid test below checks that no cell
  // text contains one. The 700-pixel height is also the client height that the grid panel test
  // below relies on.
  DataFrameTest() : page(*program.settings) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    page.data->resize(1200, 700);
    page.data->show();
    // A copy of its own: a data file is held open exclusively while it is read.
    const std::string copy = program.folder.File("own_tab.dat");
    std::filesystem::copy_file(FixturePath("own_tab.dat"), copy);
    loaded = page.Load(copy);
    // Gives queued show and layout events a moment to run before each test inspects the view.
    QTest::qWait(10);
  }
  // Restores the C locale so that later tests do not inherit German number formats.
  ~DataFrameTest() override { QLocale::setDefault(QLocale::c()); }

  TDataFrame& view() { return *page.data; }

  // Must stay declared before page: members are built in declaration order, and page's constructor
  // dereferences program.settings.
  GuiProgram program;
  LoadedPage page;
  // Each test asserts this first, so a load that fails stops the test before it touches an empty
  // view.
  bool loaded = false;
};

TEST_F(DataFrameTest, OneAxisPerQuantityWithTheInitialRanges) {
  ASSERT_TRUE(loaded);
  const auto& quantities = page.handler.Quantities();
  ASSERT_EQ(view().AxisCount(), static_cast<int>(quantities.size()));
  ASSERT_EQ(view().AxisCount(), 4) << "SatLevel, Temp, Flow and one ISO axis";
  for (int i = 0; i < view().AxisCount(); ++i) {
    const TAxisRange expected = InitialAxisRange(quantities[static_cast<std::size_t>(i)]->Minimum(),
                                                 quantities[static_cast<std::size_t>(i)]->Maximum());
    double minimum = 0;
    double maximum = 0;
    bool automatic = true;
    ASSERT_TRUE(view().GetAxisRange(i, minimum, maximum, automatic));
    EXPECT_DOUBLE_EQ(minimum, expected.Minimum) << i;
    EXPECT_DOUBLE_EQ(maximum, expected.Maximum) << i;
    // Loaded axes start with the fixed, padded ranges rather than in automatic mode.
    EXPECT_FALSE(automatic);
  }
  // Only indices 0 to 3 exist, so axis 4 is refused.
  EXPECT_FALSE(view().SetAxisRange(4, false, 0, 1));
  // Reversed ends are accepted, and a range reaching 30000 switches axis 0 to exponent labels.
  ASSERT_TRUE(view().SetAxisRange(0, false, 30000, 20000));
  EXPECT_TRUE(view().AxisLabelsUseExponent(0));
  ASSERT_TRUE(view().SetAxisRange(0, false, 0, 100));
  EXPECT_FALSE(view().AxisLabelsUseExponent(0));
  // In automatic mode the given ends are ignored and the axis is fitted to the SatLevel records
  // 45.5, 46.0 and 46.5 without the ten-percent padding, hence 45.5..46.5.
  ASSERT_TRUE(view().SetAxisRange(0, true, 0, 0));
  double minimum = 0;
  double maximum = 0;
  bool automatic = false;
  view().GetAxisRange(0, minimum, maximum, automatic);
  EXPECT_TRUE(automatic);
  EXPECT_DOUBLE_EQ(minimum, 45.5);
  EXPECT_DOUBLE_EQ(maximum, 46.5);
}

TEST_F(DataFrameTest, VisibleAxesAlternateSidesAndSetTheMargins) {
  ASSERT_TRUE(loaded);
  // Defaults: WT2 shows its first channel, PX52 all three: SatLevel and ISO axes.
  EXPECT_EQ(view().VisibleAxesMask(), 0b1001u);
  EXPECT_TRUE(view().AxisOnLeft(0));
  EXPECT_FALSE(view().AxisOnLeft(3));
  // Two visible axes give the margins of PlotMarginsForAxes(2).
  EXPECT_EQ(view().LeftMargin(), 74);
  EXPECT_EQ(view().RightMargin(), 72);
  EXPECT_EQ(view().FirstVisibleAxis(), 0);

  // The device row is expanded first so that its channel check boxes can be clicked.
  QTest::mouseClick(page.tree->ExpandButton(0), Qt::LeftButton);
  QTest::mouseClick(page.tree->ChannelCheckBox(0, 1), Qt::LeftButton);  // Temp
  // Adding Temp makes sides alternate in axis order: axis 0 left, axis 1 right, axis 3 left. The
  // margins become those for three axes, 146/144.
  EXPECT_EQ(view().VisibleAxesMask(), 0b1011u);
  EXPECT_TRUE(view().AxisOnLeft(0));
  EXPECT_FALSE(view().AxisOnLeft(1));
  EXPECT_TRUE(view().AxisOnLeft(3));
  EXPECT_EQ(view().LeftMargin(), 146);
  EXPECT_EQ(view().RightMargin(), 144);
  // The two left axes stand 70 pixels apart instead of on top of each other.
  std::vector<int> leftOffsets;
  for (QCPAxis* axis : view().Chart()->axisRect()->axes(QCPAxis::atLeft)) {
    if (axis->visible()) leftOffsets.push_back(axis->offset());
  }
  EXPECT_EQ(leftOffsets, (std::vector<int>{0, 70}));

  // Clicking both WT2 channels again unchecks them, leaving only the ISO axis with its three PX52
  // series, and the margins for one axis.
  for (int c : {0, 1}) QTest::mouseClick(page.tree->ChannelCheckBox(0, c), Qt::LeftButton);
  EXPECT_EQ(view().VisibleAxesMask(), 0b1000u);
  EXPECT_EQ(view().LeftMargin(), 105);
  EXPECT_EQ(view().RightMargin(), 103);
  EXPECT_EQ(view().VisibleSeriesCount(), 3);
}

TEST_F(DataFrameTest, LegendSitsCentredBelowTheChartEightPixelsFromTheBottom) {
  ASSERT_TRUE(loaded);
  view().SetLegend(true);
  QTest::qWait(250);  // the legend is laid out 100 ms after a change
  QCustomPlot& chart = *view().Chart();
  // A replot is needed so that the legend and axis rectangles hold the new layout before they are
  // measured.
  chart.replot();
  ASSERT_TRUE(chart.legend->visible());
  const QRect legend = chart.legend->rect();
  // QRect::bottom() is one less than top plus height, so this expression is the number of free
  // pixels under the legend.
  EXPECT_EQ(chart.height() - legend.bottom() - 1, 8);
  EXPECT_EQ(chart.axisRect()->outerRect().bottom() + 1 + 8, legend.top());
  const int leftGap = legend.left();
  const int rightGap = chart.width() - legend.right() - 1;
  // Rounding in the layout may leave the two side gaps one pixel apart.
  EXPECT_LE(std::abs(leftGap - rightGap), 1);
  EXPECT_GT(leftGap, 8) << "four legend columns are narrower than the chart";

  view().SetLegend(false);
  QTest::qWait(250);
  EXPECT_FALSE(chart.legend->visible());
}

TEST_F(DataFrameTest, GridTextsAndColumns) {
  ASSERT_TRUE(loaded);
  // Record, date, time, six channels (comments are off by default).
  ASSERT_EQ(view().ColumnCount(), 9);
  EXPECT_EQ(view().VisibleRowCount(), 3);
  // GetCellText takes the column first. Rows 0 and 1 hold the device names and column titles, and
  // the records start at row 2.
  EXPECT_EQ(view().GetCellText(0, 2), "1");
  EXPECT_EQ(view().GetCellText(1, 2), "01.02.09");
  EXPECT_EQ(view().GetCellText(2, 3), "10:21:00");
  EXPECT_EQ(view().GetCellText(3, 2), "45.50");
  EXPECT_EQ(view().GetCellText(6, 3), "-1.00");
  EXPECT_EQ(view().GetCellText(1, 1), program.settings->GetText(63));
  EXPECT_EQ(view().GetCellText(3, 0), "WT2 1.10") << "device name above its first shown channel";
  EXPECT_EQ(view().GetCellText(4, 0), "");
  EXPECT_EQ(view().GetCellText(3, 1), "SatLevel, %");
  // Rows 2 to 4 are the three records, and none of their cells shows a decimal comma despite the
  // German locale.
  for (int row = 2; row < 5; ++row) {
    for (int column = 0; column < view().ColumnCount(); ++column) {
      EXPECT_EQ(view().GetCellText(column, row).find(','), std::string::npos);
    }
  }
  // The leading 1 makes SatLevel whole numbers, so 45.5 becomes "46". Temp in column 4 keeps two
  // decimals.
  view().SetIntegerChannels("100");
  EXPECT_EQ(view().GetCellText(3, 2), "46");
  EXPECT_EQ(view().GetCellText(4, 2), "23.10");

  // Columns follow the tree's check boxes.
  EXPECT_FALSE(view().ColumnHidden(3));
  EXPECT_TRUE(view().ColumnHidden(4));
  // The channels are numbered over both devices, and each channel's column is its number plus
  // three. Temp, channel 1, is left out because its box is unchecked.
  EXPECT_EQ(view().GridChannels(), (std::vector<int>{0, 3, 4, 5}));
  QTest::mouseClick(page.tree->ExpandButton(0), Qt::LeftButton);
  QTest::mouseClick(page.tree->ChannelCheckBox(0, 1), Qt::LeftButton);
  EXPECT_FALSE(view().ColumnHidden(4));
  view().SetShowDateColumn(false);
  EXPECT_TRUE(view().ColumnHidden(1));

  // Shading: the first device group shaded, the second not.
  const auto& model = view().GridModel();
  // The model has no header rows, so its row 0 is the first record. Column 3 belongs to WT2 and
  // column 6 to PX52.
  EXPECT_EQ(model.data(model.index(0, 3), Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xFF, 0xCC));
  EXPECT_FALSE(model.data(model.index(0, 6), Qt::BackgroundRole).isValid());
  view().SetCellColours(3, 6);
  view().SetCellColour(0, 3, 0x0000FF);
  // The colour stored for the cell is reported only while saturation colours are on.
  EXPECT_EQ(view().GetCellColour(0, 3), kNoCellColour) << "saturation colours are off";
  view().SetSaturationColours(true);
  EXPECT_EQ(view().GetCellColour(0, 3), 0x0000FFu);
  EXPECT_EQ(model.data(model.index(0, 6), Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
}

TEST_F(DataFrameTest, FilteredRecordsBecomeGapsAndHiddenRows) {
  ASSERT_TRUE(loaded);
  ASSERT_EQ(view().SeriesCount(), 6);
  // The index 1 is zero-based and means the second record. Its row is hidden, so row 3, the second
  // shown row, now holds record number 3.
  view().MarkFilteredRows({1}, false);
  EXPECT_EQ(view().VisibleRowCount(), 2);
  EXPECT_EQ(view().GetCellText(0, 3), "3");
  EXPECT_FALSE(std::isnan(view().SeriesValue(0, 0)));
  EXPECT_TRUE(std::isnan(view().SeriesValue(0, 1)));
  EXPECT_TRUE(std::isnan(view().SeriesValue(5, 2))) << "the point after a marked one too";
  // The new set replaces the old one: point 2 of series 0 is no longer a gap although it follows
  // the point marked before. The true flag orders the rows newest first.
  view().MarkFilteredRows({0}, true);
  EXPECT_EQ(view().GetCellText(0, 2), "3") << "newest first";
  EXPECT_DOUBLE_EQ(view().SeriesValue(0, 2), 46.5);
  view().ClearFilteredRows(false);
  EXPECT_EQ(view().VisibleRowCount(), 3);
  EXPECT_DOUBLE_EQ(view().SeriesValue(0, 1), 46.0);
  // Indices outside 0..2 mark nothing.
  view().MarkFilteredRows({-4, 99}, false);
  EXPECT_EQ(view().VisibleRowCount(), 3) << "records outside are ignored";
}

TEST_F(DataFrameTest, PlusKeyNarrowsBothRangesAndReportsOnceOnRelease) {
  ASSERT_TRUE(loaded);
  int changes = 0;
  view().OnViewChanged = [&] { ++changes; };
  // With the zoom tool on, the plus key narrows the chart.
  view().SetZoomMode(true);
  const double x0 = view().TimeAxisMinimum();
  const double x1 = view().TimeAxisMaximum();
  double y0 = 0;
  double y1 = 0;
  bool automatic = false;
  view().GetAxisRange(0, y0, y1, automatic);
  QTest::keyPress(view().Chart(), Qt::Key_Plus);
  const double r = x1 - x0;
  // One press narrows by 10 %, so each end moves in by 5 % of the range.
  EXPECT_NEAR(view().TimeAxisMinimum(), x0 + 0.05 * r, 1e-3);
  EXPECT_NEAR(view().TimeAxisMaximum(), x1 - 0.05 * r, 1e-3);
  double z0 = 0;
  double z1 = 0;
  view().GetAxisRange(0, z0, z1, automatic);
  EXPECT_NEAR(z0, y0 + 0.05 * (y1 - y0), 1e-9);
  EXPECT_NEAR(z1, y1 - 0.05 * (y1 - y0), 1e-9);
  // The other axes follow with the same share of their ranges.
  double i0 = 0;
  double i1 = 0;
  view().GetAxisRange(3, i0, i1, automatic);
  // The ISO axis started at 0..25, which is padded to -2.5..27.5, so its minimum moves to -2.5 +
  // 0.05 * 30 = -1.
  const TAxisRange isoInitial = InitialAxisRange(0, 25);
  EXPECT_NEAR(i0, isoInitial.Minimum + 0.05 * (isoInitial.Maximum - isoInitial.Minimum), 1e-9);
  // Nothing is reported while the key is held down; the release reports once.
  EXPECT_EQ(changes, 0);
  QTest::keyRelease(view().Chart(), Qt::Key_Plus);
  EXPECT_EQ(changes, 1);
  // keyClick sends a press and a release, so the widening counts as one more report.
  QTest::keyClick(view().Chart(), Qt::Key_Minus);
  EXPECT_EQ(changes, 2);
  // UndoZoom restores the time axis and every value axis to their ranges before the zoom.
  view().UndoZoom();
  view().GetAxisRange(0, z0, z1, automatic);
  EXPECT_DOUBLE_EQ(z0, y0);
  EXPECT_DOUBLE_EQ(z1, y1);
  EXPECT_DOUBLE_EQ(view().TimeAxisMinimum(), x0);
}

TEST_F(DataFrameTest, GridFollowsTheZoomedTimeRange) {
  ASSERT_TRUE(loaded);
  view().SetGridFollowsZoom(true);
  EXPECT_EQ(view().VisibleRowCount(), 3);
  view().ZoomBy(105);
  view().ZoomBy(105);
  view().ZoomBy(105);
  // 0..120 s narrowed three times by 10 % to about 16..104 s: only the middle record remains.
  EXPECT_EQ(view().VisibleRowCount(), 1);
  EXPECT_EQ(view().GetCellText(0, 2), "2");
  // Undoing the zoom brings back the full time range, and with it all three rows.
  view().UndoZoom();
  EXPECT_EQ(view().VisibleRowCount(), 3);
}

TEST_F(DataFrameTest, PagingShowsAPageOfPoints) {
  ASSERT_TRUE(loaded);
  // With two points a page, three records fill two pages.
  view().SetPaging(true, 2);
  EXPECT_EQ(view().PageCount(), 2);
  // The page text is built from settings texts 108 and 109 around the page numbers.
  EXPECT_EQ(view().PageText(), program.settings->GetText(108) + " 1 " + program.settings->GetText(109) + " 2");
  const double firstPageEnd = view().TimeAxisMaximum();
  view().SetPage(2);
  EXPECT_EQ(view().Page(), 2);
  // The second page begins at or after the end of the first, allowing for floating-point error.
  EXPECT_GT(view().TimeAxisMinimum(), firstPageEnd - 1e-6);
  // A page beyond the count leaves the second page shown.
  view().SetPage(9);
  EXPECT_EQ(view().Page(), 2);
  view().SetPaging(false, 2);
  EXPECT_EQ(view().PageCount(), 1);
}

TEST_F(DataFrameTest, TimeAxisSwitchesToRecordNumbers) {
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(view().TimeAxisShowsDateTime());
  view().SetTimeAxisMode(false);
  EXPECT_FALSE(view().TimeAxisShowsDateTime());
  // In record mode the axis spans exactly record numbers 1..3, with no padding.
  EXPECT_DOUBLE_EQ(view().TimeAxisMinimum(), 1);
  EXPECT_DOUBLE_EQ(view().TimeAxisMaximum(), 3);
  view().SetCursor(0, true);
  ASSERT_TRUE(view().CursorActive());
  const QRect area = view().Chart()->axisRect()->rect();
  // The cursor is moved to the pixel of record position 2.5, at the height of the plot's centre.
  view().MoveCursorTo(view().Chart()->xAxis->coordToPixel(2.5), area.center().y());
  const std::string text = view().CursorText();
  // rfind with position 0 only matches at the start, so this checks that the text begins with the
  // axis name.
  EXPECT_EQ(text.rfind("SatLevel", 0), 0u) << text;
  EXPECT_NE(text.find(program.settings->GetText(25) + ": 2"), std::string::npos) << text;
  view().SetCursor(1, true);
  // A cursor cannot be put on an axis with no visible series, so the tool stays off.
  EXPECT_FALSE(view().CursorActive()) << "the Temp axis has no visible series";
}

TEST_F(DataFrameTest, ViewModesAndTheGridPanelHeight) {
  ASSERT_TRUE(loaded);
  // A stored graph height above the client height leaves no room, so the grid panel falls back to
  // 312.
  program.settings->SetGraphPanelHeight(5000);
  view().SetViewMode(dvmGraphAndGrid);
  EXPECT_EQ(view().GridPanelHeightNow(), kFallbackGridPanelHeight);
  program.settings->SetGraphPanelHeight(300);
  view().SetViewMode(dvmGraphAndGrid);
  auto* splitter = view().findChild<QSplitter*>();
  ASSERT_NE(splitter, nullptr);
  // 700 less the splitter handle and the 300-pixel graph, as GridPanelHeight computes.
  EXPECT_EQ(view().GridPanelHeightNow(), 700 - splitter->handleWidth() - 300)
      << "the client height less the stored graph height";
  view().SetViewMode(dvmGraph);
  // Either state counts, since hidden and not visible are both accepted.
  EXPECT_TRUE(view().Grid()->isHidden() || !view().Grid()->isVisible());
  view().SetViewMode(dvmGrid);
  EXPECT_FALSE(view().Chart()->isVisible());
  // Rendering in grid mode still yields an image, and the view returns to grid mode afterwards.
  view().RenderImages();
  EXPECT_FALSE(view().RenderedImage().isNull()) << "rendered in graph mode for a moment";
  EXPECT_EQ(view().ViewMode(), dvmGrid);
}

TEST_F(DataFrameTest, ImagesAreSavedAsBmpJpegAndGif) {
  ASSERT_TRUE(loaded);
  const std::string gif = program.folder.File("chart.gif");
  // Before anything is rendered, saving returns true and writes no file.
  EXPECT_TRUE(view().SaveGif(gif)) << "nothing rendered yet counts as done";
  EXPECT_FALSE(std::filesystem::exists(gif));
  view().RenderImages();
  for (const auto& [name, format] : {std::pair{"chart.bmp", "bmp"}, std::pair{"chart.jpg", "jpeg"},
                                     std::pair{"chart.gif", "gif"}}) {
    const std::string path = program.folder.File(name);
    const bool saved = std::string(format) == "bmp"    ? view().SaveBitmap(path)
                       : std::string(format) == "jpeg" ? view().SaveJpeg(path)
                                                       : view().SaveGif(path);
    ASSERT_TRUE(saved) << name;
    QImageReader reader(QString::fromStdString(path));
    EXPECT_EQ(reader.format().toStdString(), format);
    const QImage image = reader.read();
    // Each file must have the size of the rendered image.
    EXPECT_EQ(image.size(), view().RenderedImage().size()) << name;
  }
  // A folder that does not exist makes the save fail.
  EXPECT_FALSE(view().SaveGif(program.folder.File("missing/dir/chart.gif")));
}

TEST_F(DataFrameTest, AxisClickAndChartDoubleClickReachTheCallbacks) {
  ASSERT_TRUE(loaded);
  std::vector<int> clicked;
  int doubleClicks = 0;
  view().OnAxisClicked = [&](int axis) { clicked.push_back(axis); };
  view().OnChartDoubleClick = [&] { ++doubleClicks; };
  QCustomPlot* chart = view().Chart();
  chart->replot(QCustomPlot::rpImmediateRefresh);
  const QRect area = chart->axisRect()->rect();
  // Twelve pixels left of the plot area lands on the SatLevel axis, the only visible left axis.
  QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, QPoint(area.left() - 12, area.center().y()));
  // Far enough apart in time not to count as a double click.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  QCPAxis* rightAxis = chart->axisRect()->axes(QCPAxis::atRight).last();
  QPoint onRightAxis;
  // The right axis's label position depends on layout, so up to 59 columns right of the plot are
  // scanned. A non-negative selectTest result means the axis is hit.
  for (int x = area.right() + 1; x < area.right() + 60 && onRightAxis.isNull(); ++x) {
    if (rightAxis->selectTest(QPointF(x, area.center().y()), false) >= 0) onRightAxis = QPoint(x, area.center().y());
  }
  ASSERT_FALSE(onRightAxis.isNull()) << "the right axis is drawn beside the plot";
  QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, onRightAxis);
  // The callbacks receive the axis indices, 0 for SatLevel and 3 for ISO.
  EXPECT_EQ(clicked, (std::vector<int>{0, 3})) << "SatLevel on the left, ISO on the right";
  QTest::mouseDClick(chart, Qt::LeftButton, Qt::NoModifier, area.center());
  EXPECT_EQ(doubleClicks, 1);
  view().SetCursor(0, true);
  ASSERT_TRUE(view().CursorActive());
  // The wait keeps the second double click from joining the clicks before it.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  QTest::mouseDClick(chart, Qt::LeftButton, Qt::NoModifier, area.center());
  EXPECT_EQ(doubleClicks, 1) << "the cursor tool keeps its double clicks";
  view().SetCursor(0, false);
  view().SelectAxis(3);
  EXPECT_EQ(view().SelectedAxis(), 3);
  // Selecting axis 3 shows its tick labels in bold.
  EXPECT_TRUE(chart->axisRect()->axes(QCPAxis::atRight).last()->tickLabelFont().bold());
  view().SetGridLines(3, true);
  EXPECT_TRUE(view().GridLinesShown(3));
  EXPECT_FALSE(view().GridLinesShown(0));
  // Only one axis shows grid lines. A request for the hidden Temp axis shows none there, yet still
  // takes them off axis 3.
  view().SetGridLines(1, true);
  EXPECT_FALSE(view().GridLinesShown(1)) << "a hidden axis shows no grid lines";
  EXPECT_FALSE(view().GridLinesShown(3));
}

TEST_F(DataFrameTest, SearchFooterMenusCommentsAndWidths) {
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(view().SearchBarShown());
  view().Grid()->setFocus();
  QTest::keyClick(view().Grid(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(view().SearchBarShown());
  // "46.5" matches inside "46.50", the third record. It is model row 2, while GetCellText counts
  // two header rows before it.
  ASSERT_TRUE(view().FindText("46.5", true, false));
  EXPECT_EQ(view().Grid()->currentIndex().row(), 2);
  EXPECT_EQ(view().Grid()->currentIndex().column(), 3);
  EXPECT_FALSE(view().FindText("no such text", true, false));

  std::vector<int> requested;
  view().OnViewModeRequest = [&](int mode) { requested.push_back(mode); };
  view().GridMenu()->findChild<QAction*>("graph")->trigger();
  EXPECT_EQ(requested, (std::vector<int>{dvmGraph}));
  QAction* comment = view().GridMenu()->findChild<QAction*>("comment");
  // With no OnCommentRequest set, opening the menu leaves the comment action disabled.
  emit view().Grid()->customContextMenuRequested(QPoint(4, 4));
  EXPECT_FALSE(comment->isEnabled()) << "nothing would open a comment";
  view().GridMenu()->close();
  std::vector<int> commented;
  view().OnCommentRequest = [&](int record) { commented.push_back(record); };
  // Reopening the menu after the callback is set enables the action.
  emit view().Grid()->customContextMenuRequested(QPoint(4, 4));
  view().GridMenu()->close();
  ASSERT_TRUE(comment->isEnabled());
  view().Grid()->setCurrentIndex(view().Grid()->model()->index(2, 3));
  comment->trigger();
  ASSERT_EQ(commented.size(), 1u);
  // The record is passed zero-based: model row 2 holds record number 3.
  EXPECT_EQ(commented[0], 2) << "the record of the current row";
  view().SetViewMode(dvmGrid);
  // The chart menu's grid action is checked in grid mode and labelled with settings text 22.
  EXPECT_TRUE(view().ChartMenu()->findChild<QAction*>("grid")->isChecked());
  EXPECT_EQ(view().ChartMenu()->findChild<QAction*>("grid")->text().toStdString(), program.settings->GetText(22));

  program.settings->SetShowComments(true);
  // The grid must be rebuilt for the comment setting to add its tenth column.
  view().RebuildGrid();
  ASSERT_EQ(view().ColumnCount(), 10);
  EXPECT_EQ(view().GetCellText(9, 1), program.settings->GetText(1077));
  // The comment belongs to the second record, which GetCellText finds at row 3.
  EXPECT_EQ(view().GetCellText(9, 3), "sensor restarted");

  view().AutoSizeColumns();
  const QFontMetrics metrics(view().Grid()->font());
  // Autosizing fits a column to its title with at least 16 pixels to spare. Column 0 keeps its
  // width of 80.
  EXPECT_GE(view().Grid()->columnWidth(3), metrics.horizontalAdvance("SatLevel, %") + 16);
  EXPECT_EQ(view().Grid()->columnWidth(0), 80);
}

TEST_F(DataFrameTest, SearchBarMatchesCaseWhenAskedAndHighlightsEveryMatch) {
  ASSERT_TRUE(loaded);
  program.settings->SetShowComments(true);
  view().RebuildGrid();
  // The labels of the search bar come from settings texts 223 and 227, applied here.
  view().ApplyTexts();
  view().ToggleSearchBar();
  ASSERT_TRUE(view().SearchBarShown());
  // The first line edit found is the search field.
  auto* edit = view().findChild<QLineEdit*>();
  auto* matchCase = view().findChild<QCheckBox*>("findMatchCase");
  auto* highlightAll = view().findChild<QToolButton*>("findHighlightAll");
  auto* next = view().findChild<QToolButton*>("findNext");
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(matchCase, nullptr);
  ASSERT_NE(highlightAll, nullptr);
  EXPECT_EQ(matchCase->text().toStdString(), program.settings->GetText(223));
  EXPECT_EQ(highlightAll->text().toStdString(), program.settings->GetText(227));

  const int commentColumn = view().ColumnCount() - 1;
  QModelIndex commentCell;
  // The comment cell is found by its text, so the test does not rely on the row order.
  for (int row = 0; row < view().Grid()->model()->rowCount(); ++row) {
    const QModelIndex cell = view().Grid()->model()->index(row, commentColumn);
    if (cell.data().toString() == "sensor restarted") commentCell = cell;
  }
  ASSERT_TRUE(commentCell.isValid());
  // A match is marked with a yellow background.
  const auto highlighted = [&] {
    return view().Grid()->model()->data(commentCell, Qt::BackgroundRole) == QVariant(QColor(Qt::yellow));
  };
  edit->setText("SENSOR");
  highlightAll->setChecked(true);
  // Without case matching, "SENSOR" matches the lower-case comment.
  EXPECT_TRUE(highlighted()) << "case-blind by default";
  EXPECT_FALSE(view().Grid()->model()->data(view().Grid()->model()->index(0, 0), Qt::BackgroundRole) ==
               QVariant(QColor(Qt::yellow)))
      << "a cell without the text";
  view().Grid()->setCurrentIndex(view().Grid()->model()->index(0, 0));
  // From the first cell, the next match is the comment cell.
  next->click();
  EXPECT_EQ(view().Grid()->currentIndex(), commentCell);

  // Case matching removes the mark, and searching for the next match leaves the current cell on
  // row 0.
  matchCase->setChecked(true);
  EXPECT_FALSE(highlighted());
  view().Grid()->setCurrentIndex(view().Grid()->model()->index(0, 0));
  next->click();
  EXPECT_EQ(view().Grid()->currentIndex().row(), 0) << "no cell holds the upper-case text";
  edit->setText("sensor");
  EXPECT_TRUE(highlighted());

  view().ToggleSearchBar();
  // Closing the bar removes every mark.
  EXPECT_FALSE(highlighted()) << "a closed bar marks nothing";
}

TEST(DataFrameRecording, MeasurementsExtendGridAndChart) {
  GuiProgram program;
  LoadedPage page(*program.settings);
  page.devices.Add(testing::MakeDevice("WT2 1.10", 1, 2));
  page.rec.HasTimeStamps = true;
  // The true flag binds the devices for recording, so each AddMeasurement below appends a record.
  page.handler.BindDevices(&page.devices, page.rec, true);
  for (int n = 1; n <= 3; ++n) {
    page.devices.Get(0)->SetChannelValue(0, 10.0 * n);
    page.devices.Get(0)->SetChannelValue(1, 1.25);
    page.rec.RecordCount = n;
    // n / 1440 of a day puts the records one minute apart.
    page.rec.LastTime = 45000.0 + n / 1440.0;
    page.handler.AddMeasurement(page.devices, page.rec);
  }
  // The handler allocates kRecordingRows rows in advance, while the grid shows only the records
  // measured so far.
  EXPECT_EQ(page.handler.RowCount(), kRecordingRows);
  EXPECT_EQ(page.data->VisibleRowCount(), 3) << "only the records measured so far";
  // Row 4 is the third record: 10 * 3 gives 30.00. Column 4 is the second channel, with 1.25 in
  // the first record.
  EXPECT_EQ(page.data->GetCellText(3, 4), "30.00");
  EXPECT_EQ(page.data->GetCellText(4, 2), "1.25");
  EXPECT_DOUBLE_EQ(page.data->SeriesValue(0, 2), 30.0);
  // Point 3 has no measurement yet, so series 0 gives NaN there.
  EXPECT_TRUE(std::isnan(page.data->SeriesValue(0, 3)));
}

// While a recording fills a paged chart, the page-number text on the chart
// counts the pages the new records make.
TEST(DataFrameRecording, PageNumberTextFollowsNewRecords) {
  GuiProgram program;
  LoadedPage page(*program.settings);
  page.devices.Add(testing::MakeDevice("WT2 1.10", 1, 1));
  page.rec.HasTimeStamps = true;
  page.handler.BindDevices(&page.devices, page.rec, true);
  page.data->resize(900, 600);
  page.data->SetPaging(true, 2);
  // If the chart has no text item named pageNumber, a sentinel string is returned, so the
  // comparison fails instead of dereferencing null.
  const auto pageNumber = [&] {
    auto* item = page.data->Chart()->findChild<QCPItemText*>(QStringLiteral("pageNumber"));
    return item ? item->text().toStdString() : std::string("no page number");
  };
  const std::string page1 = program.settings->GetText(108) + " 1 " + program.settings->GetText(109) + " ";
  for (int n = 1; n <= 5; ++n) {
    page.devices.Get(0)->SetChannelValue(0, n);
    page.rec.RecordCount = n;
    page.rec.LastTime = 45000.0 + n / 1440.0;
    page.handler.AddMeasurement(page.devices, page.rec);
    // (n + 1) / 2 is n / 2 rounded up: with two records a page, five records make three pages, and
    // the first page stays shown.
    EXPECT_EQ(pageNumber(), page1 + std::to_string((n + 1) / 2)) << n << " records";
  }
  EXPECT_EQ(page.data->PageCount(), 3);
}

}  // namespace
}  // namespace quorta

namespace quorta {
namespace {

// Long series: the chart draws an envelope that keeps every extreme while
// more than 200000 records are in view, and once zoomed closer every record
// in view with its value, made from the handler's column for that view.
class DataFrameLongSeries : public ::testing::Test {
 protected:
  // Above the 200000-record limit, so the unzoomed chart draws the envelope.
  static constexpr int kRecords = 250000;
  static constexpr int kLater = 10;  // rows beyond the records, for a recording

  void SetUp() override {
    page.devices.Add(testing::MakeDevice("WT2 1.10", 1, 1));
    page.handler.BindDevices(&page.devices, page.rec, false);
    page.handler.AllocateRows(kRecords + kLater, 1);
    for (int row = 0; row < kRecords + kLater; ++row) {
      // 1 / 86400 of a day makes the records one second apart.
      page.handler.SetShownTime(row, 45000.0 + row / 86400.0);
      page.handler.SetShownIndex(row, row + 1);
      // The values cycle through 0..99. The two spikes at records 123457 and 7 are the extremes
      // the envelope must keep.
      page.handler.SetShownValue(0, row, row % 100);
    }
    page.handler.SetShownValue(0, 123457, 9999);
    page.handler.SetShownValue(0, 7, -500);
    // Only kRecords count as measured; the kLater rows stay outside until a test raises
    // RecordCount.
    page.rec.RecordCount = kRecords;
    page.data->resize(1200, 700);
    page.data->RebuildGrid();
    firstKey = page.data->TimeAxisMinimum();  // one second a record
  }

  QSharedPointer<QCPGraphDataContainer> Drawn() const { return page.data->Chart()->graph(0)->data(); }

  // Zooms to records [first, last] and checks that each of them is drawn
  // with the value the chart holds for it.
  void ExpectRecordsDrawn(int first, int last) {
    // The quarter second of margin on both sides keeps the end records inside the view.
    page.data->ZoomTimeAxis(firstKey + first - 0.25, firstKey + last + 0.25);
    const auto drawn = Drawn();
    ASSERT_LT(drawn->size(), kRecords / 2) << "only the records around the view";
    // With false, findBegin starts at the first point whose key is not below the given key, so the
    // walk begins at record first.
    auto it = drawn->findBegin(firstKey + first - 0.5, false);
    for (int record = first; record <= last; ++record, ++it) {
      ASSERT_NE(it, drawn->constEnd()) << record;
      ASSERT_NEAR(it->key, firstKey + record, 1e-3) << record;
      const double expected = page.data->SeriesValue(0, record);
      // NaN never equals NaN, so gaps are compared with isnan.
      if (std::isnan(expected)) {
        ASSERT_TRUE(std::isnan(it->value)) << record;
      } else {
        ASSERT_EQ(it->value, expected) << record;
      }
    }
  }

  GuiProgram program;
  LoadedPage page{*program.settings};
  double firstKey = 0;
};

TEST_F(DataFrameLongSeries, EnvelopeKeepsExtremesUntilZoomedIn) {
  const auto drawn = Drawn();
  // Fewer points than records shows that the envelope is drawn.
  ASSERT_LT(drawn->size(), kRecords);
  double lowest = 0;
  double highest = 0;
  for (auto it = drawn->constBegin(); it != drawn->constEnd(); ++it) {
    lowest = std::min(lowest, it->value);
    highest = std::max(highest, it->value);
  }
  EXPECT_EQ(lowest, -500);
  EXPECT_EQ(highest, 9999);
  EXPECT_EQ(page.data->SeriesValue(0, 123457), 9999) << "the full series stays behind the envelope";

  for (int i = 0; i < 3; ++i) page.data->ZoomBy(105);  // about 73 % of the records in view
  // Closer in, every record in view is drawn, more than 70 % of them.
  EXPECT_GT(Drawn()->size(), kRecords * 7 / 10) << "every record in view";
  page.data->UndoZoom();
  EXPECT_LT(Drawn()->size(), kRecords / 10);
}

TEST_F(DataFrameLongSeries, ZoomedAndScrolledViewsDrawEveryRecordInView) {
  ExpectRecordsDrawn(120000, 130000);
  ExpectRecordsDrawn(123000, 124000);  // closer
  ExpectRecordsDrawn(200000, 249999);  // scrolled to the end
  ExpectRecordsDrawn(0, 20000);        // and to the start
}

TEST_F(DataFrameLongSeries, FilteredRecordsAreGapsInEnvelopeAndRecords) {
  page.data->MarkFilteredRows({123457}, false);
  EXPECT_TRUE(std::isnan(page.data->SeriesValue(0, 123457)));
  // The record after a filtered one becomes a gap as well.
  EXPECT_TRUE(std::isnan(page.data->SeriesValue(0, 123458)));
  double highest = 0;
  bool breaks = false;
  const auto envelope = Drawn();
  for (auto it = envelope->constBegin(); it != envelope->constEnd(); ++it) {
    breaks |= std::isnan(it->value);
    if (!std::isnan(it->value)) highest = std::max(highest, it->value);
  }
  EXPECT_TRUE(breaks);
  EXPECT_EQ(highest, 99) << "the filtered peak is not drawn";
  ExpectRecordsDrawn(123400, 123500);
  bool fitted = false;
  double minimum = 0;
  double maximum = 0;
  // Automatic fitting uses every record without the filtered peak, giving -500..99.
  ASSERT_TRUE(page.data->SetAxisRange(0, true, 0, 0));
  ASSERT_TRUE(page.data->GetAxisRange(0, minimum, maximum, fitted));
  EXPECT_EQ(minimum, -500) << "fitted to all records, not to those in view";
  EXPECT_EQ(maximum, 99);

  page.data->ClearFilteredRows(false);
  ExpectRecordsDrawn(123400, 123500);
  EXPECT_EQ(page.data->SeriesValue(0, 123457), 9999);
}

TEST_F(DataFrameLongSeries, NewRecordsJoinTheDrawnRecordsAndTheEnvelope) {
  ExpectRecordsDrawn(240000, kRecords - 1);
  // Record 250003 sits in the spare rows. It becomes visible only once RecordCount covers it and
  // the graph is redrawn.
  page.handler.SetShownValue(0, kRecords + 3, 12345);
  page.rec.RecordCount = kRecords + kLater;
  page.data->RedrawGraph();
  EXPECT_EQ(page.data->SeriesValue(0, kRecords + 3), 12345);
  ExpectRecordsDrawn(240000, kRecords + kLater - 1);
  page.data->UndoZoom();
  const auto envelope = Drawn();
  ASSERT_LT(envelope->size(), kRecords / 10);
  // The last envelope point lies at record 250009, the last spare row.
  EXPECT_NEAR((envelope->constEnd() - 1)->key, firstKey + kRecords + kLater - 1, 1e-3)
      << "the envelope spans the new records";
  bool found = false;
  EXPECT_EQ(envelope->valueRange(found).upper, 12345);
}

// A recording page with ten records measured, to zoom its chart.
class DataFrameZoomWhileRecording : public ::testing::Test {
 protected:
  DataFrameZoomWhileRecording() : page(*program.settings) {
    page.data->resize(1200, 700);
    page.data->show();
    page.devices.Add(testing::MakeDevice("WT2 1.10", 1, 2));
    page.rec.HasTimeStamps = true;
    page.handler.BindDevices(&page.devices, page.rec, true);
    // Ten records one minute apart, each first-channel value ten times its record number.
    for (int n = 1; n <= 10; ++n) Measure();
  }
  void Measure() {
    const int n = page.rec.RecordCount + 1;
    page.devices.Get(0)->SetChannelValue(0, 10.0 * n);
    page.devices.Get(0)->SetChannelValue(1, 1.25);
    page.rec.RecordCount = n;
    page.rec.LastTime = 45000.0 + n / 1440.0;
    page.handler.AddMeasurement(page.devices, page.rec);
  }
  void SendMouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QWidget* chart = page.data->Chart();
    // The event carries the local and global position together with the button state. sendEvent
    // delivers it at once, so the chart has handled it when SendMouse returns.
    QMouseEvent event(type, QPointF(at), QPointF(chart->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(chart, &event);
  }

  GuiProgram program;
  LoadedPage page;
};

TEST_F(DataFrameZoomWhileRecording, AZoomOfTheTimeAxisLastsUntilUndoWhenTheToolIsOff) {
  TDataFrame& view = *page.data;
  const double fullEnd = view.TimeAxisMaximum();
  view.ZoomBy(105);
  view.SetZoomMode(false);
  view.SetScrollMode(false);
  const double zoomedStart = view.TimeAxisMinimum();
  const double zoomedEnd = view.TimeAxisMaximum();
  ASSERT_LT(zoomedEnd, fullEnd);
  // With both tools off, new records do not move the zoomed time axis.
  Measure();
  Measure();
  EXPECT_DOUBLE_EQ(view.TimeAxisMinimum(), zoomedStart);
  EXPECT_DOUBLE_EQ(view.TimeAxisMaximum(), zoomedEnd);

  view.UndoZoom();
  Measure();
  // After UndoZoom the time axis follows new records again.
  EXPECT_GT(view.TimeAxisMaximum(), fullEnd) << "unzoomed, the axis follows the new records";
}

TEST_F(DataFrameZoomWhileRecording, ARectangleZoomIsReportedWithTheZoomedRangeAndKept) {
  TDataFrame& view = *page.data;
  const double fullStart = view.TimeAxisMinimum();
  const double fullEnd = view.TimeAxisMaximum();
  std::vector<std::pair<double, double>> reported;
  view.OnViewChanged = [&] { reported.emplace_back(view.TimeAxisMinimum(), view.TimeAxisMaximum()); };
  view.SetZoomMode(true);
  QWidget* chart = view.Chart();
  // The drag spans the middle fifth of the chart's width, so both time ends move inward.
  const QPoint from(chart->width() * 2 / 5, chart->height() / 4);
  const QPoint to(chart->width() * 3 / 5, chart->height() / 2);
  SendMouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
  SendMouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
  SendMouse(QEvent::MouseMove, to, Qt::LeftButton);
  SendMouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
  // The presses and moves of a drag report nothing; only the release reports, once.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_GT(reported[0].first, fullStart);
  EXPECT_LT(reported[0].second, fullEnd);
  EXPECT_DOUBLE_EQ(reported[0].second, view.TimeAxisMaximum()) << "the listener saw the zoomed range";

  view.SetZoomMode(false);
  Measure();
  // The zoomed range stays after the tool is turned off and a new record arrives.
  EXPECT_DOUBLE_EQ(view.TimeAxisMaximum(), reported[0].second);
}

}  // namespace
}  // namespace quorta
