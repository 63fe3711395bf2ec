/*
 * Tests turning full-info texts into records and writing them out. ReadQLXFullInfo and
 * ReadDMBFullInfo parse the '\r'-terminated fields built by the shared helpers. CheckQLXFullInfo
 * and CheckDMBFullInfo grade a record with an fi code, and the Parse functions take a sensor ID
 * line followed by such a text. SplitFullInfo splits the ID line from the rest. The two writers
 * store a record as keys of one ini section, which the tests reopen and read back.
 */
#include "devices/SensorInfo.h"

#include "tests/devices/FullInfoText.h"
#include "platform/IniFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace quorta {
namespace {

using testing::DmbChannelLines;
using testing::DmbLines;
using testing::JoinLines;
using testing::QlxChannelLines;
using testing::QlxLines;

TEST(QlxFullInfoReader, ReadsHeaderAndChannels) {
  QlxChannelLines temp;
  // Fields in aggregate order: lower, upper, raw lower, raw upper, name, unit, decimals, data
  // size.
  QlxChannelLines flow{"-50", "15000", "-32768", "32767", "Flow", "ml/min", "2", "4"};
  // Sets the min mask to 0x2 and the max mask to 0x3. The activity mask stays all ones, which the
  // builder writes as the signed value -1.
  const auto rec = ReadQLXFullInfo(JoinLines(QlxLines({temp, flow}, 0x2, 0x3)));

  EXPECT_EQ(rec.Header.DeviceClass, 2);
  EXPECT_EQ(rec.Header.DeviceType, 7);
  EXPECT_EQ(rec.Header.MaterialNumber, 123456u);
  EXPECT_EQ(rec.Header.SerialNumber, 4711u);
  EXPECT_EQ(rec.Header.SerialAddition, "AB");
  EXPECT_EQ(rec.Header.MultipacketSize, 16);
  EXPECT_EQ(rec.Header.SupportedFeatures, 10);
  EXPECT_EQ(rec.Header.ChannelCount, 2);
  EXPECT_EQ(rec.Header.ActivityMask, 0xFFFFFFFFu);  // "-1" on the wire
  EXPECT_EQ(rec.Header.MinMask, 2u);
  EXPECT_EQ(rec.Header.MaxMask, 3u);
  EXPECT_EQ(rec.Defect, TInfoTextDefect::None);

  // The flow channel is checked. Its Edit fields start as copies of the values that were read.
  const TChannelInfoRec& c = rec.Channels[1];
  EXPECT_EQ(c.LowerRange, -50);
  EXPECT_EQ(c.UpperRange, 15000);
  EXPECT_EQ(c.LowerRawRange, -32768);
  EXPECT_EQ(c.UpperRawRange, 32767);
  EXPECT_EQ(c.chName, "Flow");
  EXPECT_EQ(c.chUnit, "ml/min");
  EXPECT_EQ(c.Decimals, 2);
  EXPECT_EQ(c.DataSize, 4);
  EXPECT_EQ(c.EditName, "Flow");
  EXPECT_EQ(c.EditUnit, "ml/min");
  EXPECT_EQ(c.EditLowerRange, -50);
  EXPECT_EQ(c.EditUpperRange, 15000);
  // Channel slots beyond ChannelCount exist in the record but stay empty.
  EXPECT_TRUE(rec.Channels[2].chName.empty());
  EXPECT_EQ(CheckQLXFullInfo(rec), fiValid);
}

TEST(QlxFullInfoReader, KeepsLowBitsOfWideNumbers) {
  // The 14 header lines come first, so channel 0's fields start at index 14; 14 + 2 is its raw
  // lower range.
  auto lines = QlxLines({QlxChannelLines{}});
  lines[0] = "258";                         // DeviceClass: low 8 bits = 2
  lines[4] = std::to_string(0x100000005LL);  // MaterialNumber: low 32 bits = 5
  lines[14 + 2] = "65537";                   // LowerRawRange: stored as signed 16-bit = 1
  const auto rec = ReadQLXFullInfo(JoinLines(lines));
  EXPECT_EQ(rec.Header.DeviceClass, 2);
  EXPECT_EQ(rec.Header.MaterialNumber, 5u);
  EXPECT_EQ(rec.Channels[0].LowerRawRange, 1);
}

TEST(QlxFullInfoReader, RepeatedNamesIgnoringCaseGetRunningNumbers) {
  QlxChannelLines a, b, c, d;
  a.name = "Temp";
  b.name = "temp";
  c.name = "Flow";
  d.name = "TEMP";
  const auto rec = ReadQLXFullInfo(JoinLines(QlxLines({a, b, c, d})));
  // Names equal except for case all get a running suffix in order of appearance, starting at 1. A
  // name that occurs once, like Flow, is left unchanged.
  EXPECT_EQ(rec.Channels[0].chName, "Temp_1");
  EXPECT_EQ(rec.Channels[1].chName, "temp_2");
  EXPECT_EQ(rec.Channels[2].chName, "Flow");
  EXPECT_EQ(rec.Channels[3].chName, "TEMP_3");
  // The edits start from the unique names, so committing untouched edits keeps them.
  EXPECT_EQ(rec.Channels[1].EditName, "temp_2");
}

TEST(QlxFullInfoReader, Windows1252TextsBecomeUtf8AndUtf8StaysIntact) {
  QlxChannelLines sizeChannel, temp;
  sizeChannel.name = "5-15\xB5m";  // µ as one Windows-1252 byte
  temp.unit = "\xB0" "C";
  const auto fromCp1252 = ReadQLXFullInfo(JoinLines(QlxLines({sizeChannel, temp})));
  EXPECT_EQ(fromCp1252.Channels[0].chName, "5-15µm");
  EXPECT_EQ(fromCp1252.Channels[1].chUnit, "°C");

  // Text already in UTF-8 must not be converted a second time.
  sizeChannel.name = "5-15µm";
  temp.unit = "°C";
  const auto fromUtf8 = ReadQLXFullInfo(JoinLines(QlxLines({sizeChannel, temp})));
  EXPECT_EQ(fromUtf8.Channels[0].chName, "5-15µm");
  EXPECT_EQ(fromUtf8.Channels[1].chUnit, "°C");
}

TEST(QlxFullInfoReader, TrimsFieldsAndIgnoresTextAfterTheLastChannel) {
  auto lines = QlxLines({QlxChannelLines{}});
  // Index 14 + 4 is channel 0's name; leading and trailing blanks and tabs are trimmed off.
  lines[14 + 4] = "  Temp \t";
  lines.push_back("trailing");
  // After the declared channels, both a complete extra line and a final piece without a separator
  // are ignored.
  const auto rec = ReadQLXFullInfo(JoinLines(lines) + "no separator");
  EXPECT_EQ(rec.Channels[0].chName, "Temp");
  EXPECT_EQ(CheckQLXFullInfo(rec), fiValid);
}

TEST(QlxFullInfoReader, ZeroChannelsIsAValidDevice) {
  // An empty channel list still yields the 14 header lines, and the checker accepts them.
  const auto rec = ReadQLXFullInfo(JoinLines(QlxLines({})));
  EXPECT_EQ(rec.Header.ChannelCount, 0);
  EXPECT_EQ(CheckQLXFullInfo(rec), fiValid);
}

// Texts that must not become a device, with the checker's code.
struct BadFullInfo {
  const char* what;
  std::string text;
  int code;
};

// Builds the QLX texts the checker must refuse, each starting from the valid default channel and
// breaking one thing.
std::vector<BadFullInfo> BadQlxTexts() {
  const QlxChannelLines good;
  std::vector<BadFullInfo> cases;
  cases.push_back({"empty", "", fiTruncated});
  // Ten lines are fewer than the 14 header lines.
  cases.push_back({"ten lines", JoinLines({"2", "0", "0", "0", "1", "2", "", "0", "0", "1"}), fiTruncated});
  {
    const std::string full = JoinLines(QlxLines({good, good}));
    cases.push_back({"cut inside the second channel", full.substr(0, full.size() - 8), fiTruncated});
    // Every field needs its terminating '\r'. Dropping only the last separator truncates the text,
    // unlike the extra trailing text accepted above.
    cases.push_back({"last line without its separator", full.substr(0, full.size() - 1), fiTruncated});
  }
  {
    auto lines = QlxLines({good});
    // Index 14 is channel 0's lower range, and index 9 below is the channel count.
    lines[14] = "low";
    cases.push_back({"range not a number", JoinLines(lines), fiNotANumber});
  }
  {
    auto lines = QlxLines({good});
    lines[9] = "two";
    cases.push_back({"channel count not a number", JoinLines(lines), fiNotANumber});
  }
  {
    auto lines = QlxLines({good});
    lines[14 + 6] = "1.5";
    cases.push_back({"decimals with a fraction", JoinLines(lines), fiNotANumber});
  }
  {
    auto lines = QlxLines({good});
    // The value 2^32 does not fit in 32 bits, so a range field is refused here. The MaterialNumber
    // header field, by contrast, keeps only its low bits.
    lines[14] = "4294967296";
    cases.push_back({"range beyond 32 bits", JoinLines(lines), fiNotANumber});
  }
  {
    std::vector<QlxChannelLines> many(33, good);
    // The names are made distinct so that only the count of 33 can be the reason for the failure.
    for (std::size_t i = 0; i < many.size(); ++i) many[i].name = "C" + std::to_string(i);
    cases.push_back({"33 channels", JoinLines(QlxLines(many)), fiBadChannelCount});
  }
  {
    QlxChannelLines nameless = good;
    // A name of blanks alone counts as nameless once it is trimmed.
    nameless.name = "  ";
    cases.push_back({"one nameless channel", JoinLines(QlxLines({good, nameless})), fiNamelessChannel});
    nameless.name = "";
    cases.push_back({"two nameless channels", JoinLines(QlxLines({nameless, nameless})), fiNamelessChannel});
  }
  {
    QlxChannelLines inverted = good;
    inverted.lower = "10";
    inverted.upper = "9";
    cases.push_back({"lower above upper", JoinLines(QlxLines({inverted})), fiInvertedRange});
  }
  {
    auto lines = QlxLines({good});
    // The default header uses device class 2; class 3 is refused as not a smart sensor.
    lines[0] = "3";
    cases.push_back({"device class 3", JoinLines(lines), fiNoSmartSensor});
  }
  return cases;
}

TEST(QlxFullInfoChecker, RefusesBadTextsWithTheirCode) {
  for (const auto& bad : BadQlxTexts()) {
    SCOPED_TRACE(bad.what);
    // The Parse function expects the sensor ID line before the full-info text and reports the
    // checker's code in Check.
    const TQLXFullInfo info = ParseQLXFullInfo("LU39 1.00\r" + bad.text);
    EXPECT_EQ(info.Check, bad.code);
  }
}

TEST(QlxFullInfoChecker, TruncatedRecordStaysCleared) {
  // The fields read before the cut keep their values, so DeviceClass is 2, while ChannelCount
  // stays 0 and the defect is Truncated.
  const auto rec = ReadQLXFullInfo(JoinLines({"2", "0", "0"}));
  EXPECT_EQ(rec.Header.DeviceClass, 2);
  EXPECT_EQ(rec.Header.ChannelCount, 0);
  EXPECT_EQ(rec.Defect, TInfoTextDefect::Truncated);
}

TEST(FullInfoSplit, FirstLineIsTheTrimmedSensorId) {
  // The ID is trimmed and its Windows-1252 µ byte converted. Rest is everything after the first
  // '\r', unchanged. Without any separator, the whole text is the ID and Rest is empty.
  const TFullInfoParts parts = SplitFullInfo("  PX4 \xB5 1.20 \rrest\r");
  EXPECT_EQ(parts.SensorID, "PX4 µ 1.20");
  EXPECT_EQ(parts.Rest, "rest\r");
  EXPECT_EQ(SplitFullInfo("only").SensorID, "only");
  EXPECT_EQ(SplitFullInfo("only").Rest, "");
}

TEST(DmbFullInfoReader, ReadsHeaderAndSixLinesPerChannel) {
  // A size channel with an empty unit and a µ byte in its name. The flow channel keeps the
  // defaults.
  DmbChannelLines size{"4-6\xB5m", "", "0", "0", "20480000"};
  DmbChannelLines flow;
  // DMB texts have 11 header lines, then six lines per channel ending in a blank filler.
  const auto rec = ReadDMBFullInfo(JoinLines(DmbLines({size, flow})));
  EXPECT_EQ(rec.Header.Model, "PX52");
  EXPECT_EQ(rec.Header.Serie, "S1");
  EXPECT_EQ(rec.Header.Firmware, "V4.02");
  EXPECT_EQ(rec.Header.SerialNumber, "12AB3456");
  EXPECT_EQ(rec.Header.CalibrateDate, "01.02.2024");
  EXPECT_EQ(rec.Header.Text6, "p6");
  EXPECT_EQ(rec.Header.Text7, "extra");
  EXPECT_EQ(rec.Header.LogsSupported, 1);
  EXPECT_EQ(rec.Header.ChannelCount, 2);
  EXPECT_EQ(rec.Channels[0].chName, "4-6µm");
  EXPECT_EQ(rec.Channels[0].UpperRange, 20480000);
  EXPECT_EQ(rec.Channels[1].chName, "Flow");
  EXPECT_EQ(rec.Channels[1].chUnit, "ml/min");
  EXPECT_EQ(rec.Channels[1].Decimals, 2);
  EXPECT_EQ(rec.Channels[1].UpperRange, 15000);
  EXPECT_EQ(rec.Channels[1].EditUpperRange, 15000);
  EXPECT_EQ(CheckDMBFullInfo(rec), fiValid);
}

TEST(DmbFullInfoReader, AcceptsFractionalLimitsAndAMissingLastFiller) {
  // The lower limit uses a comma as decimal separator and reads as -30.5, and the upper limit is
  // empty.
  DmbChannelLines extra{"RelVisco", "%", "2", "-30,5", ""};
  std::string text = JoinLines(DmbLines({extra}));
  // The text ends right after the upper limit's separator, and the reader must still accept it.
  text.resize(text.size() - 2);  // drop the final " \r"
  const auto rec = ReadDMBFullInfo(text);
  EXPECT_EQ(rec.Channels[0].LowerRange, -30.5);
  EXPECT_EQ(rec.Channels[0].UpperRange, 0);  // an empty limit reads as 0
  EXPECT_EQ(CheckDMBFullInfo(rec), fiValid);
}

TEST(DmbFullInfoChecker, RefusesBadTextsWithTheirCode) {
  const DmbChannelLines good;
  // Eleven channels are over the DMB limit; distinct names keep the count as the only fault.
  std::vector<DmbChannelLines> eleven(11, good);
  for (std::size_t i = 0; i < eleven.size(); ++i) eleven[i].name = "C" + std::to_string(i);
  auto notANumber = DmbLines({good});
  // Index 8 of the DMB lines is the channel count.
  notANumber[8] = "x";
  DmbChannelLines nameless = good;
  nameless.name = "";
  DmbChannelLines inverted = good;
  inverted.lower = "5";
  inverted.upper = "1";
  const std::string full = JoinLines(DmbLines({good, good}));
  const std::vector<BadFullInfo> cases = {
      {"empty", "", fiTruncated},
      {"cut in the header", full.substr(0, 30), fiTruncated},
      {"cut in the second channel", full.substr(0, full.size() - 10), fiTruncated},
      {"11 channels", JoinLines(DmbLines(eleven)), fiBadChannelCount},
      {"count not a number", JoinLines(notANumber), fiNotANumber},
      {"nameless channel", JoinLines(DmbLines({good, nameless})), fiNamelessChannel},
      {"lower above upper", JoinLines(DmbLines({inverted})), fiInvertedRange},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.what);
    // As with QLX, the sensor ID line is prepended before parsing.
    EXPECT_EQ(ParseDMBFullInfo("PX52 V4.02\r" + bad.text).Check, bad.code);
  }
}

