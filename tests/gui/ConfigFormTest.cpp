// The device configuration window and the device dialog driven against
// quorta-sim: a dialog page read, changed, written and read back; a write the
// device refuses; a bus address change; RM6000 settings and part counter;
// RMNova parameters as read; throughput mode on a QLXTCP gateway.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include "devices/QlxDevice.h"
#include "devices/QlxTcpDevice.h"
#include "devices/QlxTpDevice.h"
#include "devicetasks/DeviceConfigCalls.h"
#include "devicetasks/DeviceThreads.h"
#include "serlink32/serlink32.h"
#include "shell/config/ConfigForm.h"
#include "shell/config/DialogForm.h"
#include "shell/config/DialogSectionFrame.h"
#include "shell/config/DisplayFrame.h"
#include "tcplink32/tcplink32.h"
#include "tests/gui/GuiFixture.h"
#include "tests/support/SimConfigs.h"
#include "tests/support/SimProcess.h"
#include "tests/tcplink32/LoopbackPeer.h"

using namespace quorta;

namespace {

// The serial port that the simulator config is built with and that every serial call here uses.
constexpr int kCom = 9;
// The gateway host named in the simulator config.
constexpr const char* kGatewayHost = testsupport::kSettingsQlxTcpHost;

class ConfigFormTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, and sim_ is declared after both ports, so it
  // starts with the ports already picked. Moving sim_ above them would hand it uninitialised
  // values.
  ConfigFormTest()
      : gatewayPort_(tcptest::FreeLoopbackPort()),
        ktpPort_(tcptest::FreeLoopbackPort()),
        sim_(testsupport::SettingsSystemConfig(kCom, ktpPort_, gatewayPort_)) {
    ::setenv("QUORTA_COMPORTS_INI", sim_.ComportsIniPath().c_str(), 1);
  }
  // Closes all serial ports and KTP connections, so no handle stays open into the next test.
  ~ConfigFormTest() override {
    CloseAllPorts_QLX();
    CloseAllConnections_KTP();
    ::unsetenv("QUORTA_COMPORTS_INI");
  }

  void AddSerial(char address) {
    std::int32_t err = -1;
    // The full info is read once and parsed into the record and sensor ID that the device object
    // needs.
    const auto info = ParseQLXFullInfo(GetDeviceFullInfo_QLX(kCom, address, &err));
    ASSERT_EQ(err, 0);
    devices_.Add(std::make_unique<TQLXDevice>(kCom, info.Record, info.SensorID, 9600, address));
    // The port is closed again, so the form opens it on its own.
    CloseAllPorts_QLX();
  }
  void AddBehindGateway(char address) {
    std::int32_t err = -1;
    const auto info = ParseQLXFullInfo(GetDeviceFullInfo_QLXTCP(kGatewayHost, gatewayPort_, address, &err));
    ASSERT_EQ(err, 0);
    auto device = std::make_unique<TQLXTCPDevice>(gatewayPort_, info.Record, kGatewayHost, info.SensorID);
    // The address behind the gateway is set separately, because the constructor takes none.
    device->SetGatewayBusAddress(address);
    devices_.Add(std::move(device));
    CloseAllConnections_KTP();
  }

  // qWaitFor keeps processing events while it polls, so the form's jobs can finish; the limit is
  // 120 s.
  void WaitIdle(TConfigForm& form) { ASSERT_TRUE(QTest::qWaitFor([&] { return !form.IsBusy(); }, 120000)); }

  std::vector<int> MessageIds() const {
    std::vector<int> ids;
    // Collects each message's text id in order, so whole message sequences can be compared.
    for (const auto& message : program_.ui.messages) ids.push_back(message.textId);
    return ids;
  }
  std::string LastMessageText() const {
    // Empty when no message was shown.
    return program_.ui.messages.empty() ? std::string() : program_.ui.messages.back().text;
  }

  quorta::testing::GuiProgram program_;
  int gatewayPort_;
  int ktpPort_;
  testsupport::SimProcess sim_;
  TDeviceList devices_;
};

template <typename Editor>
Editor* EditorIn(QWidget* control) {
  // The first child of the requested type inside the control; a null control gives null.
  return control ? control->findChild<Editor*>() : nullptr;
}

