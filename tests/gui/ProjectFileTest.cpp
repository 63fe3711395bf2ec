// File pages: opening (load thread, caption, history), opening again,
// missing and unreadable files, aborting a load, saving converted data on
// the save thread (and aborting it), saving comments and measuring points in
// place, the wait panel and the tool box.

#include "shell/DataFrame.h"
#include "shell/DataGridModel.h"
#include "shell/DeviceTreeFrame.h"
#include "tests/gui/ProjectFixture.h"
#include "shell/RecordInfoView.h"

#include <QProgressBar>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace quorta {
namespace {

using namespace std::chrono_literals;
using testing::ProjectFixture;
using testing::ReadWholeFile;

class ProjectFile : public ::testing::Test, protected ProjectFixture {
 protected:
  // Waits until the page has stopped being busy, which covers both a load and a save because each
  // runs on a thread. WaitUntil keeps pumping the Qt dispatcher meanwhile, so the thread's posted
  // results can reach the page. Returns false if the page is still busy after 30 s.
  bool LoadDone(const TProjectFrame* page) {
    return WaitUntil([page] { return !page->IsBusy(); }, 30s);
  }
  // Compares whole lines, so a wait line that only contains the text somewhere inside it does not
  // count as a match.
  bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }
};

TEST_F(ProjectFile, OpeningLoadsTheFileIntoANewPageAndOpeningAgainOnlyActivatesIt) {
  const std::string file = CopyFixture("own_tab.dat");
  // OpenFile returns the page before the data lines are read, so every count below is checked only
  // after LoadDone.
  TProjectFrame* page = list->OpenFile(file, true);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(LoadDone(page));
  EXPECT_EQ(list->PageCount(), 1);
  EXPECT_FALSE(page->IsMeasuringPage());
  // The fixture holds two devices and three records, and the handler, the data view, the tree (one
  // branch per device) and the record header must all agree on those counts.
  EXPECT_EQ(page->Devices().Count(), 2);
  EXPECT_EQ(page->Handler().RowCount(), 3);
  EXPECT_EQ(page->DataView()->RecordCount(), 3);
  EXPECT_EQ(page->DeviceTree()->BranchCount(), 2);
  EXPECT_EQ(page->Record().RecordCount, 3);
  EXPECT_FALSE(page->WaitPanelVisible());
  EXPECT_EQ(page->State(), TPageState::Idle);
  // The wait grid keeps its lines after the panel is hidden, so the load's log can still be read
  // here. One line is the text 5080 followed by the full path, and another is the text 5084.
  const auto lines = WaitLines(*page);
  EXPECT_TRUE(Contains(lines, Text(5080) + " " + file));
  EXPECT_TRUE(Contains(lines, Text(5084)));
  // The tab caption shows only the file name, while the tooltip carries the full path.
  EXPECT_EQ(pager.tabText(0).toStdString(), "own_tab.dat");
  EXPECT_EQ(pager.tabToolTip(0).toStdString(), file);
  EXPECT_EQ(Settings().History().back(), file);
  EXPECT_EQ(pagesChanged, 1) << "a finished load reports the change of pages";
  const TRecordInfoFrame& info = *page->RecordInfo();
  // The record-info rows read the file's header. Row 4 uses the unit that the time-span test calls
  // min: three records 60 s apart (10:20 to 10:22) give 2.
  EXPECT_EQ(info.ValueText(0), "Quorta Zirir V02.05 Data File");
  EXPECT_EQ(info.ValueText(1), "60 " + Text(9012));
  EXPECT_EQ(info.ValueText(2), "3");
  EXPECT_EQ(info.ValueText(3), "01.02.2009 10:20:00");
  EXPECT_EQ(info.ValueText(4), "2 " + Text(9016));
  EXPECT_EQ(info.ValueText(5), "Fixture recording");
  // A plain file page can be exported and printed, but it cannot start a recording.
  EXPECT_TRUE(page->CanExportView());
  EXPECT_TRUE(page->CanPrint());
  EXPECT_FALSE(page->CanStart());
  EXPECT_FALSE(page->CanContinue()) << "no scan settings name its ports";
  EXPECT_FALSE(page->CanConfigure()) << "neither measuring page nor reopened recording";
  EXPECT_FALSE(page->IsModified());

  // A second file gets its own page and tab; the first one, opened again
  // through another path to it, is only activated. Letter case counts, as on
  // this file system.
  const std::string second = CopyFixture("tembic_en.dat");
  TProjectFrame* other = list->OpenFile(second, true);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(LoadDone(other));
  EXPECT_EQ(list->ActivePage(), other);
  // The path is upper-cased byte by byte. The lookup fails because paths are compared with their
  // letter case intact.
  std::string upper = file;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  EXPECT_EQ(list->FindPageByFile(upper), -1) << "another name on this file system";
  // A relative path to the same file resolves to the page that is already open. OpenFile then
  // activates that page instead of loading the file again, so the page count stays at 2.
  const std::string relative = std::filesystem::relative(file).string();
  EXPECT_EQ(list->FindPageByFile(relative), page->PageId());
  EXPECT_EQ(list->OpenFile(relative, true), page);
  EXPECT_EQ(list->PageCount(), 2);
  EXPECT_EQ(list->ActivePageId(), page->PageId());
  // Tab indexes map to page ids. An index past the last tab, or below zero, gives -1.
  EXPECT_EQ(list->PageIdAtTab(1), other->PageId());
  EXPECT_EQ(list->PageIdAtTab(2), -1);
  EXPECT_EQ(list->PageIdAtTab(-1), -1);
  EXPECT_NE(page->PageId(), other->PageId());
  EXPECT_TRUE(Ui().messages.empty());
}

