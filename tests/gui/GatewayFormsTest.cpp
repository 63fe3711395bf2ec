// The gateway network settings windows against quorta-sim's QLXTCP gateways,
// which listen on the gateway QLX port 49322 at loopback addresses of this
// test process's own: the address window's check, reading, editing and the
// refusals of the settings window, a gateway that offers no settings, and the
// scan start window's "Network settings" from the address window to the
// written settings, or back to throughput mode on Cancel.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "acquisition/ScanManager.h"
#include "acquisition/ScanSettings.h"
#include "devicetasks/GatewayNetSettings.h"
#include "platform/MainThreadDispatcher.h"
#include "shell/GWA5GetIpAddressForm.h"
#include "shell/GWA5IpSettingsForm.h"
#include "shell/QtDispatcher.h"
#include "shell/StartScanForm.h"
#include "tcplink32/tcplink32.h"
#include "tests/acquisition/ScriptedLinks.h"
#include "tests/gui/GuiFixture.h"
#include "tests/support/SimProcess.h"

using namespace quorta;
using namespace std::chrono_literals;

namespace {

// Both the simulated gateways' "listen" entries and the simulator's "throughput" and "netfault"
// commands name this port, so one constant keeps them in step.
constexpr int kGatewayPort = kGatewayQlxPort;
// The reply EthernetNow expects while nothing has been written: the fourteen numbers of the
// "ethernet" array that GatewayJson gives every simulated gateway, each ended by a carriage
// return.
constexpr const char* kEthernetRead = "192\r168\r1\r50\r255\r255\r255\r0\r192\r168\r1\r1\r0\r1\r";
// The first twelve numbers of that reply as the three dotted addresses the settings window reads
// and first offers for editing.
const TGatewayEthernet kReadSettings{"192.168.1.50", "255.255.255.0", "192.168.1.1"};

// Loopback addresses of this process: the gateway port is fixed, so tests
// running at the same time must not share an address.
std::string OwnLoopback(int last) {
  const int pid = static_cast<int>(::getpid());
  return "127." + std::to_string(100 + pid % 100) + "." + std::to_string((pid / 100) % 250) + "." +
         std::to_string(last);
}

// With QUORTA_GATEWAY_SCREENSHOTS set to a folder, the end-to-end test saves
// pictures of both windows there.
void SaveScreenshot(QWidget& window, const char* name) {
  // With the variable unset nothing is grabbed, so the test runs the same without a display
  // folder.
  if (const char* folder = std::getenv("QUORTA_GATEWAY_SCREENSHOTS"))
    window.grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name));
}

// One simulated QLXTCP gateway on host:kGatewayPort; only the identity differs between the
// fixture's two gateways, and the test on "1.32" expects that one to offer no settings.
std::string GatewayJson(const std::string& host, const char* identity) {
  return R"({"protocol":"qlxtcp","listen":")" + host + ":" + std::to_string(kGatewayPort) +
         R"(","device":{"identity":")" + identity +
         R"(","throughputPorts":4,"ethernet":[192,168,1,50,255,255,255,0,192,168,1,1,0,1]}})";
}

// Acts on the modal windows that a click opens, from a timer, in turn; a
// window the script does not expect, or none coming up in time, is closed
// and counted as a failure, so that no test hangs in a modal loop.
class ModalScript {
 public:
  using Step = std::function<bool(QWidget&)>;  // true once the step is done with its window
  // The timer runs from construction, so the script must be built before the click whose nested
  // modal loop it serves; ticks then fire from inside that loop every 20 ms.
  explicit ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
    deadline_.start();
  }
  // True only when every step has taken its window and the 60 s deadline never ran out.
  bool AllDone() const { return next_ == steps_.size() && !failed_; }

 private:
  void Tick() {
    QWidget* modal = QApplication::activeModalWidget();
    // After 60 s whatever modal window is up is closed, so the blocking click returns instead of
    // hanging the test.
    if (deadline_.elapsed() > 60000) {
      failed_ = true;
      if (modal) modal->close();
      return;
    }
    // A window already taken by a step stays the active modal until it closes, so comparing with
    // current_ keeps the next step from acting on it twice.
    if (!modal || next_ >= steps_.size() || modal == current_.data()) return;
    // A step returning false (wrong window, or the settings window still searching) is simply
    // tried again on the next tick.
    if (steps_[next_](*modal)) {
      current_ = modal;
      ++next_;
    }
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  // Set only when a step succeeds; the QPointer lets a new window at a reused address still count
  // as new.
  QPointer<QWidget> current_;  // null again once that window is gone
  bool failed_ = false;
  QTimer timer_;
  QElapsedTimer deadline_;
};