// Null when control k is not a push button.
QPushButton* ButtonIn(TDialogSectionFrame& frame, int k) { return dynamic_cast<QPushButton*>(frame.ControlOf(k)); }

}  // namespace

TEST_F(ConfigFormTest, DeviceDialogReadsChangesWritesAndReadsBackAndShowsARefusal) {
  AddSerial('a');
  TConfigForm form(*program_.settings);
  form.SetDevices(devices_);
  ASSERT_TRUE(form.DeviceDialogButton()->isEnabled());
  bool ran = false;
  // Runs from the form's RunDialog hook in place of a modal run, so the test can click through the
  // dialog; the hook then returns the dialog's result.
  const auto drive = [&](TDialogForm& dialog) {
    ran = true;
    dialog.show();
    dialog.Start();
    TDialogSectionFrame& frame = *dialog.Frame();
    EXPECT_EQ(frame.Section(), 0);
    ASSERT_EQ(frame.Page().Count(), 4);
    EXPECT_EQ(frame.Page().Element(0).FActText, "Sensor settings");
    // The live text (0x8005) is asked for again at every load; 0x0001 comes from the cache.
    const std::string firstLive = frame.Page().Element(3).FActText;
    ButtonIn(frame, 1)->click();  // "Measuring"
    ASSERT_EQ(frame.Section(), 1);
    auto* name = EditorIn<QLineEdit>(frame.ControlOf(0));
    auto* interval = EditorIn<QLineEdit>(frame.ControlOf(1));
    auto* offset = EditorIn<QLineEdit>(frame.ControlOf(2));
    auto* unit = EditorIn<QComboBox>(frame.ControlOf(4));
    // Controls of the Measuring section: name at 0, interval at 1, offset at 2, a check box at 3
    // and the unit combo at 4.
    ASSERT_TRUE(name && interval && offset && unit);
    EXPECT_EQ(name->text(), "Hello");
    EXPECT_EQ(name->maxLength(), 10);
    EXPECT_EQ(interval->text(), "50.0");
    EXPECT_EQ(offset->text(), "-5");
    EXPECT_EQ(unit->count(), 2);  // the hidden "ppm" is left out
    EXPECT_EQ(unit->currentText(), "%");
    EXPECT_TRUE(dynamic_cast<QCheckBox*>(frame.ControlOf(3))->isChecked());
    // A picture of the dialog is saved only when this variable is set.
    if (const char* shot = std::getenv("QUORTA_DIALOG_SCREENSHOT")) {
      QTest::qWait(100);  // the layout settles before the picture
      dialog.grab().save(QString::fromLocal8Bit(shot));
    }

    // 60.5 and the first unit, "mg/l", are saved; reopening Measuring shows both as read back from
    // the device.
    interval->setText("60.5");
    unit->setCurrentIndex(0);
    ButtonIn(frame, 8)->click();  // "Save": written, back to section 0
    EXPECT_EQ(frame.Section(), 0);
    // Saving reloads section 0, and its live element 3 must then differ from the first read.
    EXPECT_NE(frame.Page().Element(3).FActText, firstLive);
    ButtonIn(frame, 1)->click();
    interval = EditorIn<QLineEdit>(frame.ControlOf(1));
    unit = EditorIn<QComboBox>(frame.ControlOf(4));
    EXPECT_EQ(interval->text(), "60.5");
    EXPECT_EQ(unit->currentText(), "mg/l");

    // An interval the device refuses: the user reads why; nothing changes.
    const std::size_t before = program_.ui.messages.size();
    // 200.0 is above the limit that the device names in its refusal text.
    interval->setText("200.0");
    ButtonIn(frame, 8)->click();
    EXPECT_EQ(frame.Section(), 1) << "the page stays open";
    ASSERT_EQ(program_.ui.messages.size(), before + 1);
    EXPECT_NE(LastMessageText().find("(ID: 20)"), std::string::npos) << LastMessageText();
    EXPECT_NE(LastMessageText().find("Interval above 102.3 s refused"), std::string::npos);
    // Read straight from the device, bypassing the dialog: the interval 60.5 is stored as 605, low
    // byte first.
    const auto data = configcalls::RefreshDialogData(configcalls::ConfigTargetOf(*devices_.Get(0)), "", 1, 0);
    EXPECT_EQ(DlgListBytes(data.Data)[11], 0x5D);  // 605 = 0x025D, as written before
    EXPECT_EQ(DlgListBytes(data.Data)[12], 0x02);

    frame.CloseButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000));
    EXPECT_EQ(dialog.ModalResult(), kDialogResultNormal);
  };
  // This hook replaces the modal run; DeviceDialogClicked calls it with the dialog it builds.
  form.RunDialog = [&](TDialogForm& dialog) -> int {
    drive(dialog);
    return dialog.result();
  };
  form.DeviceDialogClicked();
  EXPECT_TRUE(ran);
  // A normal close of the dialog leaves the configuration form's result at kConfigResultOpen.
  EXPECT_EQ(form.Result(), kConfigResultOpen);
}

