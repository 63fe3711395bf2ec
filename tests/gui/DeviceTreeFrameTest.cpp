// The device tree: layout numbers, default check states, stored lines,
// colours from the INI file, statuses across refills, the measuring-point
// settle and the four events.

#include "shell/ColorSelector.h"
#include "tests/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace quorta {
namespace {

using testing::GuiProgram;
using testing::MakeDevice;

// The colour a channel gets when its INI entry cannot be read, as with color4=nonsense in the
// colour fixture below.
constexpr TColor kGray = 0x808080;

// The default argument makes this the fixture constructor gtest calls; DeviceTreeColourTest passes
// INI text instead. The fixed 300 by 400 size makes the viewport width, and so the measuring-point
// edit width, predictable.
class DeviceTreeTest : public ::testing::Test {
 protected:
  explicit DeviceTreeTest(const std::string& ini = std::string()) : program(ini), tree(*program.settings) {
    tree.resize(300, 400);
  }
  // The character passed to MakeDevice advances with the device count: 'a' for the first device
  // added, 'b' for the second.
  void Add(const std::string& sensorId, std::uint32_t serial, int channels) {
    devices.Add(MakeDevice(sensorId, serial, channels, static_cast<char>('a' + devices.Count())));
  }

  GuiProgram program;
  TDeviceList devices;
  TDeviceTreeFrame tree;
};

// Branches start at 20 and a collapsed one is 60 high, so the tops are 20, 80 and 140 and the
// scrolled height is 140 + 60 = 200.
TEST_F(DeviceTreeTest, CollapsedBranchesTake60AndExpandedOnes80Plus20PerChannel) {
  Add("WT2 1.10", 1, 3);
  Add("WT2 1.10", 2, 0);
  Add("WT2 1.10", 3, 4);
  tree.FillTree(&devices, {});
  ASSERT_EQ(tree.BranchCount(), 3);
  EXPECT_EQ(tree.BranchTop(0), 20);
  EXPECT_EQ(tree.BranchTop(1), 80);
  EXPECT_EQ(tree.BranchTop(2), 140);
  EXPECT_EQ(tree.ScrolledHeight(), 200);
  EXPECT_FALSE(tree.ExpandButton(1)->isEnabled()) << "a device without channels cannot expand";
  EXPECT_TRUE(tree.ExpandButton(0)->isEnabled());
  EXPECT_EQ(tree.ChannelCheckBox(1, 0), nullptr);

  std::vector<std::pair<int, bool>> expandEvents;
  tree.OnExpandChanged = [&](int device, bool expanded) { expandEvents.emplace_back(device, expanded); };
  QTest::mouseClick(tree.ExpandButton(0), Qt::LeftButton);
  EXPECT_TRUE(tree.IsExpanded(0));
  EXPECT_EQ(tree.BranchTop(1), 160) << "3 channels: 80 + 3 x 20 instead of 60";
  EXPECT_EQ(tree.BranchTop(2), 220);
  // Channel rows sit 20 apart inside the branch: channel 2 is at branch top 20, plus 57 for the
  // check box or 60 for the colour selector, plus 2 x 20.
  EXPECT_EQ(tree.ChannelCheckBox(0, 2)->y(), 20 + 57 + 40);
  EXPECT_EQ(tree.ChannelColourSelector(0, 2)->y(), 20 + 60 + 40);
  EXPECT_EQ(tree.ChannelLabel(0, 1)->x(), 84);
  EXPECT_EQ(tree.MeasPointEdit(0)->x(), 44);
  EXPECT_EQ(tree.MeasPointEdit(0)->y(), 50);
  EXPECT_EQ(tree.MeasPointEdit(0)->width(), tree.viewport()->width() - 44 - 24);
  ASSERT_EQ(expandEvents.size(), 1u);
  EXPECT_EQ(expandEvents[0], std::make_pair(0, true));

  QTest::mouseClick(tree.ExpandButton(0), Qt::LeftButton);
  EXPECT_EQ(tree.BranchTop(1), 80);
  EXPECT_FALSE(tree.ChannelCheckBox(0, 0)->isVisibleTo(&tree));
  EXPECT_EQ(expandEvents.back(), std::make_pair(0, false));
}

// Every device gets six channels, so the test can show that only the first N channels start
// checked, N depending on the sensor id.
TEST_F(DeviceTreeTest, DefaultChecksFollowTheDeviceFamily) {
  struct Case {
    const char* sensorId;
    int checked;
  };
  const Case cases[] = {{"PX4 1.00", 3}, {"LU3100C 1.00", 5}, {"LU3100A 1.00", 3}, {"PX52 2.05", 4},
                        {"LU62 1.00", 4},  {"WT2 1.10", 1}};
  for (const Case& c : cases) Add(c.sensorId, static_cast<std::uint32_t>(devices.Count() + 1), 6);
  tree.FillTree(&devices, {});
  for (int d = 0; d < devices.Count(); ++d) {
    for (int channel = 0; channel < 6; ++channel) {
      EXPECT_EQ(tree.IsChannelChecked(d, channel), channel < cases[d].checked) << cases[d].sensorId << " " << channel;
    }
  }
}

// Out-of-range device or channel indexes give an unchecked box, colour 0xC0C0C0, not expanded and
// empty text rather than failing. A null list empties the tree.
TEST_F(DeviceTreeTest, InvalidIndexesGiveNeutralAnswers) {
  Add("WT2 1.10", 1, 2);
  tree.FillTree(&devices, {});
  EXPECT_FALSE(tree.IsChannelChecked(-1, 0));
  EXPECT_FALSE(tree.IsChannelChecked(0, 2));
  EXPECT_EQ(tree.ChannelColor(0, 5), 0xC0C0C0u);
  EXPECT_EQ(tree.ChannelColor(3, 0), 0xC0C0C0u);
  EXPECT_FALSE(tree.IsExpanded(1));
  EXPECT_EQ(tree.MeasPointText(7), "");
  tree.SetDeviceStatus(4, dcsOk, "x");  // ignored
  tree.FillTree(nullptr, {});
  EXPECT_EQ(tree.BranchCount(), 0);
}

// The INI uses CRLF line ends and lists its keys out of order. clRed reads as 0x0000FF and
// $00FF0000 as 0xFF0000, so colours are kept with red in the lowest byte.
class DeviceTreeColourTest : public DeviceTreeTest {
 protected:
  DeviceTreeColourTest()
      : DeviceTreeTest("[Graphic]\r\ncolor1=clRed\r\ncolor2=$00FF0000\r\ncolor3=clLime\r\ncolor5=clRed\r\n"
                       "color6=$0000FFFF\r\ncolor4=nonsense\r\n") {}
};

// INI colours are numbered across all devices. Device 0 uses color1 to color4, so device 1 channel
// 0 takes color5 and channel 1 takes color6.
TEST_F(DeviceTreeColourTest, ChannelsCountOnAcrossDevicesForIniColours) {
  Add("WT2 1.10", 1, 4);
  Add("WT2 1.10", 2, 2);
  tree.FillTree(&devices, {});
  EXPECT_EQ(tree.ChannelColor(0, 0), 0x0000FFu);
  EXPECT_EQ(tree.ChannelColor(0, 1), 0xFF0000u);
  EXPECT_EQ(tree.ChannelColor(0, 3), kGray) << "an unreadable colour";
  EXPECT_EQ(tree.ChannelColor(1, 0), 0x0000FFu) << "color5";
  EXPECT_EQ(tree.ChannelColor(1, 1), 0x00FFFFu) << "color6";
}

// A stored line is sensor id | serial | channel mask | colour words | expanded flag. The " px52
// 2.05 | 5678 " fields show that blanks around fields are ignored.
TEST_F(DeviceTreeColourTest, StoredLineAppliesMaskColoursAndExpandedFlag) {
  Add("PX52 2.05", 5678, 4);
  Add("WT2 1.10", 1234, 3);
  // The first line matches whatever the case; its mask 5 beats the family default;
  // "zz" is no colour and the third channel has no word: both take the INI colour.
  tree.FillTree(&devices, {"other|1|1|000000FF |0|", " px52 2.05 | 5678 |5|00112233 zz |1|",
                           "WT2 1.10|1234||00445566 |0|"});
  // Mask 5 is binary 101, so channels 0 and 2 are checked and 1 and 3 are not.
  EXPECT_TRUE(tree.IsChannelChecked(0, 0));
  EXPECT_FALSE(tree.IsChannelChecked(0, 1));
  EXPECT_TRUE(tree.IsChannelChecked(0, 2));
  EXPECT_FALSE(tree.IsChannelChecked(0, 3));
  EXPECT_TRUE(tree.IsExpanded(0));
  EXPECT_EQ(tree.ChannelColor(0, 0), 0x00112233u);
  EXPECT_EQ(tree.ChannelColor(0, 1), 0xFF0000u) << "color2";
  EXPECT_EQ(tree.ChannelColor(0, 2), 0x00FF00u) << "color3";
  EXPECT_EQ(tree.ChannelColor(0, 3), kGray) << "color4 is unreadable";
  // An empty mask keeps the family default (one channel for WT2).
  EXPECT_TRUE(tree.IsChannelChecked(1, 0));
  EXPECT_FALSE(tree.IsChannelChecked(1, 1));
  EXPECT_FALSE(tree.IsExpanded(1));
  EXPECT_EQ(tree.ChannelColor(1, 0), 0x00445566u);
  // Device 1 channel 1 is the sixth channel overall, so it falls back to color6.
  EXPECT_EQ(tree.ChannelColor(1, 1), 0x00FFFFu) << "color6";

  // Reading the setting back gives the stored mask and flag, plus one colour per channel of the
  // device.
  const TDeviceViewSetting setting = tree.DeviceSetting(0);
  EXPECT_EQ(setting.ShownChannels, 5u);
  EXPECT_TRUE(setting.Expanded);
  EXPECT_EQ(setting.Colors.size(), 4u);
}

// Device 1 is expanded first so its channel boxes can be clicked. Channel 2 of a WT2 starts
// unchecked, so the click reports true.
TEST_F(DeviceTreeTest, ChecksAndColoursRaiseTheirEvents) {
  Add("WT2 1.10", 1, 2);
  Add("WT2 1.10", 2, 3);
  tree.FillTree(&devices, {});
  QTest::mouseClick(tree.ExpandButton(1), Qt::LeftButton);
  std::vector<std::tuple<int, int, bool>> checks;
  std::vector<std::tuple<int, int, TColor>> colours;
  tree.OnChannelChecked = [&](int d, int c, bool on) { checks.emplace_back(d, c, on); };
  tree.OnChannelColor = [&](int d, int c, TColor colour) { colours.emplace_back(d, c, colour); };
  QTest::mouseClick(tree.ChannelCheckBox(1, 2), Qt::LeftButton);
  tree.ChannelColourSelector(1, 1)->Pick(QColor(255, 0, 0));
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0], std::make_tuple(1, 2, true));
  EXPECT_TRUE(tree.IsChannelChecked(1, 2));
  ASSERT_EQ(colours.size(), 1u);
  // The picked QColor(255, 0, 0) is reported in the tree's own byte order, 0x0000FF.
  EXPECT_EQ(colours[0], std::make_tuple(1, 1, TColor{0x0000FF}));
  EXPECT_EQ(tree.ChannelColor(1, 1), 0x0000FFu);
}

