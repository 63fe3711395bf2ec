// File pages with computed channels: what the grid shows with the display
// options, a recompute when they change (a large page on a thread), saving a
// converted page, and the Info tab's device facts and comment.

#include "devices/ContaminationClass.h"
#include "shell/DataFrame.h"
#include "shell/DataFrameRules.h"
#include "shell/DataGridModel.h"
#include "shell/GraphGridFrame.h"
#include "shell/RecordInfoView.h"
#include "tests/gui/ProjectFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace quorta {
namespace {

using namespace std::chrono_literals;
using testing::ProjectFixture;
using testing::ReadWholeFile;

// Opens fixture data files as pages through ProjectFixture's list, waits until each page is no
// longer busy, and reads back what its grid, Info tab and saved files show under different
// Quorta.ini display options. A setting is changed through Settings() and reaches open pages
// through list->RecomputeChannels() or list->SetDmbFormat(), after which the grid is read again
// through TDataGridModel's cell texts. Loading, saving and recomputing a large page run on a
// thread, so a page counts as ready only when IsBusy() is false. Ini builds the [Program] section
// that each fixture class passes to ProjectFixture.
std::string Ini(const std::string& keys) { return "[Program]\n" + keys; }

class ProjectComputed : public ::testing::Test, protected ProjectFixture {
 protected:
  // The default options show temperatures in Fahrenheit with particle format 1; the subclasses
  // below pass their own key lines instead.
  explicit ProjectComputed(const std::string& ini = Ini("tempValuesFahrenheit=1\nDMBMeasDataFormat=1\n"))
      : ProjectFixture(ini) {}

