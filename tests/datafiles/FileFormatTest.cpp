// The own data-file format: header and data lines as written, headers read
// back into devices, rewrites, save-as and the file lock.

#include "tests/datafiles/DataFileTestSupport.h"
#include "platform/DateTime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <random>

namespace quorta {
namespace {

using testing::AddTwoQlxDevices;
using testing::FileLines;
using testing::FixturePath;
using testing::SplitTabs;
using ::testing::ElementsAre;

TFileDataRec RecordingRecord(const std::string& path) {
  TFileDataRec rec;
  rec.FileName = path;
  rec.StatesLayout = true;
  rec.HasStates = true;
  rec.Interval = 60000;
  rec.StartTime = *TryEncodeDateTime({2009, 2, 1, 10, 20, 0, 0, 0});
  rec.Comment = "first\tline\r\nsecond";
  return rec;
}

// Each channel gets base + 10 × device index + channel index + 0.25, so base 1 gives 1.25, 2.25,
// 3.25 for device 0 and 11.25, 12.25, 13.25 for device 1. The state code fills each device's State
// column, and the state byte is cleared.
void SetValues(TDeviceList& devices, double base, int stateCode) {
  for (int d = 0; d < devices.Count(); ++d) {
    TAbstractDevice& device = *devices.Get(d);
    device.SetStateCode(stateCode);
    device.SetStateByte(0);
    for (int c = 0; c < device.GetChannelCount(); ++c) device.SetChannelValue(c, base + d * 10 + c + 0.25);
  }
}

// Each test gets its own temporary folder and one TQuorta_Datafile that carries the open file from
// create through append, rewrite and close.
class OwnFormatTest : public ::testing::Test {
 protected:
  // A recording of two QLX devices holding one record, still open.
  TFileDataRec CreateWithOneRecord(const std::string& name, TDeviceList& devices) {
    // The helper uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void
    // function. Callers check HasFailure() right after it.
    AddTwoQlxDevices(devices);
    TFileDataRec rec = RecordingRecord(dir.File(name));
    EXPECT_EQ(file.CreateDataFile(rec, devices, "Quorta"), 0);
    // RecordCount is set before AppendRecord, so the count already includes the record being
    // written.
    rec.RecordCount = 1;
    SetValues(devices, 1, 0);
    EXPECT_EQ(file.AppendRecord(rec, devices), 0);
    return rec;
  }