// Each test gets its own simulator process with two gateways, one on each of this process's
// loopback addresses.
class GatewayFormsTest : public ::testing::Test {
 protected:
  // gateway_ and oldGateway_ are declared before sim_, so both hold their addresses when the
  // simulator's configuration is built from them.
  GatewayFormsTest()
      : gateway_(OwnLoopback(1)),
        oldGateway_(OwnLoopback(2)),
        sim_(R"({"gateways":[)" + GatewayJson(gateway_, "GW-A-5 1.40") + "," +
             GatewayJson(oldGateway_, "GW-A-5 1.32") + "]}") {
    // As in the program: the worker threads synchronise onto the event loop.
    previousDispatcher_ = &MainThreadDispatcher();
    // Restored in the destructor so later tests in the same process see the previous dispatcher
    // again.
    SetMainThreadDispatcher(&qtDispatcher_);
  }
  // The scan window goes first, then the manager's thread is stopped and every link is closed;
  // ProcessMessages then runs what those threads queued onto the Qt dispatcher before it is
  // uninstalled.
  ~GatewayFormsTest() override {
    scanForm_.reset();
    if (manager_) manager_->KillThread();
    CloseAllConnections_KTP();
    qtDispatcher_.ProcessMessages();
    SetMainThreadDispatcher(previousDispatcher_);
  }

  // The simulator answers "OK 0" or "OK 1" for throughput mode off or on.
  std::string Throughput() { return sim_.Send("throughput " + std::to_string(kGatewayPort)); }
  // The gateway's settings as it keeps them now.
  std::string EthernetNow() {
    // Starts at -1 so a failed open is also reported; the reading uses its own connection, opened
    // and closed here.
    std::int32_t err = -1;
    OpenConnection_KTP(gateway_.c_str(), kGatewayPort, &err);
    const std::string text = GetGWA5Ethernet_QLXTCP(gateway_.c_str(), kGatewayPort, &err);
    CloseConnection_KTP(gateway_.c_str(), &err);
    // On failure the text carries the error code, so a mismatch in EXPECT_EQ shows why.
    return err == 0 ? text : "error " + std::to_string(err);
  }
  std::vector<int> MessageIds() const {
    std::vector<int> ids;
    for (const auto& m : program_.ui.messages) ids.push_back(m.textId);
    return ids;
  }
  std::string Text(int id) const { return program_.settings->GetText(id); }

  // The settings window on the gateway, its settings read.
  void OpenAndRead(TGWA5IpSettingsForm& form) {
    // The window starts searching at once, with OK disabled and the address editor hidden.
    form.show();
    form.Open();
    EXPECT_TRUE(form.Searching());
    EXPECT_FALSE(form.OkEnabled());
    EXPECT_EQ(form.windowTitle().toStdString(), Text(3420));
    EXPECT_TRUE(form.findChild<QLineEdit*>("ipAddrAdvEdit")->isHidden());
    // The wait ends either when reading finishes or when the window closes itself because the
    // gateway gave no settings; 30 s bounds it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Searching() || !form.isVisible(); }, 30000));
  }

  TStartScanForm& ScanWindow() {
    // The scan settings read this file when built, so it must be written first: one entry for this
    // process's gateway on the same port the simulator listens on.
    program_.folder.Write("INIFiles/scan.ini", "[" + gateway_ + "]\nMode=1\nProtocol=4\nPort=49322\n");
    scan_ = std::make_unique<TScanSettings>(*program_.settings, [] { return std::vector<int>{}; });
    // Acquisition goes through scripted links and a loop dispatcher; only the settings windows
    // opened from the scan window talk to the simulator.
    manager_ = std::make_unique<TScanManager>(*program_.settings, *scan_,
                                              TScanEnvironment{&links_, &dispatcher_, 0, 0ms});
    scanForm_ = std::make_unique<TStartScanForm>(*program_.settings, *scan_, *manager_);
    scanForm_->show();
    scanForm_->Open();
    return *scanForm_;
  }