  TProjectFrame* Open(const std::string& path) {
    TProjectFrame* page = list->OpenFile(path, true);
    // Null when the list opens no page or the page is still busy after 120 s; every caller asserts
    // on it before going on.
    if (!page || !WaitUntil([page] { return !page->IsBusy(); }, 120s)) return nullptr;
    return page;
  }
  // The grid's text of a channel's column in a record (first data row 2).
  static std::string Cell(TProjectFrame& page, int channel, int record) {
    const TDataGridModel& model = page.DataView()->GridModel();
    // The header text sits in row 1 of the same column, read by Header.
    return model.CellText(model.ChannelColumn(channel), record + 2);
  }
  static std::string Header(TProjectFrame& page, int channel) {
    const TDataGridModel& model = page.DataView()->GridModel();
    return model.CellText(model.ChannelColumn(channel), 1);
  }
};

// own_tab.dat: WT2 (SatLevel %, Temp °C 23.10..23.30, Flow) and PX52 (ISO 4, 6, 14 µm).
TEST_F(ProjectComputed, TheGridShowsFahrenheitUntilTheOptionIsSwitchedOff) {
  TProjectFrame* page = Open(CopyFixture("own_tab.dat"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Header(*page, 1), "Temp, °F");
  // 23.10 °C × 9/5 + 32 = 41.58 + 32 = 73.58 °F.
  EXPECT_EQ(Cell(*page, 1, 0), "73.58");
  // The stored value stays in °C; only the grid's text is converted.
  EXPECT_DOUBLE_EQ(page->Handler().StoredValue(1, 0), 23.1);
  EXPECT_FALSE(page->IsModified()) << "shown values are not a change of the file";

  Settings().SetTempValuesFahrenheit(false);
  // The grid is read right after this call, so a page of this size is expected to be recomputed
  // before it returns.
  list->RecomputeChannels();
  EXPECT_EQ(Header(*page, 1), "Temp, °C");
  EXPECT_EQ(Cell(*page, 1, 0), "23.10");
}

TEST_F(ProjectComputed, ParticleFormatsChangeValuesNamesAndWholeClassColumns) {
  TProjectFrame* page = Open(CopyFixture("own_particles.dat"));
  ASSERT_NE(page, nullptr);
  // Cumulative counts (from Quorta.ini).
  EXPECT_EQ(Header(*page, 0), ">2µm");
  EXPECT_EQ(Cell(*page, 0, 1), "512.00");
  EXPECT_EQ(Cell(*page, 0, 0), "400.00") << "a missing largest count ends the pass";
  // ISO codes from the format menu's way in, as whole numbers.
  Settings().SetContValuesInteger(true);
  // Format 3 shows ISO codes; with ContValuesInteger set they appear as whole numbers, so the
  // expected text is built from IsoCodeRounded rather than written out.
  list->SetDmbFormat(3);
  EXPECT_EQ(Settings().DMBMeasDataFormat(), 3);
  EXPECT_EQ(Header(*page, 0), "ISO >2µm");
  EXPECT_EQ(Cell(*page, 0, 1), std::to_string(IsoCodeRounded(512))) << "the code of 512 particles, whole";
  list->SetDmbFormat(0);
  EXPECT_EQ(Header(*page, 0), "2-5µm");
  EXPECT_EQ(Cell(*page, 0, 1), "400.00");
}

TEST_F(ProjectComputed, SavingAConvertedPageWritesTheShownValuesOnTheSaveThread) {
  TProjectFrame* page = Open(CopyFixture("own_tab.dat"));
  ASSERT_NE(page, nullptr);
  const std::string target = program.folder.File("fahrenheit.dat");
  // SaveToFile returns once the save has started on the page's thread; the file is read only after
  // the page stops being busy.
  ASSERT_TRUE(page->SaveToFile(target));
  EXPECT_TRUE(page->IsBusy()) << "written as shown, on the save thread";
  ASSERT_TRUE(WaitUntil([page] { return !page->IsBusy(); }, 60s));
  const std::string text = ReadWholeFile(target);
  EXPECT_NE(text.find("\t73.58\t"), std::string::npos);
  EXPECT_EQ(text.find("\t23.10\t"), std::string::npos);
  // The literal is split so that the hex escape ends at B0; written as one literal, F would be
  // read as a further hex digit of the escape.
  EXPECT_NE(text.find("\xB0" "F"), std::string::npos) << "the unit, in the file's code page";
  // The page holds the written values now and does not convert them twice.
  EXPECT_EQ(Cell(*page, 1, 0), "73.58");
  EXPECT_EQ(Header(*page, 1), "Temp, °F");
}

// 60000 records of six channels: past the size that is computed on the
// main thread.
std::string LargeFile(const std::string& fixture, const std::string& path) {
  const std::string head = ReadWholeFile(fixture);
  std::ofstream out(path, std::ios::binary);
  // Keeps the fixture's header up to its first data line and drops its own records.
  out << head.substr(0, head.find("01.02.2009\t10:20:00"));
  for (int row = 0; row < 60000; ++row) {
    // Records are 10 s apart: 60000 records span 600000 s, so the dates run from 01.02 to
    // 07.02.2009. The temperature column is row % 40.
    const int seconds = row * 10;
    char line[160];
    std::snprintf(line, sizeof line, "%02d.02.2009\t%02d:%02d:%02d\t0.00\t45.50\t%d.00\t1.20\t0.00\t18.00\t16.00\t13.00\r\n",
                  1 + seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60, seconds % 60, row % 40);
    out << line;
  }
  return path;
}

class ProjectComputedLarge : public ProjectComputed {
 protected:
  // Starts in Celsius, so the first recompute of this test is the one to Fahrenheit.
  ProjectComputedLarge() : ProjectComputed(Ini("tempValuesFahrenheit=0\n")) {}
};

TEST_F(ProjectComputedLarge, ALargePageRecomputesOnAThreadBehindTheWaitPanel) {
  const std::string file = LargeFile(testing::FixturePath("own_tab.dat"), program.folder.File("large.dat"));
  TProjectFrame* page = Open(file);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->Handler().RowCount(), 60000);
  EXPECT_EQ(Cell(*page, 1, 25), "25.00");

  Settings().SetTempValuesFahrenheit(true);
  list->RecomputeChannels();
  // RecomputeChannels returns while the thread works: the page is busy and shows its wait panel.
  EXPECT_TRUE(page->IsRecomputing());
  EXPECT_TRUE(page->IsBusy());
  EXPECT_TRUE(page->WaitPanelVisible());
  EXPECT_FALSE(page->AbortButton()->isEnabled()) << "nothing to abort: the definitions are set already";
  // A second change meanwhile is done once the first is.
  Settings().SetTempValuesFahrenheit(false);
  // The final state must be Celsius, so 25.00 shows that the second change was applied after the
  // first.
  list->RecomputeChannels();
  ASSERT_TRUE(WaitUntil([page] { return !page->IsBusy(); }, 120s));
  EXPECT_FALSE(page->WaitPanelVisible());
  EXPECT_EQ(Cell(*page, 1, 25), "25.00");
  EXPECT_EQ(Header(*page, 1), "Temp, °C");

  Settings().SetTempValuesFahrenheit(true);
  list->RecomputeChannels();
  ASSERT_TRUE(WaitUntil([page] { return !page->IsBusy(); }, 120s));
  // Row 25 holds 25 °C: 25 × 1.8 + 32 = 77.00. Row 59999 holds 59999 % 40 = 39 °C: 39 × 1.8 + 32 =
  // 102.20.
  EXPECT_EQ(Cell(*page, 1, 25), "77.00");
  EXPECT_EQ(Cell(*page, 1, 59999), "102.20");
  EXPECT_EQ(Header(*page, 1), "Temp, °F");
  EXPECT_TRUE(page->AbortButton()->isEnabled());
}

TEST_F(ProjectComputed, TheInfoTabListsEveryFactOfTheChosenDeviceAndEditsTheComment) {
  TProjectFrame* page = Open(CopyFixture("own_tab.dat"));
  ASSERT_NE(page, nullptr);
  TRecordInfoFrame& info = *page->RecordInfo();
  EXPECT_EQ(info.Pager()->tabText(0).toStdString(), Text(9000));
  EXPECT_EQ(info.Pager()->tabText(1).toStdString(), Text(9004));
  ASSERT_EQ(info.DeviceCombo()->count(), 2);
  const std::vector<std::pair<std::string, std::string>> wt2 = {
      {Text(9007), "Tank 1"}, {Text(9018), "AB1234"}, {Text(9006), "WT2"}, {Text(9032), "1.10"},
      {Text(9008), "COM3"},   {Text(9009), "9600"},
  };
  // The six facts of WT2 plus one row per channel of the device; own_tab.dat gives WT2 three
  // channels.
  ASSERT_EQ(info.DeviceRowCount(), static_cast<int>(wt2.size()) + 3) << "and one row per channel";
  for (std::size_t r = 0; r < wt2.size(); ++r) {
    EXPECT_EQ(info.DeviceProperty(static_cast<int>(r)), wt2[r].first);
    EXPECT_EQ(info.DeviceValue(static_cast<int>(r)), wt2[r].second);
  }
  EXPECT_EQ(info.DeviceProperty(static_cast<int>(wt2.size())), Text(9010) + " 1");
  // The second device; the choice survives a refill.
  info.DeviceCombo()->setCurrentIndex(1);
  // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so the
  // test emits it to run the panel's reaction.
  emit info.DeviceCombo()->activated(1);
  EXPECT_EQ(info.DeviceValue(2), "PX52");
  // Refilling with the same record and devices must keep the chosen device rather than fall back
  // to the first.
  info.ShowRecord(page->Record(), page->Devices());
  EXPECT_EQ(info.DeviceCombo()->currentIndex(), 1);

  // The comment: each edit goes into the record and marks the page modified.
  EXPECT_EQ(info.CommentEdit()->text().toStdString(), "Fixture recording");
  // keyClicks types one character at a time, so each keystroke is an edit that goes into the
  // record.
  QTest::keyClicks(info.CommentEdit(), " checked");
  EXPECT_EQ(page->Record().Comment, "Fixture recording checked");
  EXPECT_TRUE(page->IsModified());
  // A modified page's tab text gets a leading "*".
  EXPECT_EQ(pager.tabText(0).toStdString(), "*own_tab.dat");

  // Long values are shortened to the panel with "...", keeping their full
  // text as a hint.
  page->ToolBox()->setCurrentIndex(2);
  QApplication::processEvents();
  ASSERT_TRUE(info.isVisible());
  info.resize(120, info.height());
  const std::string creator = info.ShownValueText(0);
  EXPECT_LT(creator.size(), info.ValueText(0).size());
  EXPECT_EQ(creator.substr(creator.size() - 3), "...");
}

// Particle counts of a day, one record every ten minutes.
std::string ParticleDay(const std::string& fixture, const std::string& path) {
  const std::string head = ReadWholeFile(fixture);
  std::ofstream out(path, std::ios::binary);
  out << head.substr(0, head.find("01.02.2009\t10:20:00"));
  // 144 records, six per hour over 24 hours, with minutes row % 6 × 10.
  for (int row = 0; row < 144; ++row) {
    // The factor runs between 0.2 and 1.8; at row 0, sin(0) = 0 gives 1, so the first counts are
    // 60000, 9000, 1400 and 260, which the NAS check below expects for the first channel.
    const double wave = 1.0 + 0.8 * std::sin(row / 12.0);
    char line[160];
    std::snprintf(line, sizeof line, "01.02.2009\t%02d:%02d:00\t0.00\t%.0f\t%.0f\t%.0f\t%.0f\r\n", row / 6,
                  row % 6 * 10, 60000 * wave, 9000 * wave, 1400 * wave, 260 * wave);
    out << line;
  }
  return path;
}

// Samples every seventh pixel in each direction and returns true at the first one that differs
// from the top-left pixel.
bool NotBlank(const QImage& image) {
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); y += 7) {
    for (int x = 0; x < image.width(); x += 7) {
      if (image.pixel(x, y) != first) return true;
    }
  }
  return false;
}