  // The folder holds every file a test writes, including the ".~new" replacements and the blocker
  // folders.
  testsupport::TempDir dir;
  TQuorta_Datafile file;
};

TEST_F(OwnFormatTest, RecordingOfTwoQlxDevicesWithStatesHasAStateColumnPerDevice) {
  TDeviceList devices;
  AddTwoQlxDevices(devices);
  TFileDataRec rec = RecordingRecord(dir.File("rec.dat"));
  ASSERT_EQ(file.CreateDataFile(rec, devices, "Quorta Zirir V02.05"), 0);
  // Two records are written, and the second has state code -1. TDateTime counts in days, so n/1440
  // is n minutes, and the first data line shows 10:21:00.
  for (int n = 1; n <= 2; ++n) {
    SetValues(devices, n, n == 2 ? -1 : 0);
    rec.RecordCount = n;
    rec.LastTime = rec.StartTime + n / 1440.0;
    ASSERT_EQ(file.AppendRecord(rec, devices), 0);
  }
  TCommentArray none;
  ASSERT_EQ(file.CloseDataFile(rec, devices, none, none, false), 0);

  const auto lines = FileLines(rec.FileName);
  // The header takes 27 lines and each record adds one: 27 + 2 = 29.
  ASSERT_EQ(lines.size(), 29u);
  EXPECT_EQ(lines[0], "Quorta Zirir V02.05 Data File");
  EXPECT_EQ(lines[2], "Start\t01.02.2009 10:20:00");
  EXPECT_EQ(lines[4], "Interval\t60.00");
  EXPECT_EQ(lines[10], "MeasPoint\tTank 1\tTank 2");
  EXPECT_EQ(lines[12], "Address\ta\tb");
  EXPECT_EQ(lines[15], "ChannelCount\t4\t4");
  // Channel numbers restart at 0 for each device. Column 0 is the State column, so each device has
  // four columns for its three measured channels.
  EXPECT_EQ(lines[17], "Channel\t0\t1\t2\t3\t0\t1\t2\t3");
  // The State column's range is that of a 16-bit code, written as integers.
  EXPECT_EQ(lines[18], "LowerRange\t-32768\t0.00\t-20.00\t0.00\t-32768\t0.00\t-20.00\t0.00");
  EXPECT_EQ(lines[19], "UpperRange\t32767\t100.00\t120.00\t10.00\t32767\t100.00\t120.00\t10.00");
  // Each device's State column is hidden, since it is not a measured value.
  EXPECT_EQ(lines[20], "Hidden\t1\t0\t0\t0\t1\t0\t0\t0");
  EXPECT_EQ(lines[21], "Unit\t\t%\t°C\tl/min\t\t%\t°C\tl/min");
  // The tab and the CRLF in the comment are removed before writing.
  EXPECT_EQ(lines[23], "Comment\tfirstlinesecond");
  EXPECT_EQ(lines[25], "*Data*");
  EXPECT_EQ(lines[26], "Date\tTime\tState\tSatLevel\tTemp\tFlow\tState\tSatLevel\tTemp\tFlow");
  EXPECT_EQ(rec.FirstDataLine, 27);
  // That is two date/time columns, eight device columns and one more. A data line with no comment
  // has only ten fields, as the second record shows.
  EXPECT_EQ(rec.ColumnCount, 2 + 8 + 1);
  EXPECT_THAT(SplitTabs(lines[27]), ElementsAre("01.02.2009", "10:21:00", "0.00", "1.25", "2.25", "3.25", "0.00",
                                                "11.25", "12.25", "13.25"));
  EXPECT_EQ(SplitTabs(lines[28]).size(), 10u);
  EXPECT_EQ(SplitTabs(lines[28])[2], "-1.00");
  // The file is written in Windows-1252: the degree sign is one byte.
  EXPECT_NE(testsupport::ReadTextFile(rec.FileName).find("\t\xB0" "C\t"), std::string::npos);
}

TEST_F(OwnFormatTest, RecordingReadsBackIntoTheSameDevicesAndColumns) {
  TDeviceList devices;
  AddTwoQlxDevices(devices);
  TFileDataRec rec = RecordingRecord(dir.File("rec.dat"));
  ASSERT_EQ(file.CreateDataFile(rec, devices, "Quorta"), 0);
  TCommentArray none;
  ASSERT_EQ(file.CloseDataFile(rec, devices, none, none, false), 0);

  TFileDataRec read;
  read.FileName = rec.FileName;
  TDeviceList loaded;
  TFileLines lines;
  ASSERT_EQ(file.ReadHeader(read, loaded, lines), 0);
  // The kind is the header's first line: the creator name "Quorta" with " Data File" appended.
  EXPECT_EQ(read.FileKind, "Quorta Data File");
  EXPECT_EQ(read.FirstDataLine, 27);
  EXPECT_EQ(read.ColumnCount, rec.ColumnCount);
  EXPECT_EQ(read.Interval, 60000);
  EXPECT_EQ(read.StartTime, rec.StartTime);
  EXPECT_EQ(read.Comment, "firstlinesecond");
  // Each measuring point is followed by a tab, including the last one.
  EXPECT_EQ(read.MeasPoints, "Tank 1\tTank 2\t");
  ASSERT_EQ(loaded.Count(), 2);
  for (int d = 0; d < 2; ++d) {
    const TAbstractDevice& original = *devices.Get(d);
    const TAbstractDevice& copy = *loaded.Get(d);
    EXPECT_EQ(copy.GetSensorID(), original.GetSensorID());
    EXPECT_EQ(copy.GetSerialText(), original.GetSerialText());
    EXPECT_EQ(copy.GetAddressText(), original.GetAddressText());
    EXPECT_EQ(copy.GetPort(), 3);
    EXPECT_EQ(copy.GetProtocol(), pnQLX);
    EXPECT_EQ(copy.GetMeasPoint(), original.GetMeasPoint());
    // The settings text mirrors the device's part of the Hidden row: the State column is hidden
    // and the three channels are shown.
    EXPECT_EQ(copy.GetSettingsText(), "1\t0\t0\t0\t");
    // The read device has three channels even though the header says ChannelCount 4, because the
    // State column is not counted as a channel.
    ASSERT_EQ(copy.GetChannelCount(), 3);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(copy.GetChannelText(c), original.GetChannelText(c));
    }
  }
  TCommentArray none2;
  // A file opened by ReadHeader is closed the same way as one that was created.
  EXPECT_EQ(file.CloseDataFile(read, loaded, none2, none2, false), 0);
}

// A TCP device's gateway bus letter is written after its IP address and comma-space, and it is
// split off again when the header is read.
TEST_F(OwnFormatTest, QlxTcpAddressKeepsItsBusLetter) {
  TDeviceList devices;
  auto device = std::make_unique<TQLXTCPDevice>(5000, testing::QlxRecord(42, "", testing::ThreeChannels()),
                                                "192.168.1.10", "PX52 2.05");
  // The bus letter is stored as a number and compared with the character code of 'c' below.
  device->SetGatewayBusAddress('c');
  devices.Add(std::move(device));
  TFileDataRec rec = RecordingRecord(dir.File("tcp.dat"));
  ASSERT_EQ(file.CreateDataFile(rec, devices, "Quorta"), 0);
  TCommentArray none;
  ASSERT_EQ(file.CloseDataFile(rec, devices, none, none, false), 0);
  EXPECT_EQ(FileLines(rec.FileName)[12], "Address\t192.168.1.10, c");
  EXPECT_EQ(FileLines(rec.FileName)[14], "Protocol\t4");

  TFileDataRec read;
  read.FileName = rec.FileName;
  TDeviceList loaded;
  TFileLines lines;
  ASSERT_EQ(file.ReadHeader(read, loaded, lines), 0);
  ASSERT_EQ(loaded.Count(), 1);
  const auto* tcp = dynamic_cast<const TQLXTCPDevice*>(loaded.Get(0));
  ASSERT_NE(tcp, nullptr);
  EXPECT_EQ(tcp->GetGatewayBusAddress(), static_cast<std::uint32_t>('c'));
  EXPECT_EQ(tcp->GetAddressText(), "192.168.1.10");
  EXPECT_EQ(tcp->GetPort(), 5000);
  // Nothing was changed, so the file ReadHeader left open is released instead of closed.
  TQuorta_Datafile::ReleaseFile(read);
}

// BuildHeader returns an empty string when there are no devices or the record is invalid.
// CreateDataFile then returns 1.
TEST_F(OwnFormatTest, HeaderIsEmptyForNoDevicesOrAnInvalidRecord) {
  TDeviceList devices;
  AddTwoQlxDevices(devices);
  TDeviceList none;
  TFileDataRec rec = RecordingRecord(dir.File("x.dat"));
  EXPECT_EQ(file.BuildHeader(rec, none, "Q"), "");
  struct Case {
    const char* what;
    void (*spoil)(TFileDataRec&);
  };
  // Each case spoils its own copy of the record, so one bad field is tested at a time.
  for (const Case& c : {Case{"negative count", [](TFileDataRec& r) { r.RecordCount = -1; }},
                        Case{"interval -1", [](TFileDataRec& r) { r.Interval = -1; }},
                        Case{"no file name", [](TFileDataRec& r) { r.FileName.clear(); }}}) {
    TFileDataRec spoilt = rec;
    c.spoil(spoilt);
    EXPECT_EQ(file.BuildHeader(spoilt, devices, "Q"), "") << c.what;
    EXPECT_EQ(file.CreateDataFile(spoilt, devices, "Q"), 1) << c.what;
  }
  // An interval of -1 is refused but -0.5 is not. BuildHeader still writes a header and stores 0
  // back into the record.
  rec.Interval = -0.5;
  EXPECT_NE(file.BuildHeader(rec, devices, "Q"), "");
  EXPECT_EQ(rec.Interval, 0);
}

// Each of these two devices gives three columns, and index 20 is the Hidden row. With states kept
// in a plain layout only the PX52's first column is hidden. Without states none is hidden. With
// sub-times the first column of both devices is hidden.
TEST_F(OwnFormatTest, LayoutWithoutStatesHidesFirstColumnOfParticleFamiliesOnlyWithStates) {
  TDeviceList devices;
  devices.Add(testing::MakeQlx("PX52 2.05", 1, 'a'));
  devices.Add(testing::MakeQlx("WT2 1.10", 2, 'b'));
  TFileDataRec rec = RecordingRecord(dir.File("x.dat"));
  rec.StatesLayout = false;
  // dir.Write returns the path it wrote, so the header string is split into lines the same way a
  // file on disk would be.
  EXPECT_THAT(FileLines(dir.Write("h1", file.BuildHeader(rec, devices, "Q")))[20],
              "Hidden\t1\t0\t0\t0\t0\t0");
  rec.HasStates = false;
  EXPECT_THAT(FileLines(dir.Write("h2", file.BuildHeader(rec, devices, "Q")))[20],
              "Hidden\t0\t0\t0\t0\t0\t0");
  rec.HasSubTimes = true;
  EXPECT_THAT(FileLines(dir.Write("h3", file.BuildHeader(rec, devices, "Q")))[20],
              "Hidden\t1\t0\t0\t1\t0\t0");
}

// Both fixtures hold the same recording. The separator is taken from the file itself, and every
// device and channel must come out equal.
TEST_F(OwnFormatTest, SemicolonFileGivesTheSameDevicesAsTheTabFile) {
  TQuorta_Datafile reader;
  TFileDataRec tabRec;
  tabRec.FileName = FixturePath("own_tab.dat");
  TDeviceList tabDevices;
  TFileLines tabLines;
  ASSERT_EQ(reader.ReadHeader(tabRec, tabDevices, tabLines), 0);
  EXPECT_EQ(tabRec.Separator, '\t');

  TFileDataRec semiRec;
  semiRec.FileName = FixturePath("own_semicolon.dat");
  TDeviceList semiDevices;
  TFileLines semiLines;
  ASSERT_EQ(reader.ReadHeader(semiRec, semiDevices, semiLines), 0);
  EXPECT_EQ(semiRec.Separator, ';');
  EXPECT_EQ(semiRec.Interval, 60000);
  EXPECT_EQ(semiRec.StartTime, *TryEncodeDateTime({2009, 2, 1, 10, 20, 0, 0, 0}));
  EXPECT_EQ(semiRec.Comment, "Old file");

  ASSERT_EQ(semiDevices.Count(), tabDevices.Count());
  for (int d = 0; d < tabDevices.Count(); ++d) {
    const TAbstractDevice& a = *tabDevices.Get(d);
    const TAbstractDevice& b = *semiDevices.Get(d);
    EXPECT_EQ(a.GetSensorID(), b.GetSensorID());
    EXPECT_EQ(a.GetSerialText(), b.GetSerialText());
    EXPECT_EQ(a.GetMeasPoint(), b.GetMeasPoint());
    EXPECT_EQ(a.GetAddressText(), b.GetAddressText());
    ASSERT_EQ(a.GetChannelCount(), b.GetChannelCount());
    for (int c = 0; c < a.GetChannelCount(); ++c) EXPECT_EQ(a.GetChannelText(c), b.GetChannelText(c));
  }
  // Non-ASCII measuring points and units must read back equal to these literals.
  EXPECT_EQ(tabDevices.Get(1)->GetMeasPoint(), "Rücklauf");
  EXPECT_EQ(tabDevices.Get(0)->GetChannel(1)->Unit(), "°C");
  TQuorta_Datafile::ReleaseFile(tabRec);
  TQuorta_Datafile::ReleaseFile(semiRec);
}

// A field may use a point or a comma, have blanks around it, take a sign or have an exponent.
// Thousands separators, a second point, trailing text, two signs, inf, nan and values that
// overflow all read as -1, as does an empty field.
TEST(DataFieldsTest, NumbersReadWithPointOrCommaAndOtherTextAsMinusOne) {
  struct Case {
    const char* text;
    double value;
  };
  // For example "1,234.5" gives -1, because a comma and a point together are not taken as
  // grouping.
  for (const Case& c : {Case{"12,5", 12.5}, Case{"12.5", 12.5}, Case{"  7 ", 7}, Case{"-3,25", -3.25},
                        Case{"+4", 4}, Case{"1e3", 1000}, Case{",5", 0.5}, Case{"abc", -1}, Case{"", -1},
                        Case{"1.2.3", -1}, Case{"1,234.5", -1}, Case{"inf", -1}, Case{"nan", -1},
                        Case{"12abc", -1}, Case{"+-1", -1}, Case{"1e999", -1}}) {
    EXPECT_EQ(ReadValueField(c.text), c.value) << c.text;
  }
}

// Random numbers of up to 15 digits with 0 to 7 decimals must equal std::from_chars bit for bit,
// with either a point or a comma.
TEST(DataFieldsTest, PlainDecimalsReadExactlyAsTheGeneralReader) {
  // A fixed seed keeps any failing input the same from run to run.
  std::mt19937_64 random(42);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t mantissa = random() % 1000000000000000ull;
    const int decimals = static_cast<int>(random() % 8);
    std::string text = std::to_string(mantissa);
    if (decimals > 0) {
      // Leading zeros are added so a digit stands before the point. For example, mantissa 5 with 3
      // decimals becomes "0005" and then "0.005".
      text.insert(0, static_cast<std::size_t>(std::max(0, decimals + 1 - static_cast<int>(text.size()))), '0');
      text.insert(text.size() - static_cast<std::size_t>(decimals), ".");
    }
    if (random() % 2) text.insert(0, "-");
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    ASSERT_EQ(ReadValueField(text), expected) << text;
    std::replace(text.begin(), text.end(), '.', ',');
    ASSERT_EQ(ReadValueField(text), expected) << text;
  }
  // Longer numbers take the general path.
  EXPECT_EQ(ReadValueField("12345678901234567.5"), 12345678901234567.5);
  EXPECT_EQ(ReadValueField("0.000000000000000001"), 1e-18);
}