  TQtDispatcher qtDispatcher_;
  TMainThreadDispatcher* previousDispatcher_ = nullptr;
  std::string gateway_;
  std::string oldGateway_;
  testsupport::SimProcess sim_;
  quorta::testing::GuiProgram program_;
  TLoopDispatcher dispatcher_;
  quorta::testing::TScriptedLinks links_;
  std::unique_ptr<TScanSettings> scan_;
  std::unique_ptr<TScanManager> manager_;
  std::unique_ptr<TStartScanForm> scanForm_;
};

TEST_F(GatewayFormsTest, AddressWindowAcceptsOnlyAValidAddress) {
  TGWA5GetIpAddressForm form(*program_.settings, TStartScanForm::kProposedGatewayIp);
  EXPECT_EQ(form.windowTitle().toStdString(), Text(3423));
  auto* edit = form.findChild<QLineEdit*>("ipAddrAdvEdit");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), "192.168.0.30");
  EXPECT_EQ(edit->maxLength(), 15);
  EXPECT_EQ(form.findChild<QPushButton*>("OkAdvGlowButton")->text().toStdString(), Text(11000));
  EXPECT_EQ(form.findChild<QPushButton*>("CancelAdvGlowButton")->text().toStdString(), Text(11001));

  const std::pair<const char*, bool> cases[] = {
      {"192.168.0", false}, {"192.168.0.256", false}, {"", false}, {"0.0.0.9", false}, {" 10.1.2.3 ", true}};
  for (const auto& [text, valid] : cases) {
    SCOPED_TRACE(text);
    program_.ui.messages.clear();
    // Shown again each round because an accepted address hides the window.
    form.show();
    form.SetIpAddress(text);
    form.OkClicked();
    EXPECT_EQ(form.isVisible(), !valid);
    // Each refusal raises exactly one message and leaves the window open; an accepted address
    // raises none.
    EXPECT_EQ(MessageIds(), valid ? std::vector<int>{} : std::vector<int>{3413});
    if (valid) {
      EXPECT_EQ(form.ResultCode(), TGWA5GetIpAddressForm::kResultOk);
      EXPECT_EQ(form.IpAddress(), "10.1.2.3");
    }
  }
  form.show();
  form.CancelClicked();
  EXPECT_EQ(form.ResultCode(), TGWA5GetIpAddressForm::kResultCancelled);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(GatewayFormsTest, SettingsWindowReadsRefusesUnchangedAndInvalidThenAcceptsAChange) {
  TGWA5IpSettingsForm form(*program_.settings, gateway_, kGatewayPort);
  OpenAndRead(form);
  ASSERT_TRUE(form.isVisible());
  EXPECT_TRUE(MessageIds().empty());
  EXPECT_EQ(form.windowTitle().toStdString(), Text(3424));
  EXPECT_TRUE(form.OkEnabled());
  EXPECT_EQ(form.ReadSettings(), kReadSettings);
  EXPECT_EQ(form.EditedSettings(), kReadSettings);
  EXPECT_FALSE(form.findChild<QLineEdit*>("netMaskAdvEdit")->isHidden());
  EXPECT_TRUE(form.findChild<QLabel*>("SearchLabel")->isHidden());
  // Reading the settings leaves the gateway out of throughput mode, as the simulator reports
  // afterwards.
  EXPECT_EQ(Throughput(), "OK 0") << "reading switched throughput mode off";

  const struct {
    const char* name;
    TGatewayEthernet edited;
    int message;
  } refused[] = {
      {"unchanged", kReadSettings, 3413},
      {"three-part net mask", {"192.168.1.50", "255.255.255", "192.168.1.1"}, 3421},
      {"bad default gateway", {"192.168.1.60", "255.255.255.0", "192.168.1"}, 3421},
  };
  // Unchanged settings and malformed addresses are each refused with a single warning and the
  // window stays open.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    program_.ui.messages.clear();
    form.SetEditedSettings(c.edited);
    form.OkClicked();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(MessageIds(), std::vector<int>{c.message});
    EXPECT_EQ(program_.ui.messages.back().kind, mkWarning);
  }

  program_.ui.messages.clear();
  form.SetEditedSettings({"192.168.1.60", "255.255.0.0", "192.168.1.254"});
  form.OkClicked();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(MessageIds().empty());
  EXPECT_EQ(form.ResultCode(), TGWA5IpSettingsForm::kResultWrite);
  // The result holds only the twelve edited numbers, not the two trailing ones the gateway
  // reported.
  EXPECT_EQ(form.SettingsText(), "192\r168\r1\r60\r255\r255\r0\r0\r192\r168\r1\r254\r");
  // Accepting only sets the result and text; the gateway still reports what it had.
  EXPECT_EQ(EthernetNow(), kEthernetRead) << "the window itself writes nothing";
}

