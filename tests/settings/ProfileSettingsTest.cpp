/*
 * Checks how the settings object reads the profile files in INIFiles/Profile. It reads the
 * [SatLevel] levels from one profile file, and the [hidden_channels] pairs that map a device
 * family key to the channel names to hide. Each fixture test first writes files into its own
 * temporary program folder and only then calls Create(), because the settings object reads the
 * profiles when it is built. The hidden pairs are then checked through IsChannelHidden, and
 * through FilterHiddenChannels, which rewrites QLX and fieldbus sensor records. TestFamily decides
 * which key matches a model, except where ModelMatchesProfileFamily is called directly.
 */
#include "settings/ProgSettings.h"
#include "devices/SensorInfo.h"

#include "tests/settings/SettingsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quorta {
namespace {

using quorta::testing::SettingsFixture;
using quorta::testing::TestFamily;

// Mixes in the fixture, so each test gets its own temporary program folder, a two-language
// languages file and TestFamily as the family test.
class ProfileTest : public ::testing::Test, public SettingsFixture {};

TEST_F(ProfileTest, WithoutProfileFilesTheLevelsAreZeroAndNothingIsHidden) {
  TProgSettings& s = Create();
  const TSatLevelSettings& levels = s.SatLevels();
  EXPECT_FALSE(levels.SetSatLevelGridColColor);
  EXPECT_EQ(levels.SatLevel1 + levels.SatLevel2 + levels.SatLevel3 + levels.Temp1 + levels.Temp2, 0);
  EXPECT_FALSE(s.IsChannelHidden("PX4 1.0", "Flow"));
}

// Five entries are written, but only a.ini, b.ini and c.INI count as profile files. The match on
// the extension ignores case, and notes.txt and a directory named like an .ini file are left out.
TEST_F(ProfileTest, TheLaterFileInNameOrderWinsTheSatLevels) {
  folder.Write("INIFiles/Profile/b.ini", "[SatLevel]\nSetSatLevelGridColColor=1\nSatLevel1=41\nTemp2=25\n");
  folder.Write("INIFiles/Profile/a.ini", "[SatLevel]\nSatLevel1=10\nSatLevel2=20\nSatLevel3=30\nTemp1=1\nTemp2=2\n");
  folder.Write("INIFiles/Profile/c.INI", "[hidden_channels]\n");
  folder.Write("INIFiles/Profile/notes.txt", "[SatLevel]\nSatLevel1=99\n");
  std::filesystem::create_directory(folder.File("INIFiles/Profile/folder.ini"));
  TProgSettings& s = Create();
  ASSERT_EQ(s.ProfileFiles().size(), 3u) << "plain *.ini files only";
  const TSatLevelSettings& levels = s.SatLevels();
  // b.ini wins although c.INI sorts after it, because c.INI has no [SatLevel] section. Keys
  // missing from b.ini are not taken from a.ini. They read 60, 80 and 30, unlike the zeros seen
  // when no file has the section.
  EXPECT_TRUE(levels.SetSatLevelGridColColor);
  EXPECT_EQ(levels.SatLevel1, 41);
  EXPECT_EQ(levels.SatLevel2, 60) << "a key missing in the winning section reads its default";
  EXPECT_EQ(levels.SatLevel3, 80);
  EXPECT_EQ(levels.Temp1, 30);
  EXPECT_EQ(levels.Temp2, 25);
}

// The section-less default of 0 still holds while the same file adds a hidden pair. The lower-case
// key px4xxx matches the model "PX4 1.0" through TestFamily.
TEST_F(ProfileTest, ProfileFilesWithoutTheSectionKeepZeroLevels) {
  folder.Write("INIFiles/Profile/only.ini", "[hidden_channels]\npx4xxx=Flow\n");
  TProgSettings& s = Create();
  EXPECT_EQ(s.SatLevels().SatLevel1, 0);
  EXPECT_TRUE(s.IsChannelHidden("PX4 1.0", "Flow"));
}

// 1.ini mixes unusable lines (a blank value, a blank key, an unknown family) with an upper-case
// key and a value with blanks and a trailing ';'. 2.ini lists a second px4xxx pair, to show which
// pair a model uses.
TEST_F(ProfileTest, HiddenChannelRules) {
  folder.Write("INIFiles/Profile/1.ini",
               "[hidden_channels]\n"
               "empty=\n"
               "=Flow\n"
               "unknownfamily=Flow\n"
               "PX4XXX= Flow ;  Temp Sensor;\n"
               "lu3xxxC=Pump\n"
               "lu3xxx=Pressure;Pump\n");
  folder.Write("INIFiles/Profile/2.ini", "[hidden_channels]\npx4xxx=Pressure\nwt2xxx=SatLevel\n");
  TProgSettings& s = Create();
  // The assert requires at least three pairs in the list.
  ASSERT_GE(s.HiddenChannelList().size(), 3u);
  EXPECT_EQ(s.HiddenChannelList().back().Name, "wt2xxx") << "pairs keep file order";

  struct Case {
    const char* model;
    const char* channel;
    bool hidden;
  };
  // Trace for "LU3100C 1.0": model[6] is 'C', so lu3xxxC matches before lu3xxx and only Pump is
  // hidden. For "LU3100A 1.0" only lu3xxx matches, so Pressure is hidden. For PX4 the 1.ini pair
  // is found first, so the px4xxx=Pressure pair of 2.ini never applies.
  const Case cases[] = {
      {"PX4 1.0", "Flow", true},
      {"PX4 1.0", "flow", true},
      {"PX4 1.0", "TempSensor", true},      // blanks removed on both sides
      {"PX4 1.0", " T emp sen sor ", true},
      {"PX4 1.0", "Temp", false},
      {"PX4 1.0", "", false},               // the trailing ';' names no channel
      {"PX4 1.0", "Pressure", false},       // the first matching family ends the search...
      {"LU3100C 1.0", "Pump", true},
      {"LU3100C 1.0", "Pressure", false},   // ...also when a later family of the same file would list it
      {"LU3100A 1.0", "Pressure", true},
      {"WT2 2.05", "SatLevel", true},
      {"WT2 2.05", "Flow", false},
      {"ZR9 1.0", "Flow", false},           // no pair for this family
  };
  for (const auto& c : cases) EXPECT_EQ(s.IsChannelHidden(c.model, c.channel), c.hidden) << c.model << '/' << c.channel;
}

// CanonicalFamilyKey turns any spelling of a known key into its stored form, such as "LU3XXXC"
// into "lu3xxxC", and gives "" for an unknown key. The model-table test is not a prefix test like
// TestFamily: "rm6xxx" matches "DEMO 1.00".
TEST_F(ProfileTest, FamilyKeysAreKnownInAnyCase) {
  EXPECT_EQ(TProfileSettings::CanonicalFamilyKey("LU3XXXC"), "lu3xxxC");
  EXPECT_EQ(TProfileSettings::CanonicalFamilyKey("lu3xxx"), "lu3xxx");
  EXPECT_EQ(TProfileSettings::CanonicalFamilyKey("px4"), "");
  // The family test of the running program: the model table's.
  EXPECT_TRUE(ModelMatchesProfileFamily("rm6xxx", "DEMO 1.00"));
  EXPECT_TRUE(ModelMatchesProfileFamily("px4xxx", "PX4 1.0"));
  EXPECT_FALSE(ModelMatchesProfileFamily("px4xxx", "WT2 1.0"));
  EXPECT_FALSE(ModelMatchesProfileFamily("nonsense", "PX4 1.0"));
}

// Trace with B and D hidden: channels A, C and E move down to indexes 0, 1 and 2 and take their
// DataSize with them. Each mask keeps only the bits of kept channels, packed down. ActivityMask
// 11111 becomes 111. MinMask 00100 (C) becomes 010. MaxMask 10010 (B, E) loses B and becomes 100.
TEST_F(ProfileTest, FilterQlxRecordMovesKeptChannelsAndMaskBitsDown) {
  folder.Write("INIFiles/Profile/p.ini", "[hidden_channels]\npx4xxx=B;D\n");
  TProgSettings& s = Create();
  TQLXGeneralSensorInfoRec rec;
  rec.Header.ChannelCount = 5;
  rec.Header.ActivityMask = 0b11111;
  rec.Header.MinMask = 0b00100;   // C
  rec.Header.MaxMask = 0b10010;   // B and E
  const char* names[] = {"A", "B", "C", "D", "E"};
  for (int j = 0; j < 5; ++j) {
    rec.Channels[static_cast<std::size_t>(j)].chName = names[j];
    rec.Channels[static_cast<std::size_t>(j)].DataSize = j + 1;
  }
  s.FilterHiddenChannels("PX4 1.0", rec);
  // InfoText has one character for each original channel, '1' where it was hidden.
  EXPECT_EQ(rec.InfoText, "01010");
  // MaskText holds the values before filtering, each ended by '\r': count 5, masks 31, 4 and 18,
  // then the DataSize of all five channels.
  EXPECT_EQ(rec.MaskText, "5\r31\r4\r18\r1\r2\r3\r4\r5\r");
  EXPECT_EQ(rec.Header.ChannelCount, 3);
  EXPECT_EQ(rec.Channels[0].chName, "A");
  EXPECT_EQ(rec.Channels[1].chName, "C");
  EXPECT_EQ(rec.Channels[2].chName, "E");
  EXPECT_EQ(rec.Channels[2].DataSize, 5);
  EXPECT_EQ(rec.Header.ActivityMask, 0b111u);
  EXPECT_EQ(rec.Header.MinMask, 0b010u);
  EXPECT_EQ(rec.Header.MaxMask, 0b100u);

  // The file has no pair for the WT2 family, so every channel is marked '0' and the record keeps
  // its count.
  TQLXGeneralSensorInfoRec other;
  other.Header.ChannelCount = 2;
  other.Channels[0].chName = "B";
  other.Channels[1].chName = "A";
  s.FilterHiddenChannels("WT2 1.0", other);
  EXPECT_EQ(other.InfoText, "00");
  EXPECT_EQ(other.Header.ChannelCount, 2);

  TQLXGeneralSensorInfoRec broken;
  // With no channels to filter, InfoText is empty and MaskText holds four zero header values and
  // no channel sizes.
  broken.Header.ChannelCount = 99;  // outside 0..32: no channels to filter
  s.FilterHiddenChannels("PX4 1.0", broken);
  EXPECT_EQ(broken.InfoText, "");
  EXPECT_EQ(broken.MaskText, "0\r0\r0\r0\r");
}

// Fieldbus records carry no masks, only names. "Analog3" and "analog 3" both match "Analog 3" once
// blanks and case are ignored, so InfoText is "0101" and "Analog 4" moves to index 1.
TEST_F(ProfileTest, FilterFieldbusRecordHasNoMasks) {
  folder.Write("INIFiles/Profile/p.ini", "[hidden_channels]\ndk77xx=Analog 3\n");
  TProgSettings& s = Create();
  TDMBGeneralSensorInfoRec rec;
  rec.Header.ChannelCount = 4;
  const char* names[] = {"Temp", "Analog3", "Analog 4", "analog 3"};
  for (int j = 0; j < 4; ++j) rec.Channels[static_cast<std::size_t>(j)].chName = names[j];
  s.FilterHiddenChannels("DK77 1.0", rec);
  EXPECT_EQ(rec.InfoText, "0101");
  EXPECT_EQ(rec.Header.ChannelCount, 2);
  EXPECT_EQ(rec.Channels[1].chName, "Analog 4");
}

// With a null family test no family key can match, so no channel is ever hidden.
TEST(ProfileSettingsUnit, NoFamilyTestHidesNothing) {
  TProfileSettings profiles(nullptr);
  EXPECT_FALSE(profiles.IsChannelHidden("PX4", "Flow"));
}

}  // namespace
}  // namespace quorta