TEST_F(DeviceTreeTest, TextsComeFromTheLanguageFile) {
  Add("WT2 1.10", 1, 1);
  tree.FillTree(&devices, {});
  EXPECT_EQ(tree.NameLabel(0)->text().toStdString(), devices.Get(0)->GetDisplayName());
  EXPECT_TRUE(tree.NameLabel(0)->font().bold());
  EXPECT_EQ(tree.ChannelLabel(0, 0)->text().toStdString(), "C0, %");
  // The tooltip is language text 92. Text 61 is only checked to exist in the loaded language file.
  EXPECT_EQ(tree.ChannelCheckBox(0, 0)->toolTip().toStdString(), program.settings->GetText(92));
  EXPECT_FALSE(program.settings->GetText(61).empty());
}

// Statuses are kept by branch position across FillTree, not by device. ShowDeviceState maps Good
// to dcsOk and None back to dcsClear.
TEST_F(DeviceTreeTest, StatusesSurviveARefillByPosition) {
  Add("WT2 1.10", 1, 1);
  tree.FillTree(&devices, {});
  tree.SetDeviceStatus(0, dcsStop, "no answer");
  EXPECT_EQ(tree.DeviceStatus(0), dcsStop);
  EXPECT_EQ(tree.StatusHint(0), "no answer");
  Add("WT2 1.10", 2, 1);
  tree.FillTree(&devices, {});
  EXPECT_EQ(tree.DeviceStatus(0), dcsStop);
  EXPECT_EQ(tree.StatusHint(0), "no answer");
  EXPECT_EQ(tree.DeviceStatus(1), dcsClear) << "a new position starts without status";
  tree.ShowDeviceState(1, "answers", TDeviceStateMark::Good);
  EXPECT_EQ(tree.DeviceStatus(1), dcsOk);
  tree.ShowDeviceState(1, "", TDeviceStateMark::None);
  EXPECT_EQ(tree.DeviceStatus(1), dcsClear);
}

