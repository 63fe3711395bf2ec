// Exporting a page from the main window: the export dialog as each action
// sets it up, its checks (the page's own file, replacing a file), all data
// against the current view (hidden rows and columns), chart pictures, the
// export folder, and an aborted export; each file read back by an
// independent reader.

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <filesystem>
#include <fstream>

#include "shell/DataFrame.h"
#include "shell/DataGridModel.h"
#include "shell/ExportDialog.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/gui/MainFormFixture.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"

namespace quorta::testing {
namespace {

using A = TMainAction;
using nlohmann::json;

// Each test starts with the main window shown and "Messung 1.dat", a copy of own_tab.dat, opened
// as the active page. Loading is awaited until no page is busy.
class ExportForm : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(h.Settings().ExportFolder());
    Form().resize(1200, 800);
    Form().show();
    dataFile = h.CopyFixture("own_tab.dat", "Messung 1.dat");
    Form().OpenFiles({dataFile});
    ASSERT_TRUE(h.WaitFor([&] { return h.projects->ActivePage() && !h.projects->AnyPageBusy(); }));
    page = h.projects->ActivePage();
    exportFolder = h.program.folder.File("Export");
  }
  TMainForm& Form() { return *h.form; }
  // Exports run in the background on the page. This waits until the page is no longer busy and
  // returns false if the wait gives up.
  bool ExportDone() { return h.WaitFor([&] { return !page->IsBusy(); }); }
  // A false result means the form refused the target before starting, as for the page's own file
  // or a "No" answer. Write errors only show up later as messages.
  bool Export(const std::string& file, bool currentView) {
    if (!Form().ExportActivePageTo(file, currentView)) return false;
    return ExportDone();
  }

  MainFormHarness h;
  std::string dataFile;
  std::string exportFolder;
  TProjectFrame* page = nullptr;
};

TEST_F(ExportForm, BothActionsAreEnabledForALoadedFile) {
  Form().UpdateActions();
  EXPECT_TRUE(Form().Action(A::ExportAllData)->isEnabled());
  EXPECT_TRUE(Form().Action(A::ExportCurrentView)->isEnabled());
}

// The all-data action gives title text 36 and 6 filters; the current-view action gives text 37 and
// 11 filters. Both propose xlsx in the export folder, named after the data file: "Messung 1.dat"
// becomes "Messung 1.xlsx".
TEST_F(ExportForm, DialogOfEachActionWithTitleFiltersFolderAndProposedName) {
  const struct {
    bool currentView;
    int title;
    int filters;
  } cases[] = {{false, 36, 6}, {true, 37, 11}};
  for (const auto& c : cases) {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    Form().ExportDialog().Prepare(dialog, c.currentView, page->FileName());
    EXPECT_EQ(dialog.objectName(), "prgExportSaveDialog");
    EXPECT_EQ(dialog.windowTitle().toStdString(), h.Text(c.title));
    EXPECT_EQ(dialog.nameFilters().size(), c.filters);
    EXPECT_EQ(dialog.selectedNameFilter(), "Spreadsheet files (*.xlsx)");
    EXPECT_EQ(dialog.defaultSuffix(), "xlsx");
    EXPECT_EQ(std::filesystem::path(dialog.directory().absolutePath().toStdString()),
              std::filesystem::path(h.Settings().ExportFolder()));
    EXPECT_EQ(dialog.selectedFiles().value(0).toStdString(), h.Settings().ExportFolder() + "/Messung 1.xlsx");
    dialog.selectNameFilter("CSV files (*.csv)");
    // The signal is emitted explicitly, as a user's choice of filter would emit it, so the
    // dialog's suffix handling runs.
    emit dialog.filterSelected("CSV files (*.csv)");
    EXPECT_EQ(dialog.defaultSuffix(), "csv") << "the suffix follows the chosen filter";
  }
}

