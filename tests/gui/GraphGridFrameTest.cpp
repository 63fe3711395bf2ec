// The Data tab of the tool box on a data view: paging, value axis ranges and
// "All axes", the time axis (index or date-time, the automatic format, the
// range editors), the enabling rules, and the grid's check boxes.

#include "shell/DataFrameRules.h"
#include "shell/GraphGridFrame.h"
#include "tests/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include <cmath>
#include <filesystem>

namespace quorta {
namespace {

using testing::FixturePath;
using testing::GuiProgram;
using testing::LoadedPage;

// A page of `records` rows one `step` (in days) apart, one channel, with the
// frame on its data view.
class GraphGridFrameTest : public ::testing::Test {
 protected:
  // page needs program.settings and frame needs page.data, which the member order guarantees.
  GraphGridFrameTest() : page(*program.settings), frame(*program.settings, *page.data) {
    page.data->resize(1000, 600);
    page.data->show();
    frame.resize(260, 700);
    frame.show();
    // As the page wires them.
    page.data->OnViewChanged = [this] { frame.ViewChanged(); };
  }

  // Rows are spaced `step` days apart starting at 45000; the index counts from 1.
  void FillRows(int records, double step) {
    page.devices.Add(testing::MakeDevice("WT2 1.10", 1, 2));
    page.rec.HasTimeStamps = true;
    page.handler.BindDevices(&page.devices, page.rec, false);
    page.handler.AllocateRows(records, 2);
    for (int row = 0; row < records; ++row) {
      page.handler.SetShownTime(row, 45000.0 + row * step);
      page.handler.SetShownIndex(row, row + 1);
      // Channel 0 repeats 0..49 so automatic ranges have something to fit; channel 1 stays at 10.
      page.handler.SetShownValue(0, row, row % 50);
      page.handler.SetShownValue(1, row, 10);
    }
    // Nothing is visible to the view until the shown values are committed and the grid rebuilt.
    page.handler.CommitShown();
    page.rec.RecordCount = records;
    page.data->RebuildGrid();
    // The frame is loaded with default settings only after the rows exist, as a page would do
    // after loading a file.
    frame.LoadSettings(DefaultGraphGridSettings(*program.settings), true, true);
    // The last argument false means no recording is running; the records count decides paging and
    // range enabling.
    frame.UpdateEnabling(true, true, records, false);
  }

  bool LoadFixture(const std::string& name) {
    const std::string copy = program.folder.File(name);
    std::filesystem::copy_file(FixturePath(name), copy);
    if (!page.Load(copy)) return false;
    // Time stamps are taken from the loaded file, so a file without them enables only the index
    // axis.
    frame.LoadSettings(DefaultGraphGridSettings(*program.settings), page.rec.HasTimeStamps, true);
    frame.UpdateEnabling(page.rec.HasTimeStamps, true, page.rec.RecordCount, false);
    return true;
  }