TEST(DataFieldsTest, DatesAndTimesOfDataLines) {
  // Two-digit years are placed relative to the year given here. With 2026, "09" reads as 2009 and
  // "99" as 1999.
  TDateTimeFieldReader reader(2026);
  const auto at = [](int y, int mo, int d, int h, int mi, int s) { return *TryEncodeDateTime({y, mo, d, h, mi, s, 0, 0}); };
  EXPECT_DOUBLE_EQ(reader.Read("01.02.2009", "10:20:30"), at(2009, 2, 1, 10, 20, 30));
  EXPECT_DOUBLE_EQ(reader.Read("01.02.2009", "23:59:59"), at(2009, 2, 1, 23, 59, 59));
  // A time without seconds is accepted and the seconds are taken as 0.
  EXPECT_DOUBLE_EQ(reader.Read("01.02.09", "10:20"), at(2009, 2, 1, 10, 20, 0));
  EXPECT_DOUBLE_EQ(reader.Read("01.02.99", "10:20:00"), at(1999, 2, 1, 10, 20, 0));
  // The slashed form puts the day first, so 01/02/2009 is 1 February.
  EXPECT_DOUBLE_EQ(reader.ReadSlashed("01/02/2009", "10:20:00"), at(2009, 2, 1, 10, 20, 0));
  // An impossible date such as 31 February reads as 0, the same as text that is not a date.
  EXPECT_EQ(reader.Read("31.02.2009", "10:20:00"), 0);
  EXPECT_EQ(reader.Read("garbage", "10:20:00"), 0);
}