TEST_F(GatewayFormsTest, GatewayWithoutSettingsOrAnswerClosesWith300) {
  const struct {
    const char* name;
    std::string host;
    bool silent;
  } cases[] = {{"firmware 1.32 offers no settings", oldGateway_, false}, {"no answer", gateway_, true}};
  // One gateway whose identity offers no settings, and the working gateway made silent by the
  // simulator's netfault command.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.silent) {
      ASSERT_EQ(sim_.Send("netfault " + std::to_string(kGatewayPort) + " silent"), "OK");
    }
    program_.ui.messages.clear();
    TGWA5IpSettingsForm form(*program_.settings, c.host, kGatewayPort);
    OpenAndRead(form);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.ResultCode(), TGWA5IpSettingsForm::kResultNotRead);
    // Both end in the same single error message and the not-read result, with the window closed by
    // the read itself.
    ASSERT_EQ(MessageIds(), std::vector<int>{3411});
    EXPECT_EQ(program_.ui.messages.back().kind, mkError);
  }
}

// The gateway is silent, so the read is still running when Cancel is clicked.
TEST_F(GatewayFormsTest, CancelWhileReadingStopsTheThread) {
  ASSERT_EQ(sim_.Send("netfault " + std::to_string(kGatewayPort) + " silent"), "OK");
  TGWA5IpSettingsForm form(*program_.settings, gateway_, kGatewayPort);
  form.show();
  form.Open();
  ASSERT_TRUE(form.Searching());
  form.CancelClicked();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.ResultCode(), TGWA5IpSettingsForm::kResultCancelled);
  EXPECT_TRUE(MessageIds().empty());
  // Cancel stops the reading thread and its connection is closed by the time CancelClicked
  // returns.
  EXPECT_EQ(IsConnectionOpened_KTP(gateway_.c_str(), kGatewayPort), 0);
}

TEST_F(GatewayFormsTest, ScanWindowButtonShowsOnTheNetworkPageOnly) {
  TStartScanForm& form = ScanWindow();
  EXPECT_TRUE(form.NetworkPageActive()) << "one active network entry, no serial one";
  EXPECT_TRUE(form.NetworkSettingsVisible());
  auto* button = form.findChild<QPushButton*>("IpSettingsAdvGlowButton");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text().toStdString(), Text(3422));
  // The button's font is one point smaller than the window's.
  EXPECT_EQ(button->font().pointSize(), form.font().pointSize() - 1);
  // Tab 0 is the serial page, tab 1 the network page; the button follows the current tab.
  form.findChild<QTabWidget*>()->setCurrentIndex(0);
  EXPECT_FALSE(form.NetworkSettingsVisible());
  form.findChild<QTabWidget*>()->setCurrentIndex(1);
  EXPECT_TRUE(form.NetworkSettingsVisible());
}