TEST_F(ConfigFormTest, DialogPageWithATimerRefreshesAndAnInvalidNumberIsRefused) {
  AddSerial('a');
  TDialogForm dialog(*program_.settings, *devices_.Get(0), 0);
  std::vector<std::string> messages;
  // Messages are collected through OnMessage instead of the UI message list.
  dialog.OnMessage = [&](const std::string& text) { messages.push_back(text); };
  dialog.show();
  dialog.Start();
  TDialogSectionFrame& frame = *dialog.Frame();
  ButtonIn(frame, 2)->click();  // "Device": read-only values and a timer of 1 s
  ASSERT_EQ(frame.Section(), 2);
  EXPECT_TRUE(frame.ChangeTimer()->isActive());
  auto* serial = EditorIn<QLineEdit>(frame.ControlOf(0));
  ASSERT_TRUE(serial);
  EXPECT_EQ(serial->text(), "QX-4711");
  EXPECT_TRUE(serial->isReadOnly());
  // One tick is run by hand rather than waiting for the 1 s timer; afterwards the page counts as
  // loaded and has a measured round trip.
  frame.TimerTick();
  EXPECT_TRUE(frame.Loaded());
  EXPECT_GT(frame.AverageRoundTripMs(), 0);
  ButtonIn(frame, 3)->click();  // "Back"
  ButtonIn(frame, 1)->click();  // "Measuring"
  EditorIn<QLineEdit>(frame.ControlOf(2))->setText("x5");  // Offset
  // The invalid offset "x5" is refused: the page stays open and text 1334 is the only message.
  ButtonIn(frame, 8)->click();
  EXPECT_EQ(frame.Section(), 1);
  EXPECT_EQ(messages, std::vector<std::string>{program_.settings->GetText(1334)});
}

TEST_F(ConfigFormTest, DialogOfAKtpDeviceComesFromItsCombinedListsInTheUsersLanguage) {
  std::int32_t err = -1;
  // A KTP device reached over TCP at the simulator's KTP port.
  const auto info = ParseQLXFullInfo(GetDeviceFullInfo_KTP(testsupport::kSettingsKtpHost, ktpPort_, &err));
  ASSERT_EQ(err, 0);
  devices_.Add(std::make_unique<TQLXTPDevice>(ktpPort_, info.Record, testsupport::kSettingsKtpHost, info.SensorID));
  CloseAllConnections_KTP();
  TDialogForm dialog(*program_.settings, *devices_.Get(0), 1);  // German
  dialog.show();
  dialog.Start();
  TDialogSectionFrame& frame = *dialog.Frame();
  ASSERT_EQ(frame.Page().Count(), 4);
  EXPECT_EQ(frame.Page().Element(0).FActText, "Sensoreinstellungen");
  ButtonIn(frame, 1)->click();
  ASSERT_EQ(frame.Section(), 1);
  EXPECT_EQ(EditorIn<QLineEdit>(frame.ControlOf(0))->text(), "Hello");
  EXPECT_EQ(EditorIn<QLineEdit>(frame.ControlOf(1))->text(), "50.0");
  CloseAllConnections_KTP();
}