// Only tabs, CR and LF are removed. Blanks and semicolons stay, since they do not break the
// tab-separated line.
TEST(DataFieldsTest, CommentsLoseTabsAndLineBreaks) {
  struct Case {
    const char* text;
    const char* clean;
  };
  for (const Case& c : {Case{"plain", "plain"}, Case{"tab\there", "tabhere"}, Case{"two\r\nlines", "twolines"},
                        Case{"\t\r\n", ""}, Case{" kept  blanks ", " kept  blanks "},
                        Case{"a;b\tc\nd\re", "a;bcde"}}) {
    EXPECT_EQ(CleanComment(c.text), c.clean) << c.text;
  }
}

// Logging units write values in hundredths, padded with blanks that may
// stand inside a number too.
TEST(DataFieldsTest, LoggingUnitLinesReadWithoutTheirBlanks) {
  TDeviceList devices;
  devices.Add(testing::MakeQlx("DK77 V1.02", 1, '+'));
  const TColumnPlan plan = MakeColumnPlan(devices);
  ASSERT_EQ(plan.ChannelCount, 3);
  struct Case {
    const char* line;
    std::vector<double> values;
    bool noise;
  };
  // The line whose first field is 1 is reported as startup noise, and its time of 10:20 is still
  // parsed. Lines starting with 2 are not.
  for (const Case& c : {Case{"2,01/02/2009,10:21:00,1810,1600,2320", {18.1, 16, 23.2}, false},
                        Case{"2,01/02/2009,10:21:00,1 810,16 00, 2 320 ", {18.1, 16, 23.2}, false},
                        Case{"2, 01/02/ 2009 , 10:21: 00 ,- 5,x,", {-0.05, -1, -1}, false},
                        Case{"1,01/02/2009,10:20:00,3 500,1600,2310", {35, 16, 23.1}, true}}) {
    TDateTimeFieldReader dates(2026);
    TDateTime time = 0;
    std::vector<double> values(3);
    // A line must qualify before it is parsed, and every case here does.
    ASSERT_TRUE(DudLineQualifies(c.line)) << c.line;
    EXPECT_EQ(DudLineIsStartupNoise(c.line), c.noise) << c.line;
    ParseDudLine(c.line, plan, true, 7, dates, time, values);
    EXPECT_DOUBLE_EQ(time, *TryEncodeDateTime({2009, 2, 1, 10, c.noise ? 20 : 21, 0, 0, 0})) << c.line;
    EXPECT_THAT(values, ::testing::Pointwise(::testing::DoubleEq(), c.values)) << c.line;
  }
}

