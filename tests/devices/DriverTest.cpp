/*
 * Checks the drivers for serial and network devices against info records parsed from generated
 * text. A test builds a device either from a three-channel QLX record (Temp, Flow, SatLevel) or
 * from a two-channel fieldbus record. It then checks identity and address texts and how a
 * CR-separated measuring result splits into channel values and a state text. It also checks how an
 * incoming port and address are matched, which feature and dialog rules apply, and which keys
 * SaveToIni writes. The network drivers reuse those records but take their bus address from the
 * dotted IP text.
 */
#include "devices/DmbDevice.h"
#include "devices/PxTcpDevice.h"
#include "devices/QlxDevice.h"
#include "devices/QlxTcpDevice.h"
#include "devices/QlxTpDevice.h"

#include "tests/devices/FullInfoText.h"
#include "platform/IniFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorta {
namespace {

using testing::DmbChannelLines;
using testing::DmbLines;
using testing::JoinLines;
using testing::QlxChannelLines;
using testing::QlxLines;

// Temp keeps the helper's defaults, Flow spans 0..1500 raw at two decimals, and SatLevel 0..100 at
// none. The masks have one bit per channel and mark which channels also send a minimum or a
// maximum line.
TQLXGeneralSensorInfoRec QlxRecord(unsigned minMask = 0, unsigned maxMask = 0) {
  QlxChannelLines temp;  // 0..1000 raw, 1 decimal
  QlxChannelLines flow{"0", "1500", "0", "4095", "Flow", "l/min", "2", "4"};
  QlxChannelLines sat{"0", "100", "0", "4095", "SatLevel", "%", "0", "1"};
  auto rec = ReadQLXFullInfo(JoinLines(QlxLines({temp, flow, sat}, minMask, maxMask)));
  EXPECT_EQ(CheckQLXFullInfo(rec), fiValid);
  return rec;
}

// A size channel 5-15µm plus one default channel, under the given serial text; the dialog tests
// vary that serial.
TDMBGeneralSensorInfoRec DmbRecord(const std::string& serial = "12AB3456") {
  auto rec = ReadDMBFullInfo(JoinLines(DmbLines({DmbChannelLines{"5-15µm", "", "0", "0", "4096000"},
                                                 DmbChannelLines{}},
                                                serial)));
  EXPECT_EQ(CheckDMBFullInfo(rec), fiValid);
  return rec;
}

TEST(QlxDevice, CreationSetsIdentityAndClearsValues) {
  // A fresh device has no value, state code or state byte (all -1), and its display name falls
  // back to the sensor ID.
  const TQLXDevice device(3, QlxRecord(), "LU39 1.20", 9600, 'c');
  EXPECT_EQ(device.GetProtocol(), pnQLX);
  EXPECT_EQ(device.GetPort(), 3);
  EXPECT_EQ(device.GetBaudrate(), 9600);
  // The QLX bus address is the character code of the address letter.
  EXPECT_EQ(device.GetBusAddress(), static_cast<std::uint32_t>('c'));
  EXPECT_EQ(device.GetSensorID(), "LU39 1.20");
  EXPECT_EQ(device.GetDisplayName(), "LU39 1.20");
  EXPECT_EQ(device.GetChannelCount(), 3);
  EXPECT_EQ(device.GetPortCount(), 0);
  EXPECT_EQ(device.GetTypeFlag(), 0);
  EXPECT_EQ(device.GetStateCode(), -1);
  EXPECT_EQ(device.GetStateByte(), -1);
  EXPECT_EQ(device.GetChannelValue(0), -1);
  EXPECT_EQ(device.GetMaterialText(), "123456");
  EXPECT_EQ(device.GetExtraText(), "");
  EXPECT_EQ(device.GetDescription(), "COM 3, c");
}

TEST(QlxDevice, ChannelsOnlyForACountOfOneToThirtyTwo) {
  auto rec = QlxRecord();
  rec.Header.ChannelCount = 40;
  // A header count of 40 leaves the device with no channels at all.
  EXPECT_EQ(TQLXDevice(1, rec, "X", 9600, 'a').GetChannelCount(), 0);
}

TEST(QlxDevice, AddressTextAndDescription) {
  const struct {
    std::uint32_t address;
    const char* text;
  } cases[] = {{'+', "+"}, {123, "+"}, {'a', "a"}, {'z', "z"}, {'A', ""}, {5, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    TQLXDevice device(4, QlxRecord(), "X", 9600, c.address);
    EXPECT_EQ(device.GetAddressText(), c.text);
    EXPECT_EQ(device.GetDescription(), std::string("COM 4, ") + c.text);
  }
  TQLXDevice device(4, QlxRecord(), "X", 9600, 'a');
  device.SetBusAddress('q');
  EXPECT_EQ(device.GetAddressText(), "q");
}

TEST(QlxDevice, SerialTextFromAdditionAndNumber) {
  const struct {
    const char* addition;
    std::uint32_t number;
    const char* text;
  } cases[] = {{"AB", 0, "AB"}, {"", 1234, "1234"}, {"AB", 1234, "AB1234"}, {"", 0, "0"}};
  for (const auto& c : cases) {
    auto rec = QlxRecord();
    rec.Header.SerialAddition = c.addition;
    rec.Header.SerialNumber = c.number;
    const TQLXDevice device(1, rec, "PX4 1.00", 9600, 'a');
    EXPECT_EQ(device.GetSerialText(), c.text);
    EXPECT_EQ(device.GetFileName(), std::string("PX4 1.00(") + c.text + ")");
  }
}

TEST(QlxDevice, MaskTextIsBuiltUnlessTheInfoTextAsksForTheStoredOne) {
  auto rec = QlxRecord(0x2, 0x6);
  rec.MaskText = "stored\r";
  // Without an info text the mask text is built from the record, starting with the channel count
  // 3, and the stored text is ignored.
  EXPECT_EQ(TQLXDevice(1, rec, "X", 9600, 'a').GetMaskText(), "3\r4294967295\r2\r6\r2\r4\r1\r");
  // Once the info text is "0\t1", the stored mask text is returned as it is.
  rec.InfoText = "0\t1";
  EXPECT_EQ(TQLXDevice(1, rec, "X", 9600, 'a').GetMaskText(), "stored\r");
  EXPECT_EQ(TQLXDevice(1, rec, "X", 9600, 'a').GetInfoText(), "0\t1");
}

TEST(QlxDevice, MeasuringResultSkipsMinimumAndMaximumLines) {
  // Channel 1 reports value, minimum and maximum; channel 2 value and maximum.
  TQLXDevice device(1, QlxRecord(0x2, 0x6), "X", 9600, 'a');
  // Lines are taken in order. 235 is Temp, 23.5 at one decimal. 1234 is Flow, 12.34, and its
  // minimum 1000 and maximum 1500 are skipped. 55 is SatLevel, and its maximum 99 is skipped. The
  // next line, trimmed, is the state text. The byte 3 and code -7 are kept as passed.
  device.SetMeasuringResult("235\r1234\r1000\r1500\r55\r99\r  state ok \r", false, 3, -7);
  EXPECT_DOUBLE_EQ(device.GetChannelValue(0), 23.5);
  EXPECT_DOUBLE_EQ(device.GetChannelValue(1), 12.34);
  EXPECT_DOUBLE_EQ(device.GetChannelValue(2), 55.0);
  EXPECT_EQ(device.GetStateText(), "state ok");
  EXPECT_EQ(device.GetStateByte(), 3);
  EXPECT_EQ(device.GetStateCode(), -7);
}

TEST(QlxDevice, MeasuringResultWithCommasNonNumbersAndMissingLines) {
  TQLXDevice device(1, QlxRecord(), "X", 9600, 'a');
  device.SetMeasuringResult("23,5\rn/a\r", false, 0, 0);
  EXPECT_DOUBLE_EQ(device.GetChannelValue(0), 2.35);  // 23.5 raw, 1 decimal
  EXPECT_DOUBLE_EQ(device.GetChannelValue(1), 0.0);   // not a number reads as 0
  EXPECT_EQ(device.GetChannelValue(2), -1);           // no line left: no value
  EXPECT_EQ(device.GetStateText(), "");
}

TEST(QlxDevice, ErrorResultResetsEverything) {
  TQLXDevice device(1, QlxRecord(), "X", 9600, 'a');
  device.SetMeasuringResult("1\r2\r3\rfine\r", false, 1, 2);
  // With the error flag set, the lines are ignored. Every value, the state byte and the state code
  // go back to -1 and the text to empty, even after a good result.
  device.SetMeasuringResult("4\r5\r6\r", true, 9, 9);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(device.GetChannelValue(i), -1);
  EXPECT_EQ(device.GetStateByte(), -1);
  EXPECT_EQ(device.GetStateCode(), -1);
  EXPECT_EQ(device.GetStateText(), "");
}

TEST(QlxDevice, StateTextFromWindows1252) {
  TQLXDevice device(1, QlxRecord(), "X", 9600, 'a');
  // The state line arrives in Windows-1252, where byte 0xB0 is the degree sign, and is stored as
  // UTF-8.
  device.SetMeasuringResult("1\r2\r3\r25 \xB0" "C erreicht\r", false, 0, 0);
  EXPECT_EQ(device.GetStateText(), "25 °C erreicht");
}

TEST(QlxDevice, MatchesPortAndAddress) {
  const TQLXDevice atC(3, QlxRecord(), "X", 9600, 'c');
  const TQLXDevice anyAddress(3, QlxRecord(), "X", 9600, '+');
  // A "+" request matches any device on the same port. A device at '+' answers any lowercase
  // letter but not '{'. Otherwise the text must be exactly its one lowercase letter, so case,
  // length and port all count.
  const struct {
    const TQLXDevice* device;
    int port;
    const char* address;
    bool matches;
  } cases[] = {
      {&atC, 3, "+", true},  {&atC, 3, "c", true},        {&atC, 3, "d", false},
      {&atC, 4, "c", false}, {&atC, 4, "+", false},       {&atC, 3, "C", false},
      {&atC, 3, "cc", false}, {&atC, 3, "", false},       {&anyAddress, 3, "d", true},
      {&anyAddress, 3, "{", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " on " + std::to_string(c.port));
    EXPECT_EQ(c.device->Matches(c.port, c.address), c.matches);
  }
}

TEST(QlxDevice, FeatureBitsAndThroughputPorts) {
  auto rec = QlxRecord();
  // Feature bits 1 and 3 are cleared here and both set below; the KTP test shows bit 3 alone gives
  // logs but no dialog.
  rec.Header.SupportedFeatures = 0;
  TQLXDevice plain(1, rec, "X", 9600, 'a');
  EXPECT_FALSE(plain.LogsSupported());
  EXPECT_FALSE(plain.HasDeviceDialog());
  rec.Header.SupportedFeatures = (1 << 1) | (1 << 3);
  TQLXDevice gateway(1, rec, "GW-D-9 2.40", 9600, 'a');
  EXPECT_TRUE(gateway.LogsSupported());
  EXPECT_TRUE(gateway.HasDeviceDialog());

  // A nonzero port count sets bit 0 of SupportedFeatures1 and puts the gateway in throughput; a
  // count of 0 clears both.
  gateway.SetPortCount(3);
  EXPECT_EQ(gateway.GetPortCount(), 3);
  EXPECT_EQ(gateway.Header().SupportedFeatures1 & 1, 1);
  EXPECT_TRUE(gateway.IsGatewayInThroughput());
  gateway.SetPortCount(0);
  EXPECT_EQ(gateway.Header().SupportedFeatures1 & 1, 0);
  EXPECT_FALSE(gateway.IsGatewayInThroughput());
}

TEST(QlxDevice, ChannelOperationsOutsideTheRangeAreNeutral) {
  TQLXDevice device(1, QlxRecord(), "X", 9600, 'a');
  // Indexes -1, 3 and 100 lie outside the three channels. Writes are dropped, reads give -1, null
  // or empty text, and edits are refused.
  for (int index : {-1, 3, 100}) {
    SCOPED_TRACE(index);
    device.SetChannelValue(index, 5);
    EXPECT_EQ(device.GetChannelValue(index), -1);
    EXPECT_EQ(device.GetChannel(index), nullptr);
    EXPECT_EQ(device.GetChannelText(index), "");
    EXPECT_FALSE(device.SetChannelEdits(index, "N", "U", 1, 0));
  }
  device.SetChannelValue(1, 5);
  EXPECT_EQ(device.GetChannelValue(1), 5);
  // The channel text shows the scaled range with two decimals for both channels, though Temp has
  // one decimal.
  EXPECT_EQ(device.GetChannelText(0), "Temp: 0.00..100.00 C");
  EXPECT_EQ(device.GetChannelText(1), "Flow: 0.00..15.00 l/min");
}

TEST(QlxDevice, ColumnNames) {
  auto rec = QlxRecord();
  rec.Channels[2].chName = "Sat\\Level";
  const TQLXDevice device(1, rec, "X", 9600, 'a');
  // The three state columns come first, then one column per channel. A backslash in a channel name
  // becomes an underscore, and an index past the last column gives an empty name.
  const char* expected[] = {"StateByte", "StateCode", "StateText", "Temp", "Flow", "Sat_Level", ""};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(device.GetColumnName(i), expected[i]) << i;
  EXPECT_EQ(device.GetColumnName(-1), "");
}

TEST(QlxDevice, FileNameCannotLeaveItsFolder) {
  auto rec = QlxRecord();
  rec.Header.SerialAddition = "A/";
  const TQLXDevice device(1, rec, "..\\PX4/1.0", 9600, 'a');
  // Slashes and backslashes in the sensor ID and in the serial addition become underscores, so
  // ".." remains but no path separator does.
  EXPECT_EQ(device.GetFileName(), ".._PX4_1.0(A_4711)");
}

TEST(QlxDevice, ChannelEditsNeedANameAndAnOrderedRange) {
  TQLXDevice device(1, QlxRecord(), "X", 9600, 'a');
  // The third argument is the raw upper limit and the fourth the lower one. An upper 10 below a
  // lower 20 is refused, as is an empty name, and committing after refused edits changes nothing.
  EXPECT_FALSE(device.SetChannelEdits(0, "Oil", "F", 10, 20));
  EXPECT_FALSE(device.SetChannelEdits(0, "", "F", 20, 10));
  device.CommitChannelEdits();
  EXPECT_EQ(device.GetChannel(0)->Name(), "Temp");
  EXPECT_EQ(device.GetChannel(0)->Unit(), "C");

  // 2000 raw at one decimal commits as an upper limit of 200.0.
  EXPECT_TRUE(device.SetChannelEdits(0, "Oil", "F", 2000, 10));
  EXPECT_EQ(device.GetChannel(0)->Name(), "Temp");
  device.CommitChannelEdits();
  EXPECT_EQ(device.GetChannel(0)->Name(), "Oil");
  EXPECT_EQ(device.GetChannel(0)->Unit(), "F");
  EXPECT_DOUBLE_EQ(device.GetChannel(0)->UpperRange(), 200.0);
  EXPECT_EQ(device.GetChannel(1)->Name(), "Flow");  // untouched channels keep their definition
}

TEST(QlxDevice, KeptValuesAndDisplayName) {
  TQLXDevice device(1, QlxRecord(), "LU39 1.20", 9600, 'a');
  device.SetDisplayName("Tank 1");
  EXPECT_EQ(device.GetDisplayName(), "Tank 1");
  device.SetDisplayName("");
  // An empty display name falls back to the sensor ID.
  EXPECT_EQ(device.GetDisplayName(), "LU39 1.20");
  device.SetTag1(-5);
  device.SetTag2(9);
  device.SetErrorCount(2);
  device.SetSelected(true);
  device.SetMeasPoint("Pump 2");
  device.SetSettingsText("1\r2\r");
  device.SetTypeFlag(7);
  EXPECT_EQ(device.GetTag1(), -5);
  EXPECT_EQ(device.GetTag2(), 9);
  EXPECT_EQ(device.GetErrorCount(), 2);
  EXPECT_TRUE(device.GetSelected());
  EXPECT_EQ(device.GetMeasPoint(), "Pump 2");
  EXPECT_EQ(device.GetSettingsText(), "1\r2\r");
  EXPECT_EQ(device.GetTypeFlag(), 7);
}

TEST(QlxDevice, SaveToIniReplacesTheSection) {
  testsupport::TempDir dir;
  TQLXDevice device(7, QlxRecord(), "LU39 1.20", 19200, 'k');
  ASSERT_TRUE(device.SetChannelEdits(0, "Oil", "F", 900, 100));
  device.CommitChannelEdits();
  {
    // Deferred mode holds writes in memory until UpdateFile, which must succeed before the scope
    // closes and the file is read again.
    TIniFile ini(dir.File("devices.ini"), TIniWriteMode::Deferred);
    ini.WriteString("Dev1", "Stale", "x");
    ini.WriteString("Other", "Keep", "y");
    // SaveToIni replaces the whole Dev1 section, dropping the stale key and leaving the Other
    // section alone.
    device.SaveToIni(ini, "Dev1");
    ASSERT_TRUE(ini.UpdateFile());
  }
  const TIniFile ini(dir.File("devices.ini"));
  const auto keys = ini.ReadSection("Dev1");
  ASSERT_GE(keys.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 6),
            (std::vector<std::string>{"SensorID", "Port", "Baudrate", "Address", "Protocol", "DeviceClass"}));
  EXPECT_FALSE(ini.ValueExists("Dev1", "Stale"));
  EXPECT_EQ(ini.ReadString("Other", "Keep", ""), "y");
  EXPECT_EQ(ini.ReadString("Dev1", "SensorID", ""), "LU39 1.20");
  EXPECT_EQ(ini.ReadInteger("Dev1", "Port", 0), 7);
  EXPECT_EQ(ini.ReadInteger("Dev1", "Baudrate", 0), 19200);
  EXPECT_EQ(ini.ReadString("Dev1", "Address", ""), "k");
  EXPECT_EQ(ini.ReadInteger("Dev1", "Protocol", -1), 0);
  EXPECT_EQ(ini.ReadString("Dev1", "chName0", ""), "Oil");
  // Ranges are stored raw: the committed upper limit 900 reads back as 900, not as the scaled
  // 90.0.
  EXPECT_EQ(ini.ReadFloat("Dev1", "UpperRange0", 0), 900);
  EXPECT_EQ(ini.ReadString("Dev1", "chName2", ""), "SatLevel");
}

TEST(FieldbusDevice, DiffersFromQlxWhereTheBusDoes) {
  // The fieldbus address is a number, so its text is "5" and the description is "COM 2, 5".
  TDMBDevice device(2, DmbRecord(), "PX52 V4.02", 9600, 5);
  EXPECT_EQ(device.GetProtocol(), pnDMB);
  EXPECT_EQ(device.GetDisplayName(), "PX52 V4.02");
  EXPECT_EQ(device.GetChannelCount(), 2);
  EXPECT_EQ(device.GetAddressText(), "5");
  EXPECT_EQ(device.GetDescription(), "COM 2, 5");
  EXPECT_EQ(device.GetSerialText(), "12AB3456");
  // The fieldbus record gives no material text but does give the extra text.
  EXPECT_EQ(device.GetMaterialText(), "");
  EXPECT_EQ(device.GetExtraText(), "extra");
  EXPECT_EQ(device.GetMaskText(), "PX52 V4.02\r2\r0\r2\r");
  EXPECT_TRUE(device.LogsSupported());
  EXPECT_FALSE(device.IsGatewayInThroughput());
  // The fieldbus driver ignores port counts, which stay 0.
  device.SetPortCount(4);
  EXPECT_EQ(device.GetPortCount(), 0);
  device.SetBusAddress(9);
  EXPECT_EQ(device.GetAddressText(), "9");

  // The same helper with the arguments "1" and "0" yields a record without log support.
  const TDMBDevice noLogs(2, ReadDMBFullInfo(JoinLines(DmbLines({DmbChannelLines{}}, "1", "0"))), "LU41", 9600, 1);
  EXPECT_FALSE(noLogs.LogsSupported());
}

TEST(FieldbusDevice, OneValueLinePerChannel) {
  TDMBDevice device(2, DmbRecord(), "PX52 V4.02", 9600, 5);
  // No minimum or maximum lines are skipped here. Each line feeds its channel in turn, so 1500 on
  // the second channel scales to 15.0, and the line after the last channel is the state text.
  device.SetMeasuringResult("1234\r1500\r0: OK\r", false, 1, 0);
  EXPECT_DOUBLE_EQ(device.GetChannelValue(0), 1234.0);
  EXPECT_DOUBLE_EQ(device.GetChannelValue(1), 15.0);
  EXPECT_EQ(device.GetStateText(), "0: OK");
  EXPECT_EQ(device.GetStateByte(), 1);
}

TEST(FieldbusDevice, MatchesTheBusAddressCarriedByTheCharacter) {
  const TDMBDevice device(2, DmbRecord(), "PX52 V4.02", 9600, 5);
  // A fieldbus address arrives as one character whose code is the address. '\x05' is 5, the digit
  // "5" is code 53, and a space is code 32.
  EXPECT_TRUE(device.Matches(2, std::string(1, '\x05')));
  EXPECT_FALSE(device.Matches(3, std::string(1, '\x05')));
  EXPECT_FALSE(device.Matches(2, std::string(1, '\x06')));
  EXPECT_FALSE(device.Matches(2, "5"));                      // code 53: not a fieldbus address
  EXPECT_FALSE(device.Matches(2, std::string(1, '\0')));     // code 0
  EXPECT_FALSE(device.Matches(2, std::string("\x05\x05")));  // two characters
  const TDMBDevice at32(2, DmbRecord(), "PX52 V4.02", 9600, 32);
  EXPECT_TRUE(at32.Matches(2, " "));
}

TEST(FieldbusDevice, DialogRule) {
  // In these cases a fifth character K always gives a dialog. Otherwise a fourth character C gives
  // one for PX5 devices and G gives one for the others, while serials of four characters or fewer
  // get one in both families.
  const struct {
    const char* serial;
    bool px5;
    bool dialog;
  } cases[] = {
      {"123", true, true},       {"123", false, true},      // short: c4 counts as "K"
      {"1234", false, true},     {"123C5", true, true},     {"123B5", true, false},
      {"123BK", true, true},     {"123G5", false, true},    {"123F5", false, false},
      {"123FK", false, true},    {"12345", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.serial) + (c.px5 ? " px5" : " other"));
    EXPECT_EQ(FieldbusDialogRule(c.serial, c.px5), c.dialog);
  }
}

