// Scan settings: IP conversion and validity, scan.ini loading and saving with
// the present COM ports, the entry operations, counters and the two grids.

#include "tests/acquisition/AcquisitionFixture.h"
#include "platform/IniFile.h"
#include "tests/support/TempDir.h"
#include "acquisition/ScanManager.h"
#include "acquisition/ScanSettings.h"
#include "platform/MainThreadDispatcher.h"
#include "tests/acquisition/ScriptedLinks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace quorta {
namespace {

using testing::AcquisitionFixture;

// Tests TScanSettings and the free IP helpers. Each fixture test writes scan.ini into a temporary
// directory, builds the settings over a list of present COM port numbers returned by a lambda, and
// loads the file before checking the entries. Entries are TScanPortRec values compared field by
// field in the order mode, protocol, port, baud rate and address. Serial entries of present ports
// come first in port order, followed by network sections in file order. Later tests save, edit,
// delete and replace entries, check the problem list that stops a scan manager from starting, and
// check the rows of the serial and network grids.
TEST(IpConversion, IpToIntAndValidity) {
  const struct {
    const char* text;
    std::uint32_t value;
    bool valid;
  } cases[] = {
      {"192.168.0.10", 0xC0A8000Au, true},
      {"255.255.255.255", 0xFFFFFFFFu, true},
      {"0.0.1.0", 256u, true},
      {"0.0.0.7", 7u, false},          // 0.0.0.x is not an address
      {"1.2.3", 0u, false},            // only two dots
      {"1.2.3.4.5", 0u, false},        // four dots
      {"256.1.1.1", 0u, false},        // a part above 255
      {"1.-1.1.1", 0u, false},         // negative counts as above 255 unsigned
      {"1.x.1.1", 0u, false},          // unreadable part
      {"10..1.1", 0u, false},          // empty part
      {"", 0u, false},
  };
  for (const auto& c : cases) {
    // Streaming c.text names the failing case, because otherwise the loop reports only the values.
    EXPECT_EQ(IpToInt(c.text), c.value) << c.text;
    EXPECT_EQ(IsValidIp(c.text), c.valid) << c.text;
  }
  EXPECT_EQ(IntToIp(0xC0A8000Au), "192.168.0.10");
  EXPECT_EQ(IntToIp(0), "0.0.0.0");
  EXPECT_EQ(IntToIp(IpToInt("10.20.30.40")), "10.20.30.40");
}

// A TCP port is valid from 1024 to 65535 inclusive. IsValidIpAndPort needs a valid address, a
// colon and a valid port, so each of these fails: a missing port, port 80, a 0.0.0.x host and a
// non-numeric port.
TEST(IpConversion, PortAndIpPortValidity) {
  EXPECT_FALSE(IsValidTcpPort(1023));
  EXPECT_TRUE(IsValidTcpPort(1024));
  EXPECT_TRUE(IsValidTcpPort(65535));
  EXPECT_FALSE(IsValidTcpPort(65536));
  EXPECT_TRUE(IsValidIpAndPort("10.0.0.5:5000"));
  EXPECT_FALSE(IsValidIpAndPort("10.0.0.5:80"));
  EXPECT_FALSE(IsValidIpAndPort("10.0.0.5"));
  EXPECT_FALSE(IsValidIpAndPort("0.0.0.5:5000"));
  EXPECT_FALSE(IsValidIpAndPort("10.0.0.5:50x0"));
}

// The tests rely on AcquisitionFixture for Settings(), the temporary dir and ScanIni(), the path
// that LoadFromFile and SaveToFile are given.
class ScanSettingsTest : public ::testing::Test, protected AcquisitionFixture {
 protected:
  // The port list is stored in a member so the lambda returns it each time the settings ask.
  // Replacing scan destroys the earlier settings, so a reference returned by an earlier Make or
  // Load must not be used afterwards.
  TScanSettings& Make(std::vector<int> ports) {
    presentPorts = std::move(ports);
    scan = std::make_unique<TScanSettings>(Settings(), [this] { return presentPorts; });
    return *scan;
  }
  // The ini text is written before the settings are built so LoadFromFile reads it. A failed load
  // is recorded as a non-fatal failure, and the settings are still returned.
  TScanSettings& Load(const std::string& iniText, std::vector<int> ports) {
    dir.Write("INIFiles/scan.ini", iniText);
    TScanSettings& s = Make(std::move(ports));
    EXPECT_TRUE(s.LoadFromFile(ScanIni()));
    return s;
  }