// A recording that ended abruptly (power loss) leaves the header's count of
// the start; the page takes the lines the file holds and says so.
TEST_F(ProjectFile, AHeaderThatCountsOtherRecordsThanTheFileHoldsIsReportedAndTheLinesCount) {
  // One announced count is below the three lines the file holds and one is above them. Both must
  // end with 3 records taken from the lines themselves.
  for (const char* announced : {"0", "7"}) {
    SCOPED_TRACE(std::string("RecordCount ") + announced);
    std::string text = ReadWholeFile(testing::FixturePath("own_tab.dat"));
    // The 13 characters replaced below are exactly "RecordCount\t3": 11 letters, the tab and the
    // digit.
    const std::size_t count = text.find("RecordCount\t3");
    ASSERT_NE(count, std::string::npos);
    text.replace(count, 13, std::string("RecordCount\t") + announced);
    // Each variant gets its own file name, so the status text can be matched to that variant.
    const std::string file = program.folder.Write(std::string("abrupt") + announced + ".dat", text);
    // The status texts are cleared so that only this variant's texts are checked.
    Ui().statusTexts.clear();
    TProjectFrame* page = list->OpenFile(file, true);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(LoadDone(page));
    EXPECT_EQ(page->Record().RecordCount, 3);
    EXPECT_EQ(page->Handler().RowCount(), 3);
    // The note is the text 5111 followed by the lines found and the header's count, for example "…
    // 3 / 7".
    const std::string note = Text(5111) + " 3 / " + announced;
    EXPECT_TRUE(Contains(WaitLines(*page), note)) << ::testing::PrintToString(WaitLines(*page));
    // The status bar carries the same note, prefixed with the file name and a colon.
    EXPECT_TRUE(std::any_of(Ui().statusTexts.begin(), Ui().statusTexts.end(), [&](const auto& status) {
      return status.text == std::string("abrupt") + announced + ".dat: " + note;
    })) << "the status bar names the file";
    EXPECT_TRUE(Ui().messages.empty());
    // The page is removed so the next variant starts with an empty list.
    list->RemovePage(page->PageId());
  }
  // A header that counts right says nothing.
  Ui().statusTexts.clear();
  TProjectFrame* page = list->OpenFile(CopyFixture("own_tab.dat"), true);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(LoadDone(page));
  // A header that matches the lines adds no 5111 note to the wait lines and no status text.
  for (const auto& line : WaitLines(*page)) EXPECT_EQ(line.find(Text(5111)), std::string::npos) << line;
  EXPECT_TRUE(Ui().statusTexts.empty());
}

