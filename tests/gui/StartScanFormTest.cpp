// The scan start window over real scan settings in a program folder of its
// own: page choice, the editing rules of both grids and what they store in
// memory and in scan.ini, the buttons with a scan on scripted links, and what
// closing keeps.

#include "tests/gui/GuiFixture.h"
#include "platform/IniFile.h"
#include "platform/MainThreadDispatcher.h"
#include "acquisition/ScanManager.h"
#include "tests/acquisition/ScriptedLinks.h"
#include "shell/ScanGridCell.h"
#include "shell/StartScanForm.h"
#include "acquisition/ScanSettings.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace quorta {
namespace {

using namespace std::chrono_literals;
using Form = TStartScanForm;

// Each Open call builds fresh scan settings, a scan manager and a form over a newly written
// scan.ini. All three are built on the same program folder, scripted links and loop dispatcher.
class StartScanFormTest : public ::testing::Test {
 protected:
  // If a test leaves a scan running, its thread is stopped here. The members are then destroyed in
  // reverse order, so form, manager and scan go before the links and dispatcher the manager holds
  // pointers to.
  ~StartScanFormTest() override {
    if (manager) manager->KillThread();
  }

  // The window opened over the given scan.ini with the given COM ports present.
  Form& Open(const std::string& scanIni, std::vector<int> ports = {}) {
    // Objects are torn down from the dependent end. The form refers to scan and manager, and the
    // manager refers to scan, so resetting in any other order would leave dangling references for
    // a moment.
    form.reset();
    manager.reset();
    scan.reset();
    program.folder.Write("INIFiles/scan.ini", scanIni);
    // The port list is captured by value, so the lambda stays valid after Open returns. The scan
    // settings ask it which COM ports are present.
    scan = std::make_unique<TScanSettings>(*program.settings, [ports] { return ports; });
    manager = std::make_unique<TScanManager>(*program.settings, *scan, TScanEnvironment{&links, &dispatcher, 0, 0ms});
    form = std::make_unique<Form>(*program.settings, *scan, *manager);
    form->Open();
    return *form;
  }

  std::string ScanIniPath() const { return program.folder.File("INIFiles/scan.ini"); }
  std::string Text(int id) const { return program.settings->GetText(id); }
  // Returns the text ids of all messages shown by the scripted UI, in the order they appeared, so
  // a test can compare the whole sequence at once.
  std::vector<int> MessageIds() const {
    std::vector<int> ids;
    for (const auto& m : program.ui.messages) ids.push_back(m.textId);
    return ids;
  }

