// Sensor log recordings: the XML header, the binary part, and the page's
// loader on the hand-made recordings of tests/data and on damaged ones.

#include "datafiles/FileHandling.h"
#include "datafiles/MeasDataHandler.h"
#include "datafiles/RecordingXml.h"
#include "devices/AbstractDevice.h"
#include "devices/Channel.h"
#include "devices/DeviceList.h"
#include "platform/DateTime.h"
#include "tests/datafiles/DataFileTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace quorta {
namespace {

using testing::FixturePath;
using testing::ProgramFolder;

// Writes a value as two little-endian bytes, low byte first. The cast through int16_t keeps
// negative values in two's complement, so Le16(105) gives 0x69 0x00 and Le16(-1) gives 0xFF 0xFF.
std::string Le16(int value) {
  const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// A recording of one 16-bit channel without time stamps: `general` are the
// attributes of GeneralParameters, `sensors` the Sensor elements, `data` the
// binary part.
std::string Recording(const std::string& general, const std::string& sensors, const std::string& data,
                      const std::string& descriptions = R"(Comment="c" StartTime="2024-03-01T10:00:00.000")") {
  // The layout the reader expects: the title line, the XML declaration, and the root element
  // carrying the recording version, GeneralParameters, Descriptions and the sensors. A CRLF and
  // the 0x1A byte follow, and the binary data starts after that byte; the refusal tests cut or
  // alter each part.
  return "Ruroro Radevezodi Log File\r\n<?xml version=\"1.0\"?>\r\n"
         "<ZuvadeZiviruderiDuzovozov RecordingVersion=\"QLR 2.1\">"
         "<GeneralParameters " + general + " />"
         "<Descriptions " + descriptions + " />" + sensors + "</ZuvadeZiviruderiDuzovozov>\r\n\x1A" + data;
}

// One 16-bit channel with one decimal; kTwoRows holds the raw values 105 and 110 for the two
// records General announces, which read as 10.5 and 11.
const std::string kOneSensor =
    R"(<Sensor SensorNumber="0" DeviceName="Saturation" MeasureUnit="%" Decimals="1" DeviceLoRange="0" )"
    R"(DeviceHiRange="1000" />)";
const std::string kTwoRows = Le16(105) + Le16(110);

// The header of a recording that must be readable.
TRecordingHeader ReadableHeader(const std::string& bytes) {
  TRecordingHeader header;
  std::string error;
  EXPECT_TRUE(ReadRecordingHeader(bytes, header, error)) << error;
  return header;
}

// RecordCount 2 and ChannelCount 1 match kOneSensor and kTwoRows; extra appends further
// attributes.
std::string General(const std::string& extra) {
  return R"(RecordCount="2" ChannelCount="1" HasTimeStamps="0" )" + extra;
}

// SampleRate codes map to intervals, here 11 to 500, 12 and 99 to 1000, 0 to 0.1 and 17 to 60000.
// Only a StartTime with milliseconds and no suffix gives a start; seconds only, a Z, month 13 or a
// space before the time give 0. Spaces around a SensorId are dropped, and without one the
// recording version stands.
TEST(RecordingHeader, SensorIdStartTimeAndSampleRate) {
  const struct {
    std::string general;
    std::string descriptions;
    std::string sensorId;
    TDateTime start;
    double interval;
  } cases[] = {
      // A SensorId of four characters or fewer leaves the recording version.
      {General(R"(SensorId="ABCD" SampleRate="11")"), R"(StartTime="2024-03-01T10:00:00.000")", "QLR 2.1",
       TryEncodeDateTime({2024, 3, 1, 10, 0, 0, 0}).value(), 500},
      {General(R"(SensorId="ABCDE" SampleRate="12")"), R"(StartTime="2024-03-01T10:00:00")", "ABCDE", 0, 1000},
      {General(R"(SensorId="  QS100-1  " SampleRate="99")"), R"(StartTime="2024-03-01T10:00:00Z")", "QS100-1", 0,
       1000},
      {General(R"(SampleRate="0")"), R"(StartTime="2024-13-01T10:00:00.000")", "QLR 2.1", 0, 0.1},
      {General(R"(SampleRate="17")"), R"(StartTime="2024-03-01 10:00:00.000")", "QLR 2.1", 0, 60000},
  };
  for (const auto& c : cases) {
    const TRecordingHeader header = ReadableHeader(Recording(c.general, kOneSensor, kTwoRows, c.descriptions));
    EXPECT_EQ(header.SensorId, c.sensorId) << c.general;
    EXPECT_DOUBLE_EQ(header.StartTime, c.start) << c.descriptions;
    EXPECT_DOUBLE_EQ(header.Interval, c.interval) << c.general;
  }
  // Without a recording version and a long SensorId: the default name.
  std::string bytes = Recording(General(""), kOneSensor, kTwoRows);
  // 27 is the length of the attribute with its leading space; without it and without a SensorId,
  // the reader falls back on kRecordingDefaultSensorId.
  bytes.replace(bytes.find(" RecordingVersion=\"QLR 2.1\""), 27, "");
  EXPECT_EQ(ReadableHeader(bytes).SensorId, kRecordingDefaultSensorId);
}

TEST(RecordingHeader, ApostrophesMixedQuotesAndValuesAsWritten) {
  // Single-quoted attributes sit beside a double-quoted one. CustomName wins over DeviceName but
  // only up to its comma, so "Pressure, absolute" gives Pressure. Has32BitSize gives a DataSize of
  // 4, matching the four zero bytes of the one record, and the decimal comma in 1000,5 reads as
  // 1000.5.
  const std::string sensors =
      R"(<Sensor SensorNumber='0' CustomName='Pressure, absolute' DeviceName="P" MeasureUnit='a=b &amp; c' )"
      R"(Decimals='2' Has32BitSize='1' DeviceLoRange='-100' DeviceHiRange='1000,5' />)";
  const TRecordingHeader header =
      ReadableHeader(Recording(R"(RecordCount='1' ChannelCount='1' HasTimeStamps='0')", sensors, std::string(4, '\0')));
  ASSERT_EQ(header.Channels.size(), 1u);
  EXPECT_EQ(header.Channels[0].Name, "Pressure");
  // No entity is decoded, and a '=' inside a value stays in it.
  EXPECT_EQ(header.Channels[0].Unit, "a=b &amp; c");
  EXPECT_EQ(header.Channels[0].Decimals, 2);
  EXPECT_EQ(header.Channels[0].DataSize, 4);
  EXPECT_DOUBLE_EQ(header.Channels[0].LowerRange, -100);
  EXPECT_DOUBLE_EQ(header.Channels[0].UpperRange, 1000.5);
}

TEST(RecordingHeader, SubTimeSensorAndChannelNumbers) {
  // With HasSubTimes, the SubTime sensor 0 is no value channel, so ChannelCount 3 leaves sensors 1
  // and 2. Sensors 3 and -1 lie outside and are dropped, and the nameless sensor 2 is called
  // Channel 2.
  const std::string sensors =
      R"(<Sensor SensorNumber="0" DeviceName="SubTime" /><Sensor SensorNumber="1" DeviceName="A" MeasureUnit="u" />)"
      R"(<Sensor SensorNumber="2" DeviceName="" CustomName="" /><Sensor SensorNumber="3" DeviceName="Beyond" />)"
      R"(<Sensor SensorNumber="-1" DeviceName="Before" />)";
  const TRecordingHeader header =
      ReadableHeader(Recording(R"(RecordCount="1" ChannelCount="3" HasSubTimes="1")", sensors, std::string(4, '\0')));
  ASSERT_EQ(header.Channels.size(), 2u);
  EXPECT_EQ(header.Channels[0].Name, "A");
  EXPECT_EQ(header.Channels[1].Name, "Channel 2");
}

// Each case must be refused with an error containing its reason. The cases are: the XML cut before
// its closing tag, the 0x1A byte removed, a byte-order mark FF FE with a NUL after each character,
// and the title line dropped. The rest are bytes after the title that are no XML, no records, 900
// channels announced, a second channel without a Sensor, and a stray < inside GeneralParameters.
TEST(RecordingHeader, RefusedHeadersSayWhy) {
  const std::string good = Recording(General(""), kOneSensor, kTwoRows);
  const std::string cutXml = good.substr(0, good.find("</Zuvade"));
  std::string noMarker = good;
  noMarker.erase(noMarker.find('\x1A'), 1);
  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string("Ruroro Radevezodi\r\n<Zuvade/>")) utf16 += std::string{c, '\0'};
  const struct {
    std::string bytes;
    std::string reason;
  } cases[] = {
      {cutXml, "not complete"},
      {noMarker, "no data part"},
      {utf16, "UTF-16"},
      {good.substr(good.find('<')), "no title line"},
      {"Ruroro Radevezodi\r\n\x01\x02\x03\xFF garbage", "no XML header"},
      {Recording(R"(RecordCount="0" ChannelCount="1")", kOneSensor, kTwoRows), "no records"},
      {Recording(R"(RecordCount="2" ChannelCount="900")", kOneSensor, kTwoRows), "announces 900 channels"},
      {Recording(R"(RecordCount="2" ChannelCount="2")", kOneSensor, kTwoRows), "channel 1 is not described"},
      {Recording(R"(RecordCount="2" ChannelCount="1" <)", kOneSensor, kTwoRows), "cannot be read"},
  };
  for (const auto& c : cases) {
    TRecordingHeader header;
    std::string error;
    EXPECT_FALSE(ReadRecordingHeader(c.bytes, header, error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// The data part holds channel after channel: channel 0's three 16-bit values take 6 bytes, then
// channel 1's values 10, 11 and 12 take 12 bytes, 18 in all. Cutting one byte leaves 2 rows; 6 + 4
// bytes give 1 row, and 6 + 3, 4 or 0 bytes give none.
TEST(RecordingRows, ShortDataPartGivesTheCompleteRecords) {
  // Two channels of three rows without time stamps: a record is complete
  // when the second channel holds it.
  const std::string sensors =
      kOneSensor + R"(<Sensor SensorNumber="1" DeviceName="T" MeasureUnit="C" Has32BitSize="1" />)";
  const std::string general = R"(RecordCount="3" ChannelCount="2" HasTimeStamps="0")";
  const std::string full = Le16(1) + Le16(2) + Le16(3) + std::string("\x0A\0\0\0\x0B\0\0\0\x0C\0\0\0", 12);
  const struct {
    std::size_t dataBytes;
    std::size_t rows;
  } cases[] = {{full.size(), 3}, {full.size() - 1, 2}, {6 + 4, 1}, {6 + 3, 0}, {4, 0}, {0, 0}};
  for (const auto& c : cases) {
    TRecordingRows rows;
    std::string error;
    ASSERT_TRUE(ReadRecordingRows(Recording(general, sensors, full.substr(0, c.dataBytes)), 0, rows, error)) << error;
    EXPECT_EQ(rows.Count(), c.rows) << c.dataBytes;
    EXPECT_EQ(rows.Complete(), c.rows == 3);
    // Announced keeps the header's RecordCount whatever the data part holds.
    EXPECT_EQ(rows.Announced, 3);
    for (std::size_t i = 0; i < rows.Count(); ++i) {
      // Without time stamps, a row's time is its number counted from 1; channel 0 is divided by 10
      // for its one decimal, and channel 1 is taken as it is.
      EXPECT_DOUBLE_EQ(rows.Times[i], static_cast<double>(i + 1));
      EXPECT_DOUBLE_EQ(rows.Values[0][i], (static_cast<double>(i) + 1) / 10);
      EXPECT_DOUBLE_EQ(rows.Values[1][i], static_cast<double>(i) + 10);
    }
  }
  // A count far beyond the file costs nothing: no row is there.
  TRecordingRows rows;
  std::string error;
  ASSERT_TRUE(ReadRecordingRows(Recording(R"(RecordCount="2147483647" ChannelCount="1" HasTimeStamps="1" )"
                                          R"(HasStates="1" HasMinMaxValues="1")",
                                          kOneSensor, kTwoRows),
                                0, rows, error));
  EXPECT_EQ(rows.Count(), 0u);
  EXPECT_FALSE(rows.Complete());
}

TEST(RecordingFile, DatedRecordingOpensAsPage) {
  ProgramFolder program;
  testing::LoadedFile file(*program.settings, FixturePath("rec_a.qlrx"));
  const TFileDataRec& rec = file.rec;
  const TDeviceList& devices = file.devices;
  const TMeasDataHandler& handler = file.handler;
  // Read supplies the header values checked here; the rows are checked only after Load.
  ASSERT_EQ(file.Read(), 0);
  EXPECT_TRUE(rec.IsXmlFile);
  EXPECT_TRUE(rec.HasTimeStamps);
  EXPECT_TRUE(rec.HasStates);
  EXPECT_DOUBLE_EQ(rec.Interval, 500);
  EXPECT_EQ(rec.Comment, "hand-made");
  ASSERT_EQ(devices.Count(), 1);
  const TAbstractDevice& device = *devices.Get(0);
  EXPECT_EQ(device.GetSensorID(), "QS100-4711");
  // Only the low seven bits of the protocol are compared, and they must be 0.
  EXPECT_EQ(device.GetProtocol() & 0x7F, 0);
  ASSERT_EQ(device.GetChannelCount(), 2);
  EXPECT_EQ(device.GetChannel(1)->Name(), "Temperature");
  // The unit is the degree sign in UTF-8, C2 B0, followed by C.
  EXPECT_EQ(device.GetChannel(1)->Unit(), "\xC2\xB0" "C");
  EXPECT_EQ(device.GetChannel(1)->DataSize(), 4);
  EXPECT_DOUBLE_EQ(device.GetChannel(1)->LowerRange(), -20);

  ASSERT_EQ(file.Load(), 0);
  // A recording that holds all its rows leaves no load note; the damaged files below get one
  // naming the rows read.
  EXPECT_TRUE(handler.LoadNote().empty());
  ASSERT_EQ(handler.RowCount(), 3);
  EXPECT_EQ(FormatDateTimeText(handler.StoredTime(2)), "01.03.2024 10:00:20");
  EXPECT_DOUBLE_EQ(handler.StoredIndex(2), 3);
  EXPECT_DOUBLE_EQ(handler.StoredValue(0, 1), 10.5);
  EXPECT_DOUBLE_EQ(handler.StoredValue(1, 2), 22);
}

TEST(RecordingFile, UndatedStampsRunOverMidnightWithSubTimes) {
  ProgramFolder program;
  testing::LoadedFile file(*program.settings, FixturePath("rec_subtimes.qlr"));
  const TFileDataRec& rec = file.rec;
  const TDeviceList& devices = file.devices;
  const TMeasDataHandler& handler = file.handler;
  ASSERT_EQ(file.Read(), 0);
  ASSERT_EQ(devices.Count(), 1);
  // A 19-character StartTime gives none; the Time element's LoRange does.
  EXPECT_EQ(FormatDateTimeText(rec.StartTime), "05.05.2024 23:59:58");
  EXPECT_EQ(devices.Get(0)->GetSensorID(), kRecordingDefaultSensorId);
  ASSERT_EQ(devices.Get(0)->GetChannelCount(), 2);
  EXPECT_EQ(devices.Get(0)->GetChannel(0)->Name(), "Pressure");
  EXPECT_EQ(devices.Get(0)->GetChannel(1)->Name(), "Oil temperature");
  EXPECT_TRUE(rec.HasSubTimes);

  ASSERT_EQ(file.Load(), 0);
  EXPECT_FALSE(rec.HasSubTimes);  // no value channel is hidden for it any more
  ASSERT_EQ(handler.RowCount(), 3);
  const TDateTime day = TryEncodeDate(2024, 5, 5).value();
  const double ms = 1.0 / 86400000.0;
  // Times are in days: 86398 of 86400 seconds is 23:59:58, and the second row adds 1 s and 500 ms.
  // The third passes midnight into day + 1 with 250 ms, and each must match within a tenth of a
  // millisecond.
  EXPECT_NEAR(handler.StoredTime(0), day + 86398.0 / 86400, ms / 10);
  EXPECT_NEAR(handler.StoredTime(1), day + 86399.0 / 86400 + 500 * ms, ms / 10);
  EXPECT_NEAR(handler.StoredTime(2), day + 1 + 250 * ms, ms / 10);
  // The extremes after each channel's values are passed over.
  EXPECT_DOUBLE_EQ(handler.StoredValue(0, 2), 1.03);
  EXPECT_DOUBLE_EQ(handler.StoredValue(1, 0), 40);
}

TEST(RecordingFile, DamagedFilesAreRefusedOrLoadWhatTheyHold) {
  ProgramFolder program;
  const std::string whole = testsupport::ReadTextFile(testing::SourceFixturePath("rec_a.qlrx"));
  // The data part starts just past the 0x1A byte.
  const std::size_t dataStart = whole.find('\x1A') + 1;
  std::string larger = whole;
  // 15 is the length of RecordCount="3", so the header now announces 999999999 records over the
  // same data.
  larger.replace(larger.find("RecordCount=\"3\""), 15, "RecordCount=\"999999999\"");
  // cut_xml ends 20 bytes after the start of <Channels> and is refused, and cut_data loses its
  // last 3 bytes and keeps 2 of 3 rows. larger and no_data open with no row, and the garbage file
  // is refused.
  const struct {
    std::string name;
    std::string bytes;
    bool opens;
    int rows;
  } cases[] = {
      {"cut_xml.qlrx", whole.substr(0, whole.find("<Channels>") + 20), false, 0},
      {"cut_data.qlrx", whole.substr(0, whole.size() - 3), true, 2},
      {"larger.qlrx", larger, true, 0},
      {"no_data.qlrx", whole.substr(0, dataStart), true, 0},
      {"garbage.qlrx", "Ruroro Radevezodi\r\n" + std::string(300, '\xA5') + "<<>>\x1A\x00\xFF", false, 0},
  };
  for (const auto& c : cases) {
    testing::LoadedFile file(*program.settings, program.folder.Write(c.name, c.bytes));
    const int opened = file.Read();
    EXPECT_EQ(opened == 0, c.opens) << c.name;
    // A refused file must leave no device behind.
    if (opened != 0) {
      EXPECT_EQ(file.devices.Count(), 0) << c.name;
      continue;
    }
    ASSERT_EQ(file.Load(), 0) << c.name;
    EXPECT_EQ(file.handler.RowCount(), c.rows) << c.name;
    // After a load, RecordCount follows the rows actually read, and the load note carries that
    // count followed by " / ".
    EXPECT_EQ(file.rec.RecordCount, c.rows) << c.name;
    EXPECT_NE(file.handler.LoadNote().find(std::to_string(c.rows) + " / "), std::string::npos)
        << file.handler.LoadNote();
  }
}

}  // namespace
}  // namespace quorta