TEST_F(ConfigFormTest, DeviceThatStopsAnsweringClosesTheDialogWithTheErrorCode) {
  AddSerial('a');
  TDialogForm dialog(*program_.settings, *devices_.Get(0), 0);
  std::vector<std::string> messages;
  dialog.OnMessage = [&](const std::string& text) { messages.push_back(text); };
  dialog.show();
  dialog.Start();
  ASSERT_EQ(dialog.Frame()->Page().Count(), 4);
  // The simulator answers "OK" to the command that makes the device at kCom, address 'a', go
  // silent.
  EXPECT_EQ(sim_.Send("fault 9 a silent"), "OK");
  // Loading Measuring now gets no answer. The dialog closes by itself with kDialogResultError and
  // one message: text 1330 followed by a bracketed code.
  ButtonIn(*dialog.Frame(), 1)->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 10000));
  EXPECT_EQ(dialog.ModalResult(), kDialogResultError);
  EXPECT_EQ(messages, std::vector<std::string>{program_.settings->GetText(1330) + " (003)"});
  CloseAllPorts_QLX();
}

TEST_F(ConfigFormTest, BusAddressChangeFindsTheDeviceAtItsNewAddress) {
  AddSerial('a');
  TConfigForm form(*program_.settings);
  form.show();
  form.SetDevices(devices_);
  EXPECT_EQ(form.AddressCombo()->currentText(), "a");
  // The address it already has: no job, no message.
  form.SetAddressClicked();
  EXPECT_FALSE(form.IsBusy());
  EXPECT_TRUE(program_.ui.messages.empty());

  form.AddressCombo()->setCurrentIndex(4);  // 'e'
  form.SetAddressClicked();
  // The address change runs as a background job, so the form stays busy until WaitIdle returns.
  EXPECT_TRUE(form.IsBusy());
  WaitIdle(form);
  // Exactly one message, recorded with id -1, whose text contains text 5050.
  EXPECT_EQ(MessageIds(), std::vector<int>{-1});
  EXPECT_NE(LastMessageText().find(program_.settings->GetText(5050)), std::string::npos);
  EXPECT_EQ(devices_.Get(0)->GetBusAddress(), static_cast<std::uint32_t>('e'));
  EXPECT_EQ(form.AddressCombo()->currentText(), "e");
  std::int32_t err = -1;
  // A fresh query at 'e' is answered, so the device really moved to the new address.
  GetDeviceFullInfo_QLX(kCom, 'e', &err);
  EXPECT_EQ(err, 0);
  CloseAllPorts_QLX();
}

TEST_F(ConfigFormTest, Rm6000SettingsAreCheckedWrittenAndThePartCounterReset) {
  // Two devices: 'b' shows the Rm6000Group and the ResetGroup, and 'c' shows the RmNovaGroup once
  // SelectDevice(1) picks it.
  AddSerial('b');
  AddSerial('c');
  TConfigForm form(*program_.settings);
  form.show();
  form.SetDevices(devices_);
  EXPECT_TRUE(form.Rm6000Group()->isVisibleTo(&form));
  EXPECT_TRUE(form.ResetGroup()->isVisibleTo(&form));
  EXPECT_FALSE(form.RmNovaGroup()->isVisibleTo(&form));
  // The controls start from the values read from the device.
  EXPECT_EQ(form.RmSwitchOut()->currentIndex(), 0);
  EXPECT_EQ(form.RmSwitchLevel()->currentIndex(), 1);
  EXPECT_EQ(form.RmPulse()->text(), "20");
  EXPECT_EQ(form.RmSaveTime()->text(), "10");
  if (const char* shot = std::getenv("QUORTA_CONFIG_SCREENSHOT")) {
    QTest::qWait(100);  // the layout settles before the picture
    form.grab().save(QString::fromLocal8Bit(shot));
  }

  form.RmPulse()->setText("300");
  // A pulse of 300 is checked locally: no job starts, and text 1327 is the only message.
  form.AcceptRm6000Clicked();
  EXPECT_FALSE(form.IsBusy()) << "an out-of-range pulse is refused before anything is sent";
  EXPECT_EQ(MessageIds(), std::vector<int>{1327});

  form.RmPulse()->setText("150");
  form.RmSaveTime()->setText("60");
  // 150 and 60 are accepted and written; reading the settings back ends with these two bytes.
  form.AcceptRm6000Clicked();
  WaitIdle(form);
  EXPECT_NE(LastMessageText().find(program_.settings->GetText(1332)), std::string::npos);
  EXPECT_EQ(DlgListBytes(configcalls::ReadRM6000Settings(configcalls::ConfigTargetOf(*devices_.Get(0))).Text),
            (std::vector<std::uint8_t>{0, 1, 150, 60}));

  // The part counter reset runs as its own job and ends with text 1341.
  form.ResetClicked();
  WaitIdle(form);
  EXPECT_EQ(MessageIds().back(), 1341);

  // The RMNova shows its parameters as read: stop bits 2, parity 1 (odd).
  form.SelectDevice(1);
  EXPECT_TRUE(form.RmNovaGroup()->isVisibleTo(&form));
  EXPECT_FALSE(form.Rm6000Group()->isVisibleTo(&form));
  EXPECT_EQ(form.NovaStopBits()->currentText(), "2");
  EXPECT_EQ(form.NovaParity()->currentIndex(), 1);
  CloseAllPorts_QLX();
}