TEST(FieldbusDevice, DeviceDialogNeedsFamilyAndSerial) {
  // PX52 follows the rule as a PX5 device, LU41 and LU62 follow it as other devices, and LU60 and
  // PX4 get no dialog with these serials.
  EXPECT_TRUE(TDMBDevice(1, DmbRecord("1234"), "PX52 V4.02", 9600, 1).HasDeviceDialog());
  EXPECT_FALSE(TDMBDevice(1, DmbRecord("123B5"), "PX52 V4.02", 9600, 1).HasDeviceDialog());
  EXPECT_TRUE(TDMBDevice(1, DmbRecord("123G5"), "LU41 V1.00", 9600, 1).HasDeviceDialog());
  EXPECT_TRUE(TDMBDevice(1, DmbRecord("123G5"), "LU62 V1.00", 9600, 1).HasDeviceDialog());
  EXPECT_FALSE(TDMBDevice(1, DmbRecord("123G5"), "LU60 V1.00", 9600, 1).HasDeviceDialog());
  EXPECT_FALSE(TDMBDevice(1, DmbRecord("1234"), "PX4 V1.00", 9600, 1).HasDeviceDialog());
}

TEST(FieldbusDevice, SaveToIniPutsAddressBeforeBaudrate) {
  testsupport::TempDir dir;
  const TDMBDevice device(2, DmbRecord(), "PX52 V4.02", 9600, 5);
  {
    TIniFile ini(dir.File("devices.ini"), TIniWriteMode::Deferred);
    device.SaveToIni(ini, "Dev");
    ASSERT_TRUE(ini.UpdateFile());
  }
  const TIniFile ini(dir.File("devices.ini"));
  const auto keys = ini.ReadSection("Dev");
  ASSERT_GE(keys.size(), 6u);
  // Fieldbus keys put Address before Baudrate and follow Protocol with Model; its protocol number
  // is 1, where QLX writes 0.
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 6),
            (std::vector<std::string>{"SensorID", "Port", "Address", "Baudrate", "Protocol", "Model"}));
  EXPECT_EQ(ini.ReadInteger("Dev", "Protocol", -1), 1);
  EXPECT_EQ(ini.ReadString("Dev", "chName0", ""), "5-15µm");
}

