// The log import window driven against quorta-sim: the directory of a logging
// sensor, two logs downloaded in a chain into a folder, erasing after its
// question, a device without logs left out, and a download into a full disk.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>

#include "devicetasks/DeviceThreads.h"
#include "serlink32/serlink32.h"
#include "shell/ImportLogForm.h"
#include "tests/gui/GuiFixture.h"
#include "tests/support/SimConfigs.h"
#include "tests/support/SimProcess.h"
#include "tests/support/SmallDisk.h"
#include "tests/tcplink32/LoopbackPeer.h"

using namespace quorta;

namespace {

constexpr int kCom = 8;

int DataRowCount(const std::string& path) {
  const auto lines = testsupport::ReadFileLines(path);
  const auto mark = std::find(lines.begin(), lines.end(), "*Data*");
  return mark == lines.end() ? -1 : static_cast<int>(lines.end() - mark) - 2;
}

class ImportLogFormTest : public ::testing::Test {
 protected:
  ImportLogFormTest()
      : sim_(testsupport::LoggingSystemConfig(kCom, tcptest::FreeLoopbackPort(), tcptest::FreeLoopbackPort())) {
    ::setenv("QUORTA_COMPORTS_INI", sim_.ComportsIniPath().c_str(), 1);
    std::int32_t err = -1;
    const auto info = ParseQLXFullInfo(GetDeviceFullInfo_QLX(kCom, 'a', &err));
    EXPECT_EQ(err, 0);
    devices_.Add(std::make_unique<TQLXDevice>(kCom, info.Record, info.SensorID, 9600, 'a'));
    devices_.Add(quorta::testing::MakeDevice("WT2 0200 2.05", 4711, 1, 'b'));
    CloseAllPorts_QLX();
  }
  ~ImportLogFormTest() override {
    CloseAllPorts_QLX();
    ::unsetenv("QUORTA_COMPORTS_INI");
  }

  void WaitIdle(TImportLogForm& form) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.IsBusy(); }, 120000));
  }
  // The texts of the message boxes shown so far, by text id.
  std::vector<int> MessageIds() const {
    std::vector<int> ids;
    for (const auto& message : program_.ui.messages) ids.push_back(message.textId);
    return ids;
  }
  std::string Cell(const TImportLogForm& form, int row, int column) const {
    const auto* item = form.LogGrid()->item(row, column);
    return item ? item->text().toStdString() : std::string();
  }

  quorta::testing::GuiProgram program_;
  testsupport::SimProcess sim_;
  TDeviceList devices_;
};

}  // namespace

TEST_F(ImportLogFormTest, DirectoryChainDownloadAndErase) {
  TImportLogForm form(*program_.settings);
  std::vector<std::string> opened;
  form.OpenFile = [&](const std::string& file) { opened.push_back(file); };
  form.show();
  form.SetDevices(devices_);
  EXPECT_FALSE(form.SaveButton()->isEnabled()) << "controls wait for the directory";
  WaitIdle(form);

  // The device without logs has no visible row; the logger's logs are listed.
  ASSERT_EQ(form.DeviceGrid()->rowCount(), 2);
  EXPECT_FALSE(form.DeviceGrid()->isRowHidden(0));
  EXPECT_TRUE(form.DeviceGrid()->isRowHidden(1));
  ASSERT_EQ(form.LogGrid()->rowCount(), 2);
  EXPECT_EQ(Cell(form, 0, TImportLogForm::lcName), "Tank A");
  EXPECT_EQ(Cell(form, 0, TImportLogForm::lcStart), "01.01.2000 00:00:00");
  EXPECT_EQ(Cell(form, 1, TImportLogForm::lcName), "Run B");
  EXPECT_TRUE(form.LogGrid()->isColumnHidden(TImportLogForm::lcNumber));
  EXPECT_TRUE(form.SaveButton()->isEnabled());
  EXPECT_TRUE(form.EraseButton()->isEnabled());
  EXPECT_EQ(form.LogFileNameOf(0), "Tank_A_01012000_000000.dat");
  EXPECT_EQ(form.LogFileNameOf(2), "");
  if (const char* shot = std::getenv("QUORTA_IMPORT_SCREENSHOT")) {
    form.SelectLogRows({0, 1});
    form.grab().save(QString::fromLocal8Bit(shot));
  }

  // Two logs in a chain into one folder, each opened afterwards.
  const std::string folder = program_.folder.File("logs");
  std::filesystem::create_directories(folder);
  program_.ui.folderAnswers.push_back(folder);
  form.OpenAfterDownload()->setChecked(true);
  form.SelectLogRows({0, 1});
  form.SaveClicked();
  EXPECT_FALSE(form.SaveButton()->isEnabled()) << "the chain keeps the controls disabled";
  WaitIdle(form);
  const std::string tank = folder + "/Tank_A_01012000_000000.dat";
  const std::string run = folder + "/Run_B_01012000_000000.dat";
  EXPECT_EQ(DataRowCount(tank), 30);
  EXPECT_EQ(DataRowCount(run), 12);
  EXPECT_EQ(opened, (std::vector<std::string>{tank, run}));
  EXPECT_EQ(MessageIds(), (std::vector<int>{2591})) << "one message at the end of the chain";
  EXPECT_TRUE(form.SaveButton()->isEnabled());

  // Erase: No keeps the log, Yes erases it and the directory is read again.
  program_.ui.messages.clear();
  program_.ui.messageAnswers = {mrNo};
  form.SelectLogRows({1});
  form.EraseClicked();
  EXPECT_FALSE(form.IsBusy());
  program_.ui.messageAnswers = {mrYes, mrOK};
  form.SelectLogRows({1});
  form.EraseClicked();
  WaitIdle(form);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.IsBusy() && form.LogGrid()->rowCount() == 1; }, 60000));
  EXPECT_EQ(MessageIds(), (std::vector<int>{2570, 2570, 2580}));
  EXPECT_EQ(Cell(form, 0, TImportLogForm::lcName), "Tank A");

  form.close();
  EXPECT_FALSE(form.isVisible());
}