TEST(SensorInfoWriter, WritesQlxKeysPerChannel) {
  testsupport::TempDir dir;
  // The second channel ranges from -5 to 25 with raw range 1 to 2. The max mask has only its top
  // bit set.
  const auto rec = ReadQLXFullInfo(JoinLines(QlxLines(
      {QlxChannelLines{}, QlxChannelLines{"-5", "25", "1", "2", "Hum", "%", "0", "1"}}, 0, 0x80000000u)));
  {
    // In deferred mode nothing is on disk until UpdateFile succeeds. The inner scope ends this
    // writer before the file is opened again for reading.
    TIniFile ini(dir.File("dev.ini"), TIniWriteMode::Deferred);
    WriteQLXSensorInfo(ini, "Dev", rec);
    ASSERT_TRUE(ini.UpdateFile());
  }
  const TIniFile ini(dir.File("dev.ini"));
  const std::vector<std::string> expectedKeys = {
      "DeviceClass",  "DeviceType",     "DataVersion",    "DataExtension",  "MaterialNumber", "SerialNumber",
      "SerialAddition", "MultipacketSize", "SupportedFeatures", "ChannelCount", "SupportedFeatures1",
      "ActivityMask", "MinMask",        "MaxMask",        "LowerRange0",    "UpperRange0",    "LowerRawRange0",
      "UpperRawRange0", "chName0",      "chUnit0",        "Decimals0",      "DataSize0",      "LowerRange1",
      "UpperRange1",  "LowerRawRange1", "UpperRawRange1", "chName1",        "chUnit1",        "Decimals1",
      "DataSize1"};
  // Header keys come first in a fixed order, then eight keys per channel with the channel index as
  // suffix.
  EXPECT_EQ(ini.ReadSection("Dev"), expectedKeys);
  EXPECT_EQ(ini.ReadInteger("Dev", "MaterialNumber", -1), 123456);
  EXPECT_EQ(ini.ReadString("Dev", "SerialAddition", ""), "AB");
  // The top-bit mask is stored as a signed 32-bit integer, so it reads back as INT32_MIN.
  EXPECT_EQ(ini.ReadInteger("Dev", "MaxMask", 0), INT32_MIN);
  EXPECT_EQ(ini.ReadFloat("Dev", "LowerRange1", 0), -5);
  EXPECT_EQ(ini.ReadString("Dev", "chName1", ""), "Hum");
  EXPECT_EQ(ini.ReadInteger("Dev", "DataSize1", 0), 1);
}