// The report comes only after typing pauses, within 5 seconds. The 800 ms waits afterwards check
// that no second report follows.
TEST_F(DeviceTreeTest, MeasuringPointIsReportedOnceAfterTypingSettles) {
  Add("WT2 1.10", 1, 1);
  devices.Get(0)->SetMeasPoint("Tank");
  tree.FillTree(&devices, {});
  tree.show();
  std::vector<std::pair<int, std::string>> reports;
  tree.OnMeasPointChanged = [&](int d, const std::string& text) { reports.emplace_back(d, text); };
  QLineEdit* edit = tree.MeasPointEdit(0);
  edit->setFocus();
  edit->end(false);
  QTest::keyClicks(edit, " 9");
  EXPECT_TRUE(reports.empty()) << "nothing before the text settles";
  QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(reports.size()), 1, 5000);
  EXPECT_EQ(reports[0], std::make_pair(0, std::string("Tank 9")));
  QTest::qWait(800);
  EXPECT_EQ(reports.size(), 1u) << "reported once";

  // Only the letter case changes: nothing to report.
  edit->setText("TANK 9");
  QTest::qWait(800);
  EXPECT_EQ(reports.size(), 1u);

  // A name set without notification swallows its own change event.
  tree.SetDeviceName(0, "Renamed", false, "Pump");
  EXPECT_EQ(tree.MeasPointText(0), "Pump");
  EXPECT_EQ(tree.NameLabel(0)->text().toStdString(), "Renamed");
  QTest::qWait(800);
  EXPECT_EQ(reports.size(), 1u);
}

}  // namespace
}  // namespace quorta
