/*
 * Exercises three things: the device list, the bounded first-in-first-out action queue, and the
 * two quick sorters. The device list owns devices built from parsed info records and exposes all
 * their channels as one flat run of rows. The quick sorters reorder keys and carry each key's
 * original position along with it. Devices come from generated full-info text, so every record
 * goes through the same reader. Out-of-range indices are checked throughout and are expected to
 * give neutral values such as 0, -1, empty text or null.
 */
#include "devices/DeviceList.h"

#include "devices/ActionQueue.h"
#include "tests/devices/FullInfoText.h"
#include "devices/IntegerQuickSorter.h"
#include "devices/QuickSorter.h"
#include "devices/DmbDevice.h"
#include "devices/PxTcpDevice.h"
#include "devices/QlxDevice.h"
#include "devices/QlxTcpDevice.h"
#include "devices/QlxTpDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace quorta {
namespace {

using testing::JoinLines;
using testing::QlxChannelLines;
using testing::QlxLines;

// Parses a generated QLX full-info text with one two-decimal channel per name. It then overwrites
// the serial number, so that otherwise equal records can be told apart.
TQLXGeneralSensorInfoRec Record(const std::vector<std::string>& names, std::uint32_t serial = 4711) {
  std::vector<QlxChannelLines> channels;
  for (const auto& name : names) {
    QlxChannelLines c;
    c.name = name;
    c.decimals = "2";
    channels.push_back(c);
  }
  auto rec = ReadQLXFullInfo(JoinLines(QlxLines(channels)));
  rec.Header.SerialNumber = serial;
  return rec;
}

std::unique_ptr<TAbstractDevice> Qlx(const std::vector<std::string>& names, const std::string& id = "LU39 1.0",
                                     std::uint32_t serial = 4711) {
  return std::make_unique<TQLXDevice>(1, Record(names, serial), id, 9600, 'a');
}

class DeviceListRows : public ::testing::Test {
 protected:
  // Device 0 holds A0..A2 and device 1 holds B0 and B1, so the flat rows are 0..2 for device 0 and
  // 3..4 for device 1.
  void SetUp() override {
    list.Add(Qlx({"A0", "A1", "A2"}));
    list.Add(Qlx({"B0", "B1"}, "PX4 1.0"));
  }
  TDeviceList list;
};

TEST_F(DeviceListRows, RowsRunThroughAllDevices) {
  EXPECT_EQ(list.TotalChannelCount(), 5);
  // ChannelRow maps a device index and a channel index to the flat row. Device 1 channel 0 follows
  // device 0's three channels, so it is row 3.
  EXPECT_EQ(list.ChannelRow(0, 2), 2);
  EXPECT_EQ(list.ChannelRow(1, 0), 3);
  EXPECT_EQ(list.ChannelRow(1, 1), 4);
  // A channel index or device index outside the list gives 0.
  EXPECT_EQ(list.ChannelRow(1, 2), 0);
  EXPECT_EQ(list.ChannelRow(2, 0), 0);
  EXPECT_EQ(list.ChannelRow(-1, 0), 0);
  const char* names[] = {"A0", "A1", "A2", "B0", "B1"};
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(list.RowName(row), names[row]);
    EXPECT_EQ(list.RowUnit(row), "C");
    EXPECT_EQ(list.RowDataSize(row), 2);
  }
  // Rows past the last channel or below zero give an empty name and unit, and a data size and
  // scale of 0.
  EXPECT_EQ(list.RowName(5), "");
  EXPECT_EQ(list.RowName(-1), "");
  EXPECT_EQ(list.RowUnit(5), "");
  EXPECT_EQ(list.RowDataSize(5), 0);
  // Row 4 is B1 with two decimals, so 1234 scales to 12.34.
  EXPECT_DOUBLE_EQ(list.RowScale(4, 1234), 12.34);
  EXPECT_EQ(list.RowScale(5, 1234), 0);
}