TEST(NetworkDevices, ProtocolsAndAddressing) {
  const TQLXTPDevice ktp(5000, QlxRecord(), "192.168.1.10", "GW-A-5 1.00");
  TQLXTCPDevice qlxTcp(49322, QlxRecord(), "10.0.0.7", "LU39 2.05");
  const TPXTCPDevice pxTcp(49322, DmbRecord(), "172.16.0.1", "PX52 V4.02");
  EXPECT_EQ(ktp.GetProtocol(), pnKTP);
  EXPECT_EQ(qlxTcp.GetProtocol(), pnQLXTCP);
  EXPECT_EQ(pxTcp.GetProtocol(), pnPXTCP);
  EXPECT_EQ(ktp.GetBusAddress(), 0xC0A8010Au);
  EXPECT_EQ(ktp.GetBaudrate(), 0);
  EXPECT_EQ(ktp.GetAddressText(), "192.168.1.10");
  EXPECT_EQ(ktp.GetDescription(), "192.168.1.10:5000");
  EXPECT_EQ(pxTcp.GetDescription(), "172.16.0.1:49322");
  EXPECT_EQ(ktp.GetMaterialText(), "123456");
  // The KTP device takes its material and serial texts from the QLX record, and the PX TCP device
  // from the fieldbus record.
  EXPECT_EQ(ktp.GetSerialText(), "AB4711");
  EXPECT_EQ(pxTcp.GetMaterialText(), "");
  EXPECT_EQ(pxTcp.GetSerialText(), "12AB3456");

  // SetBusAddress leaves the IP-derived address of a QLX TCP device unchanged; the gateway bus
  // address is kept as a separate value.
  qlxTcp.SetBusAddress(1);
  EXPECT_EQ(qlxTcp.GetBusAddress(), 0x0A000007u);
  qlxTcp.SetGatewayBusAddress('b');
  EXPECT_EQ(qlxTcp.GetGatewayBusAddress(), static_cast<std::uint32_t>('b'));
}