  GuiProgram program;
  LoadedPage page;
  TGraphGridFrame frame;
};

TEST(GraphGridRules, PointsPerPageAreOneHundredUnlessAPositiveNumberIsGiven) {
  const struct {
    const char* text;
    int points;
  } cases[] = {{"", 100}, {"   ", 100}, {"0", 100}, {"-5", 100}, {"abc", 100}, {"25", 25}, {" 250 ", 250}};
  // Anything that is not a positive whole number, spaces aside, falls back to 100.
  for (const auto& c : cases) EXPECT_EQ(PointsPerPageOf(c.text), c.points) << '"' << c.text << '"';
}

// The span is in seconds: up to exactly one day (86400) only the time is shown, from 86401 on the
// date as well.
TEST(GraphGridRules, TheAutomaticTimeFormatShowsTheDateBeyondADay) {
  EXPECT_EQ(TimeAxisFormat("", 3600), "hh:mm:ss");
  EXPECT_EQ(TimeAxisFormat("", 86400), "hh:mm:ss");
  EXPECT_EQ(TimeAxisFormat("", 86401), "dd.MM.yy hh:mm");
  EXPECT_EQ(TimeAxisFormat("", 120 * 86400.0), "dd.MM.yy hh:mm");
  EXPECT_EQ(TimeAxisFormat("hh:mm", 120 * 86400.0), "hh:mm") << "a chosen format stays";
}

TEST_F(GraphGridFrameTest, ShowPagesWithTheEditorEmptiedUsesOneHundredPoints) {
  FillRows(250, 1.0 / 1440);
  frame.PagesCheck()->setChecked(true);
  frame.PointsEdit()->setText("50");
  // 250 records at 50 points a page make 5 pages.
  EXPECT_EQ(page.data->PageCount(), 5);
  frame.PointsEdit()->clear();
  EXPECT_EQ(page.data->PageCount(), 3) << "250 records at 100 points a page";
  EXPECT_TRUE(frame.PageLabel()->isVisible());
  EXPECT_EQ(frame.PageLabel()->text().toStdString(), page.data->PageText());
  frame.UpdateEnabling(true, true, 250, false);
  ASSERT_TRUE(frame.PlusPageButton()->isEnabled());
  // Paging needs more records than one page holds, which UpdateEnabling with 250 provides.
  frame.PlusPageButton()->click();
  EXPECT_EQ(page.data->Page(), 2);
  EXPECT_EQ(frame.PageLabel()->text().toStdString(), page.data->PageText());
  frame.MinusPageButton()->click();
  EXPECT_EQ(page.data->Page(), 1);
  // Fewer records than a page: nothing to page through.
  frame.UpdateEnabling(true, true, 80, false);
  // 80 records fit in one page of 100, so there is no next page.
  EXPECT_FALSE(frame.PlusPageButton()->isEnabled());
  // Unchecking pages disables the points editor and shows everything as one page.
  frame.PagesCheck()->setChecked(false);
  frame.UpdateEnabling(true, true, 250, false);
  EXPECT_FALSE(frame.PointsEdit()->isEnabled());
  EXPECT_EQ(page.data->PageCount(), 1);
}

TEST_F(GraphGridFrameTest, AllAxesDisablesTheManualRangeAndItsEditors) {
  FillRows(20, 1.0 / 1440);
  ASSERT_TRUE(frame.YAxisGroup()->isEnabled());
  ASSERT_EQ(frame.AxisCombo()->count(), 1) << "one quantity: one axis";
  // Manual ranges are offered only while "All axes" is off, and vice versa.
  frame.ManRangeRadio()->setChecked(true);
  frame.UpdateEnabling(true, true, 20, false);
  EXPECT_TRUE(frame.AxisMinEdit()->isEnabled());
  EXPECT_TRUE(frame.AxisApplyButton()->isEnabled());
  EXPECT_FALSE(frame.AllAxesCheck()->isEnabled()) << "manual is not offered with all axes";

  // A manual range: the larger number becomes the maximum.
  frame.AxisMinEdit()->setValue(80);
  // Entered reversed on purpose: applying swaps them into -20..80.
  frame.AxisMaxEdit()->setValue(-20);
  frame.AxisApplyButton()->click();
  double minimum = 0;
  double maximum = 0;
  bool automatic = true;
  ASSERT_TRUE(page.data->GetAxisRange(0, minimum, maximum, automatic));
  EXPECT_DOUBLE_EQ(minimum, -20);
  EXPECT_DOUBLE_EQ(maximum, 80);
  // The chosen range mode is stored in the program's settings for that axis.
  EXPECT_EQ(program.settings->DataFrameSettings().Axes[0].RangeMode, armManual);

  // With "All axes" every range editor and the axis choice are disabled.
  frame.MeasRangeRadio()->setChecked(true);
  frame.AllAxesCheck()->setChecked(true);
  frame.UpdateEnabling(true, true, 20, false);
  EXPECT_FALSE(frame.ManRangeRadio()->isEnabled());
  EXPECT_FALSE(frame.AxisMinEdit()->isEnabled());
  EXPECT_FALSE(frame.AxisMaxEdit()->isEnabled());
  EXPECT_FALSE(frame.AxisApplyButton()->isEnabled());
  EXPECT_FALSE(frame.AxisCombo()->isEnabled());
  // All axes back at their measuring range.
  ASSERT_TRUE(page.data->GetAxisRange(0, minimum, maximum, automatic));
  // The measuring range comes from the axis settings, not from the data.
  EXPECT_DOUBLE_EQ(minimum, program.settings->DataFrameSettings().Axes[0].MeasMin);
  EXPECT_DOUBLE_EQ(maximum, program.settings->DataFrameSettings().Axes[0].MeasMax);
  // Automatic fits every axis to its data (0..49).
  frame.AutoRangeRadio()->setChecked(true);
  ASSERT_TRUE(page.data->GetAxisRange(0, minimum, maximum, automatic));
  EXPECT_TRUE(automatic);
  // Data runs 0..49; the automatic maximum may add a margin but stays at or below 60.
  EXPECT_LE(maximum, 60);
  EXPECT_EQ(program.settings->DataFrameSettings().Axes[0].RangeMode, armAutomatic);
}

TEST_F(GraphGridFrameTest, AFileWithoutTimeStampsOffersOnlyTheIndexAxis) {
  // This file has no time stamps, so only the index axis and its editors are offered.
  ASSERT_TRUE(LoadFixture("rec_nostamp_1.qlr"));
  ASSERT_FALSE(page.rec.HasTimeStamps);
  EXPECT_FALSE(frame.DateTimeRadio()->isEnabled());
  EXPECT_TRUE(frame.IndexRadio()->isChecked());
  EXPECT_TRUE(frame.FromIndexEdit()->isVisibleTo(&frame));
  EXPECT_FALSE(frame.FromDateEdit()->isVisibleTo(&frame));
  EXPECT_FALSE(frame.FormatCombo()->isEnabled());
  EXPECT_FALSE(frame.GridDateCheck()->isChecked());
  EXPECT_FALSE(frame.GridDateCheck()->isEnabled());
  EXPECT_FALSE(page.data->TimeAxisShowsDateTime());
  // The index editors zoom the time axis, from the smaller to the larger.
  frame.FromIndexEdit()->setValue(3);
  // Reversed again: applying zooms to 2..3.
  frame.ToIndexEdit()->setValue(2);
  frame.IndexApplyButton()->click();
  EXPECT_DOUBLE_EQ(page.data->TimeAxisMinimum(), 2);
  EXPECT_DOUBLE_EQ(page.data->TimeAxisMaximum(), 3);
}

TEST_F(GraphGridFrameTest, DuringARecordingTheRangeEditorsAndZoomRangeOnlyAreDisabled) {
  // Each range editor is enabled while no recording runs and there are enough records.
  FillRows(20, 1.0 / 1440);
  QWidget* const ranges[] = {frame.FromDateEdit(), frame.ToDateEdit(), frame.FromTimeEdit(), frame.ToTimeEdit(),
                             frame.DateTimeApplyButton(), frame.FromIndexEdit(), frame.IndexApplyButton()};
  for (QWidget* control : ranges) EXPECT_TRUE(control->isEnabled());
  EXPECT_TRUE(frame.GridZoomOnlyCheck()->isEnabled());
  // The last argument true stands for a running recording and disables every range editor and
  // zoom-range-only.
  frame.UpdateEnabling(true, true, 20, true);
  for (QWidget* control : ranges) EXPECT_FALSE(control->isEnabled());
  EXPECT_FALSE(frame.GridZoomOnlyCheck()->isEnabled());
  // One record is no range either.
  frame.UpdateEnabling(true, true, 1, false);
  // With a single record there is no range to apply.
  EXPECT_FALSE(frame.DateTimeApplyButton()->isEnabled());
}

TEST_F(GraphGridFrameTest, TheAutomaticTimeFormatIsTheDefaultAndShowsDatesOnLongFiles) {
  // Four months of hourly rows.
  FillRows(120 * 24, 1.0 / 24);
  // Index 0 is the automatic format; 120 * 24 hourly rows span about 120 days, so it shows dates.
  EXPECT_EQ(frame.FormatCombo()->currentIndex(), 0);
  EXPECT_EQ(frame.FormatCombo()->itemText(0).toStdString(), program.settings->GetText(321));
  EXPECT_EQ(page.data->TimeAxisFormatShown(), "dd.MM.yy hh:mm");
  // Zoomed to six hours the date goes.
  page.data->ZoomTimeAxis(page.data->TimeAxisMinimum(), page.data->TimeAxisMinimum() + 6 * 3600);
  // Keys are in seconds, so six hours is 6 * 3600; that span is under a day and the date is
  // dropped.
  EXPECT_EQ(page.data->TimeAxisFormatShown(), "hh:mm:ss");
  // The date-time editors show the visible range.
  const auto shown = [](double key) { return QDateTime::fromSecsSinceEpoch(std::llround(key), Qt::UTC); };
  // The editors show the visible range as UTC date and time of the key rounded to whole seconds.
  EXPECT_EQ(frame.FromDateEdit()->date(), shown(page.data->TimeAxisMinimum()).date());
  EXPECT_EQ(frame.FromTimeEdit()->time(), shown(page.data->TimeAxisMinimum()).time());
  EXPECT_EQ(frame.ToTimeEdit()->time(), shown(page.data->TimeAxisMaximum()).time());
  // A chosen format is kept whatever the range.
  frame.FormatCombo()->setCurrentIndex(2);
  // Format index 2 is kept whatever the span and stored in the settings.
  EXPECT_EQ(page.data->TimeAxisFormatShown(), "hh:mm");
  EXPECT_EQ(frame.StoreSettings().TimeFormatIndex, 2);
}

TEST_F(GraphGridFrameTest, TheDateTimeEditorsZoomTheTimeAxis) {
  // One-minute rows; the editors pick five minutes of the chosen day.
  FillRows(20, 1.0 / 1440);
  frame.FromDateEdit()->setDate(QDate(2023, 3, 15));
  frame.FromTimeEdit()->setTime(QTime(0, 5, 0));
  frame.ToDateEdit()->setDate(QDate(2023, 3, 15));
  frame.ToTimeEdit()->setTime(QTime(0, 10, 0));
  frame.DateTimeApplyButton()->click();
  EXPECT_EQ(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(page.data->TimeAxisMinimum()), Qt::UTC),
            QDateTime(QDate(2023, 3, 15), QTime(0, 5, 0), Qt::UTC));
  // 00:05 to 00:10 is 300 seconds.
  EXPECT_DOUBLE_EQ(page.data->TimeAxisMaximum() - page.data->TimeAxisMinimum(), 300);
  // The index axis: the editors follow it.
  frame.IndexRadio()->setChecked(true);
  // Switching to the index axis leaves date-time display and disables the format combo.
  EXPECT_FALSE(page.data->TimeAxisShowsDateTime());
  frame.UpdateEnabling(true, true, 20, false);
  EXPECT_TRUE(frame.FromIndexEdit()->isVisibleTo(&frame));
  EXPECT_FALSE(frame.FormatCombo()->isEnabled());
}

TEST_F(GraphGridFrameTest, ViewAndGridCheckBoxesReachTheDataView) {
  FillRows(20, 1.0 / 1440);
  frame.TitleCheck()->setChecked(true);
  EXPECT_TRUE(page.data->TitleShown());
  frame.TitleEdit()->clear();
  // An emptied title is hidden even though the check box stays on.
  EXPECT_FALSE(page.data->TitleShown()) << "an empty title is not shown";
  frame.AxisGridCheck()->setChecked(false);
  EXPECT_FALSE(page.data->GridLinesShown(0));
  frame.AxisGridCheck()->setChecked(true);
  EXPECT_TRUE(page.data->GridLinesShown(0));
  frame.CursorCheck()->setChecked(true);
  EXPECT_TRUE(page.data->CursorActive());
  // Column 1 holds the dates in the grid; the check box hides and shows it.
  frame.GridDateCheck()->setChecked(false);
  EXPECT_TRUE(page.data->ColumnHidden(1));
  frame.GridDateCheck()->setChecked(true);
  EXPECT_FALSE(page.data->ColumnHidden(1));
  // StoreSettings reads the frame back; points per page stay as the default text "100".
  const TGraphGridFrameSettings stored = frame.StoreSettings();
  EXPECT_TRUE(stored.Valid);
  EXPECT_TRUE(stored.Title);
  EXPECT_TRUE(stored.Cursor);
  EXPECT_EQ(stored.PointsPerPage, "100");
}

}  // namespace
}  // namespace quorta