// A rewrite changes the record count, the measuring point and header comment rows, and the data
// line that receives a comment. Every other line must be unchanged byte for byte.
TEST_F(OwnFormatTest, CommentRewriteChangesOnlyTheCommentColumn) {
  TDeviceList devices;
  AddTwoQlxDevices(devices);
  TFileDataRec rec = RecordingRecord(dir.File("c.dat"));
  ASSERT_EQ(file.CreateDataFile(rec, devices, "Quorta"), 0);
  // Appending alone does not update the header's RecordCount row. The rewrite brings it up to 3.
  for (int n = 1; n <= 3; ++n) {
    SetValues(devices, n, 0);
    rec.RecordCount = n;
    rec.LastTime = rec.StartTime + n / 1440.0;
    ASSERT_EQ(file.AppendRecord(rec, devices), 0);
  }
  const auto before = FileLines(rec.FileName);
  // The saved array starts empty and receives the comments that were actually written.
  TCommentArray saved(3);
  const TCommentArray comments = {"", "valve; opened\tnow", ""};
  devices.Get(0)->SetMeasPoint("Tank 1 new");
  rec.Comment = "changed";
  ASSERT_EQ(file.RewriteFile(rec, devices, saved, comments), 0);
  const auto after = FileLines(rec.FileName);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t j = 0; j < after.size(); ++j) {
    // These are the RecordCount, MeasPoint and Comment rows and the second data line:
    // FirstDataLine 27 + 1 = 28.
    if (j == 3 || j == 10 || j == 23 || j == 28) continue;
    EXPECT_EQ(after[j], before[j]) << j;
  }
  EXPECT_EQ(after[3], "RecordCount\t3");
  EXPECT_EQ(after[10], "MeasPoint\tTank 1 new\tTank 2");
  EXPECT_EQ(after[23], "Comment\tchanged");
  // The comment gains a trailing field after its tab is removed. The semicolon stays, since the
  // file's separator is a tab.
  EXPECT_EQ(after[28], before[28] + "\tvalve; openednow");
  EXPECT_EQ(saved[1], comments[1]);
  // SavedComment records the header comment as it was last written to disk.
  EXPECT_EQ(rec.SavedComment, "changed");

  // The file stays open and locked after the rewrite; appending goes on.
  rec.RecordCount = 4;
  EXPECT_EQ(file.AppendRecord(rec, devices), 0);
  EXPECT_EQ(FileLines(rec.FileName).size(), after.size() + 1);
  // Open returns null while this object still holds the file's lock.
  EXPECT_EQ(TDataFileStream::Open(rec.FileName), nullptr);
  TCommentArray none;
  EXPECT_EQ(file.CloseDataFile(rec, devices, none, none, false), 0);
}