  std::vector<int> presentPorts;
  std::unique_ptr<TScanSettings> scan;
};

// With no scan.ini on disk, LoadFromFile still succeeds and creates the file. Each present port
// gets a default entry: no scan, protocol 0, 9600 baud and address 43, which AddressText shows as
// '+'.
TEST_F(ScanSettingsTest, MissingFileIsCreatedAndEveryPresentPortGetsDefaults) {
  TScanSettings& s = Make({5, 3, 3, 0});
  ASSERT_TRUE(s.LoadFromFile(ScanIni()));
  EXPECT_TRUE(std::filesystem::exists(ScanIni()));
  ASSERT_EQ(s.Count(), 2);  // sorted, duplicates and 0 dropped
  EXPECT_EQ(s.GetEntry(0), (TScanPortRec{0, 0, 3, 9600, 43}));
  EXPECT_EQ(s.GetEntry(1), (TScanPortRec{0, 0, 5, 9600, 43}));
}

// A path inside a missing folder makes both load and save return false. The present ports are
// still listed with defaults, so the list can be used unsaved.
TEST_F(ScanSettingsTest, FileThatCannotBeCreatedStillListsThePresentPorts) {
  TScanSettings& s = Make({3});
  EXPECT_FALSE(s.LoadFromFile(dir.File("no/such/folder/scan.ini")));
  EXPECT_EQ(s.Entries(), (std::vector<TScanPortRec>{{0, 0, 3, 9600, 43}}));
  EXPECT_FALSE(s.SaveToFile(dir.File("no/such/folder/scan.ini")));
}

// Section names match ports without regard to case, so [com3] fills COM3. [COM9] is dropped
// because port 9 is not present, and COM4 has no section and gets defaults.
TEST_F(ScanSettingsTest, SerialSectionsMatchPresentPortsIgnoringCase) {
  TScanSettings& s = Load(
      "[com3]\nMode=2\nProtocol=1\nBaudrate=19200\nAddress=7\nPort=99\n"
      "[COM9]\nMode=1\n",
      {3, 4});
  ASSERT_EQ(s.Count(), 2);
  EXPECT_EQ(s.GetEntry(0), (TScanPortRec{2, 1, 3, 19200, 7}));  // Port from the name, not the key
  EXPECT_EQ(s.GetEntry(1), (TScanPortRec{0, 0, 4, 9600, 43}));
  EXPECT_EQ(s.SerialCount(), 2);
}

TEST_F(ScanSettingsTest, NetworkSectionsFollowTheirProtocolRules) {
  TScanSettings& s = Load(
      "[10.0.0.1]\nMode=1\nProtocol=2\nPort=1234\n"     // KTP always 5000
      "[10.0.0.2]\nMode=1\nProtocol=3\n"                // PXTCP without Port: 49322
      "[10.0.0.3]\nMode=2\nProtocol=3\nPort=6000\n"     // mode 2 only for QLXTCP
      "[10.0.0.4]\nMode=2\nProtocol=4\nPort=6001\n"
      "[10.0.0.5]\n"                                    // all defaults
      "[0.0.0.9]\nMode=1\n"                             // not an address: ignored
      "[printer]\nMode=1\n",
      {});
  ASSERT_EQ(s.Count(), 5);
  EXPECT_EQ(s.GetEntry(0), (TScanPortRec{1, 2, 5000, 9600, IpToInt("10.0.0.1")}));
  EXPECT_EQ(s.GetEntry(1), (TScanPortRec{1, 3, 49322, 9600, IpToInt("10.0.0.2")}));
  EXPECT_EQ(s.GetEntry(2), (TScanPortRec{0, 3, 6000, 9600, IpToInt("10.0.0.3")}));
  EXPECT_EQ(s.GetEntry(3), (TScanPortRec{2, 4, 6001, 9600, IpToInt("10.0.0.4")}));
  EXPECT_EQ(s.GetEntry(4), (TScanPortRec{0, 2, 5000, 9600, IpToInt("10.0.0.5")}));
  EXPECT_EQ(s.SerialCount(), 0);
  EXPECT_EQ(s.ActiveNetworkCount(), 3);
}

// Each bad value falls back on its own. COM3 loses mode 9, protocol 3, the unreadable baud rate
// and the negative address. COM4 loses mode -1 and the address that needs 33 bits, while COM5's
// 4294967295 still fits and stays. In the network section, protocol 0 becomes 2 with port 5000,
// and mode 5 becomes 0.
TEST_F(ScanSettingsTest, BadValuesFallBackToSafeOnes) {
  TScanSettings& s = Load(
      "[COM3]\nMode=9\nProtocol=3\nBaudrate=fast\nAddress=-5\n"  // not a serial protocol, mode above 7
      "[COM4]\nMode=-1\nAddress=4294967296\n"                     // address beyond 32 bits
      "[COM5]\nMode=1\nAddress=4294967295\n"
      "[10.0.0.1]\nMode=5\nProtocol=0\n"                          // a serial protocol in a network section
      "garbage line without section\n",
      {3, 4, 5});
  ASSERT_EQ(s.Count(), 4);
  EXPECT_EQ(s.GetEntry(0), (TScanPortRec{0, 0, 3, 9600, 43}));
  EXPECT_EQ(s.GetEntry(1), (TScanPortRec{0, 0, 4, 9600, 43}));
  EXPECT_EQ(s.GetEntry(2), (TScanPortRec{1, 0, 5, 9600, 4294967295u}));
  EXPECT_EQ(s.GetEntry(3), (TScanPortRec{0, 2, 5000, 9600, IpToInt("10.0.0.1")}));
}

// Every value the scan window can set, and those a scan walks past (the
// address of a whole-bus search, the port of a sensor on its fixed port),
// raise no problem: a valid scan.ini scans as before.
TEST_F(ScanSettingsTest, ValuesAScanCanUseRaiseNoProblem) {
  // Problems are raised only for values a scan would use. So these pass: 42 and 4294967295 as
  // addresses, DMB addresses 1 and 31, ports that protocols 2 and 3 override, and a port outside
  // 1..65535 on an entry in mode 0.
  const char* const files[] = {
      "[COM3]\nMode=1\nAddress=97\n[COM4]\nMode=1\nAddress=122\n[COM5]\nMode=1\nAddress=43\n",
      "[COM3]\nMode=1\nAddress=42\n[COM4]\nMode=1\nProtocol=1\nAddress=1\n[COM5]\nMode=1\nProtocol=1\nAddress=31\n",
      "[COM3]\nMode=1\nProtocol=1\nAddress=42\n[COM4]\nMode=2\nAddress=4294967295\n[COM5]\nMode=0\nAddress=7\n",
      "[COM3]\n[10.0.0.1]\nMode=1\nProtocol=2\nPort=99999\n[10.0.0.2]\nMode=1\nProtocol=3\nPort=0\n",
      "[10.0.0.3]\nMode=2\nProtocol=4\nPort=1\n[10.0.0.4]\nMode=1\nProtocol=4\nPort=65535\n"
      "[10.0.0.5]\nMode=0\nProtocol=4\nPort=70000\n[10.0.0.6]\nMode=2\nProtocol=2\n",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    TScanSettings& s = Load(file, {3, 4, 5});
    // Comparing with an empty vector prints every unexpected problem on failure, and the joined
    // text must be empty too.
    EXPECT_EQ(s.ScanProblems(), std::vector<std::string>{});
    EXPECT_EQ(s.ScanProblemsText(), "");
  }
}

// The problems name place, key and value as written; the entries keep the
// values they were read with (a bad mode reads as no scan).
TEST_F(ScanSettingsTest, ValuesNoScanCanUseAreNamedAsWritten) {
  // Surrounding spaces are trimmed from ' 9 ' before it is judged. Mode 9 still reads as no scan,
  // while COM4's and COM5's addresses stay in their entries although both are listed as problems.
  TScanSettings& s = Load(
      "[COM3]\nMode= 9 \n[COM4]\nMode=1\nAddress=4294967295\n[COM5]\nMode=1\nProtocol=1\nAddress=32\n"
      "[10.0.0.1]\nMode=-1\n[10.0.0.2]\nMode=1\nProtocol=4\nPort=65536\n",
      {3, 4, 5});
  EXPECT_EQ(s.GetEntry(0).Mode, smNoScan);
  EXPECT_EQ(s.GetEntry(1).Address, 4294967295u);
  // The mode problems of serial and network sections come first, then the address problems, then
  // the port problem. Each message ends with a text looked up by number.
  const std::vector<std::string> expected = {"COM3, Mode=9: " + Text(2471), "10.0.0.1, Mode=-1: " + Text(2471),
                                             "COM4, Address=4294967295: " + Text(2472),
                                             "COM5, Address=32: " + Text(2473), "10.0.0.2, Port=65536: " + Text(2474)};
  EXPECT_EQ(s.ScanProblems(), expected);
  // The joined text starts with a heading line of its own before the problems.
  EXPECT_EQ(s.ScanProblemsText().substr(0, Text(2470).size() + 1), Text(2470) + "\n");

  // The user sets the entries anew: what was set replaces the bad values.
  TScanPortRec com3 = s.GetSerialEntry("COM3");
  com3.Mode = smMultipleDevices;
  s.UpdateSerialEntry(com3);
  TScanPortRec com4 = s.GetSerialEntry("COM4");
  // 'c' is a QLX address from a to z, so it replaces the flagged 32-bit value.
  com4.Address = 'c';
  s.UpdateSerialEntry(com4);
  s.DeleteNetworkEntry(ScanIni(), "10.0.0.1");
  TScanPortRec gateway = s.FindNetworkEntry("10.0.0.2");
  gateway.Port = 49322;
  s.UpdateNetworkEntry(gateway);
  // Only COM5's DMB address 32 was left unedited, so it is the one problem left.
  EXPECT_EQ(s.ScanProblems(), std::vector<std::string>{"COM5, Address=32: " + Text(2473)});

  // And a scan manager refuses to start on them.
  testing::TScriptedLinks links;
  TLoopDispatcher dispatcher;
  TScanManager manager(Settings(), s, TScanEnvironment{&links, &dispatcher, 0, std::chrono::milliseconds(0)});
  // The problems are checked before any link is touched, so the scripted links record no call at
  // all.
  EXPECT_FALSE(manager.StartScan());
  EXPECT_FALSE(manager.IsScanning());
  EXPECT_TRUE(links.Calls().empty()) << "nothing was sent";
}

// COM7 is not present and yields no entry, yet its section survives the save, as does [custom].
// Each network entry's address is written as the integer from IpToInt.
TEST_F(ScanSettingsTest, SaveAndLoadRoundTripKeepsForeignSections) {
  TScanSettings& s = Load("[COM7]\nMode=1\nProtocol=0\nAddress=99\n; a note\n[custom]\nkey=value\n", {3});
  ASSERT_EQ(s.Count(), 1);
  ASSERT_TRUE(s.AddNetworkEntry("10.1.2.3", "49322"));
  TScanPortRec net = s.FindNetworkEntry("10.1.2.3");
  net.Mode = 2;
  net.Protocol = 4;
  s.UpdateNetworkEntry(net);
  TScanPortRec serial = s.GetSerialEntry("COM3");
  serial.Mode = 1;
  serial.Address = 98;
  s.UpdateSerialEntry(serial);
  ASSERT_TRUE(s.SaveToFile(ScanIni()));

  const TIniFile ini(ScanIni());
  EXPECT_EQ(ini.ReadInteger("COM7", "Mode", -1), 1) << "a port that is not present keeps its section";
  EXPECT_EQ(ini.ReadString("custom", "key", ""), "value");
  EXPECT_EQ(ini.ReadString("10.1.2.3", "Address", ""), std::to_string(IpToInt("10.1.2.3")));
  EXPECT_EQ(ini.ReadInteger("COM3", "Port", 0), 3);

  // New settings over the same ports read back equal entries, so every field that was written is
  // read again.
  TScanSettings again(Settings(), [] { return std::vector<int>{3}; });
  ASSERT_TRUE(again.LoadFromFile(ScanIni()));
  EXPECT_EQ(again.Entries(), s.Entries());
}

TEST_F(ScanSettingsTest, EntryLookupsAndTheirDefaults) {
  TScanSettings& s = Load("[COM3]\nMode=2\n[10.0.0.1]\nMode=1\nProtocol=3\nPort=6000\n", {3});
  // An index out of range, negative or past the end, returns a default serial record on port 1.
  EXPECT_EQ(s.GetEntry(-1), (TScanPortRec{0, 0, 1, 9600, 43}));
  EXPECT_EQ(s.GetEntry(2), (TScanPortRec{0, 0, 1, 9600, 43}));
  EXPECT_EQ(s.GetSerialEntry("COM3"), (TScanPortRec{2, 0, 3, 9600, 43}));
  // The port number is taken from after "COM". A port with no entry gets defaults, and text
  // without a number gives port 0.
  EXPECT_EQ(s.GetSerialEntry("COM8"), (TScanPortRec{0, 0, 8, 9600, 43}));
  EXPECT_EQ(s.GetSerialEntry("COMx"), (TScanPortRec{0, 0, 0, 9600, 43}));
  EXPECT_EQ(s.GetSerialEntry(""), (TScanPortRec{0, 0, 0, 9600, 43}));
  EXPECT_EQ(s.FindNetworkEntry("10.0.0.1"), (TScanPortRec{1, 3, 6000, 9600, IpToInt("10.0.0.1")}));
  // A network lookup that matches nothing returns protocol 2, port 5000, and zero baud and
  // address. Loaded network entries carry 9600 baud instead.
  EXPECT_EQ(s.FindNetworkEntry("10.0.0.2"), (TScanPortRec{0, 2, 5000, 0, 0}));
  EXPECT_EQ(s.FindNetworkEntry("bad"), (TScanPortRec{0, 2, 5000, 0, 0}));
  EXPECT_TRUE(s.HasNetworkEntry("10.0.0.1"));
  EXPECT_FALSE(s.HasNetworkEntry("10.0.0.2"));
}

TEST_F(ScanSettingsTest, NetworkEntriesAreAddedOnlyWhenValidAndDeletedWithTheirSection) {
  TScanSettings& s = Load("[10.0.0.1]\nMode=1\n[10.0.0.2]\nMode=1\n", {});
  // The add is refused for a bad address, port 80 or an empty port.
  EXPECT_FALSE(s.AddNetworkEntry("10.0.0.300", "5000"));
  EXPECT_FALSE(s.AddNetworkEntry("10.0.0.3", "80"));
  EXPECT_FALSE(s.AddNetworkEntry("10.0.0.3", ""));
  ASSERT_TRUE(s.AddNetworkEntry("10.0.0.1", "5001"));  // a second entry of the same address
  ASSERT_EQ(s.Count(), 3);
  // Added entries go to the end with mode 0, protocol 2 and baud 0.
  EXPECT_EQ(s.GetEntry(2), (TScanPortRec{0, 2, 5001, 0, IpToInt("10.0.0.1")}));

  s.DeleteNetworkEntry(ScanIni(), "10.0.0.1");
  ASSERT_EQ(s.Count(), 1);
  EXPECT_EQ(s.GetEntry(0).Address, IpToInt("10.0.0.2"));
  EXPECT_FALSE(TIniFile(ScanIni()).SectionExists("10.0.0.1"));

  TScanPortRec moved{1, 4, 49322, 0, IpToInt("10.0.0.9")};
  // The record is replaced in place. Because the new address differs, the old section is removed
  // from the file.
  s.ReplaceNetworkEntry(ScanIni(), "10.0.0.2", moved);
  EXPECT_EQ(s.GetEntry(0), moved);
  EXPECT_FALSE(TIniFile(ScanIni()).SectionExists("10.0.0.2"));
  s.ReplaceNetworkEntry(ScanIni(), "10.0.0.77", TScanPortRec{});  // no such entry: nothing changes
  EXPECT_EQ(s.GetEntry(0), moved);
}

TEST_F(ScanSettingsTest, CountersAndReachability) {
  TScanSettings& s = Load("[COM3]\nMode=1\nAddress=97\n[COM4]\nMode=0\n[10.0.0.1]\nMode=1\n", {3, 4});
  // ActiveCount counts entries with a nonzero mode across serial and network entries. SerialCount
  // counts every serial entry, whatever its mode.
  EXPECT_EQ(s.ActiveCount(), 2);
  EXPECT_EQ(s.SerialCount(), 2);
  EXPECT_EQ(s.ActiveSerialCount(), 1);
  EXPECT_EQ(s.ActiveNetworkCount(), 1);

  // For a serial record to be reachable, its port needs an entry. Protocol 0 then needs a to z or
  // '+' (43) but not '*' (42), and protocol 1 needs 1..31. A network record needs no entry, only a
  // port of at least 1024 and a valid address.
  const struct {
    TScanPortRec rec;
    bool reachable;
  } cases[] = {
      {{0, 0, 3, 9600, 'a'}, true},   {{0, 0, 3, 9600, '+'}, true},  {{0, 0, 3, 9600, '*'}, false},
      {{0, 0, 9, 9600, 'a'}, false},  // no entry for COM9
      {{0, 1, 4, 9600, 31}, true},    {{0, 1, 4, 9600, 32}, false},  {{0, 1, 4, 9600, 0}, false},
      {{0, 2, 5000, 0, IpToInt("10.9.9.9")}, true},                    // network: no entry needed
      {{0, 3, 80, 0, IpToInt("10.9.9.9")}, false},                     // port below 1024
      {{0, 4, 5000, 0, 7}, false},                                     // 0.0.0.7
  };
  for (const auto& c : cases) {
    EXPECT_EQ(s.IsReachable(c.rec), c.reachable) << int(c.rec.Protocol) << " " << c.rec.Port << " " << c.rec.Address;
  }
}

TEST_F(ScanSettingsTest, TextsOfModesProtocolsAndAddresses) {
  TScanSettings& s = Make({});
  // Mode texts exist for 0..2 and protocol texts for 0..4, and anything else gives an empty
  // string.
  EXPECT_EQ(s.ModeText(0), Text(3100));
  EXPECT_EQ(s.ModeText(2), Text(3102));
  EXPECT_EQ(s.ModeText(3), "");
  EXPECT_EQ(s.ProtocolText(0), Text(3033));
  EXPECT_EQ(s.ProtocolText(4), Text(3037));
  EXPECT_EQ(s.ProtocolText(5), "");
  // 42 for QLX and 0 for DMB share one looked-up text. 43 shows as '+', other QLX values as their
  // character and DMB values as numbers. Protocols without bus addresses give an empty string.
  EXPECT_EQ(s.AddressText(0, 42), Text(3404));
  EXPECT_EQ(s.AddressText(1, 0), Text(3404));
  EXPECT_EQ(s.AddressText(0, 43), "+");
  EXPECT_EQ(s.AddressText(0, 'q'), "q");
  EXPECT_EQ(s.AddressText(1, 31), "31");
  EXPECT_EQ(s.AddressText(2, 31), "");
}

TEST_F(ScanSettingsTest, SerialGridHasOneRowPerSerialEntry) {
  TScanSettings& s = Load("[COM3]\nMode=2\nProtocol=1\nAddress=5\nBaudrate=19200\n[10.0.0.1]\nMode=1\n", {3, 4});
  // The serial grid has six columns and gives network entries no rows. Row 0 is the header, so
  // COM3 is row 1 and COM4 is row 2.
  const TScanGrid grid = s.FillSerialGrid(20);
  EXPECT_EQ(grid.ColumnCount, 6);
  EXPECT_EQ(grid.RowHeight, 57);
  ASSERT_EQ(grid.RowCount(), 3);
  const auto& row = grid.Rows[1];
  EXPECT_EQ(row[0].Text, "COM3");
  // The mode column offers all three modes, while the protocol column offers only the two serial
  // protocols; each column selects the entry's value.
  EXPECT_EQ(row[1].Choices, (std::vector<std::string>{Text(3100), Text(3101), Text(3102)}));
  EXPECT_EQ(row[1].Selected, 2);
  EXPECT_EQ(row[2].Choices, (std::vector<std::string>{Text(3033), Text(3034)}));
  EXPECT_EQ(row[2].Selected, 1);
  EXPECT_EQ(row[3].Text, "5");
  EXPECT_EQ(row[4].Text, "19200");
  // COM4 has no section, so its default address 43 shows as '+'.
  EXPECT_EQ(grid.Rows[2][3].Text, "+");

  // Without serial ports the grid still has its header and one empty row.
  TScanSettings& none = Load("", {});
  const TScanGrid empty = none.FillSerialGrid(20);
  ASSERT_EQ(empty.RowCount(), 2);
  EXPECT_EQ(empty.Rows[1][0].Text, "");
}

TEST_F(ScanSettingsTest, NetworkGridFillsEntriesThenPlaceholders) {
  TScanSettings& s = Load("[COM3]\n[10.0.0.1]\nMode=1\nProtocol=3\n[10.0.0.2]\nMode=2\nProtocol=4\nPort=6000\n", {3});
  // Rows are the header, then the entries in order, then placeholders up to the device count. So 3
  // devices and 2 entries give one placeholder, which makes 4 rows.
  const TScanGrid grid = s.FillNetworkGrid(3, 20);
  EXPECT_EQ(grid.ColumnCount, 5);
  ASSERT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(grid.Rows[1][0].Text, "10.0.0.1");
  // Protocol 3 without a port shows 49322. Its mode list has two choices, since mode 2 is only for
  // QLXTCP.
  EXPECT_EQ(grid.Rows[1][1].Text, "49322");
  EXPECT_EQ(grid.Rows[1][2].Choices.size(), 2u);
  EXPECT_EQ(grid.Rows[1][2].Selected, 1);
  // Only the three network protocols are offered, so protocol 3 selects index 1.
  EXPECT_EQ(grid.Rows[1][3].Choices, (std::vector<std::string>{Text(3035), Text(3036), Text(3037)}));
  EXPECT_EQ(grid.Rows[1][3].Selected, 1);
  EXPECT_EQ(grid.Rows[1][4].Text, "10.0.0.1:49322");
  EXPECT_EQ(grid.Rows[2][2].Choices.size(), 3u) << "a QLXTCP gateway may search all bus addresses";
  EXPECT_EQ(grid.Rows[2][2].Selected, 2);
  // A placeholder row shows a fixed address with port 5000 and mode 0.
  EXPECT_EQ(grid.Rows[3][0].Text, "129.0.0.0");
  EXPECT_EQ(grid.Rows[3][1].Text, "5000");
  EXPECT_EQ(grid.Rows[3][2].Selected, 0);
  EXPECT_EQ(grid.Rows[3][4].Text, "129.0.0.0:5000");

  // More entries than the device limit: every entry keeps its row.
  EXPECT_EQ(s.FillNetworkGrid(1, 20).RowCount(), 3);
}

}  // namespace
}  // namespace quorta
