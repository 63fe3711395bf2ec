// The whole program against the simulator: the real main window (offscreen)
// scans a serial bus through the scan start window, shows the device on the
// measuring page, records on a driven clock into a data file shown in chart
// and grid, asks before a recording is closed, stops, and reopens the
// complete file as a file page.

#include "shell/DataFrame.h"
#include "shell/DeviceTreeFrame.h"
#include "tests/gui/MainFormFixture.h"
#include "tests/support/SimConfigs.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"
#include "shell/StartScanForm.h"

#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quorta::testing {
namespace {

using A = TMainAction;

// The demo bus cut down to the particle counter (constant values, so that
// they can be recognised in the file) and the saturation sensor.
const std::string kBus = testsupport::BusesConfig({testsupport::BusJson(
    3, {testsupport::ParticleCounterSensor('a'), testsupport::SaturationSensor('b')})});

// Points QUORTA_COMPORTS_INI at the simulator's ports for the test's lifetime.
class ComportsOverride {
 public:
  explicit ComportsOverride(const std::string& path) { ::setenv("QUORTA_COMPORTS_INI", path.c_str(), 1); }
  ~ComportsOverride() { ::unsetenv("QUORTA_COMPORTS_INI"); }
  ComportsOverride(const ComportsOverride&) = delete;
  ComportsOverride& operator=(const ComportsOverride&) = delete;
};

class MainFormEndToEnd : public ::testing::Test {
 protected:
  explicit MainFormEndToEnd(bool autoStart = false, int address = 'a', const std::string& measurementIni = "")
      : sim_(kBus),
        comports_(sim_.ComportsIniPath()),
        clock_(*TryEncodeDateTime(TDateTimeParts{2026, 3, 14, 9, 30, 0, 0, 0})),
        h_(Options(autoStart, address, measurementIni)) {}

  MainFormOptions Options(bool autoStart, int address, const std::string& measurementIni) {
    MainFormOptions options;
    // No scan window at start, interval 10 s, and a data folder of the test's own.
    options.ini = std::string("[Program]\nshowScanDialog=0\nautoStart=") + (autoStart ? "1" : "0") +
                  "\n[Measurement]\ninterval=10\ndataDirectory=" + data_.Path() + "\n" + measurementIni;
    // One bus address only: a silent one costs seconds.
    options.scanIni = "[COM3]\nMode=1\nProtocol=0\nBaudrate=9600\nAddress=" + std::to_string(address) + "\n";
    options.presentPorts = {3};
    options.clock = &clock_;
    return options;
  }

  // Opens the scan start window through the Scan action and presses Start
  // there, as the user does.
  void ScanThroughTheScanWindow() {
    bool pressed = false;
    QTimer presser;
    presser.setInterval(20);
    QObject::connect(&presser, &QTimer::timeout, [&] {
      TStartScanForm* window = h_.form->ScanForm();
      if (pressed || !window || !window->isVisible()) return;
      pressed = true;
      window->StartScanClicked();
    });
    presser.start();
    const auto started = std::chrono::steady_clock::now();
    h_.form->Trigger(A::Scan);
    presser.stop();
    ASSERT_TRUE(pressed) << "the scan window did not open";
    ASSERT_LT(std::chrono::steady_clock::now() - started, 60s);
  }

  // Scans through the scan window until the measuring page holds the devices
  // found; null when the scan did not bring any.
  TProjectFrame* ScanToTheMeasuringPage() {
    ScanThroughTheScanWindow();
    TProjectList& projects = *h_.projects;
    const bool scanned = h_.WaitFor([&] {
      TProjectFrame* page = projects.MeasuringPage();
      return page && !h_.manager->IsScanning() && page->Devices().Count() > 0 && !page->WaitPanelVisible();
    }, 120s);
    return scanned ? projects.MeasuringPage() : nullptr;
  }