  // The declaration order matters: the program, dispatcher and links must outlive scan, manager
  // and form, which are declared after them.
  testing::GuiProgram program;
  TLoopDispatcher dispatcher;
  testing::TScriptedLinks links;
  std::unique_ptr<TScanSettings> scan;
  std::unique_ptr<TScanManager> manager;
  std::unique_ptr<Form> form;
};

// All four cases follow one rule: the network page opens only when active network entries (Mode
// not 0) outnumber active serial ones. Two against one gives the network page; one against one and
// zero against zero give the serial page; one against zero gives the network page.
TEST_F(StartScanFormTest, OpensOnTheNetworkPageOnlyWithMoreActiveNetworkEntries) {
  const struct {
    const char* ini;
    bool network;
  } cases[] = {
      {"[COM3]\nMode=1\n[10.0.0.5]\nMode=1\n[10.0.0.6]\nMode=1\n", true},
      {"[COM3]\nMode=1\n[10.0.0.5]\nMode=1\n", false},
      {"[COM3]\nMode=0\n[10.0.0.5]\nMode=0\n", false},
      {"[10.0.0.5]\nMode=1\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    // Open starts over each round, with only COM3 present.
    Form& f = Open(c.ini, {3});
    EXPECT_EQ(f.NetworkPageActive(), c.network);
  }
}

TEST_F(StartScanFormTest, GridsShowTheEntriesWithTheirTexts) {
  Form& f = Open("[COM3]\nMode=1\nAddress=98\nBaudrate=19200\n[COM4]\nMode=2\nProtocol=1\nAddress=7\n"
                 "[10.0.0.5]\nMode=2\nProtocol=4\nPort=49322\n",
                 {3, 4});
  ASSERT_EQ(f.SerialRowCount(), 2);
  EXPECT_EQ(f.SerialText(0, Form::scPort), "COM3");
  EXPECT_EQ(f.SerialText(0, Form::scMode).toStdString(), Text(3101));
  EXPECT_EQ(f.SerialText(0, Form::scProtocol).toStdString(), Text(3033));
  // The serial address cell shows a QLX address as its character: 98 is shown as "b". A DIN
  // Messbus address is shown as a number, as row 1 shows with 7.
  EXPECT_EQ(f.SerialText(0, Form::scAddress), "b");
  EXPECT_EQ(f.SerialText(0, Form::scBaudrate), "19200");
  EXPECT_EQ(f.SerialText(1, Form::scMode).toStdString(), Text(3102));
  EXPECT_EQ(f.SerialText(1, Form::scProtocol).toStdString(), Text(3034));
  EXPECT_EQ(f.SerialText(1, Form::scAddress), "7");

  // Rows up to the device limit; the rest are placeholders.
  ASSERT_EQ(f.NetworkRowCount(), program.settings->ProgramVersion().DeviceLimit);
  EXPECT_EQ(f.NetworkText(0, Form::ncIp), "10.0.0.5");
  EXPECT_EQ(f.NetworkText(0, Form::ncPort), "49322");
  EXPECT_EQ(f.NetworkChoiceCount(0, Form::ncMode), 3);
  // The network mode choice matches the stored Mode here: Mode=2 gives choice 2.
  EXPECT_EQ(f.NetworkChoice(0, Form::ncMode), 2);
  // The protocol choice is not the stored number. Protocol=4 shows as choice 2 here, and
  // Protocol=3 shows as choice 1 in a later test.
  EXPECT_EQ(f.NetworkChoice(0, Form::ncProtocol), 2);
  EXPECT_EQ(f.NetworkText(0, Form::ncFilledAddress), "10.0.0.5:49322");
  // The filled address column holds "ip:port" for the row but is never shown.
  EXPECT_TRUE(f.NetworkGrid()->isColumnHidden(Form::ncFilledAddress));
  for (int row = 1; row < f.NetworkRowCount(); ++row) {
    EXPECT_EQ(f.NetworkText(row, Form::ncIp), "129.0.0.0");
    EXPECT_EQ(f.NetworkText(row, Form::ncPort), "5000");
    EXPECT_FALSE(f.NetworkCellEnabled(row, Form::ncMode));
    EXPECT_FALSE(f.NetworkCellEnabled(row, Form::ncProtocol));
  }
  EXPECT_EQ(f.windowTitle().toStdString(), program.settings->ProductTitle());
  EXPECT_FALSE(f.NetworkSettingsVisible());
}

// These cases give the enabling rules. Mode 0 switches off everything except the mode cell.
// Protocol 1 switches off the baud rate. Mode 2 switches off the address, because many devices are
// searched.
TEST_F(StartScanFormTest, SerialCellsAreEnabledByModeAndProtocol) {
  const struct {
    const char* section;
    bool protocol, address, baudrate;
  } cases[] = {
      {"Mode=0\nProtocol=0\n", false, false, false},
      {"Mode=1\nProtocol=0\n", true, true, true},
      {"Mode=1\nProtocol=1\nAddress=3\n", true, true, false},
      {"Mode=2\nProtocol=0\n", true, false, true},
      {"Mode=2\nProtocol=1\n", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    Form& f = Open(std::string("[COM3]\n") + c.section, {3});
    EXPECT_TRUE(f.SerialCellEnabled(0, Form::scMode));
    EXPECT_EQ(f.SerialCellEnabled(0, Form::scProtocol), c.protocol);
    EXPECT_EQ(f.SerialCellEnabled(0, Form::scAddress), c.address);
    EXPECT_EQ(f.SerialCellEnabled(0, Form::scBaudrate), c.baudrate);
  }
  // A mode click applies the rules at once.
  Form& f = Open("[COM3]\nMode=0\n", {3});
  // Mode choice 1 stores smOneDevice and choice 2 stores smMultipleDevices. Each choice is written
  // to the entry and re-checks the cell rules at once.
  f.ChooseSerialMode(0, 1);
  EXPECT_EQ(scan->GetSerialEntry("COM3").Mode, smOneDevice);
  EXPECT_TRUE(f.SerialCellEnabled(0, Form::scAddress));
  f.ChooseSerialMode(0, 2);
  EXPECT_EQ(scan->GetSerialEntry("COM3").Mode, smMultipleDevices);
  EXPECT_FALSE(f.SerialCellEnabled(0, Form::scAddress));
}

// Switching to DIN Messbus forces address 1 and a baud rate of 9600. The baud list then holds only
// 9600, and the address list is text 3404 followed by 1 to 31, which is 32 items.
TEST_F(StartScanFormTest, SwitchingToDinMessbusResetsAddressAndBaudRate) {
  Form& f = Open("[COM3]\nMode=1\nProtocol=0\nAddress=99\nBaudrate=115200\n", {3});
  f.ChooseSerialProtocol(0, 1);
  EXPECT_EQ(f.SerialText(0, Form::scAddress), "1");
  EXPECT_EQ(f.SerialText(0, Form::scBaudrate), "9600");
  EXPECT_FALSE(f.SerialCellEnabled(0, Form::scBaudrate));
  // The record fields are in this order: mode, protocol, port (3 for COM3), baud rate, address.
  // Network entries use the same order, with the port number and the IP as an integer.
  EXPECT_EQ(scan->GetSerialEntry("COM3"), (TScanPortRec{smOneDevice, dpDMB, 3, 9600, 1}));
  QStringList dmbAddresses{QString::fromStdString(Text(3404))};
  for (int n = 1; n <= 31; ++n) dmbAddresses << QString::number(n);
  EXPECT_EQ(f.SerialItems(0, Form::scAddress), dmbAddresses);
  EXPECT_EQ(f.SerialItems(0, Form::scBaudrate), QStringList{"9600"});

  // Back to QLX: any address ("+"), 9600, baud rate editable again.
  f.ChooseSerialProtocol(0, 0);
  EXPECT_EQ(f.SerialText(0, Form::scAddress), "+");
  EXPECT_TRUE(f.SerialCellEnabled(0, Form::scBaudrate));
  EXPECT_EQ(scan->GetSerialEntry("COM3"), (TScanPortRec{smOneDevice, dpQLX, 3, 9600, 43}));
  EXPECT_EQ(f.SerialItems(0, Form::scAddress).size(), 28);
  EXPECT_EQ(f.SerialItems(0, Form::scBaudrate).size(), 6);
  // Choosing the same protocol again keeps a chosen address.
  f.ChooseSerialAddress(0, 4);  // "c"
  f.ChooseSerialProtocol(0, 0);
  EXPECT_EQ(scan->GetSerialEntry("COM3").Address, 99u);
}

TEST_F(StartScanFormTest, ChosenAddressesAndBaudRatesAreStored) {
  Form& f = Open("[COM3]\nMode=1\n[COM4]\nMode=1\nProtocol=1\nAddress=5\n", {3, 4});
  const struct {
    int row, item;
    std::uint32_t address;
  } addresses[] = {{0, 0, 42}, {0, 1, 43}, {0, 2, 97}, {0, 27, 122}, {1, 0, 42}, {1, 7, 7}, {1, 31, 31}};
  for (const auto& c : addresses) {
    f.ChooseSerialAddress(c.row, c.item);
    EXPECT_EQ(scan->GetSerialEntry(c.row == 0 ? "COM3" : "COM4").Address, c.address) << c.row << " " << c.item;
  }
  // Item 5, the last of the six baud rates, is 460800.
  f.ChooseSerialBaudrate(0, 5);
  EXPECT_EQ(scan->GetSerialEntry("COM3").Baudrate, 460800);
  EXPECT_EQ(f.SerialText(0, Form::scBaudrate), "460800");
}

// Protocol choice 1 stores dpPXTCP with port 49322 and two modes. Choice 2 keeps port 49322 and
// offers a third mode. Choice 0 stores dpKTP with port 5000.
TEST_F(StartScanFormTest, NetworkProtocolChoiceSetsThePort) {
  Form& f = Open("[10.0.0.5]\nMode=1\nProtocol=2\n");
  ASSERT_TRUE(f.NetworkCellEnabled(0, Form::ncProtocol));
  f.ChooseNetworkProtocol(0, 1);
  EXPECT_EQ(f.NetworkText(0, Form::ncPort), "49322");
  EXPECT_EQ(scan->FindNetworkEntry("10.0.0.5"), (TScanPortRec{smOneDevice, dpPXTCP, 49322, 9600, IpToInt("10.0.0.5")}));
  EXPECT_EQ(f.NetworkChoiceCount(0, Form::ncMode), 2);

  f.ChooseNetworkProtocol(0, 2);
  EXPECT_EQ(f.NetworkText(0, Form::ncPort), "49322");
  EXPECT_EQ(f.NetworkChoiceCount(0, Form::ncMode), 3);
  f.ChooseNetworkMode(0, 2);
  EXPECT_EQ(scan->FindNetworkEntry("10.0.0.5").Mode, smMultipleDevices);

  // Away from QLXTCP the third mode goes; row and entry fall back to one device.
  f.ChooseNetworkProtocol(0, 0);
  EXPECT_EQ(f.NetworkText(0, Form::ncPort), "5000");
  EXPECT_EQ(f.NetworkChoiceCount(0, Form::ncMode), 2);
  EXPECT_EQ(f.NetworkChoice(0, Form::ncMode), 1);
  EXPECT_EQ(scan->FindNetworkEntry("10.0.0.5"), (TScanPortRec{smOneDevice, dpKTP, 5000, 9600, IpToInt("10.0.0.5")}));

  // Mode 0 switches the protocol cell off.
  f.ChooseNetworkMode(0, 0);
  EXPECT_EQ(scan->FindNetworkEntry("10.0.0.5").Mode, smNoScan);
  EXPECT_FALSE(f.NetworkCellEnabled(0, Form::ncProtocol));
  EXPECT_TRUE(f.NetworkCellEnabled(0, Form::ncMode));
}

TEST_F(StartScanFormTest, TypingThePlaceholderDeletesTheEntryAndItsSection) {
  Form& f = Open("[10.0.0.5]\nMode=1\nProtocol=3\nPort=49322\n[10.0.0.6]\nMode=1\n");
  f.EditNetworkCell(0, Form::ncIp, "129.0.0.0");
  EXPECT_FALSE(scan->HasNetworkEntry("10.0.0.5"));
  EXPECT_TRUE(scan->HasNetworkEntry("10.0.0.6"));
  EXPECT_FALSE(TIniFile(ScanIniPath()).SectionExists("10.0.0.5"));
  EXPECT_TRUE(TIniFile(ScanIniPath()).SectionExists("10.0.0.6"));
  // The grid is filled anew: the remaining entry moves up.
  EXPECT_EQ(f.NetworkText(0, Form::ncIp), "10.0.0.6");
  EXPECT_EQ(f.NetworkText(1, Form::ncIp), "129.0.0.0");
  EXPECT_TRUE(program.ui.messages.empty());
}

TEST_F(StartScanFormTest, ChangingOnlyThePortKeepsModeAndProtocol) {
  Form& f = Open("[10.0.0.7]\nMode=1\nProtocol=3\nPort=49322\n");
  f.EditNetworkCell(0, Form::ncPort, "50000");
  EXPECT_EQ(scan->FindNetworkEntry("10.0.0.7"), (TScanPortRec{smOneDevice, dpPXTCP, 50000, 9600, IpToInt("10.0.0.7")}));
  EXPECT_EQ(f.NetworkText(0, Form::ncPort), "50000");
  EXPECT_EQ(f.NetworkText(0, Form::ncFilledAddress), "10.0.0.7:50000");
  EXPECT_EQ(f.NetworkChoice(0, Form::ncMode), 1);
  EXPECT_EQ(f.NetworkChoice(0, Form::ncProtocol), 1);
}

// setText stands in for the cell editor's commit. The form defers its handling to the event loop,
// so the port is still 49322 until processEvents runs.
TEST_F(StartScanFormTest, AnEditInTheGridIsHandledOnceTheEditorHasClosed) {
  Form& f = Open("[10.0.0.7]\nMode=1\nProtocol=3\nPort=49322\n");
  // What the cell editor commits: the handling waits for the event loop.
  f.NetworkGrid()->item(0, Form::ncPort)->setText("50001");
  EXPECT_EQ(scan->FindNetworkEntry("10.0.0.7").Port, 49322);
  QCoreApplication::processEvents();
  EXPECT_EQ(scan->FindNetworkEntry("10.0.0.7").Port, 50001);
  EXPECT_EQ(f.NetworkText(0, Form::ncFilledAddress), "10.0.0.7:50001");
}

// A new IP is not a rename. The old section is deleted and the new entry starts unsearched:
// smNoScan, dpKTP, baud rate 0. It keeps the row's port, 49322 here, or the placeholder port 5000
// in an empty row.
TEST_F(StartScanFormTest, ANewAddressReplacesTheEntryWithANewOne) {
  Form& f = Open("[10.0.0.7]\nMode=1\nProtocol=3\nPort=49322\n");
  // Another IP: the old entry and its section go, a new KTP entry (not searched) comes.
  f.EditNetworkCell(0, Form::ncIp, "10.0.0.8");
  EXPECT_FALSE(scan->HasNetworkEntry("10.0.0.7"));
  EXPECT_FALSE(TIniFile(ScanIniPath()).SectionExists("10.0.0.7"));
  EXPECT_EQ(scan->FindNetworkEntry("10.0.0.8"), (TScanPortRec{smNoScan, dpKTP, 49322, 0, IpToInt("10.0.0.8")}));
  // Typed into an empty row, a valid address adds an entry.
  f.EditNetworkCell(1, Form::ncIp, "192.168.0.30");
  EXPECT_EQ(scan->FindNetworkEntry("192.168.0.30"), (TScanPortRec{smNoScan, dpKTP, 5000, 0, IpToInt("192.168.0.30")}));
  EXPECT_EQ(f.NetworkText(1, Form::ncIp), "192.168.0.30");
  EXPECT_TRUE(f.NetworkCellEnabled(1, Form::ncMode));
  // The address of another row is refused: one address, one entry.
  f.EditNetworkCell(1, Form::ncIp, "10.0.0.8");
  EXPECT_EQ(f.NetworkText(1, Form::ncIp), "192.168.0.30");
  EXPECT_TRUE(scan->HasNetworkEntry("192.168.0.30"));
  EXPECT_EQ(scan->Count(), 2);
}

TEST_F(StartScanFormTest, InvalidAddressRemovesAnExistingEntryAndIsUndoneInAnEmptyRow) {
  Form& f = Open("[10.0.0.5]\nMode=1\n");
  // This answer is queued so the scripted UI can return mrOK when the error message is shown.
  program.ui.messageAnswers.push_back(mrOK);
  // An invalid IP over an existing entry shows error 5076, deletes the entry and its section, and
  // turns the row back into a placeholder.
  f.EditNetworkCell(0, Form::ncIp, "256.1.1.1");
  EXPECT_EQ(MessageIds(), std::vector<int>{5076});
  EXPECT_EQ(program.ui.messages[0].kind, mkError);
  EXPECT_FALSE(scan->HasNetworkEntry("10.0.0.5"));
  EXPECT_FALSE(TIniFile(ScanIniPath()).SectionExists("10.0.0.5"));
  EXPECT_EQ(f.NetworkText(0, Form::ncIp), "129.0.0.0");

  // An empty row: the typing is simply undone.
  f.EditNetworkCell(1, Form::ncIp, "1.2.3");
  EXPECT_EQ(f.NetworkText(1, Form::ncIp), "129.0.0.0");
  EXPECT_EQ(f.NetworkText(1, Form::ncPort), "5000");
  f.EditNetworkCell(1, Form::ncPort, "80");  // not a valid TCP port
  EXPECT_EQ(f.NetworkText(1, Form::ncPort), "5000");
  EXPECT_EQ(MessageIds().size(), 1u);
  EXPECT_EQ(scan->Count(), 0);
}

// Start with no active entry shows error 3410. The window stays open, the result stays
// kResultCancelled and no scan begins.
TEST_F(StartScanFormTest, StartWithNothingActiveShowsAMessageAndStaysOpen) {
  Form& f = Open("[COM3]\nMode=0\n[10.0.0.5]\nMode=0\n", {3});
  f.show();
  f.StartScanClicked();
  EXPECT_EQ(MessageIds(), std::vector<int>{3410});
  EXPECT_EQ(program.ui.messages[0].kind, mkError);
  EXPECT_TRUE(f.isVisible());
  EXPECT_FALSE(manager->IsScanning());
  EXPECT_TRUE(f.StartVisible());
  EXPECT_EQ(f.ResultCode(), Form::kResultCancelled);
}

// Values no scan can work with are named in one message before anything is
// sent; the window stays open and the file keeps the values as written.
TEST_F(StartScanFormTest, StartWithValuesNoScanCanUseNamesThemAndSendsNothing) {
  // Each bad value gives one line, "<entry>, <key>=<value>: " followed by its text, under the
  // heading Text(2470). For example, a port of 70000 gets text 2474, and modes 9 and x both get
  // 2471. In the last case the network line comes before the serial line.
  const struct {
    const char* ini;
    std::vector<std::string> lines;
  } cases[] = {
      {"[COM3]\nMode=1\nAddress=4294967295\n", {"COM3, Address=4294967295: " + Text(2472)}},
      {"[COM3]\nMode=1\nProtocol=1\nAddress=0\n", {"COM3, Address=0: " + Text(2473)}},
      {"[COM3]\nMode=9\n[COM4]\nMode=1\nAddress=97\n", {"COM3, Mode=9: " + Text(2471)}},
      {"[COM4]\nMode=1\nAddress=97\n[10.0.0.5]\nMode=1\nProtocol=4\nPort=70000\n",
       {"10.0.0.5, Port=70000: " + Text(2474)}},
      {"[COM3]\nMode=1\nAddress=200\n[10.0.0.5]\nMode=x\nProtocol=4\n",
       {"10.0.0.5, Mode=x: " + Text(2471), "COM3, Address=200: " + Text(2472)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    // The fixture is shared by all cases, so messages from the last round are cleared first.
    program.ui.messages.clear();
    Form& f = Open(c.ini, {3, 4});
    f.show();
    f.StartScanClicked();
    std::string expected = Text(2470);
    for (const std::string& line : c.lines) expected += "\n" + line;
    ASSERT_EQ(program.ui.messages.size(), 1u);
    EXPECT_EQ(program.ui.messages[0].text, expected);
    EXPECT_EQ(program.ui.messages[0].kind, mkError);
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(manager->IsScanning());
    EXPECT_TRUE(f.StartVisible());
    EXPECT_TRUE(links.Calls().empty()) << "nothing was sent";
    // The file is compared byte for byte with what was written, so Start neither fixed nor rewrote
    // anything.
    EXPECT_EQ(program.folder.Read("INIFiles/scan.ini"), c.ini) << "the file keeps what the user wrote";
  }
}

// A value the user sets anew in the grid replaces a bad one: the scan starts.
TEST_F(StartScanFormTest, ChoosingAModeInTheGridClearsABadModeFromTheFile) {
  Form& f = Open("[COM3]\nMode=9\n", {3});
  // An unreadable mode is shown as no scan, text 3100.
  EXPECT_EQ(f.SerialText(0, Form::scMode).toStdString(), Text(3100)) << "shown as no scan";
  f.ChooseSerialMode(0, 1);
  f.ChooseSerialAddress(0, 3);  // "b"
  f.show();
  f.StartScanClicked();
  EXPECT_TRUE(program.ui.messages.empty());
  EXPECT_TRUE(manager->IsScanning());
  // The scan is stopped before the next test, so the fixture teardown does not meet a running
  // thread.
  manager->KillThread();
}

TEST_F(StartScanFormTest, StartRunsTheScanClosesAndTheTimerShowsStartWhenItEnds) {
  Form& f = Open("[COM3]\nMode=0\n", {3});
  f.ChooseSerialMode(0, 1);
  f.ChooseSerialAddress(0, 3);  // "b"
  f.show();
  // A successful Start hides the window, sets kResultDone both in ResultCode and in the dialog
  // result, shows Stop and starts the search timer.
  f.StartScanClicked();
  EXPECT_TRUE(manager->IsScanning());
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.ResultCode(), Form::kResultDone);
  EXPECT_EQ(f.result(), Form::kResultDone);
  EXPECT_TRUE(f.StopVisible());
  EXPECT_FALSE(f.StartVisible());
  EXPECT_TRUE(f.SearchTimerActive());
  // The scan reads what the grid set.
  EXPECT_EQ(TIniFile(ScanIniPath()).ReadInteger("COM3", "Address", 0), 98);

  // A timer tick during a scan changes neither button.
  f.SearchTimerTick();  // still scanning: nothing changes
  EXPECT_TRUE(f.StopVisible());
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // The dispatcher is pumped in 20 ms steps until the manager reports state 100. The 20-second
  // deadline stops the loop from hanging if that state is never reached.
  while (manager->ScanState() != 100 && std::chrono::steady_clock::now() < deadline) {
    dispatcher.WaitAndProcessMessages(20ms);
  }
  ASSERT_EQ(manager->ScanState(), 100);
  // The scripted links must have received an info call for address "b" on COM3, the address the
  // grid stored as 98.
  EXPECT_FALSE(links.CallsStartingWith("info QLX COM3 b").empty());
  manager->StopScan();
  // The first tick after the scan has stopped shows Start, hides Stop and stops the timer.
  f.SearchTimerTick();
  EXPECT_TRUE(f.StartVisible());
  EXPECT_FALSE(f.StopVisible());
  EXPECT_FALSE(f.SearchTimerActive());
}

TEST_F(StartScanFormTest, StopEndsARunningScanAsAborted) {
  Form& f = Open("[COM3]\nMode=2\n", {3});
  // The scan is started on the manager, not through the form. Opening the form again shows it the
  // running scan, so Stop is offered.
  ASSERT_TRUE(manager->StartScan());
  f.Open();  // opened while a scan runs: Stop is offered
  EXPECT_TRUE(f.StopVisible());
  // Stop marks the scan as aborted, ends it, puts Start back and stops the search timer.
  f.StopScanClicked();
  EXPECT_TRUE(manager->Aborted);
  EXPECT_FALSE(manager->IsScanning());
  EXPECT_TRUE(f.StartVisible());
  EXPECT_FALSE(f.SearchTimerActive());
}

// With two active network entries the network settings button is shown. A running scan switches it
// off when the form opens, and a click while scanning returns without a message. Stop switches it
// on again.
TEST_F(StartScanFormTest, GatewayNetworkSettingsWaitForARunningScan) {
  Form& f = Open("[COM3]\nMode=2\n[10.0.0.5]\nMode=1\n[10.0.0.6]\nMode=1\n", {3});
  auto* button = f.findChild<QPushButton*>("IpSettingsAdvGlowButton");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(f.NetworkSettingsVisible());
  EXPECT_TRUE(button->isEnabled());
  ASSERT_TRUE(manager->StartScan());
  f.Open();
  EXPECT_FALSE(button->isEnabled()) << "the scan talks to the network library";
  f.NetworkSettingsClicked();  // returns at once: no window opens while scanning
  EXPECT_TRUE(program.ui.messages.empty());
  f.StopScanClicked();
  EXPECT_TRUE(button->isEnabled());
}

TEST_F(StartScanFormTest, ClosingKeepsCheckBoxPlacementAndScanSettings) {
  program.settings->SetShowScanDialog(true);
  Form& f = Open("[COM3]\nMode=0\n", {3});
  EXPECT_TRUE(f.ShowOnStartChecked());
  f.SetShowOnStartChecked(false);
  f.ChooseSerialMode(0, 2);
  f.resize(700, 450);
  // Closing through the main window keeps the check box, the scan settings (Mode 2 in scan.ini)
  // and the 700 by 450 placement, and the result is kResultDone.
  f.MainWindowClicked();
  EXPECT_EQ(f.ResultCode(), Form::kResultDone);
  EXPECT_FALSE(program.settings->ShowScanDialog());
  EXPECT_EQ(TIniFile(ScanIniPath()).ReadInteger("COM3", "Mode", 0), 2);
  const TFormPlacement placement = program.settings->RestoreFormPlacement(Form::kFormName);
  EXPECT_EQ(placement.Width, 700);
  EXPECT_EQ(placement.Height, 450);

  // Opened again: the kept size and check box; closed any other way: 200.
  f.Open();
  EXPECT_EQ(f.width(), 700);
  EXPECT_FALSE(f.ShowOnStartChecked());
  EXPECT_EQ(f.ResultCode(), Form::kResultCancelled);
  f.reject();
  EXPECT_EQ(f.result(), Form::kResultCancelled);
}

TEST_F(StartScanFormTest, LayoutFollowsTheWindowSize) {
  // The grid of the active page is laid out for the window's size.
  Form& f = Open("[COM3]\nMode=1\n", {3});
  f.show();
  f.resize(800, 500);
  const QTableWidget* serial = f.SerialGrid();
  const int port = ColumnNeed(*serial, Form::scPort, 70);
  const int address = ColumnNeed(*serial, Form::scAddress, 70);
  const int baudrate = ColumnNeed(*serial, Form::scBaudrate, 70);
  const int rest = serial->viewport()->width() - port - address - baudrate;
  EXPECT_GT(rest, 100);
  EXPECT_EQ(serial->columnWidth(Form::scPort), port);
  // The fixed columns keep their needed widths, and Mode and Protocol share the rest. For example,
  // with rest = 400, Mode gets 223 and Protocol gets 400 - 223 - 4 = 173.
  EXPECT_EQ(serial->columnWidth(Form::scMode), rest / 2 + 23);
  EXPECT_EQ(serial->columnWidth(Form::scProtocol), rest - (rest / 2 + 23) - 4);
  EXPECT_EQ(serial->columnWidth(Form::scAddress), address);
  EXPECT_EQ(serial->columnWidth(Form::scBaudrate), baudrate);
  // Serial rows are three default rows high minus 3. The header is one and a half default rows
  // high.
  EXPECT_EQ(serial->rowHeight(0), 3 * serial->verticalHeader()->defaultSectionSize() - 3);
  EXPECT_EQ(serial->horizontalHeader()->height(), serial->verticalHeader()->defaultSectionSize() * 3 / 2);
  EXPECT_GE(f.minimumWidth(), 500);
  EXPECT_GE(f.minimumHeight(), 300);
  f.close();

  Form& n = Open("[10.0.0.5]\nMode=1\n");
  n.show();
  n.resize(760, 480);
  const QTableWidget* network = n.NetworkGrid();
  const int ip = ColumnNeed(*network, Form::ncIp, 140);
  const int networkPort = ColumnNeed(*network, Form::ncPort, 70);
  EXPECT_EQ(network->columnWidth(Form::ncIp), ip);
  EXPECT_EQ(network->columnWidth(Form::ncPort), networkPort);
  // On the network page, Mode and Protocol each get half of what IP and Port leave. Integer
  // division drops an odd pixel, so a remainder of 401 gives 200 each.
  EXPECT_EQ(network->columnWidth(Form::ncMode), (network->viewport()->width() - ip - networkPort) / 2);
  EXPECT_EQ(network->columnWidth(Form::ncProtocol), (network->viewport()->width() - ip - networkPort) / 2);
}

// A new user's window (no placement yet) shows every column of both grids
// whole: each as wide as its header text and its cells, all within the grid.
TEST_F(StartScanFormTest, AtItsDefaultSizeEveryColumnShowsItsHeaderAndCellsWhole) {
  for (const bool networkPage : {false, true}) {
    SCOPED_TRACE(networkPage ? "network page" : "serial page");
    // Emptying the program's ini file each round removes the placement saved by the previous
    // round, so the window opens at its default size.
    program.folder.Write("INIFiles/Quorta.ini", "");  // no placement of the last round
    Form& f = Open(networkPage ? "[10.0.0.5]\nMode=1\nProtocol=4\n[10.0.0.6]\nMode=1\n" : "[COM3]\nMode=1\n",
                   {3, 4});
    ASSERT_FALSE(TIniFile(program.settings->IniFileName()).ValueExists(Form::kFormName, "Width"));
    ASSERT_EQ(f.NetworkPageActive(), networkPage);
    f.show();
    // Waiting until the window is exposed makes sure the layout has been applied before any widths
    // are read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const QTableWidget* grid = networkPage ? f.NetworkGrid() : f.SerialGrid();
    ASSERT_GT(grid->rowCount(), 0);
    int total = 0;
    for (int column = 0; column < grid->columnCount(); ++column) {
      // Hidden columns, such as the filled address, are skipped and not counted in the total.
      if (grid->isColumnHidden(column)) continue;
      const int width = grid->columnWidth(column);
      total += width;
      const QString title = grid->horizontalHeaderItem(column)->text();
      EXPECT_GE(width, grid->horizontalHeader()->sectionSizeHint(column)) << title.toStdString();
      EXPECT_GT(width, grid->horizontalHeader()->fontMetrics().horizontalAdvance(title)) << title.toStdString();
      for (int row = 0; row < grid->rowCount(); ++row) {
        if (const QWidget* cell = grid->cellWidget(row, column)) {
          EXPECT_GE(width, cell->sizeHint().width()) << title.toStdString() << " row " << row;
        }
      }
    }
    EXPECT_LE(total, grid->viewport()->width()) << "no column is cut off at the right";
    f.close();
  }
}

TEST_F(StartScanFormTest, ModalRunEndsThroughMainWindow) {
  Open("[COM3]\nMode=0\n", {3});
  // The click ends the modal loop with kResultDone. If it does not, the later reject ends the loop
  // with kResultCancelled and the expectation fails.
  QTimer::singleShot(20, [this] { form->MainWindowClicked(); });
  QTimer::singleShot(10000, [this] { form->reject(); });  // never hangs
  EXPECT_EQ(form->Execute(), Form::kResultDone);
}

}  // namespace
}  // namespace quorta