TEST_F(DeviceListRows, RowDeviceHasValueLooksAtTheWholeDevice) {
  EXPECT_FALSE(list.RowDeviceHasValue(0));
  // Only device 1 channel 0 gets a value, yet row 4, the device's other channel, reports one. Row
  // 2 on device 0 does not.
  list.Get(1)->SetChannelValue(0, 7);
  EXPECT_FALSE(list.RowDeviceHasValue(2));
  EXPECT_TRUE(list.RowDeviceHasValue(4));
  EXPECT_FALSE(list.RowDeviceHasValue(5));
}

TEST_F(DeviceListRows, GetLastDeleteAndReplace) {
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(2), nullptr);
  EXPECT_EQ(list.Get(-1), nullptr);
  EXPECT_EQ(list.Last()->GetSensorID(), "PX4 1.0");

  list.Get(0)->SetMeasPoint("Tank");
  // Replace swaps in the new device and carries the measuring point of the replaced device over to
  // it.
  list.Replace(0, Qlx({"N0"}, "NEW 1.0"));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(0)->GetSensorID(), "NEW 1.0");
  EXPECT_EQ(list.Get(0)->GetMeasPoint(), "Tank");
  EXPECT_EQ(list.Get(1)->GetSensorID(), "PX4 1.0");

  list.Replace(2, Qlx({"X"}));  // outside: nothing happens
  EXPECT_EQ(list.Count(), 2);
  list.Delete(5);
  EXPECT_EQ(list.Count(), 2);
  // Deleting index 0 moves the remaining device down to index 0.
  list.Delete(0);
  EXPECT_EQ(list.Get(0)->GetSensorID(), "PX4 1.0");
  list.DeleteAll();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Last(), nullptr);
}

TEST(DeviceList, DuplicatesIgnoreCaseOfSerialAndSensorId) {
  TDeviceList list;
  EXPECT_FALSE(list.HasDuplicate());
  auto rec = Record({"A"});
  rec.Header.SerialAddition = "ab";
  list.Add(std::make_unique<TQLXDevice>(1, rec, "lu39 1.0", 9600, 'a'));
  EXPECT_FALSE(list.HasDuplicate());
  // Same serial number, addition "ab" versus "AB", sensor ID "lu39 1.0" versus "LU39 1.0": these
  // count as a duplicate even though port and bus address differ.
  rec.Header.SerialAddition = "AB";
  list.Add(std::make_unique<TQLXDevice>(2, rec, "LU39 1.0", 9600, 'b'));
  EXPECT_TRUE(list.HasDuplicate());

  // Equal IDs with a different channel list, or the same channels with serial 1 instead of 4711,
  // are not duplicates.
  TDeviceList differentChannels;
  differentChannels.Add(Qlx({"A"}));
  differentChannels.Add(Qlx({"A", "B"}));
  differentChannels.Add(Qlx({"A"}, "LU39 1.0", 1));
  EXPECT_FALSE(differentChannels.HasDuplicate());
}

TEST(DeviceList, FamilyQueriesAndMeasPoints) {
  TDeviceList list;
  EXPECT_FALSE(list.AnyLU3Variant());
  EXPECT_FALSE(list.AnyHasSizeChannels());
  EXPECT_EQ(list.JoinMeasPoints('\t'), "");
  list.Add(Qlx({"A"}, "LU39 00C 1.0"));
  list.Add(Qlx({"5-15µm", "15-25µm", "25-50µm"}, "PX52 1.0"));
  list.Get(0)->SetMeasPoint("Pump");
  list.Get(1)->SetMeasPoint("Tank");
  EXPECT_TRUE(list.AnyLU3Variant());
  EXPECT_TRUE(list.AnyHasSizeChannels());
  // With ';' every point is followed by the separator; with a tab the points are joined with no
  // trailing separator.
  EXPECT_EQ(list.JoinMeasPoints(';'), "Pump;Tank;");
  EXPECT_EQ(list.JoinMeasPoints('\t'), "Pump\tTank");
}

