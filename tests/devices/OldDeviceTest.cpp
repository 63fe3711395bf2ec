/*
 * Tests BuildOldDevice and OldDeviceRow, which turn an output mode and a sensor ID text into a
 * fixed device description. Each row is a '#'-separated string of name, unit, decimals, lower
 * limit and upper limit. The first ChannelCount rows are in use, and the remaining rows hold the
 * filler "?##2#0#0#". The tests cover rows per family and mode, per-family counts and flags, the
 * parsed version, error codes that leave the defaults, and indexed row access.
 */
#include "devices/OldDevice.h"

#include <gtest/gtest.h>

namespace quorta {
namespace {

// Copies the rows in use; it relies on ChannelCount being neither negative nor larger than Rows.
std::vector<std::string> UsedRows(const TDevice& device) {
  return {device.Rows.begin(), device.Rows.begin() + device.ChannelCount};
}

TEST(OldDevice, Lu41IsoCodes) {
  // LU41 in ISO-code mode has four ISO rows plus flow. So index 5 is the first filler row, and
  // index 9 is the last index that OldDeviceRow accepts.
  const auto result = BuildOldDevice(omIsoCodes, "LU41 1.0");
  ASSERT_EQ(result.Error, odOk);
  EXPECT_EQ(UsedRows(result.Device),
            (std::vector<std::string>{"ISO >2µm##2#0#2500#", "ISO >5µm##2#0#2500#", "ISO >15µm##2#0#2500#",
                                      "ISO >25µm##2#0#2500#", "Flow#ml/min#2#0#15000#"}));
  EXPECT_EQ(result.Device.Rows[5], "?##2#0#0#");
  EXPECT_EQ(result.Device.Rows[9], "?##2#0#0#");
}

TEST(OldDevice, FamilyValues) {
  const struct {
    const char* text;
    int channels, sizeClasses, kind, flagA, flagB, flagC, valueD;
  } cases[] = {
      {"LU40 1.00", 5, 4, 0, 1, 0, 1, 0}, {"LU41 1.00", 5, 4, 0, 0, 0, 1, 0}, {"OQC 1.00", 5, 4, 1, 0, 0, 1, 0},
      {"LU61 1.00", 7, 6, 0, 0, 0, 1, 0}, {"LU66 1.00", 7, 6, 1, 0, 0, 1, 0}, {"PX50 3.99", 5, 4, 0, 1, 0, 0, 0},
      {"PX51 4.00", 5, 4, 0, 0, 1, 0, 2}, {"OQD V4.02", 5, 4, 1, 0, 1, 0, 2}, {"LU42 4.50", 5, 4, 1, 0, 0, 1, 0},
  };
  // In counts mode, the LU6x IDs have seven channels and six size classes, and the others five and
  // four. OQC, LU66, OQD and LU42 have kind 1. FlagB and ValueD are set only for the PX51 4.00 and
  // OQD V4.02 rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = BuildOldDevice(omCounts, c.text);
    ASSERT_EQ(result.Error, odOk);
    EXPECT_EQ(result.Device.ChannelCount, c.channels);
    EXPECT_EQ(result.Device.SizeClassCount, c.sizeClasses);
    EXPECT_EQ(result.Device.Kind, c.kind);
    EXPECT_EQ(result.Device.FlagA, c.flagA);
    EXPECT_EQ(result.Device.FlagB, c.flagB);
    EXPECT_EQ(result.Device.FlagC, c.flagC);
    EXPECT_EQ(result.Device.ValueD, c.valueD);
  }
}

TEST(OldDevice, RowsPerMode) {
  // Limits depend on family and mode. The PX50 counts end with >50µm and a flow limit of 20000.
  // LU62 classes use SAE names with lower limit -200, and LU61 classes use NAS names with -100;
  // both have seven channels and a flow limit of 80000.
  EXPECT_EQ(UsedRows(BuildOldDevice(omCounts, "PX50 1.0").Device),
            (std::vector<std::string>{"5-15µm##0#0#4096000#", "15-25µm##0#0#729000#", "25-50µm##0#0#129600#",
                                      ">50µm##0#0#27120#", "Flow#ml/min#2#0#20000#"}));
  EXPECT_EQ(UsedRows(BuildOldDevice(omCumulative, "LU41 1.0").Device),
            (std::vector<std::string>{">2µm##0#0#20484000#", ">5µm##0#0#4096000#", ">15µm##0#0#729000#",
                                      ">25µm##0#0#129600#", "Flow#ml/min#2#0#15000#"}));
  EXPECT_EQ(UsedRows(BuildOldDevice(omClasses, "LU62 1.0").Device),
            (std::vector<std::string>{"SAE A##2#-200#1500#", "SAE B##2#-200#1500#", "SAE C##2#-200#1500#",
                                      "SAE D##2#-200#1500#", "SAE E##2#-200#1500#", "SAE F##2#-200#1500#",
                                      "Flow#ml/min#2#0#80000#"}));
  EXPECT_EQ(UsedRows(BuildOldDevice(omClasses, "LU61 1.0").Device),
            (std::vector<std::string>{"NAS 2-5µm##2#-100#1500#", "NAS 5-15µm##2#-100#1500#",
                                      "NAS 15-25µm##2#-100#1500#", "NAS 25-50µm##2#-100#1500#",
                                      "NAS 50-100µm##2#-100#1500#", "NAS >100µm##2#-100#1500#",
                                      "Flow#ml/min#2#0#80000#"}));
  // For LU62 the fifth row is >38µm in cumulative mode but 38-70µm in counts mode, and its ISO
  // rows run up to >70µm at index 5.
  EXPECT_EQ(UsedRows(BuildOldDevice(omCumulative, "LU62 1.0").Device)[4], ">38µm##0#0#27120#");
  EXPECT_EQ(UsedRows(BuildOldDevice(omCounts, "LU62 1.0").Device)[4], "38-70µm##0#0#23040#");
  EXPECT_EQ(UsedRows(BuildOldDevice(omCounts, "LU40 1.0").Device)[3], ">50µm##0#0#23040#");
  EXPECT_EQ(UsedRows(BuildOldDevice(omIsoCodes, "PX50 1.0").Device)[3], "ISO >50µm##2#0#2500#");
  EXPECT_EQ(UsedRows(BuildOldDevice(omIsoCodes, "LU62 1.0").Device)[5], "ISO >70µm##2#0#2500#");
}

TEST(OldDevice, VersionKeepsOneDigitBeforeTheSeparator) {
  EXPECT_DOUBLE_EQ(BuildOldDevice(omCounts, "PX52 V4.02").Device.Version, 4.02);
  // Only the digit just before the separator is kept, so V12.50 gives 2.5. A comma also works as
  // the separator, so "4,5" gives 4.5.
  EXPECT_DOUBLE_EQ(BuildOldDevice(omCounts, "PX52 V12.50").Device.Version, 2.5);
  EXPECT_DOUBLE_EQ(BuildOldDevice(omCounts, "PX52 4,5").Device.Version, 4.5);
  EXPECT_EQ(BuildOldDevice(omCounts, "PX52 V12.50").Device.FlagB, 0);  // 2.5 is not above 3.99
}

TEST(OldDevice, ErrorsLeaveTheDefaults) {
  const struct {
    int mode;
    const char* text;
    int error;
  } cases[] = {
      {omCounts, "LU41 100", odNoVersion}, {omCounts, "LU41", odNoVersion},   {omCounts, "LU 1.0", odNoVersion},
      {omCounts, "", odNoVersion},        {omCounts, "PX4 1.0", odUnknownModel}, {4, "LU41 1.0", odInvalidMode},
      {-1, "LU41 1.0", odInvalidMode},
  };
  // Each failure must leave ChannelCount and SizeClassCount at 0 and every row at the filler.
  // OldDeviceRow must also return an empty string even for index 0. The cases are: four texts give
  // odNoVersion, PX4 gives odUnknownModel, and modes 4 and -1 give odInvalidMode.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = BuildOldDevice(c.mode, c.text);
    EXPECT_EQ(result.Error, c.error);
    EXPECT_EQ(result.Device.ChannelCount, 0);
    EXPECT_EQ(result.Device.SizeClassCount, 0);
    for (const auto& row : result.Device.Rows) EXPECT_EQ(row, "?##2#0#0#");
    EXPECT_EQ(OldDeviceRow(c.mode, 0, c.text), "");
  }
}

TEST(OldDevice, RowAccess) {
  EXPECT_EQ(OldDeviceRow(omIsoCodes, 1, "LU41 1.0"), "ISO >5µm##2#0#2500#");
  // Index 9 is still in range and returns the filler row. Indexes 10 and -1 are out of range and
  // give an empty string.
  EXPECT_EQ(OldDeviceRow(omIsoCodes, 9, "LU41 1.0"), "?##2#0#0#");
  EXPECT_EQ(OldDeviceRow(omIsoCodes, 10, "LU41 1.0"), "");
  EXPECT_EQ(OldDeviceRow(omIsoCodes, -1, "LU41 1.0"), "");
}

}  // namespace
}  // namespace quorta