class ProjectComputedClasses : public ProjectComputed {
 protected:
  // Format 2 shows NAS classes, as whole numbers; DeviceIdFormat=2 gives the display name checked
  // below.
  ProjectComputedClasses() : ProjectComputed(Ini("DMBMeasDataFormat=2\ncontValuesInteger=1\nDeviceIdFormat=2\n")) {}
};

// Pictures of a page showing NAS classes and of its Data tab, written into
// the build folder (docs/ keeps copies).
TEST_F(ProjectComputedClasses, APageShowsClassesAndItsDataTab) {
  const std::string file =
      ParticleDay(testing::FixturePath("own_particles.dat"), program.folder.File("particles-day.dat"));
  // Sized before the page opens, so the page is laid out at the size the pictures are taken at.
  pager.resize(1280, 760);
  TProjectFrame* page = Open(file);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Header(*page, 0), "NAS 2-5µm");
  EXPECT_EQ(Cell(*page, 0, 0), std::to_string(NasClassRounded(60000, 0)));
  EXPECT_EQ(page->Devices().Get(0)->GetDisplayName(), "LU41 1.0 (Tank 3)");
  QApplication::processEvents();
  // Written beneath the working directory of the test run.
  const std::filesystem::path folder = std::filesystem::current_path() / "screenshots";
  std::filesystem::create_directories(folder);
  const QImage classes = page->grab().toImage();
  ASSERT_TRUE(NotBlank(classes));
  EXPECT_TRUE(classes.save(QString::fromStdString((folder / "page-classes.png").string())));
  page->ToolBox()->setCurrentIndex(3);
  QApplication::processEvents();
  const QImage dataTab = page->grab().toImage();
  ASSERT_TRUE(NotBlank(dataTab));
  EXPECT_TRUE(dataTab.save(QString::fromStdString((folder / "page-data-tab.png").string())));
}

TEST(RecordInfoShortening, KeepsAtLeastFiveCharacters) {
  const QFontMetrics metrics(QApplication::font());
  EXPECT_EQ(ShortenToWidth("short", metrics, 1000), "short");
  // At width 1 the text still keeps five characters, "a rat", and then the three dots.
  EXPECT_EQ(ShortenToWidth("a rather long creator text", metrics, 1), "a rat...");
  const std::string fitted = ShortenToWidth("a rather long creator text", metrics, 80);
  // At 80 px the shortened text, dots included, fits the width.
  EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(fitted)), 80);
  EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
}

}  // namespace
}  // namespace quorta
