// The whole program with a PXTCP particle sensor of quorta-sim: the real main
// window (offscreen) scans the network entry through the scan start window,
// shows the sensor's channels on the measuring page, records its values into
// chart, grid and data file, and stops.

#include "datafiles/MeasDataHandler.h"
#include "shell/DataFrame.h"
#include "shell/DeviceTreeFrame.h"
#include "tests/gui/MainFormFixture.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"
#include "shell/StartScanForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quorta::testing {
namespace {

using A = TMainAction;

const std::string kSensor = R"json({"gateways":[
  {"protocol":"pxtcp","listen":"127.0.49.1:49322",
   "sensor":{"model":"PX 52","series":"ST","version":"V1.20","parameters":{"5":"5200001","6":"","7":""},
     "values":[{"generator":{"kind":"constant","value":31000}},{"generator":{"kind":"constant","value":9000}},
               {"generator":{"kind":"constant","value":700}},{"generator":{"kind":"constant","value":90}},
               {"generator":{"kind":"constant","value":148.5},"decimals":2}],
     "status":[0,1,1]}}]})json";

class MainFormPxTcp : public ::testing::Test {
 protected:
  // Members are built in declaration order, not in this list's order: data_, sim_ and clock_
  // already exist when h_'s initializer calls Options(), which reads data_.Path() and takes
  // clock_'s address. h_ is destroyed first, before the clock and simulator it uses.
  MainFormPxTcp() : sim_(kSensor), clock_(*TryEncodeDateTime(TDateTimeParts{2026, 5, 2, 8, 0, 0, 0, 0})), h_(Options()) {}

  MainFormOptions Options() {
    MainFormOptions options;
    // The data directory is the test's own temporary folder, so the recorded file is written there
    // and removed with it.
    options.ini = "[Program]\nshowScanDialog=0\nautoStart=0\n[Measurement]\ninterval=10\ndataDirectory=" +
                  data_.Path() + "\n";
    // The scan settings hold one entry, the simulator's listen address, so this is the only entry
    // the scan has to search.
    options.scanIni = "[127.0.49.1]\nMode=1\nProtocol=3\n";
    options.clock = &clock_;
    return options;
  }

  testsupport::TempDir data_;
  testsupport::SimProcess sim_;
  TSimulatedClock clock_;
  MainFormHarness h_;
};

TEST_F(MainFormPxTcp, ScanAndRecordThroughTheWindow) {
  TMainForm& form = *h_.form;
  TProjectList& projects = *h_.projects;
  form.show();

  // The timer can fire only while Trigger(A::Scan) runs the event loop for the scan window. So
  // pressed being true after that call shows the window opened. The flag makes sure the start
  // button is pressed once, however many ticks follow.
  bool pressed = false;
  QTimer presser;
  presser.setInterval(20);
  QObject::connect(&presser, &QTimer::timeout, [&] {
    TStartScanForm* window = form.ScanForm();
    if (pressed || !window || !window->isVisible()) return;
    pressed = true;
    window->StartScanClicked();
  });
  presser.start();
  form.Trigger(A::Scan);
  presser.stop();
  ASSERT_TRUE(pressed) << "the scan window did not open";
  // The scan counts as done only when the manager has stopped scanning, the measuring page holds a
  // device and its wait panel is gone.
  ASSERT_TRUE(h_.WaitFor([&] {
    TProjectFrame* page = projects.MeasuringPage();
    return page && !h_.manager->IsScanning() && page->Devices().Count() > 0 && !page->WaitPanelVisible();
  }, 120s)) << "the scan did not bring the sensor to the measuring page";
  TProjectFrame* measuring = projects.MeasuringPage();
  ASSERT_EQ(measuring->Devices().Count(), 1);
  const TAbstractDevice* device = measuring->Devices().Get(0);
  // The expected id is the model written without its space, followed by the version. The
  // description is the gateway's listen address.
  EXPECT_EQ(device->GetSensorID(), "PX52 V1.20");
  EXPECT_EQ(device->GetDescription(), "127.0.49.1:49322");
  EXPECT_EQ(device->GetChannelCount(), 5);
  TDeviceTreeFrame* tree = measuring->DeviceTree();
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->BranchCount(), 1);
  EXPECT_NE(tree->NameLabel(0)->text().toStdString().find("PX52 V1.20"), std::string::npos)
      << tree->NameLabel(0)->text().toStdString();
  EXPECT_NE(tree->ChannelLabel(0, 4)->text().toStdString().find("Flow"), std::string::npos)
      << tree->ChannelLabel(0, 4)->text().toStdString();

  // Refreshes the action states from the page that was just filled, before the enabled check reads
  // them.
  form.UpdateActions();
  ASSERT_TRUE(form.Action(A::StartMeasuring)->isEnabled());
  form.Trigger(A::StartMeasuring);
  ASSERT_TRUE(measuring->IsRecording()) << (h_.Ui().messages.empty() ? "" : h_.Ui().messages.back().text);
  const std::string fileName = measuring->FileName();
  TDataFrame* view = measuring->DataView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(h_.WaitFor([&] { return view->RecordCount() >= 2; }, 60s)) << "no values reached the page";
  // The chart shows the computed channels of the display options (the
  // particle format); the page stores what the sensor sent.
  EXPECT_DOUBLE_EQ(measuring->Handler().StoredValue(0, 0), 31000.0);
  // Only checks that the first series holds a number, not which one.
  EXPECT_FALSE(std::isnan(view->SeriesValue(0, 0)));
  // Looks for "148.5", the fifth value, in every cell of every grid row. The check is polled,
  // because the grid may fill later than the record count.
  const auto flowInGrid = [&] {
    for (int row = 0; row < view->Grid()->model()->rowCount(); ++row)
      for (int column = 0; column < view->ColumnCount(); ++column)
        if (view->GetCellText(column, row).find("148.5") != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(h_.WaitFor(flowInGrid, 30s)) << "the grid shows the flow";
  EXPECT_EQ(device->GetStateText(), "1: new measuring is done");
  EXPECT_EQ(tree->DeviceStatus(0), dcsOk) << tree->StatusHint(0);

  form.UpdateActions();
  form.Trigger(A::StopMeasuring);
  // The file is read only after the measuring page is gone and no page is busy, so that its
  // writing has ended.
  ASSERT_TRUE(h_.WaitFor([&] { return projects.MeasuringPage() == nullptr && !projects.AnyPageBusy(); }, 60s));
  const auto lines = testsupport::ReadFileLines(fileName);
  // The values follow the "*Data*" line. mark[2] is the second line after it, and the size check
  // makes sure at least four lines exist from the mark on.
  const auto mark = std::find(lines.begin(), lines.end(), "*Data*");
  ASSERT_NE(mark, lines.end());
  ASSERT_GE(lines.end() - mark, 4);
  // The values appear tab-separated with two decimals each (31000 as 31000.00, 148.5 as 148.50),
  // in kSensor's order.
  EXPECT_NE(mark[2].find("\t31000.00\t9000.00\t700.00\t90.00\t148.50"), std::string::npos) << mark[2];
  // The file also records the protocol number taken from the scan settings' entry.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Protocol\t3"), lines.end());
}

}  // namespace
}  // namespace quorta::testing