// Refusing the page's own file happens before any work starts: the message names text 5042 and the
// path, the file is untouched and the page never becomes busy.
TEST_F(ExportForm, ThePagesOwnFileIsRefusedWith5042) {
  const std::string before = ReadWholeFile(dataFile);
  EXPECT_FALSE(Form().ExportActivePageTo(dataFile, false));
  ASSERT_EQ(h.program.ui.messages.size(), 1u);
  EXPECT_EQ(h.program.ui.messages[0].text, h.Text(5042) + "\n" + dataFile);
  EXPECT_EQ(ReadWholeFile(dataFile), before);
  EXPECT_FALSE(page->IsBusy());
}

// Scripted answers stand in for the replace question, texts 5045 and 5046 around the quoted path.
// The upper-case ".CSV" is still written and read back as CSV.
TEST_F(ExportForm, AnExistingFileIsReplacedOnlyAfterYes) {
  const std::string target = h.program.folder.Write("old.CSV", "old contents");
  h.program.ui.messageAnswers = {mrNo};
  EXPECT_FALSE(Form().ExportActivePageTo(target, false));
  EXPECT_EQ(ReadWholeFile(target), "old contents");
  ASSERT_EQ(h.program.ui.messages.size(), 1u);
  EXPECT_EQ(h.program.ui.messages[0].text, h.Text(5045) + " \"" + target + "\" " + h.Text(5046));

  h.program.ui.messageAnswers = {mrYes};
  ASSERT_TRUE(Export(target, false));
  const json rows = ReadExport("csv", target)["sheets"][0]["rows"];
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][0], "Date");
  EXPECT_EQ(h.Settings().ExportDirectory(), h.program.folder.Path()) << "the chosen folder is kept";
}

// Record 1 is filtered out and series 0 is hidden, which affects only the current-view export.
TEST_F(ExportForm, AllDataAgainstTheCurrentViewWithHiddenRowsAndColumns) {
  TDataFrame& view = *page->DataView();
  view.MarkFilteredRows({1}, false);
  view.SetSeriesVisible(0, false);
  const std::size_t gridChannels = view.GridChannels().size();
  ASSERT_LT(gridChannels, 6u) << "a hidden series leaves the grid";

  const std::string all = h.program.folder.File("all.xlsx");
  ASSERT_TRUE(Export(all, false));
  const json allRows = ReadExport("xlsx", all)["sheets"][0]["rows"];
  ASSERT_EQ(allRows.size(), 4u) << "every record";
  // Two leading columns, six channels and one trailing text column make 9, so index 8 is the last
  // column.
  EXPECT_EQ(allRows[0].size(), 2u + 6u + 1u) << "every channel";
  EXPECT_EQ(allRows[2][8], "sensor restarted");

  const std::string shown = h.program.folder.File("shown.html");
  ASSERT_TRUE(Export(shown, true));
  const json shownRows = ReadExport("html", shown)["sheets"][0]["rows"];
  ASSERT_EQ(shownRows.size(), 3u) << "the filtered record is left out";
  EXPECT_EQ(shownRows[0].size(), 2u + gridChannels + 1u) << "the grid's columns";
  EXPECT_EQ(shownRows[1][1], "10:20:00");
  EXPECT_EQ(shownRows[2][1], "10:22:00");
  EXPECT_TRUE(h.program.ui.messages.empty());
}

