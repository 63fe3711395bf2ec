// The measuring page against quorta-sim: the scan display and the device
// selection above the device limit, the refusals of a recording with their
// messages, a recording on driven time into its file and arrays, stopping,
// reopening the file as a file page, and the restart into a new file.
//
// Each bus of the simulator holds one sensor at address 'a', so every scan
// asks only addresses that answer.

#include "shell/ColorSelector.h"
#include "shell/DataFrame.h"
#include "shell/DeviceTreeFrame.h"
#include "shell/DataGridModel.h"
#include "shell/GraphGridFrame.h"
#include "datafiles/MeasDataHandler.h"
#include "tests/gui/ProjectFixture.h"
#include "tests/support/SimConfigs.h"
#include "tests/support/SimProcess.h"
#include "tests/support/SmallDisk.h"
#include "acquisition/WallClock.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace quorta {
namespace {

using namespace std::chrono_literals;
using testing::ProjectFixture;
using testing::ReadWholeFile;

// Buses COM3 .. COM6, one sensor each.
std::string FourBuses() {
  // One bus per port from COM3 to COM6, each holding one particle-counter sensor at 'a'. The
  // sensor's number argument is 1000 plus the port (1003 to 1006), so each bus differs.
  std::vector<std::string> buses;
  for (int com = 3; com <= 6; ++com) {
    buses.push_back(testsupport::BusJson(com, {testsupport::ParticleCounterSensor('a', 1000 + com, true)}));
  }
  return testsupport::BusesConfig(buses);
}

TDateTime At(int hour, int minute, int second) {
  // Every time is placed on the same day, 2026-12-12; the optional is dereferenced directly, so
  // the parts given must be valid.
  return *TryEncodeDateTime(TDateTimeParts{2026, 12, 12, hour, minute, second, 0});
}

class ProjectRecording : public ::testing::Test, protected ProjectFixture {
 protected:
  // The simulated clock goes to the fixture, so pages record on driven time, and the simulator
  // starts with all four buses. The data folder is created and the interval set to 10 s before any
  // test scans.
  ProjectRecording() : ProjectFixture(std::string(), &clock), sim(FourBuses()) {
    ::setenv("QUORTA_COMPORTS_INI", sim.ComportsIniPath().c_str(), 1);
    presentPorts = {3, 4, 5, 6};
    std::filesystem::create_directories(program.folder.File("Data"));
    Settings().SetDataDirectory(program.folder.File("Data"));
    Settings().SetInterval(10);
    // Runs when a scan finds more devices than the page takes. It records the count offered and
    // keeps the first three, which is how four ports end up as three devices.
    list->OnSelectDevices = [this](TDeviceList& devices) {
      selectionSizes.push_back(devices.Count());
      while (devices.Count() > 3) devices.Delete(devices.Count() - 1);
    };
  }

  ~ProjectRecording() override {
    // The list and its pages are destroyed before the library links are closed and the port map
    // variable is removed.
    list.reset();
    LibraryLinks().CloseAll();
    ::unsetenv("QUORTA_COMPORTS_INI");
  }

  // Scans the given COM ports (one sensor at 'a' each) onto the measuring
  // page; the number of devices the page took.
  int Scan(const std::vector<int>& ports) {
    std::string ini;
    // Each port gets a section with Mode=1 and Address=97, and the settings are reloaded from the
    // program's scan file name. The file is written under INIFiles so that the reload reads it.
    for (int port : ports) ini += "[COM" + std::to_string(port) + "]\nMode=1\nAddress=97\n";
    program.folder.Write("INIFiles/scan.ini", ini);
    EXPECT_TRUE(scanSettings->LoadFromFile(Settings().ScanSettingsFileName()));
    TProjectFrame* page = list->NewMeasuringPage();
    int found = -1;
    // FinishScanDisplay's count replaces -1 when the scan stops, so found >= 0 marks the end of
    // the scan.
    scanManager->OnScanStarted = [page] { page->StartScanDisplay(); };
    scanManager->OnScanStopped = [page, &found] { found = page->FinishScanDisplay(); };
    scanManager->StartScan();
    EXPECT_TRUE(page->WaitPanelVisible());
    EXPECT_TRUE(page->IsOccupied());
    EXPECT_TRUE(WaitUntil([&found] { return found >= 0; }, 60s)) << "the scan ends";
    // The callbacks capture the local found by reference, so they are cleared before Scan returns.
    scanManager->OnScanStarted = nullptr;
    scanManager->OnScanStopped = nullptr;
    return found;
  }