// When the replacement cannot be created, RewriteFile returns 1 and the file keeps its bytes.
TEST_F(OwnFormatTest, FailedRewriteLeavesTheFileAsItWas) {
  TDeviceList devices;
  AddTwoQlxDevices(devices);
  TFileDataRec rec = RecordingRecord(dir.File("f.dat"));
  ASSERT_EQ(file.CreateDataFile(rec, devices, "Quorta"), 0);
  const std::string before = testsupport::ReadTextFile(rec.FileName);
  // The new content cannot be written beside the file.
  std::filesystem::create_directories(rec.FileName + ".~new/blocker");
  rec.Comment = "never written";
  TCommentArray none;
  EXPECT_EQ(file.RewriteFile(rec, devices, none, none), 1);
  EXPECT_EQ(testsupport::ReadTextFile(rec.FileName), before);
  // The close with true also fails here, so the record is released explicitly afterwards.
  EXPECT_EQ(file.CloseDataFile(rec, devices, none, none, true), 1);
  TQuorta_Datafile::ReleaseFile(rec);
}

// Without a way to ask, a file whose mode bits deny writing stays as it is,
// whether the process could write it (root) or only replace it (its folder).
TEST_F(OwnFormatTest, WriteProtectedFileIsNeitherRewrittenNorAppendedTo) {
  // The file is closed first and then made read-only for its owner before it is reopened.
  TDeviceList devices;
  TFileDataRec rec = CreateWithOneRecord("p.dat", devices);
  ASSERT_FALSE(HasFailure());
  TCommentArray none;
  ASSERT_EQ(file.CloseDataFile(rec, devices, none, none, false), 0);
  std::filesystem::permissions(rec.FileName, std::filesystem::perms::owner_read);
  const std::string before = testsupport::ReadTextFile(rec.FileName);

  TFileDataRec read;
  read.FileName = rec.FileName;
  TDeviceList loaded;
  TFileLines lines;
  ASSERT_EQ(file.ReadHeader(read, loaded, lines), 0);
  // ReadHeader records that the mode bits deny writing on the stream it leaves open.
  EXPECT_TRUE(read.Stream->WriteProtected());
  TCommentArray saved(1);
  const TCommentArray comments = {"note"};
  read.Comment = "changed";
  EXPECT_EQ(file.RewriteFile(read, loaded, saved, comments), 1);
  // A refused rewrite leaves the saved comments untouched.
  EXPECT_EQ(saved[0], "");
  read.RecordCount = 2;
  EXPECT_EQ(file.AppendRecord(read, loaded), 1);
  TQuorta_Datafile::ReleaseFile(read);
  EXPECT_EQ(testsupport::ReadTextFile(rec.FileName), before);
  // No replacement was started, so nothing is left beside the file.
  EXPECT_FALSE(std::filesystem::exists(rec.FileName + ".~new"));

  // Answered Yes, the same rewrite goes through.
  const TQuorta_Datafile asking({}, [&](const std::string& path) { return path == rec.FileName; });
  TDeviceList again;
  // The same record is read again after its release. ReadHeader reopens the file and the devices
  // go into a fresh list.
  ASSERT_EQ(asking.ReadHeader(read, again, lines), 0);
  read.Comment = "changed";
  EXPECT_EQ(asking.RewriteFile(read, again, saved, comments), 0);
  EXPECT_EQ(saved[0], "note");
  TQuorta_Datafile::ReleaseFile(read);
  EXPECT_EQ(FileLines(rec.FileName)[23], "Comment\tchanged");
  EXPECT_THAT(FileLines(rec.FileName)[27], ::testing::EndsWith("\tnote"));
}