  testsupport::TempDir data_;
  testsupport::SimProcess sim_;
  ComportsOverride comports_;
  TSimulatedClock clock_;
  MainFormHarness h_;
};

TEST_F(MainFormEndToEnd, ScanRecordStopAndReopen) {
  TMainForm& form = *h_.form;
  TProjectList& projects = *h_.projects;
  form.show();

  // --- scan --------------------------------------------------------------------
  TProjectFrame* measuring = ScanToTheMeasuringPage();
  ASSERT_NE(measuring, nullptr) << "the scan did not bring the device to the measuring page";
  ASSERT_EQ(measuring->Devices().Count(), 1);
  EXPECT_EQ(measuring->Devices().Get(0)->GetSensorID(), "PX52 ST 1.24");
  EXPECT_EQ(projects.ActivePage(), measuring);
  EXPECT_TRUE(h_.Ui().messages.empty()) << h_.Ui().messages[0].text;
  // The scan window wrote its configuration back.
  EXPECT_NE(ReadWholeFile(h_.program.folder.File("INIFiles/scan.ini")).find("Address=97"), std::string::npos);

  // --- record ------------------------------------------------------------------
  form.UpdateActions();
  ASSERT_TRUE(form.Action(A::StartMeasuring)->isEnabled());
  EXPECT_FALSE(form.Action(A::StopMeasuring)->isEnabled());
  form.Trigger(A::StartMeasuring);
  ASSERT_TRUE(measuring->IsRecording()) << (h_.Ui().messages.empty() ? "" : h_.Ui().messages.back().text);
  form.UpdateActions();
  EXPECT_TRUE(form.Action(A::StopMeasuring)->isEnabled());
  EXPECT_FALSE(form.Action(A::Scan)->isEnabled()) << "no scan while recording";
  EXPECT_FALSE(form.Action(A::ClosePage)->isEnabled()) << "the recording page is occupied";
  const std::string fileName = measuring->FileName();
  EXPECT_EQ(std::filesystem::path(fileName).parent_path(), std::filesystem::path(data_.Path()));
  EXPECT_EQ(std::filesystem::path(fileName).filename(), "260314_0930.dat");

  TDataFrame* view = measuring->DataView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(h_.WaitFor([&] { return view->RecordCount() >= 3; }, 60s)) << "no values reached the page";
  EXPECT_GE(view->SeriesCount(), 2);
  EXPECT_DOUBLE_EQ(view->SeriesValue(0, 0), 42000.0);
  EXPECT_GE(view->Grid()->model()->rowCount(), 3);
  // Somewhere below the header rows the measured value shows.
  bool valueInGrid = false;
  const int gridRows = view->Grid()->model()->rowCount();
  for (int row = 0; row < gridRows && !valueInGrid; ++row)
    for (int column = 0; column < view->ColumnCount(); ++column)
      if (view->GetCellText(column, row).find("42000") != std::string::npos) valueInGrid = true;
  EXPECT_TRUE(valueInGrid) << "the grid shows the measured value";

  // --- closing while recording asks first ------------------------------------------
  h_.Ui().messageAnswers.push_back(mrNo);
  form.close();
  ASSERT_EQ(h_.MessageIds(), std::vector<int>{5013});
  EXPECT_EQ(h_.Ui().messages[0].buttons, mbYesNo);
  EXPECT_TRUE(form.isVisible()) << "No keeps the window open";
  EXPECT_TRUE(measuring->IsRecording());
  h_.Ui().messageAnswers.push_back(mrNo);
  form.TabCloseRequested(form.Pager()->currentIndex());
  EXPECT_EQ(h_.MessageIds(), (std::vector<int>{5013, 5013}));
  EXPECT_EQ(projects.MeasuringPage(), measuring) << "No keeps the page";
  EXPECT_TRUE(measuring->IsRecording());

  // --- stop: the page becomes a file page with the complete file ------------------
  form.UpdateActions();
  form.Trigger(A::StopMeasuring);
  ASSERT_TRUE(h_.WaitFor([&] {
    return projects.MeasuringPage() == nullptr && projects.PageCount() == 1 && !projects.AnyPageBusy();
  }, 60s));
  TProjectFrame* filePage = projects.ActivePage();
  ASSERT_NE(filePage, nullptr);
  EXPECT_FALSE(filePage->IsMeasuringPage());
  EXPECT_EQ(filePage->FileName(), fileName);

  const auto lines = testsupport::ReadFileLines(fileName);
  const auto mark = std::find(lines.begin(), lines.end(), "*Data*");
  ASSERT_NE(mark, lines.end());
  const long dataLines = lines.end() - mark - 2;
  ASSERT_GE(dataLines, 3);
  EXPECT_EQ(lines[3], "RecordCount\t" + std::to_string(dataLines)) << "the header counts every data line";
  EXPECT_NE(mark[2].find("\t42000.00\t23.50"), std::string::npos) << mark[2];
  ASSERT_NE(filePage->DataView(), nullptr);
  EXPECT_EQ(filePage->DataView()->RecordCount(), dataLines) << "the file page shows the whole file";

  // --- opening the open file only activates it ------------------------------------
  form.OpenFiles({fileName});
  EXPECT_EQ(projects.PageCount(), 1);
  EXPECT_EQ(projects.ActivePage(), filePage);
  EXPECT_EQ(h_.MessageIds(), (std::vector<int>{5013, 5013}));

  // --- continue: the file's devices are searched again and recorded ------------
  form.UpdateActions();
  ASSERT_TRUE(form.Action(A::ContinueMeasuring)->isEnabled());
  form.Trigger(A::ContinueMeasuring);
  ASSERT_TRUE(h_.WaitFor([&] {
    TProjectFrame* page = projects.MeasuringPage();
    return page && page->IsRecording() && page->DataView() && page->DataView()->RecordCount() >= 1;
  }, 120s)) << "the continued recording did not start";
  EXPECT_FALSE(form.ContinuePending());
  EXPECT_EQ(projects.PageCount(), 2) << "the file page and the new measuring page";
  EXPECT_EQ(projects.MeasuringPage()->Devices().Get(0)->GetSensorID(), "PX52 ST 1.24");
  form.UpdateActions();
  form.Trigger(A::StopMeasuring);
  ASSERT_TRUE(h_.WaitFor([&] { return projects.MeasuringPage() == nullptr && !projects.AnyPageBusy(); }, 60s));

  // --- the window closes without questions now --------------------------------
  form.close();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(projects.PageCount(), 0);
  EXPECT_EQ(h_.MessageIds(), (std::vector<int>{5013, 5013}));
  // The recorded file is remembered for the Last-opened menu.
  EXPECT_NE(ReadWholeFile(h_.program.folder.File("INIFiles/history.txt")).find(fileName), std::string::npos);
}

class MainFormAutoStart : public MainFormEndToEnd {
 protected:
  MainFormAutoStart() : MainFormEndToEnd(true) {}
};

TEST_F(MainFormAutoStart, ScansAndRecordsWithoutBeingAsked) {
  h_.form->show();
  ASSERT_TRUE(h_.WaitFor([&] {
    TProjectFrame* page = h_.projects->MeasuringPage();
    return page && page->IsRecording() && page->DataView() && page->DataView()->RecordCount() >= 2;
  }, 120s)) << "the automatic start did not record";
  EXPECT_FALSE(h_.form->AutoStartPending());
  EXPECT_TRUE(h_.Ui().messages.empty());
  EXPECT_EQ(h_.form->ScanForm(), nullptr) << "no scan window on an automatic start";
  // Closing asks; Yes stops the recording and closes the window.
  h_.Ui().messageAnswers.push_back(mrYes);
  h_.form->close();
  EXPECT_EQ(h_.MessageIds(), std::vector<int>{5013});
  EXPECT_FALSE(h_.form->isVisible());
  EXPECT_EQ(h_.projects->PageCount(), 0);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(data_.Path())) files.push_back(entry.path().string());
  ASSERT_EQ(files.size(), 1u);
  const auto lines = testsupport::ReadFileLines(files[0]);
  const auto mark = std::find(lines.begin(), lines.end(), "*Data*");
  ASSERT_NE(mark, lines.end());
  EXPECT_EQ(lines[3], "RecordCount\t" + std::to_string(lines.end() - mark - 2));
}