  static int DataLines(const std::string& fileText) {
    // A data line starts with dd.dd.dddd and a tab, for example "01.02.2009\t10:22:00…". Header
    // lines do not match, so the count equals the records in the file.
    static const std::regex kDataLine(R"(^\d\d\.\d\d\.\d{4}\t)");
    std::istringstream in(fileText);
    int lines = 0;
    for (std::string line; std::getline(in, line);) lines += std::regex_search(line, kDataLine) ? 1 : 0;
    return lines;
  }

  // True only if some status text equals the text exactly.
  bool StatusShown(int textId) const {
    for (const auto& status : program.ui.statusTexts) {
      if (status.text == Text(textId)) return true;
    }
    return false;
  }

  // The clock starts at 11:59:20. That names the first file 261212_1159 (yymmdd_hhmm), and it
  // reaches a 12:00 change after a few 10 s intervals.
  TSimulatedClock clock{At(11, 59, 20)};
  testsupport::SimProcess sim;
  std::vector<int> selectionSizes;
};

TEST_F(ProjectRecording, MoreDevicesThanTheLimitAreReducedByTheUserAndNoneLeaveAMessage) {
  const struct {
    std::vector<int> ports;
    int found;
    bool selection;
  } cases[] = {
      {{3, 4, 5}, 3, false},
      {{3, 4, 5, 6}, 3, true},
      {{9}, 0, false},  // a port that is not there
  };
  for (const auto& c : cases) {
    selectionSizes.clear();
    EXPECT_EQ(Scan(c.ports), c.found) << c.ports.size() << " ports";
    TProjectFrame* page = list->MeasuringPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(selectionSizes, c.selection ? std::vector<int>{4} : std::vector<int>{}) << c.ports.size() << " ports";
    const auto lines = WaitLines(*page);
    if (c.found > 0) {
      EXPECT_EQ(page->Devices().Count(), c.found);
      EXPECT_EQ(lines.back(), std::to_string(c.found) + " " + Text(75));
      EXPECT_FALSE(page->WaitPanelVisible());
      EXPECT_TRUE(page->CanStart());
      EXPECT_TRUE(page->CanConfigure());
    } else {
      EXPECT_EQ(lines.back(), Text(5017));
      // With no devices found, the wait panel stays up and recording cannot start.
      EXPECT_TRUE(page->WaitPanelVisible());
      EXPECT_FALSE(page->CanStart());
    }
    // Every scan log opens with the texts 3032 and 3085, whatever it finds.
    EXPECT_EQ(lines.at(0), Text(3032));
    EXPECT_EQ(lines.at(1), Text(3085));
  }
}

TEST_F(ProjectRecording, TheAbortButtonStopsAScanWithTheDevicesFoundSoFar) {
  program.folder.Write("INIFiles/scan.ini",
                       "[COM3]\nMode=1\nAddress=97\n[COM4]\nMode=1\nAddress=97\n"
                       "[COM5]\nMode=1\nAddress=97\n[COM6]\nMode=1\nAddress=97\n");
  ASSERT_TRUE(scanSettings->LoadFromFile(Settings().ScanSettingsFileName()));
  TProjectFrame* page = list->NewMeasuringPage();
  int found = -1;
  scanManager->OnScanStarted = [page] { page->StartScanDisplay(); };
  scanManager->OnScanStopped = [page, &found] { found = page->FinishScanDisplay(); };
  scanManager->StartScan();
  // The abort is clicked only after one device is known, so it lands in the middle of the scan.
  ASSERT_TRUE(WaitUntil([this] { return scanManager->Devices().Count() >= 1; }, 60s));
  page->AbortButton()->click();
  ASSERT_TRUE(WaitUntil([&found] { return found >= 0; }, 60s));
  EXPECT_TRUE(scanManager->Aborted);
  EXPECT_FALSE(scanManager->IsScanning());
  EXPECT_GE(found, 1);
  EXPECT_LT(found, 4) << "the scan did not run to its end";
  // The number of devices found stays below the limit, so no selection is asked.
  EXPECT_TRUE(selectionSizes.empty());
  EXPECT_EQ(page->Devices().Count(), found);
}

TEST_F(ProjectRecording, RefusedStartsKeepTheSettingsAndARecordingFillsFileAndArrays) {
  ASSERT_EQ(Scan({3}), 1);
  TProjectFrame* page = list->MeasuringPage();
  ASSERT_NE(page, nullptr);
  const struct {
    const char* what;
    std::function<void()> setUp;
    std::vector<int> messages;
    bool folderAsked;
  } refusals[] = {
      {"interval 9 s", [this] { Settings().SetInterval(9); }, {5018, 5060}, false},
      {"duration 9 s",
       [this] {
         Settings().SetInterval(10);
         Settings().SetDurationFlag(true);
         Settings().SetDuration(9);
       },
       {5027, 5060},
       false},
      {"no data folder, none picked",
       [this] {
         Settings().SetDurationFlag(false);
         // With the data folder gone, the user is asked for a folder once, and the scripted UI
         // picks none.
         Settings().SetDataDirectory(program.folder.File("gone"));
       },
       {5012, 5060},
       true},
  };
  for (const auto& refusal : refusals) {
    Ui().messages.clear();
    Ui().folderQuestions.clear();
    refusal.setUp();
    EXPECT_FALSE(page->StartRecording()) << refusal.what;
    EXPECT_EQ(MessageIds(), refusal.messages) << refusal.what;
    EXPECT_EQ(Ui().folderQuestions.size(), refusal.folderAsked ? 1u : 0u) << refusal.what;
    EXPECT_FALSE(page->IsRecording()) << refusal.what;
  }
  // A refused start writes no firstStart=1 into the ini file.
  EXPECT_EQ(ReadWholeFile(Settings().IniFileName()).find("firstStart=1"), std::string::npos)
      << "a refused start does not ask for the factory settings";
  EXPECT_EQ(Settings().DataDirectory(), program.folder.File("gone")) << "the user's settings stay";

  Ui().messages.clear();
  Settings().SetDataDirectory(program.folder.File("Data"));
  int progressCalls = 0;
  page->OnProgress = [&progressCalls](int) { ++progressCalls; };
  ASSERT_TRUE(page->StartRecording());
  EXPECT_TRUE(Ui().messages.empty());
  EXPECT_TRUE(page->IsRecording());
  EXPECT_TRUE(list->IsRecording());
  EXPECT_FALSE(page->CanStart());
  EXPECT_FALSE(pager.tabIcon(0).isNull()) << "the recording picture";
  EXPECT_TRUE(StatusShown(74));
  const std::string file = page->FileName();
  // The file is named from the clock's start, 11:59 on 2026-12-12.
  EXPECT_EQ(std::filesystem::path(file).filename().string(), "261212_1159.dat");
  EXPECT_EQ(pager.tabText(0).toStdString(), "261212_1159.dat");
  // The driven clock lets three intervals pass without waiting the real 30 s.
  ASSERT_TRUE(WaitUntil([page] { return page->Record().RecordCount >= 3; }, 60s));
  EXPECT_TRUE(WaitUntil([&progressCalls] { return progressCalls > 0; }, 5s));

  // Stopping turns the measuring page into a file page.
  page->StopRecording();
  EXPECT_FALSE(page->IsRecording());
  EXPECT_FALSE(page->IsMeasuringPage());
  EXPECT_TRUE(StatusShown(73));
  const int records = page->Record().RecordCount;
  EXPECT_EQ(page->DataView()->RecordCount(), records);
  // StoredValue takes channel, then record: the first channel's first value and the second
  // channel's last value from the simulated sensor.
  EXPECT_EQ(page->Handler().StoredValue(0, 0), 42000);
  EXPECT_EQ(page->Handler().StoredValue(1, records - 1), 23.5);
  const std::string text = ReadWholeFile(file);
  EXPECT_EQ(DataLines(text), records);
  // On stop, the header's RecordCount is rewritten to the final count.
  EXPECT_NE(text.find("RecordCount\t" + std::to_string(records)), std::string::npos) << "the header is complete";

  // The stopped recording reopens as a file page on its file.
  list->RestartRecordingFile(page->PageId());
  ASSERT_EQ(list->PageCount(), 1);
  EXPECT_FALSE(list->HasMeasuringPage());
  TProjectFrame* reopened = list->PageAt(0);
  EXPECT_EQ(reopened->FileName(), file);
  EXPECT_TRUE(reopened->IsReopened());
  ASSERT_TRUE(WaitUntil([reopened] { return !reopened->IsBusy(); }, 30s));
  EXPECT_EQ(reopened->Record().RecordCount, records);
  EXPECT_EQ(reopened->DataView()->RecordCount(), records);
  EXPECT_TRUE(reopened->CanConfigure()) << "a reopened recording without a measuring page";
  EXPECT_TRUE(reopened->CanContinue()) << "its port is still in the scan settings";
  // The reopened page checks continuing against the current scan settings, so removing COM3 from
  // the ports and the ini ends it.
  presentPorts = {4, 5, 6};
  program.folder.Write("INIFiles/scan.ini", "[COM4]\nMode=1\nAddress=97\n");
  ASSERT_TRUE(scanSettings->LoadFromFile(Settings().ScanSettingsFileName()));
  EXPECT_FALSE(reopened->CanContinue()) << "COM3 is gone (unplugged adapter)";
}

TEST_F(ProjectRecording, ADiskThatFillsUpStopsTheRecordingWithAMessageAndEveryLineWhole) {
  // The test is skipped when no small disk can be mounted here.
  testsupport::SmallDisk disk(program.folder.File("Small"), 256);
  if (!disk.Mounted()) GTEST_SKIP() << "no small disk for this test: " << disk.Reason();
  Settings().SetDataDirectory(disk.Folder());
  ASSERT_EQ(Scan({3}), 1);
  TProjectFrame* page = list->MeasuringPage();
  ASSERT_NE(page, nullptr);
  Ui().messages.clear();
  ASSERT_TRUE(page->StartRecording());
  const std::string file = page->FileName();
  // The lines fill the file's last page, then the disk refuses one.
  disk.Fill();
  // The recording stops by itself once a write is refused, with 5043 both in the status bar and as
  // a message naming the file.
  ASSERT_TRUE(WaitUntil([page] { return !page->IsRecording(); }, 120s)) << "the recording stops by itself";
  EXPECT_TRUE(StatusShown(5043));
  ASSERT_EQ(Ui().messages.size(), 1u);
  EXPECT_EQ(Ui().messages[0].text, Text(5043) + "\n" + file);
  EXPECT_FALSE(list->IsRecording());

  disk.Release();
  const std::string text = ReadWholeFile(file);
  // The file ends with a line terminator, and the refused measurement appears only in memory, so
  // the file holds fewer lines than RecordCount.
  EXPECT_TRUE(text.ends_with("\r\n")) << "no line is cut";
  const int lines = DataLines(text);
  EXPECT_GT(lines, 0);
  EXPECT_LT(lines, page->Record().RecordCount) << "the refused measurement is not in the file";
  // The file is free for others again: it opens as a file page.
  list->RestartRecordingFile(page->PageId());
  ASSERT_EQ(list->PageCount(), 1);
  TProjectFrame* reopened = list->PageAt(0);
  ASSERT_TRUE(WaitUntil([reopened] { return !reopened->IsBusy(); }, 30s));
  // The reopened page counts the lines that reached the file.
  EXPECT_EQ(reopened->Record().RecordCount, lines);
}

TEST_F(ProjectRecording, TheTreesChoicesAreKeptInTheDevicesFileAndLastIntoTheNextFile) {
  Settings().SetNewFileActive(true);
  Settings().SetNewFileTime("12:00");
  ASSERT_EQ(Scan({3, 4}), 2);
  TProjectFrame* page = list->MeasuringPage();
  TDeviceTreeFrame* tree = page->DeviceTree();
  const std::string devicesFile = Settings().DevicesFileName();
  // The devices file is removed, so what it holds afterwards was written by the choices made
  // below.
  std::filesystem::remove(devicesFile);

  // The starting states are read and then toggled, so the expectations do not depend on the
  // defaults.
  const bool firstShown = tree->IsChannelChecked(1, 0);
  const bool secondShown = tree->IsChannelChecked(1, 1);
  tree->ChannelCheckBox(1, 0)->click();
  tree->ChannelCheckBox(1, 1)->click();
  // Red 0x12, green 0x34, blue 0x56 are kept as 0x563412, with blue in the high byte. The devices
  // file writes this as "00563412 ".
  tree->ChannelColourSelector(0, 1)->Pick(QColor(0x12, 0x34, 0x56));
  tree->ExpandButton(1)->click();
  const auto expectChoices = [&](TProjectFrame& shown, const char* when) {
    const TDeviceTreeFrame& view = *shown.DeviceTree();
    ASSERT_EQ(view.BranchCount(), 2) << when;
    EXPECT_EQ(view.IsChannelChecked(1, 0), !firstShown) << when;
    EXPECT_EQ(view.IsChannelChecked(1, 1), !secondShown) << when;
    EXPECT_EQ(view.ChannelColor(0, 1), 0x563412u) << when;
    EXPECT_TRUE(view.IsExpanded(1)) << when;
    EXPECT_FALSE(view.IsExpanded(0)) << when;
  };
  expectChoices(*page, "before the start");
  const std::string stored = ReadWholeFile(devicesFile);
  // The devices file keys each device by its serial text followed by '|'.
  EXPECT_NE(stored.find(page->Devices().Get(1)->GetSerialText() + "|"), std::string::npos) << stored;
  EXPECT_NE(stored.find("00563412 "), std::string::npos) << stored;

  int due = 0;
  page->OnRecordingDue = [&due] { ++due; };
  ASSERT_TRUE(page->StartRecording());
  expectChoices(*page, "recording");
  ASSERT_TRUE(WaitUntil([&due] { return due > 0; }, 60s));
  page->StopRecording();
  const std::string first = page->FileName();
  list->RestartRecordingFile(page->PageId());
  // With the daily change active, the restart keeps the finished file's page and adds a new
  // measuring page. Both must show the same tree choices.
  ASSERT_EQ(list->PageCount(), 2);
  TProjectFrame* next = list->MeasuringPage();
  ASSERT_NE(next, nullptr);
  expectChoices(*next, "the next file's page");
  TProjectFrame* filePage = list->PageById(list->FindPageByFile(first));
  ASSERT_NE(filePage, nullptr);
  ASSERT_TRUE(WaitUntil([filePage] { return !filePage->IsBusy(); }, 30s));
  expectChoices(*filePage, "the finished file's page");
}

// A recording shows its values through the computed channels, and the Data
// tab's page text and editors follow the new records.
TEST_F(ProjectRecording, ARecordingShowsConvertedValuesAndTheDataTabFollowsItsPages) {
  // With Fahrenheit on, 23.5 °C is shown as 23.5 × 9/5 + 32 = 74.30, while the stored value and
  // the file stay in Celsius.
  Settings().SetTempValuesFahrenheit(true);
  ASSERT_EQ(Scan({3}), 1);
  TProjectFrame* page = list->MeasuringPage();
  ASSERT_NE(page, nullptr);
  TGraphGridFrame& tab = *page->GraphGrid();
  ASSERT_TRUE(tab.Valid());
  tab.PagesCheck()->setChecked(true);
  // Two points per page give (records + 1) / 2 pages, for example 3 records on 2 pages.
  tab.PointsEdit()->setText("2");
  ASSERT_TRUE(page->StartRecording());
  // These controls are disabled while recording and enabled again after the stop.
  EXPECT_FALSE(tab.GridZoomOnlyCheck()->isEnabled()) << "recording";
  EXPECT_FALSE(tab.DateTimeApplyButton()->isEnabled()) << "recording";
  ASSERT_TRUE(WaitUntil([page] { return page->Record().RecordCount >= 3; }, 60s));
  const int records = page->Record().RecordCount;
  const TDataGridModel& grid = page->DataView()->GridModel();
  EXPECT_EQ(grid.CellText(grid.ChannelColumn(1), 1), "Temp, °F");
  EXPECT_EQ(grid.CellText(grid.ChannelColumn(1), 2), "74.30") << "23.5 °C";
  EXPECT_EQ(page->Handler().StoredValue(1, 0), 23.5);
  EXPECT_EQ(tab.PageLabel()->text().toStdString(), page->DataView()->PageText());
  EXPECT_EQ(page->DataView()->PageCount(), (records + 1) / 2);
  EXPECT_TRUE(tab.PlusPageButton()->isEnabled()) << "more records than a page";
  page->StopRecording();
  EXPECT_TRUE(tab.GridZoomOnlyCheck()->isEnabled());
  // The file holds what was measured.
  EXPECT_NE(ReadWholeFile(page->FileName()).find("\t23.50"), std::string::npos);
}

TEST_F(ProjectRecording, TheDailyChangeStopsTheRecordingAndANewPageRecordsWithTheSameDevices) {
  Settings().SetNewFileActive(true);
  Settings().SetNewFileTime("12:00");
  ASSERT_EQ(Scan({3, 4}), 2);
  TProjectFrame* page = list->MeasuringPage();
  int due = 0;
  page->OnRecordingDue = [&due] { ++due; };
  ASSERT_TRUE(page->StartRecording());
  const std::string first = page->FileName();
  ASSERT_TRUE(WaitUntil([&due] { return due > 0; }, 60s));
  // Once the clock passes 12:00, NewFileDue is set and the page asks exactly once.
  EXPECT_TRUE(Settings().Flags().NewFileDue);
  EXPECT_EQ(due, 1) << "asked once";

  int restarts = 0;
  list->OnRecordingRestart = [&restarts] { ++restarts; };
  page->StopRecording();
  // The restart counts once and clears the flag. The finished page is not marked reopened, and the
  // new measuring page takes the same devices.
  list->RestartRecordingFile(page->PageId());
  EXPECT_EQ(restarts, 1);
  EXPECT_FALSE(Settings().Flags().NewFileDue);
  ASSERT_EQ(list->PageCount(), 2);
  TProjectFrame* filePage = list->PageById(list->FindPageByFile(first));
  ASSERT_NE(filePage, nullptr);
  EXPECT_FALSE(filePage->IsReopened()) << "a new recording follows";
  TProjectFrame* next = list->MeasuringPage();
  ASSERT_NE(next, nullptr);
  ASSERT_EQ(next->Devices().Count(), 2);
  EXPECT_EQ(next->Devices().Get(1)->GetSerialText(), filePage->Devices().Get(1)->GetSerialText());
  EXPECT_TRUE(next->CanStart());
  ASSERT_TRUE(WaitUntil([filePage] { return !filePage->IsBusy(); }, 30s));

  // The next recording ends by its duration.
  Settings().SetDurationFlag(true);
  Settings().SetDuration(30);
  int nextDue = 0;
  next->OnRecordingDue = [&nextDue] { ++nextDue; };
  ASSERT_TRUE(next->StartRecording());
  EXPECT_NE(next->FileName(), first);
  // The next file is named after the change time, 12:00.
  EXPECT_EQ(std::filesystem::path(next->FileName()).filename().string().substr(0, 11), "261212_1200")
      << "the next file starts after the change";
  EXPECT_EQ(next->Record().RecordingDuration, 30);
  ASSERT_TRUE(WaitUntil([&nextDue] { return nextDue > 0; }, 60s));
  // A 30 s duration at a 10 s interval gives at least three records.
  EXPECT_GE(next->Record().RecordCount, 3) << "30 s of 10 s intervals";
  EXPECT_FALSE(Settings().Flags().NewFileDue) << "the daily change is a day away";
  next->StopRecording();
  // Every record of the second recording reached its file.
  EXPECT_EQ(DataLines(ReadWholeFile(next->FileName())), next->Record().RecordCount);
}

}  // namespace
}  // namespace quorta