TEST_F(ProjectFile, APageWithoutScanSettingsOfItsOwnChecksContinueAgainstTheProgramsOnes) {
  // The program's scan settings, on a port map of this test where COM3 is present.
  const std::string portMap = program.folder.Write("comports.ini", "[Ports]\nCOM3=/dev/null\n");
  ::setenv("QUORTA_COMPORTS_INI", portMap.c_str(), 1);
  // The program-wide scan settings name COM3, which the fixture's devices use.
  const std::string scanIni = program.folder.Write("program-scan.ini", "[COM3]\nMode=1\nAddress=97\n");
  ASSERT_TRUE(GetScanSettings().LoadFromFile(scanIni));

  // This starts from the fixture's environment but clears ScanSettings. Pages of this second list
  // therefore have no scan settings of their own and fall back to GetScanSettings().
  TPageEnvironment environment = list->Environment();
  environment.ScanSettings = nullptr;
  TProjectList programList(environment);
  // The second list gets its own pager. It is detached at the end because the pager, declared
  // later, is destroyed before the list.
  QTabWidget programPager;
  programList.SetPager(&programPager);
  TProjectFrame* page = programList.OpenFile(CopyFixture("own_tab.dat"), true);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(LoadDone(page));
  EXPECT_TRUE(page->CanContinue()) << "COM3 of its devices is in the program's scan settings";

  // Only the port map is rewritten; the scan ini is reloaded unchanged. CanContinue changes
  // without reopening the page, so it reads the current scan settings each time it is asked.
  program.folder.Write("comports.ini", "[Ports]\nCOM4=/dev/null\n");
  ASSERT_TRUE(GetScanSettings().LoadFromFile(scanIni));
  EXPECT_FALSE(page->CanContinue()) << "COM3 is gone";
  ::unsetenv("QUORTA_COMPORTS_INI");
  programList.SetPager(nullptr);
}

TEST_F(ProjectFile, AMissingFileGivesMessage5009AndAnUnreadableOne5008WithoutAPage) {
  // A missing file gives error 5009, with the path on a second line, and no page.
  const std::string missing = program.folder.File("nowhere.dat");
  EXPECT_EQ(list->OpenFile(missing, true), nullptr);
  ASSERT_EQ(Ui().messages.size(), 1u);
  EXPECT_EQ(Ui().messages[0].text, Text(5009) + "\n" + missing);
  EXPECT_EQ(Ui().messages[0].kind, mkError);

  const std::string garbage = program.folder.File("garbage.dat");
  // A file that exists but does not parse gives 5008 in the same form, and it adds neither a page
  // nor a tab.
  program.folder.Write("garbage.dat", "this is not a data file\n");
  EXPECT_EQ(list->OpenFile(garbage, true), nullptr);
  ASSERT_EQ(Ui().messages.size(), 2u);
  EXPECT_EQ(Ui().messages[1].text, Text(5008) + "\n" + garbage);
  EXPECT_EQ(list->PageCount(), 0);
  EXPECT_EQ(pager.count(), 0);
  // The failed open leaves no record of the file, so the list does not report it as open.
  EXPECT_FALSE(list->IsFileOpen(garbage));
  // The file was let go again: it can be replaced and opened.
  std::filesystem::copy_file(testing::FixturePath("own_tab.dat"), garbage,
                             std::filesystem::copy_options::overwrite_existing);
  TProjectFrame* page = list->OpenFile(garbage, true);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(LoadDone(page));
}

TEST_F(ProjectFile, AbortingALoadShowsMessage5010AndClosesThePage) {
  // A recording long enough that its load is still running when aborted.
  const int records = 60000;
  std::string text = ReadWholeFile(testing::FixturePath("own_tab.dat"));
  const std::string countLine = "RecordCount\t3";
  ASSERT_NE(text.find(countLine), std::string::npos);
  text.replace(text.find(countLine), countLine.size(), "RecordCount\t" + std::to_string(records));
  const std::string row = "01.02.2009\t10:22:00\t0.00\t46.50\t23.30\t1.30\t0.00\t19.00\t17.00\t14.00\r\n";
  // Reserving the space once avoids regrowing the string for each of the roughly 60000 appended
  // rows.
  text.reserve(text.size() + row.size() * records);
  // The count starts at 3 because the fixture already holds three data lines, so the file ends up
  // with exactly 60000 lines, matching the header.
  for (int i = 3; i < records; ++i) text += row;
  program.folder.Write("long.dat", text);
  const std::string file = program.folder.File("long.dat");
  TProjectFrame* page = list->OpenFile(file, true);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->IsBusy()) << "the data lines load on a thread";
  EXPECT_TRUE(page->WaitPanelVisible());
  EXPECT_FALSE(pager.tabIcon(0).isNull()) << "a busy page shows the busy picture";
  // The 5010 message appears during the click itself. The page is removed later, through the
  // dispatcher, which is why the page count is polled.
  page->AbortButton()->click();
  EXPECT_EQ(MessageIds(), std::vector<int>{5010});
  ASSERT_TRUE(WaitUntil([this] { return list->PageCount() == 0; }, 5s));
  EXPECT_EQ(pager.count(), 0);
  EXPECT_GE(pagesChanged, 1);
  EXPECT_FALSE(list->AnyPageBusy());
}