TEST(NetworkDevices, PxTcpBehavesLikeTheFieldbusWithAlwaysADialog) {
  // The serial 123B5 gives a PX52 fieldbus device no dialog, yet over TCP the dialog is there.
  // Logs and throughput stay off and port counts stay 0.
  TPXTCPDevice device(49322, DmbRecord("123B5"), "172.16.0.1", "PX52 V4.02");
  EXPECT_TRUE(device.HasDeviceDialog());
  EXPECT_FALSE(device.LogsSupported());
  EXPECT_FALSE(device.IsGatewayInThroughput());
  EXPECT_EQ(device.GetMaskText(), "PX52 V4.02\r2\r0\r2\r");
  EXPECT_EQ(device.GetExtraText(), "extra");
  device.SetPortCount(2);
  EXPECT_EQ(device.GetPortCount(), 0);
  // Lines are parsed as on the fieldbus: the second line, 20 at two decimals, gives 0.2.
  device.SetMeasuringResult("10\r20\rstate\r", false, 0, 0);
  EXPECT_DOUBLE_EQ(device.GetChannelValue(1), 0.2);
  EXPECT_EQ(device.GetStateText(), "state");
}

TEST(NetworkDevices, KtpKeepsQlxFeaturesAndMasks) {
  // Channel 0 also sends a minimum (mask 0x1), and only feature bit 3 is set, so logs are
  // supported without a dialog.
  auto rec = QlxRecord(0x1, 0);
  rec.Header.SupportedFeatures = 1 << 3;
  TQLXTPDevice device(5000, rec, "192.168.1.10", "GW-A-5 1.00");
  EXPECT_TRUE(device.LogsSupported());
  EXPECT_FALSE(device.HasDeviceDialog());
  device.SetPortCount(2);
  EXPECT_TRUE(device.IsGatewayInThroughput());
  // 100 gives 10.0 at one decimal, and 8 on SatLevel stays 8.0.
  device.SetMeasuringResult("100\r50\r7\r8\r", false, 0, 0);
  EXPECT_DOUBLE_EQ(device.GetChannelValue(0), 10.0);
  EXPECT_DOUBLE_EQ(device.GetChannelValue(1), 0.07);  // "50" was skipped as channel 0's minimum
  EXPECT_DOUBLE_EQ(device.GetChannelValue(2), 8.0);
}