TEST(DeviceList, ProtocolTestsPerIndex) {
  TDeviceList list;
  const auto qlx = Record({"A"});
  const auto dmb = ReadDMBFullInfo(JoinLines(testing::DmbLines({testing::DmbChannelLines{}})));
  list.Add(std::make_unique<TQLXDevice>(1, qlx, "X", 9600, 'a'));
  list.Add(std::make_unique<TDMBDevice>(1, dmb, "X", 9600, 1));
  list.Add(std::make_unique<TQLXTPDevice>(5000, qlx, "10.0.0.1", "X"));
  list.Add(std::make_unique<TPXTCPDevice>(49322, dmb, "10.0.0.2", "X"));
  list.Add(std::make_unique<TQLXTCPDevice>(49322, qlx, "10.0.0.3", "X"));
  // One row for each device added above. Only the KTP device counts as KTP. The QLX and fieldbus
  // devices on COM ports count as serial, and the three TCP/IP devices count as network. The QLX
  // family covers QLX, KTP and QLX over TCP.
  const struct {
    bool network, serial, qlxFamily, ktp;
  } expected[] = {{false, true, true, false},
                  {false, true, false, false},
                  {true, false, true, true},
                  {true, false, false, false},
                  {true, false, true, false}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.IsNetwork(i), expected[i].network);
    EXPECT_EQ(list.IsSerial(i), expected[i].serial);
    EXPECT_EQ(list.IsQlxFamily(i), expected[i].qlxFamily);
    EXPECT_EQ(list.IsKtp(i), expected[i].ktp);
  }
  for (int index : {-1, 5}) {
    EXPECT_FALSE(list.IsNetwork(index));
    EXPECT_FALSE(list.IsSerial(index));
    EXPECT_FALSE(list.IsQlxFamily(index));
    EXPECT_FALSE(list.IsKtp(index));
  }
}

TEST(DeviceList, ProtocolTestsStopAtPosition256) {
  TDeviceList list;
  // 258 network devices are added. The protocol queries answer false from index 256 on, although
  // Get(257) still returns a device.
  for (int i = 0; i < 258; ++i) list.Add(std::make_unique<TQLXTPDevice>(5000, Record({"A"}), "10.0.0.1", "X"));
  EXPECT_TRUE(list.IsNetwork(255));
  EXPECT_FALSE(list.IsNetwork(256));
  EXPECT_FALSE(list.IsKtp(257));
  EXPECT_NE(list.Get(257), nullptr);
}

TEST(ActionQueue, FirstInFirstOutUpToSixteen) {
  TActQueue queue;
  // Pop on an empty queue returns 0.
  EXPECT_EQ(queue.Pop(), 0);
  for (int i = 1; i <= 16; ++i) EXPECT_TRUE(queue.Push(static_cast<std::uint8_t>(i)));
  // The 17th push is refused and leaves the 16 stored entries untouched.
  EXPECT_FALSE(queue.Push(99));
  EXPECT_EQ(queue.Count(), 16);
  EXPECT_EQ(queue.Pop(), 1);
  EXPECT_TRUE(queue.Push(17));  // reuses the freed ring cell
  for (int i = 2; i <= 17; ++i) EXPECT_EQ(queue.Pop(), i);
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_EQ(queue.Pop(), 0);
}

TEST(ActionQueue, InterleavedPushAndPopKeepOrder) {
  TActQueue queue;
  std::vector<std::uint8_t> expected;
  std::uint8_t next = 1;
  std::size_t popped = 0;
  for (int round = 0; round < 50; ++round) {
    // Each round pushes up to three and pops up to two, so the queue grows by one per round until
    // it holds kCapacity. After that, pushes only refill what was popped. At most 150 values are
    // pushed, so the uint8_t counter never wraps.
    for (int k = 0; k < 3 && queue.Count() < TActQueue::kCapacity; ++k) {
      ASSERT_TRUE(queue.Push(next));
      expected.push_back(next++);
    }
    for (int k = 0; k < 2 && queue.Count() > 0; ++k) EXPECT_EQ(queue.Pop(), expected[popped++]);
  }
  while (queue.Count() > 0) EXPECT_EQ(queue.Pop(), expected[popped++]);
  EXPECT_EQ(popped, expected.size());
}