TEST_F(ProjectFile, SavingConvertedDataWritesADataFileOnTheSaveThread) {
  // The CSV logger file is converted while it loads, so the page holds converted data rather than
  // a data file of its own.
  const std::string csv = CopyFixture("logger.csv");
  TProjectFrame* page = list->OpenFile(csv, true);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(LoadDone(page));
  ASSERT_TRUE(page->HoldsConvertedData());
  const int records = page->Record().RecordCount;
  ASSERT_GT(records, 0);
  const std::string target = program.folder.File("converted.dat");
  // SaveToFile returning true only means the save thread has started. The page stays busy until
  // LoadDone sees the save finish.
  ASSERT_TRUE(page->SaveToFile(target));
  EXPECT_TRUE(page->IsBusy());
  ASSERT_TRUE(LoadDone(page));
  EXPECT_TRUE(Ui().messages.empty());
  // After the save, the page refers to the new file: the caption, the file name and the history
  // all move to it.
  EXPECT_FALSE(page->HoldsConvertedData());
  EXPECT_EQ(page->FileName(), target);
  EXPECT_EQ(pager.tabText(0).toStdString(), "converted.dat");
  EXPECT_TRUE(Contains(WaitLines(*page), Text(5087)));
  EXPECT_EQ(Settings().History().back(), target);
  // The page is closed first. Otherwise OpenFile would only activate it, as shown earlier, instead
  // of loading the written file.
  list->RemovePage(page->PageId());

  // The new file opens as an own data file with the same records.
  TProjectFrame* reopened = list->OpenFile(target, true);
  ASSERT_NE(reopened, nullptr);
  ASSERT_TRUE(LoadDone(reopened));
  EXPECT_FALSE(reopened->HoldsConvertedData());
  EXPECT_EQ(reopened->Record().RecordCount, records);
}

TEST_F(ProjectFile, AbortingASaveOfConvertedDataClosesThePageAfterMessage5010) {
  const std::string csv = CopyFixture("logger.csv");
  TProjectFrame* page = list->OpenFile(csv, true);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(LoadDone(page));
  ASSERT_TRUE(page->SaveToFile(program.folder.File("converted.dat")));
  ASSERT_TRUE(page->IsBusy());
  // The save thread's wait log starts with the text 3032.
  EXPECT_EQ(WaitLines(*page).at(0), Text(3032));
  // Abort() ends the save the same way the abort button ends a load: message 5010, then the page
  // is removed later.
  page->Abort();
  EXPECT_EQ(MessageIds(), std::vector<int>{5010});
  ASSERT_TRUE(WaitUntil([this] { return list->PageCount() == 0; }, 5s));
}

TEST_F(ProjectFile, AnExistingTargetOfAConversionIsLeftAlone) {
  const std::string csv = CopyFixture("logger.csv");
  TProjectFrame* page = list->OpenFile(csv, true);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(LoadDone(page));
  program.folder.Write("taken.dat", "kept");
  // An existing target makes SaveToFile return true without starting anything. The page is not
  // busy, the old file's content stays, and the page still holds converted data.
  EXPECT_TRUE(page->SaveToFile(program.folder.File("taken.dat")));
  EXPECT_FALSE(page->IsBusy());
  EXPECT_EQ(ReadWholeFile(program.folder.File("taken.dat")), "kept");
  EXPECT_TRUE(page->HoldsConvertedData());
}

TEST_F(ProjectFile, ANewMeasuringPointMarksThePageModifiedUntilSavedInPlace) {
  const std::string file = CopyFixture("own_tab.dat");
  TProjectFrame* page = list->OpenFile(file, true);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(LoadDone(page));
  // The edit's text is set, and the tree's change handler is called with the same text, as the
  // editor would call it.
  page->DeviceTree()->MeasPointEdit(0)->setText("Tank 7");
  page->DeviceTree()->OnMeasPointChanged(0, "Tank 7");
  EXPECT_EQ(page->Devices().Get(0)->GetMeasPoint(), "Tank 7");
  EXPECT_TRUE(page->IsModified());
  // A modified page's caption is the file name with a leading asterisk, and a save in place
  // removes it.
  EXPECT_EQ(pager.tabText(0).toStdString(), "*own_tab.dat");
  ASSERT_TRUE(page->SaveInPlace());
  EXPECT_FALSE(page->IsModified());
  EXPECT_EQ(pager.tabText(0).toStdString(), "own_tab.dat");
  list->RemovePage(page->PageId());
  // The file is read back after the page is gone, and it holds the new measuring point written by
  // SaveInPlace.
  EXPECT_NE(ReadWholeFile(file).find("Tank 7"), std::string::npos);
}