// After SaveAs the record points at the new path. The comments go only into the new file, so the
// old file keeps its 27 header lines plus one record.
TEST_F(OwnFormatTest, SaveAsCopiesAnOpenFileAndRefusesAnExistingTarget) {
  TDeviceList devices;
  TFileDataRec rec = CreateWithOneRecord("a.dat", devices);
  ASSERT_FALSE(HasFailure());
  TCommentArray saved(1);
  const TCommentArray comments = {"note"};
  ASSERT_EQ(file.SaveDataFileAs(rec, devices, saved, comments, "Quorta", dir.File("b.dat")), 0);
  EXPECT_EQ(rec.FileName, dir.File("b.dat"));
  EXPECT_THAT(FileLines(dir.File("b.dat")).back(), ::testing::EndsWith("\tnote"));
  EXPECT_EQ(FileLines(dir.File("a.dat")).size(), 28u);
  // The old file is released, the new one held.
  EXPECT_NE(TDataFileStream::Open(dir.File("a.dat")), nullptr);
  EXPECT_EQ(TDataFileStream::Open(dir.File("b.dat")), nullptr);

  // An existing target is refused by default, and its contents stay as they were.
  dir.Write("taken.dat", "keep me");
  EXPECT_EQ(file.SaveDataFileAs(rec, devices, saved, comments, "Quorta", dir.File("taken.dat")), 1);
  EXPECT_EQ(testsupport::ReadTextFile(dir.File("taken.dat")), "keep me");
  TCommentArray none;
  EXPECT_EQ(file.CloseDataFile(rec, devices, none, none, false), 0);

  // Without a file on disk save-as creates one.
  TFileDataRec fresh = RecordingRecord(dir.File("never.dat"));
  EXPECT_EQ(file.SaveDataFileAs(fresh, devices, none, none, "Quorta", dir.File("fresh.dat")), 0);
  EXPECT_EQ(FileLines(dir.File("fresh.dat")).size(), 27u);
  TQuorta_Datafile::ReleaseFile(fresh);
}

// With Replace, the target's old text is discarded. It ends up with all 28 lines and the comment,
// and the record now names it.
TEST_F(OwnFormatTest, SaveAsReplacesAnExistingTargetOnlyWhenToldAndWithTheWholeFile) {
  TDeviceList devices;
  TFileDataRec rec = CreateWithOneRecord("a.dat", devices);
  ASSERT_FALSE(HasFailure());
  TCommentArray saved(1);
  const TCommentArray comments = {"note"};
  dir.Write("taken.dat", "keep me");
  ASSERT_EQ(
      file.SaveDataFileAs(rec, devices, saved, comments, "Quorta", dir.File("taken.dat"), {}, TExistingTarget::Replace),
      0);
  EXPECT_EQ(rec.FileName, dir.File("taken.dat"));
  const auto lines = FileLines(dir.File("taken.dat"));
  EXPECT_EQ(lines.size(), 28u);
  EXPECT_THAT(lines.back(), ::testing::EndsWith("\tnote"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("taken.dat.~new"))) << "nothing left beside it";
  EXPECT_EQ(TDataFileStream::Open(dir.File("taken.dat")), nullptr) << "the page holds the new file";
  TCommentArray none;
  EXPECT_EQ(file.CloseDataFile(rec, devices, none, none, false), 0);
}