TEST_F(GatewayFormsTest, ScanWindowWritesTheEditedSettingsAndSwitchesThroughputOn) {
  TStartScanForm& form = ScanWindow();
  const TGatewayEthernet edited{"192.168.1.61", "255.255.255.128", "192.168.1.129"};
  // The address window comes up with the proposed address, is pointed at this process's gateway
  // and accepted; the settings step waits until reading is over before editing and accepting.
  ModalScript script({
      [&](QWidget& w) {
        auto* address = dynamic_cast<TGWA5GetIpAddressForm*>(&w);
        if (!address) return false;
        EXPECT_EQ(address->IpAddress(), "192.168.0.30");
        SaveScreenshot(*address, "screenshot-gateway-address.png");
        address->SetIpAddress(QString::fromStdString(gateway_));
        address->OkClicked();
        return true;
      },
      [&](QWidget& w) {
        auto* settings = dynamic_cast<TGWA5IpSettingsForm*>(&w);
        if (!settings || settings->Searching()) return false;
        EXPECT_EQ(settings->ReadSettings(), kReadSettings);
        settings->SetEditedSettings(edited);
        SaveScreenshot(*settings, "screenshot-gateway-settings.png");
        settings->OkClicked();
        return true;
      },
  });
  // Blocks in both windows' modal loops, which the script drives.
  form.NetworkSettingsClicked();
  EXPECT_TRUE(script.AllDone());
  // Writing keeps the gateway's last two numbers and replaces the twelve that were edited.
  EXPECT_EQ(EthernetNow(), "192\r168\r1\r61\r255\r255\r255\r128\r192\r168\r1\r129\r0\r1\r");
  EXPECT_EQ(Throughput(), "OK 1");
  ASSERT_EQ(program_.ui.messages.size(), 1u);
  EXPECT_EQ(program_.ui.messages[0].kind, mkConfirmation);
  // The confirmation joins two texts, the second in bold red.
  EXPECT_EQ(program_.ui.messages[0].text,
            Text(3412) + "<br><b><font color=\"red\">" + Text(3414) + "</font></b>");
  EXPECT_EQ(IsConnectionOpened_KTP(gateway_.c_str(), kGatewayPort), 0);
}

TEST_F(GatewayFormsTest, ScanWindowCancelPutsTheGatewayBackIntoThroughputMode) {
  TStartScanForm& form = ScanWindow();
  bool offWhileShown = false;
  ModalScript script({
      [&](QWidget& w) {
        auto* address = dynamic_cast<TGWA5GetIpAddressForm*>(&w);
        if (!address) return false;
        address->SetIpAddress(QString::fromStdString(gateway_));
        address->OkClicked();
        return true;
      },
      [&](QWidget& w) {
        auto* settings = dynamic_cast<TGWA5IpSettingsForm*>(&w);
        if (!settings || settings->Searching()) return false;
        // Read while the settings window is still open: the gateway must be out of throughput mode
        // then.
        offWhileShown = Throughput() == "OK 0";
        settings->SetEditedSettings({"10.0.0.2", "255.0.0.0", "10.0.0.1"});
        settings->CancelClicked();
        return true;
      },
  });
  form.NetworkSettingsClicked();
  EXPECT_TRUE(script.AllDone());
  EXPECT_TRUE(offWhileShown);
  // Cancel switches throughput back on, without writing the edited settings.
  EXPECT_EQ(Throughput(), "OK 1");
  EXPECT_EQ(EthernetNow(), kEthernetRead) << "Cancel writes nothing";
  EXPECT_TRUE(program_.ui.messages.empty());
}

TEST_F(GatewayFormsTest, ScanWindowCancelInTheAddressWindowAsksNothing) {
  TStartScanForm& form = ScanWindow();
  ModalScript script({[&](QWidget& w) {
    auto* address = dynamic_cast<TGWA5GetIpAddressForm*>(&w);
    if (!address) return false;
    address->CancelClicked();
    return true;
  }});
  form.NetworkSettingsClicked();
  EXPECT_TRUE(script.AllDone());
  // The simulator's gateway starts with throughput off, so "OK 0" shows the gateway was left
  // alone.
  EXPECT_EQ(Throughput(), "OK 0") << "the gateway was never asked, so nothing switched it on";
  EXPECT_EQ(EthernetNow(), kEthernetRead);
}

}  // namespace