TEST(QuickSorter, SortsAndRemembersPositions) {
  const std::vector<double> keys = {3.5, -1, 7, 0, 3.5, 2};
  const std::vector<std::int32_t> positions = {10, 11, 12, 13, 14, 15};
  TQuickSorter sorter(keys, positions);
  sorter.Sort(0, sorter.Count() - 1);
  const std::vector<double> sorted = {-1, 0, 2, 3.5, 3.5, 7};
  for (int i = 0; i < sorter.Count(); ++i) EXPECT_EQ(sorter.KeyAt(i), sorted[static_cast<std::size_t>(i)]);
  // -1 came from position 11, 0 from 13, 2 from 15 and 7 from 12; the order of the two 3.5 keys is
  // left unchecked.
  EXPECT_EQ(sorter.PositionAt(0), 11);
  EXPECT_EQ(sorter.PositionAt(1), 13);
  EXPECT_EQ(sorter.PositionAt(2), 15);
  EXPECT_EQ(sorter.PositionAt(5), 12);
  // Indexes outside 0..Count()-1 give -1.
  EXPECT_EQ(sorter.PositionAt(6), -1);
  EXPECT_EQ(sorter.PositionAt(-1), -1);
}

TEST(QuickSorter, PartialRangeAndClamping) {
  const std::vector<std::int32_t> keys = {5, 4, 3, 2, 1};
  const std::vector<std::int32_t> positions = {0, 1, 2, 3, 4};
  TIntegerQuickSorter sorter(keys, positions);
  // Only indices 1..3 are sorted, so {5, 4, 3, 2, 1} becomes {5, 2, 3, 4, 1}.
  sorter.Sort(1, 3);
  EXPECT_EQ(sorter.KeyAt(0), 5);
  EXPECT_EQ(sorter.KeyAt(1), 2);
  EXPECT_EQ(sorter.KeyAt(3), 4);
  EXPECT_EQ(sorter.KeyAt(4), 1);
  // A range past both ends is clamped to the whole array, so key 1 ends at index 0 with its
  // original position 4.
  sorter.Sort(-10, 100);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sorter.KeyAt(i), i + 1);
  EXPECT_EQ(sorter.PositionAt(0), 4);

  // An empty sorter accepts any range and answers -1 for every position.
  TIntegerQuickSorter empty(std::span<const std::int32_t>{}, std::span<const std::int32_t>{});
  empty.Sort(0, 10);
  EXPECT_EQ(empty.PositionAt(0), -1);
}

TEST(QuickSorter, LargeAndAdversarialInputsSortCorrectly) {
  std::vector<std::int32_t> keys(20000);
  // Positions 0..19999 are numbered in order, so each sorted key can be traced back to the index
  // it came from.
  std::iota(keys.begin(), keys.end(), 0);
  std::mt19937 random(42);
  std::shuffle(keys.begin(), keys.end(), random);
  std::vector<std::int32_t> positions(keys.size());
  std::iota(positions.begin(), positions.end(), 0);
  // Many equal keys and an already sorted half.
  for (std::size_t i = 0; i < keys.size() / 2; ++i) keys[i] = static_cast<std::int32_t>(i % 3);
  TIntegerQuickSorter sorter(keys, positions);
  sorter.Sort(0, sorter.Count() - 1);
  for (int i = 1; i < sorter.Count(); ++i) ASSERT_LE(sorter.KeyAt(i - 1), sorter.KeyAt(i));
  // Each original position must appear exactly once and carry its own key, so every element moved
  // as a key-position pair.
  std::vector<bool> seen(keys.size(), false);
  for (int i = 0; i < sorter.Count(); ++i) {
    const std::int32_t from = sorter.PositionAt(i);
    ASSERT_FALSE(seen[static_cast<std::size_t>(from)]);
    seen[static_cast<std::size_t>(from)] = true;
    EXPECT_EQ(keys[static_cast<std::size_t>(from)], sorter.KeyAt(i));
  }
}

}  // namespace
}  // namespace quorta