TEST(NetworkDevices, MatchesDottedAddressesNumberByNumber) {
  const TQLXTPDevice device(5000, QlxRecord(), "192.168.1.10", "X");
  // Each of the four numbers is compared as a value, so leading zeros and surrounding blanks still
  // match. A number above 255, three or five parts, an empty or negative part, empty text and a
  // host name do not.
  const struct {
    const char* address;
    bool matches;
  } cases[] = {
      {"192.168.1.10", true},   {"192.168.001.010", true}, {" 192.168.1.10 ", true},
      {"192.168.1.11", false},  {"192.168.1.266", false},  {"192.168.1", false},
      {"192.168.1.10.1", false}, {"192.168..10", false},   {"192.168.1.-10", false},
      {"", false},              {"host", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(device.Matches(1, c.address), c.matches);
  }
  // The port is not compared.
  EXPECT_TRUE(device.Matches(4711, "192.168.1.10"));

  // An own address that cannot be parsed leaves the bus address 0, and the device then matches
  // nothing, not even its own text.
  const TQLXTPDevice unreadable(5000, QlxRecord(), "192.168.1.300", "X");
  EXPECT_EQ(unreadable.GetBusAddress(), 0u);
  EXPECT_FALSE(unreadable.Matches(5000, "192.168.1.300"));
}

TEST(NetworkDevices, SaveToIniWritesTheIpText) {
  testsupport::TempDir dir;
  // The address is saved as its dotted text and the TCP port as Port; QLX over TCP writes protocol
  // 4 and its channel count of 3.
  const TQLXTCPDevice device(49322, QlxRecord(), "10.0.0.7", "LU39 2.05");
  {
    TIniFile ini(dir.File("devices.ini"), TIniWriteMode::Deferred);
    device.SaveToIni(ini, "Net");
    ASSERT_TRUE(ini.UpdateFile());
  }
  const TIniFile ini(dir.File("devices.ini"));
  EXPECT_EQ(ini.ReadString("Net", "Address", ""), "10.0.0.7");
  EXPECT_EQ(ini.ReadInteger("Net", "Port", 0), 49322);
  EXPECT_EQ(ini.ReadInteger("Net", "Protocol", -1), 4);
  EXPECT_EQ(ini.ReadInteger("Net", "ChannelCount", -1), 3);
}

}  // namespace
}  // namespace quorta