TEST_F(ExportForm, ChartPicturesDecodeToTheChartsSizeAndAreNotBlank) {
  // Samples every third pixel in both directions and is true at the first one that differs from
  // the top-left pixel.
  const auto notBlank = [](const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
      for (int x = 0; x < image.width(); x += 3)
        if (image.pixel(x, y) != first) return true;
    return false;
  };
  const QSize chartSize = page->DataView()->Chart()->size();
  ASSERT_GT(chartSize.width(), 300);
  // The picture format follows the extension in any letter case, as "chart.BMP" shows. SVG is
  // drawn onto a white image of its default size, so it can be tested for blankness like the
  // others.
  for (const char* name : {"chart.png", "chart.BMP", "chart.jpg", "chart.jpeg", "chart.gif", "chart.svg"}) {
    const std::string file = h.program.folder.File(name);
    ASSERT_TRUE(Export(file, true)) << name;
    QImage image;
    if (std::string(name).ends_with(".svg")) {
      QSvgRenderer svg(QString::fromStdString(file));
      ASSERT_TRUE(svg.isValid()) << name;
      EXPECT_EQ(svg.viewBox().size(), chartSize);
      image = QImage(svg.defaultSize(), QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      svg.render(&painter);
    } else {
      ASSERT_TRUE(image.load(QString::fromStdString(file))) << name;
      EXPECT_EQ(image.size(), chartSize) << name;
    }
    EXPECT_TRUE(notBlank(image)) << name;
  }
  EXPECT_TRUE(h.program.ui.messages.empty());
}

// An export that cannot be written whole (a full disk) leaves the earlier
// file the user agreed to replace as it was, and nothing beside it; with room
// the export replaces it.
TEST_F(ExportForm, AnExportOnAFullDiskKeepsTheEarlierFile) {
  // The test is skipped where the small disk cannot be mounted. Each round writes an earlier file,
  // fills the disk, answers Yes to replacing it, then frees the room again.
  testsupport::SmallDisk disk(h.program.folder.File("Small"), 256);
  if (!disk.Mounted()) GTEST_SKIP() << "no small disk for this test: " << disk.Reason();
  for (const char* name : {"chart.png", "chart.svg", "chart.gif", "chart.bmp", "data.csv", "data.xlsx"}) {
    const std::string file = disk.File(name);
    std::ofstream(file) << "the earlier file";
    disk.Fill();
    h.program.ui.messageAnswers = {mrYes};
    // The export itself is still accepted and runs; only the written result is checked.
    ASSERT_TRUE(Export(file, true)) << name;
    EXPECT_EQ(testsupport::ReadTextFile(file), "the earlier file") << name;
    EXPECT_FALSE(std::filesystem::exists(file + ".~part")) << name;
    disk.Release();
  }
  // With room on the disk, the same kind of export replaces the earlier file and leaves no
  // ".~part" file behind.
  const std::string file = disk.File("chart.png");
  h.program.ui.messageAnswers = {mrYes};
  ASSERT_TRUE(Export(file, true));
  QImage image;
  EXPECT_TRUE(image.load(QString::fromStdString(file)));
  EXPECT_FALSE(std::filesystem::exists(file + ".~part"));
}

// The abort comes right after the export starts. Only message 5010 is expected, no target file and
// no wait panel.
TEST_F(ExportForm, AnAbortedExportReports5010AndLeavesNoFile) {
  const std::string target = h.program.folder.File("aborted.xml");
  ASSERT_TRUE(Form().ExportActivePageTo(target, false));
  page->Abort();
  ASSERT_TRUE(ExportDone());
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(h.MessageIds(), std::vector<int>{5010});
  EXPECT_FALSE(page->WaitPanelVisible());
  // The page stays and exports again.
  EXPECT_EQ(h.projects->PageCount(), 1);
  ASSERT_TRUE(Export(target, false));
  // The repeated export on the same page writes one Record element for each of the four records.
  EXPECT_EQ(XPath(target, "count(/*/Record)").output, "4");
}

// A missing folder is not checked up front: the export starts, and the failure arrives afterwards
// as message 5043.
TEST_F(ExportForm, AnUnwritableTargetReports5043) {
  const std::string target = h.program.folder.File("no/such/folder/x.rtf");
  ASSERT_TRUE(Export(target, false));
  EXPECT_EQ(h.MessageIds(), std::vector<int>{5043});
}

}  // namespace
}  // namespace quorta::testing