class MainFormDailyChange : public MainFormEndToEnd {
 protected:
  MainFormDailyChange() : MainFormEndToEnd(true, 'a', "newFileActive=1\nnewFileTime=09:31\n") {}
};

TEST_F(MainFormDailyChange, TheRecordingGoesOnInANewFileThroughTheActionQueue) {
  h_.form->show();
  // Automatic start at 09:30 on the driven clock; at 09:31 the page asks to
  // stop, the stop runs from the action queue, the file is reopened as a file
  // page and a new measuring page starts recording again from the queue.
  ASSERT_TRUE(h_.WaitFor([&] {
    TProjectFrame* page = h_.projects->MeasuringPage();
    return h_.projects->PageCount() == 2 && page && page->IsRecording() && !h_.projects->AnyPageBusy();
  }, 120s)) << "no second recording";
  EXPECT_TRUE(h_.Ui().messages.empty());
  TProjectFrame* measuring = h_.projects->MeasuringPage();
  EXPECT_EQ(std::filesystem::path(measuring->FileName()).filename().string(), "260314_0931.dat");
  TProjectFrame* first = h_.projects->PageById(h_.projects->FindPageByFile(data_.File("260314_0930.dat")));
  ASSERT_NE(first, nullptr) << "the first file is open as a file page";
  EXPECT_FALSE(first->IsMeasuringPage());
  EXPECT_EQ(h_.projects->ActivePage(), measuring);
  // What is left in the queue (bringing windows to the front after the page
  // change) runs off within a few ticks.
  EXPECT_TRUE(h_.WaitFor([&] { return h_.form->QueuedActionCount() == 0; }, 10s));

  h_.Ui().messageAnswers.push_back(mrYes);
  h_.form->close();
  EXPECT_EQ(h_.MessageIds(), std::vector<int>{5013});
  EXPECT_EQ(h_.projects->PageCount(), 0);
}