TEST_F(ProjectFile, TheCommentOfTheSelectedRowIsReadWrittenAndSavedInPlace) {
  const std::string file = CopyFixture("own_tab.dat");
  TProjectFrame* page = list->OpenFile(file, true);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(LoadDone(page));
  TDataFrame& view = *page->DataView();
  // The grid row for record 1 is looked up instead of assumed; a negative result means the record
  // has no row.
  const int row = view.GridModel().RowOfRecord(1);
  ASSERT_GE(row, 0);
  // Selecting the row makes GetComment and SetComment address that record.
  view.Grid()->setCurrentIndex(view.GridModel().index(row, 0));
  EXPECT_EQ(page->GetComment(), "sensor restarted");
  page->SetComment("filter changed");
  EXPECT_EQ(page->GetComment(), "filter changed");
  EXPECT_TRUE(page->IsModified());
  EXPECT_EQ(pager.tabText(0).toStdString(), "*own_tab.dat");
  ASSERT_TRUE(page->SaveInPlace());
  EXPECT_FALSE(page->IsModified());
  list->RemovePage(page->PageId());
  const std::string text = ReadWholeFile(file);
  EXPECT_NE(text.find("filter changed"), std::string::npos);
  // The new comment replaces the old one in the file; it is not added next to it.
  EXPECT_EQ(text.find("sensor restarted"), std::string::npos);
}

TEST_F(ProjectFile, TheWaitPanelLaysOutItsControlsAndAddsLinesAsTold) {
  // The first call creates the measuring page, and a second call returns the same page.
  TProjectFrame* page = list->NewMeasuringPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(list->NewMeasuringPage(), page) << "there is at most one measuring page";
  EXPECT_EQ(pager.tabText(0).toStdString(), Text(3026));
  page->ShowWaitPanel("Working");
  const int width = page->width();
  const int height = page->height();
  ASSERT_GT(width, 200);
  EXPECT_TRUE(page->WaitPanelVisible());
  EXPECT_TRUE(page->NormalView()->isHidden());
  // The panel has 8-pixel margins. The label sits at the top left. The grid spans the width minus
  // both margins, so a 980-wide page gives 964. Because QRect::bottom() is top plus height minus
  // 1, each gap adds 1 before the 8.
  EXPECT_EQ(page->WaitLabel()->pos(), QPoint(8, 8));
  const QRect grid = page->WaitGrid()->geometry();
  EXPECT_EQ(grid.left(), 8);
  EXPECT_EQ(grid.width(), width - 16);
  EXPECT_EQ(grid.top(), page->WaitLabel()->geometry().bottom() + 1 + 8);
  // The first column, 32 pixels wide, holds the kind's icon.
  EXPECT_EQ(page->WaitGrid()->columnWidth(0), 32);
  // The abort button is right-aligned under the grid and ends one margin above the page's bottom
  // edge.
  const QRect abort = page->AbortButton()->geometry();
  EXPECT_EQ(abort.right(), grid.right());
  EXPECT_EQ(abort.top(), grid.bottom() + 1 + 8);
  EXPECT_EQ(abort.bottom() + 1 + 8, height);
  const QRect bar = page->WaitProgressBar()->geometry();
  EXPECT_EQ(bar.left(), 8);
  // The progress bar fills the space left of the button, with one margin between them, and is
  // centred on the button's height within a pixel.
  EXPECT_EQ(bar.width(), grid.width() - abort.width() - 8);
  EXPECT_NEAR(bar.center().y(), abort.center().y(), 1);

  // The grid is emptied so AddWaitLine starts from zero rows.
  page->WaitGrid()->setRowCount(0);
  page->AddWaitLine("one", wikDone);
  page->AddWaitLine("two", wikNone);
  // An empty row is inserted at the end, so "three" reuses that row instead of appending a new
  // one.
  page->WaitGrid()->insertRow(2);
  page->AddWaitLine("three", wikError);
  EXPECT_EQ(WaitLines(*page), (std::vector<std::string>{"one", "two", "three"}))
      << "an empty last row is used, a filled one gets a row after it";
  // A done line gets an icon and a none line gets none. The kind is kept in the first cell's
  // UserRole.
  EXPECT_FALSE(page->WaitGrid()->item(0, 0)->icon().isNull());
  EXPECT_TRUE(page->WaitGrid()->item(1, 0)->icon().isNull());
  EXPECT_EQ(page->WaitGrid()->item(2, 0)->data(Qt::UserRole).toInt(), wikError);
  page->HideWaitPanel();
  EXPECT_FALSE(page->WaitPanelVisible());
  EXPECT_FALSE(page->NormalView()->isHidden());
  // Hiding the panel brings back the normal view and returns the page to Idle.
  EXPECT_EQ(page->State(), TPageState::Idle);
}