// A replacement is written beside its target and takes its place only when
// committed: until then, and when dropped, the target is as it was.
TEST_F(OwnFormatTest, AReplacementTakesThePlaceOfItsTargetOnlyWhenCommitted) {
  // The loop runs a dropped replacement first, so the committed one starts from the same "earlier"
  // text.
  const std::string path = dir.Write("r.dat", "earlier\r\n");
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "dropped");
    // A replacement writes to the target path plus ".~new" but reports the target as its Path.
    auto replacement = TDataFileStream::CreateReplacement(path);
    ASSERT_NE(replacement, nullptr);
    EXPECT_TRUE(replacement->IsReplacement());
    EXPECT_EQ(replacement->Path(), path);
    ASSERT_TRUE(replacement->Append("new\r\n"));
    ASSERT_TRUE(replacement->Flush());
    // Until it is committed, writes go only to the side file and the target is untouched.
    EXPECT_EQ(testsupport::ReadTextFile(path), "earlier\r\n");
    EXPECT_EQ(testsupport::ReadTextFile(path + ".~new"), "new\r\n");
    if (commit) {
      // After a commit the stream keeps the lock under the target's name, and later appends go
      // into the target.
      ASSERT_TRUE(replacement->CommitReplacement());
      EXPECT_FALSE(replacement->IsReplacement());
      EXPECT_EQ(TDataFileStream::Open(path), nullptr) << "still held, now under the target's name";
      EXPECT_TRUE(replacement->Append("more\r\n"));
    }
    // Closing an uncommitted replacement deletes its side file, and in both cases no ".~new"
    // remains.
    EXPECT_TRUE(replacement->Close());
    EXPECT_FALSE(std::filesystem::exists(path + ".~new"));
    EXPECT_EQ(testsupport::ReadTextFile(path), commit ? "new\r\nmore\r\n" : "earlier\r\n");
  }
  // One left behind by a process that died is cleared by the next one.
  dir.Write("r.dat.~new", "a part");
  auto next = TDataFileStream::CreateReplacement(path);
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->CommitReplacement());
  EXPECT_EQ(testsupport::ReadTextFile(path), "");
  // CreateReplacement returns null when the target's folder does not exist.
  EXPECT_EQ(TDataFileStream::CreateReplacement(dir.File("no/such/folder/x.dat")), nullptr);
}

TEST_F(OwnFormatTest, LockHeldWhileOpenAndGoneWithTheHolder) {
  const std::string path = dir.Write("l.dat", "text\r\n");
  auto first = TDataFileStream::Open(path);
  ASSERT_NE(first, nullptr);
  // While the file is held, both Open and Create fail, and the failed Create does not truncate it.
  EXPECT_EQ(TDataFileStream::Open(path), nullptr);
  EXPECT_EQ(TDataFileStream::Create(path), nullptr);
  EXPECT_EQ(testsupport::ReadTextFile(path), "text\r\n");
  first->Close();
  // The returned stream is a temporary and is destroyed at the end of this statement. The child
  // can only open the file if that destruction lets the lock go.
  EXPECT_NE(TDataFileStream::Open(path), nullptr);

  // A holder that dies without closing leaves no lock behind.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child opens the file and exits without closing it. _exit skips gtest's teardown, and exit
  // code 3 reports a failed open.
  if (child == 0) {
    auto held = TDataFileStream::Open(path);
    _exit(held ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The parent can open the file after the child has died.
  EXPECT_NE(TDataFileStream::Open(path), nullptr);
}

TEST_F(OwnFormatTest, HiddenColumnsAreSkippedByTheColumnMasks) {
  // The column filter ignores its first argument and hides every column named "Temp".
  TQuorta_Datafile reader([](std::string_view, std::string_view column) { return column == "Temp"; });
  TFileDataRec rec;
  rec.FileName = FixturePath("own_tab.dat");
  TDeviceList devices;
  TFileLines lines;
  ASSERT_EQ(reader.ReadHeader(rec, devices, lines), 0);
  ASSERT_EQ(devices.Count(), 2);
  // In device 0's settings the State and Temp columns are hidden, which leaves two channels.
  EXPECT_EQ(devices.Get(0)->GetSettingsText(), "1\t0\t1\t0\t");
  EXPECT_EQ(devices.Get(0)->GetChannelCount(), 2);
  const TColumnPlan plan = MakeColumnPlan(devices);
  // The plan has one entry per device column, eight in all, and 0 means the column is skipped.
  // Device 0 reads only SatLevel and Flow.
  EXPECT_THAT(plan.ReadColumn, ElementsAre(0, 1, 0, 1, 0, 1, 1, 1));
  std::vector<double> values(static_cast<std::size_t>(plan.ChannelCount));
  TDateTimeFieldReader dates(2026);
  TDateTime time = 0;
  // The second data line is parsed, and the text of its comment column is returned.
  const std::string_view comment = ParseOwnLine(lines.Line(static_cast<std::size_t>(rec.FirstDataLine) + 1), plan,
                                                true, 2, dates, time, values);
  // The plan has five channels, two from device 0 and three from device 1. Device 0 gets 46 and
  // 1.25, and device 1's three fields read as -1.
  EXPECT_THAT(values, ElementsAre(46.0, 1.25, -1, -1, -1));
  EXPECT_EQ(comment, "sensor restarted");
  TQuorta_Datafile::ReleaseFile(rec);
}

}  // namespace
}  // namespace quorta