TEST_F(ImportLogFormTest, ADeviceGoingSilentInMidDownloadLeavesNoFileAndTheWindowUsable) {
  TImportLogForm form(*program_.settings);
  form.show();
  form.SetDevices(devices_);
  WaitIdle(form);
  ASSERT_EQ(sim_.Send("fault " + std::to_string(kCom) + " a silentmidlog"), "OK");
  const std::string file = program_.folder.File("silent.dat");
  form.AskSaveFile = [&](const std::string&) -> std::optional<std::string> { return file; };
  form.SelectLogRows({0});
  form.SaveClicked();
  EXPECT_TRUE(form.IsBusy());
  WaitIdle(form);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(MessageIds(), (std::vector<int>{5073}));
  EXPECT_EQ(IsPortOpened_QLX(kCom), 0) << "the port is closed again";
  // The window goes on: the device answers again and the same log downloads.
  ASSERT_EQ(sim_.Send("fault " + std::to_string(kCom) + " a none"), "OK");
  form.RefreshClicked();
  WaitIdle(form);
  form.SelectLogRows({0});
  form.SaveClicked();
  WaitIdle(form);
  EXPECT_EQ(DataRowCount(file), 30);
}

TEST_F(ImportLogFormTest, ClosingDuringADownloadAsksFirst) {
  TImportLogForm form(*program_.settings);
  form.show();
  form.SetDevices(devices_);
  WaitIdle(form);
  const std::string file = program_.folder.File("kept.dat");
  form.AskSaveFile = [&](const std::string&) -> std::optional<std::string> { return file; };
  form.SelectLogRows({0});
  form.SaveClicked();
  ASSERT_TRUE(form.IsBusy());
  // No: the window and the download go on.
  program_.ui.messageAnswers = {mrNo};
  form.close();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(MessageIds(), (std::vector<int>{2611}));
  WaitIdle(form);
  EXPECT_EQ(DataRowCount(file), 30);
  // Yes while the next download runs: the window closes, the download ends without a file.
  const std::string second = program_.folder.File("dropped.dat");
  form.AskSaveFile = [&](const std::string&) -> std::optional<std::string> { return second; };
  form.SelectLogRows({0});
  form.SaveClicked();
  ASSERT_TRUE(form.IsBusy());
  program_.ui.messageAnswers = {mrYes};
  form.close();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.IsBusy());
  EXPECT_FALSE(std::filesystem::exists(second));
  EXPECT_EQ(IsPortOpened_QLX(kCom), 0);
}

// A download into a disk that is full: the message names the file and the
// system's reason, no part of the log is left, the earlier file of that name
// is as it was, and once there is room again the same download works.
TEST_F(ImportLogFormTest, ADownloadIntoAFullDiskKeepsTheEarlierFileAndWorksOnceThereIsRoom) {
  testsupport::SmallDisk disk(program_.folder.File("Small"), 256);
  if (!disk.Mounted()) GTEST_SKIP() << "no small disk for this test: " << disk.Reason();
  const std::string file = disk.File("tank.dat");
  const std::string earlier = "an earlier log\r\n";
  std::ofstream(file, std::ios::binary) << earlier;
  TImportLogForm form(*program_.settings);
  std::vector<std::string> opened;
  form.OpenFile = [&](const std::string& name) { opened.push_back(name); };
  form.OpenAfterDownload()->setChecked(true);
  form.AskSaveFile = [&](const std::string&) -> std::optional<std::string> { return file; };
  form.show();
  form.SetDevices(devices_);
  WaitIdle(form);
  disk.Fill();

  program_.ui.messageAnswers = {mrYes};  // replace the earlier file
  form.SelectLogRows({0});
  form.SaveClicked();
  WaitIdle(form);
  ASSERT_EQ(program_.ui.messages.size(), 2u);
  EXPECT_EQ(program_.ui.messages[0].buttons, mbYesNo);
  EXPECT_EQ(program_.ui.messages[1].text,
            program_.settings->GetText(5043) + "\n" + file + ": " + std::strerror(ENOSPC));
  EXPECT_EQ(program_.ui.messages[1].kind, mkError);
  EXPECT_EQ(testsupport::ReadTextFile(file), earlier);
  for (const auto& entry : std::filesystem::directory_iterator(disk.Folder()))
    EXPECT_TRUE(entry.path().filename() == "tank.dat" || entry.path().filename() == ".filler")
        << entry.path() << " is left behind";
  EXPECT_TRUE(opened.empty()) << "nothing to open";
  EXPECT_TRUE(form.SaveButton()->isEnabled()) << "the window goes on";
  EXPECT_EQ(Cell(form, 0, TImportLogForm::lcName), "Tank A") << "the device's logs are still listed";

  disk.Release();
  program_.ui.messages.clear();
  program_.ui.messageAnswers = {mrYes};
  form.SelectLogRows({0});
  form.SaveClicked();
  WaitIdle(form);
  ASSERT_EQ(MessageIds().size(), 2u);
  EXPECT_EQ(program_.ui.messages[0].buttons, mbYesNo) << "the replace question";
  EXPECT_EQ(MessageIds()[1], 2590) << "the log has been saved";
  EXPECT_EQ(DataRowCount(file), 30);
  EXPECT_EQ(opened, std::vector<std::string>{file});
  EXPECT_FALSE(std::filesystem::exists(file + ".~part"));
}