TEST_F(ProjectFile, TheToolBoxHidesToASmallButtonAndComesBackAtItsWidth) {
  const std::string file = CopyFixture("own_tab.dat");
  TProjectFrame* page = list->OpenFile(file, true);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(LoadDone(page));
  ASSERT_EQ(page->ToolBox()->count(), 4) << "devices, limits, information and data";
  EXPECT_EQ(page->ToolBox()->tabText(0).toStdString(), Text(60));
  EXPECT_FALSE(page->ToolBox()->isTabVisible(1)) << "the limits tab is never shown";
  EXPECT_EQ(page->ToolBox()->tabText(2).toStdString(), Text(3120));
  EXPECT_EQ(page->ToolBox()->tabText(3).toStdString(), Text(27));
  const int width = page->ToolBox()->parentWidget()->width();
  ASSERT_GT(width, 22);
  // Emitting a close request for a tab collapses the whole box. The box's parent shrinks to 22
  // pixels, the width of the button that brings it back.
  emit page->ToolBox()->tabCloseRequested(1);
  EXPECT_FALSE(page->ToolBoxVisible());
  EXPECT_FALSE(page->ShowToolBoxButton()->isHidden());
  EXPECT_EQ(page->ToolBox()->parentWidget()->width(), 22);
  // The button restores the width the box's parent had before it collapsed.
  page->ShowToolBoxButton()->click();
  EXPECT_TRUE(page->ToolBoxVisible());
  EXPECT_TRUE(page->ShowToolBoxButton()->isHidden());
  EXPECT_EQ(page->ToolBox()->parentWidget()->width(), width);
}

TEST_F(ProjectFile, TimeSpansShowDaysWithHoursAndMinutesElseTheLargestUnitAndTheNext) {
  // Each case traces the unit rules. 59.9 is cut to 59 s, not rounded. 3725 s gives 1 h 2 min,
  // dropping the seconds. Whole days show days with the hours and minutes that are not zero (1 d 5
  // min skips the hours). Negative spans show as 0 s.
  const std::string d = Text(9014), h = Text(9015), min = Text(9016), s = Text(9017);
  const struct {
    double seconds;
    std::string text;
  } cases[] = {
      {0, "0 " + s},
      {59.9, "59 " + s},
      {60, "1 " + min},
      {61, "1 " + min + " 1 " + s},
      {3600, "1 " + h},
      {3600 + 120 + 5, "1 " + h + " 2 " + min},
      {86400 * 2 + 3 * 3600 + 59, "2 " + d + " 3 " + h},
      {86400, "1 " + d},
      {86400 + 5 * 60, "1 " + d + " 5 " + min},
      {86400 * 3 + 4 * 3600 + 7 * 60 + 9, "3 " + d + " 4 " + h + " 7 " + min},
      {-5, "0 " + s},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatTimeSpan(Settings(), c.seconds), c.text) << c.seconds;
}

TEST_F(ProjectFile, ViewModeGoesToEveryPageAndIntoTheSettings) {
  TProjectFrame* page = list->OpenFile(CopyFixture("own_tab.dat"), true);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(LoadDone(page));
  // SetViewMode reaches each open page's data view and is stored in the settings.
  list->SetViewMode(2);
  EXPECT_EQ(page->DataView()->ViewMode(), 2);
  EXPECT_EQ(Settings().ViewMode(), 2);
  // An id that no page has is ignored.
  list->RemovePage(12345);  // no such page
  EXPECT_EQ(list->PageCount(), 1);
  list->RemovePage(page->PageId());
  EXPECT_EQ(list->PageCount(), 0);
  // With no page left, the active page is null and its id is -1.
  EXPECT_EQ(list->ActivePage(), nullptr);
  EXPECT_EQ(list->ActivePageId(), -1);
}

}  // namespace
}  // namespace quorta