TEST(SensorInfoWriter, WritesFieldbusKeys) {
  testsupport::TempDir dir;
  const auto rec = ReadDMBFullInfo(JoinLines(DmbLines({DmbChannelLines{}})));
  {
    TIniFile ini(dir.File("dev.ini"), TIniWriteMode::Deferred);
    WriteDMBSensorInfo(ini, "Dev", rec);
    ASSERT_TRUE(ini.UpdateFile());
  }
  const TIniFile ini(dir.File("dev.ini"));
  const std::vector<std::string> expectedKeys = {
      "Model",         "Serie",         "Firmware",       "SerialNumber", "CalibrateDate",  "LogsSupported",
      "ChannelCount",  "AnalogChannelCount", "Reserved",   "LowerRange0",  "UpperRange0",    "LowerRawRange0",
      "UpperRawRange0", "chName0",      "chUnit0",        "Decimals0",    "DataSize0"};
  // The DMB section has nine header keys and no Text6 or Text7 keys. Each channel gets the same
  // eight per-channel keys as QLX, including raw range and data size.
  EXPECT_EQ(ini.ReadSection("Dev"), expectedKeys);
  EXPECT_EQ(ini.ReadString("Dev", "Firmware", ""), "V4.02");
  EXPECT_EQ(ini.ReadFloat("Dev", "UpperRange0", 0), 15000);
}

}  // namespace
}  // namespace quorta