TEST_F(ConfigFormTest, ThroughputModeOnTheGatewayAsksForANewSearch) {
  AddBehindGateway('+');
  TConfigForm form(*program_.settings);
  form.show();
  form.SetDevices(devices_);
  EXPECT_TRUE(form.ThroughputGroup()->isVisibleTo(&form));
  EXPECT_TRUE(form.TurnOnButton()->isEnabled()) << "the gateway reports its throughput ports";
  form.PortCombo()->setCurrentIndex(16);  // Q
  // Port index 16 is refused without starting a job, with text 1331.
  form.TurnOnClicked();
  EXPECT_FALSE(form.IsBusy());
  EXPECT_EQ(MessageIds(), std::vector<int>{1331});

  form.PortCombo()->setCurrentIndex(1);  // B
  form.TurnOnClicked();
  WaitIdle(form);
  EXPECT_NE(LastMessageText().find(program_.settings->GetText(5053)), std::string::npos);
  // A successful switch ends with text 5053 and sets the form's result to
  // kConfigResultSearchAgain.
  EXPECT_EQ(form.Result(), kConfigResultSearchAgain);
  CloseAllConnections_KTP();
}

TEST(DisplayFrame, ShowsTextsLampsAndKeysAndSendsTheKeysSection) {
  TDisplayFrame frame;
  frame.resize(410, 380);
  frame.show();
  TDlgDisplayValues values;
  values.Texts[1] = "12.5 ppm";
  values.BlinkMasks[0] = 0x0003;
  // Switch point 0 is enabled with the label SP1, so lamp 0 is shown; lamp 1 has no switch point
  // set and stays hidden.
  values.SwitchPoints[0] = {true, true, "SP1"};
  values.Keys[2] = {true, 7};  // PLUS
  values.Keys[4] = {true, 0};  // OK
  // Only keys 2 and 4 are shown, the two whose entries were set with a true first field.
  frame.ShowData(values);
  EXPECT_EQ(frame.MainDisplay()->Text(), "12.5 ppm");
  EXPECT_TRUE(frame.Lamp(0)->isVisible());
  EXPECT_FALSE(frame.Lamp(1)->isVisible());
  EXPECT_TRUE(frame.Key(2)->isVisible());
  EXPECT_FALSE(frame.Key(0)->isVisible());
  std::vector<int> sections;
  // OnKey receives the section stored with the key, not the key index: keys 2 and 4 send 7 and 0.
  frame.OnKey = [&](int section) { sections.push_back(section); };
  frame.Key(2)->click();
  frame.Key(4)->click();
  EXPECT_EQ(sections, (std::vector<int>{7, 0}));

  int cancels = 0;
  frame.OnCancel = [&](int) { ++cancels; };
  // Waiting mode shows a cancel button, which is found by its object name.
  frame.SetWaiting(true, "Connecting...");
  EXPECT_TRUE(frame.Waiting());
  auto* cancel = frame.findChild<QPushButton*>(QStringLiteral("CancelAdvGlowButton"));
  ASSERT_TRUE(cancel);
  cancel->click();
  EXPECT_EQ(cancels, 1);
  // One click calls OnCancel once and then disables the button.
  EXPECT_FALSE(cancel->isEnabled());
  frame.SetWaiting(false);
  EXPECT_FALSE(frame.Waiting());
  // Neither waiting nor the clicks above pressed power-up.
  EXPECT_FALSE(frame.PowerUpPressed());
}