class MainFormEmptyBus : public MainFormEndToEnd {
 protected:
  MainFormEmptyBus() : MainFormEndToEnd(false, 'c') {}
};

TEST_F(MainFormEmptyBus, AScanThatFindsNothingRemovesTheMeasuringPage) {
  h_.form->show();
  ScanThroughTheScanWindow();
  ASSERT_TRUE(h_.WaitFor([&] { return !h_.Ui().messages.empty(); }, 120s));
  EXPECT_EQ(h_.MessageIds(), std::vector<int>{5017});
  EXPECT_EQ(h_.projects->PageCount(), 0);
  EXPECT_FALSE(h_.manager->IsScanning());
  h_.form->UpdateActions();
  EXPECT_TRUE(h_.form->Action(A::Scan)->isEnabled());
}

// The measuring page's tab stays while its scan runs (a silent address keeps
// the scan busy for seconds); the scan then ends as usual and leaves the
// program ready to scan again.
TEST_F(MainFormEmptyBus, TheScanningPagesTabStaysUntilTheScanHasEnded) {
  h_.form->show();
  ScanThroughTheScanWindow();
  ASSERT_TRUE(h_.manager->IsScanning());
  ASSERT_NE(h_.projects->MeasuringPage(), nullptr);
  h_.form->TabCloseRequested(h_.form->Pager()->currentIndex());
  EXPECT_NE(h_.projects->MeasuringPage(), nullptr) << "the page stays while its scan runs";
  ASSERT_TRUE(h_.WaitFor([&] { return !h_.Ui().messages.empty(); }, 120s));
  EXPECT_EQ(h_.MessageIds(), std::vector<int>{5017});
  EXPECT_FALSE(h_.manager->IsScanning());
  h_.form->UpdateActions();
  EXPECT_TRUE(h_.form->Action(A::Scan)->isEnabled()) << "the program is not left scanning";
}

// A stop queued for the daily change that runs after the user stopped leaves
// the next measuring page alone.
TEST_F(MainFormEndToEnd, AStaleQueuedStopLeavesAMeasuringPageThatDoesNotRecord) {
  TMainForm& form = *h_.form;
  form.show();
  TProjectFrame* measuring = ScanToTheMeasuringPage();
  ASSERT_NE(measuring, nullptr);
  ASSERT_FALSE(measuring->IsRecording());
  form.DelayActionTimer()->stop();
  form.QueueAction(qaStopMeasuring);
  for (int tick = 0; tick < 4 && form.QueuedActionCount() > 0; ++tick) form.DelayActionTick();
  EXPECT_EQ(form.QueuedActionCount(), 0);
  EXPECT_EQ(h_.projects->MeasuringPage(), measuring) << "the page stays";
  EXPECT_TRUE(h_.Ui().messages.empty()) << h_.Ui().messages.front().text;
}

// Closing the recording's tab with Yes stops the recording: the file is
// complete, and no saving is left to fail.
TEST_F(MainFormEndToEnd, ClosingTheRecordingTabWithYesKeepsTheFileAndShowsNoError) {
  TMainForm& form = *h_.form;
  TProjectList& projects = *h_.projects;
  form.show();
  TProjectFrame* measuring = ScanToTheMeasuringPage();
  ASSERT_NE(measuring, nullptr);
  form.UpdateActions();
  form.Trigger(A::StartMeasuring);
  ASSERT_TRUE(measuring->IsRecording());
  const std::string fileName = measuring->FileName();
  ASSERT_TRUE(h_.WaitFor([&] { return measuring->Record().RecordCount >= 1; }, 60s));
  h_.Ui().messageAnswers.push_back(mrYes);
  form.TabCloseRequested(form.Pager()->currentIndex());
  EXPECT_EQ(h_.MessageIds(), std::vector<int>{5013}) << "only the question, no error";
  EXPECT_EQ(projects.MeasuringPage(), nullptr);
  const auto lines = testsupport::ReadFileLines(fileName);
  const auto mark = std::find(lines.begin(), lines.end(), "*Data*");
  ASSERT_NE(mark, lines.end());
  const long dataLines = lines.end() - mark - 2;
  EXPECT_GE(dataLines, 1);
  EXPECT_EQ(lines[3], "RecordCount\t" + std::to_string(dataLines));
}

}  // namespace
}  // namespace quorta::testing
