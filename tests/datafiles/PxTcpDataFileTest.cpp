// A PXTCP device in the own data format: its IP text, TCP port and protocol 3
// in the header, and back into a PXTCP device with the same channels.

#include "tests/datafiles/DataFileTestSupport.h"
#include "devices/PxTcpDevice.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorta {
namespace {

// The full-info text that the network library gives for a PX51 with firmware 3.99 (after the identity line).
const std::string kFullInfo =
    "PX51\rST\rV3.99\r5112345\r2024-03-01\rOEM\r\r0\r5\r0\r0\r"
    "2-5\xB5m\r\r0\r0\r20480000\r \r5-15\xB5m\r\r0\r0\r4096000\r \r15-25\xB5m\r\r0\r0\r729000\r \r"
    ">25\xB5m\r\r0\r0\r129600\r \rFlow\rml/min\r2\r0\r20000\r \r";

std::string HeaderValue(const std::vector<std::string>& lines, const std::string& key) {
  const auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(key + "\t"); });
  return it == lines.end() ? std::string("(missing)") : it->substr(key.size() + 1);
}

TEST(PxTcpDataFile, AddressPortAndProtocolRoundTrip) {
  testsupport::TempDir dir;
  TQuorta_Datafile file;
  const TDMBGeneralSensorInfoRec record = ReadDMBFullInfo(kFullInfo);
  ASSERT_EQ(CheckDMBFullInfo(record), fiValid);
  TDeviceList devices;
  devices.Add(std::make_unique<TPXTCPDevice>(49322, record, "192.168.1.20", "PX51 V3.99"));
  TFileDataRec rec;
  rec.FileName = dir.File("px.dat");
  rec.StatesLayout = true;
  rec.HasStates = true;
  rec.Interval = 10000;
  rec.StartTime = *TryEncodeDateTime({2026, 12, 13, 7, 0, 0, 0, 0});
  ASSERT_EQ(file.CreateDataFile(rec, devices, "Quorta"), 0);
  TCommentArray none;
  ASSERT_EQ(file.CloseDataFile(rec, devices, none, none, false), 0);
  const auto lines = testing::FileLines(rec.FileName);
  EXPECT_EQ(HeaderValue(lines, "Address"), "192.168.1.20");
  EXPECT_EQ(HeaderValue(lines, "Port"), "49322");
  EXPECT_EQ(HeaderValue(lines, "Protocol"), "3");

  TFileDataRec read;
  read.FileName = rec.FileName;
  TDeviceList loaded;
  TFileLines fileLines;
  ASSERT_EQ(file.ReadHeader(read, loaded, fileLines), 0);
  ASSERT_EQ(loaded.Count(), 1);
  const auto* device = dynamic_cast<const TPXTCPDevice*>(loaded.Get(0));
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetSensorID(), "PX51 V3.99");
  EXPECT_EQ(device->GetAddressText(), "192.168.1.20");
  EXPECT_EQ(device->GetPort(), 49322);
  EXPECT_EQ(device->GetDescription(), "192.168.1.20:49322");
  ASSERT_EQ(device->GetChannelCount(), 5);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(device->GetChannelText(c), devices.Get(0)->GetChannelText(c)) << c;
  TQuorta_Datafile::ReleaseFile(read);
}

}  // namespace
}  // namespace quorta
