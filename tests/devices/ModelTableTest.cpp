/*
 * Checks how the model table classifies sensor ID strings: family predicates that match a prefix
 * after blanks are dropped, version codes taken from the trailing number, family groups and
 * size-class counts. Device-level predicates run on TQLXDevice and TQLXTPDevice objects. Their
 * records come from RecordWithNames, which writes a full-info text with the shared builders and
 * parses it with ReadQLXFullInfo. Channel-kind predicates are driven by tables of names and units,
 * and the PX4 analog output list is checked by its codes and labels.
 */
#include "devices/ModelTable.h"

#include "tests/devices/FullInfoText.h"
#include "devices/QlxDevice.h"
#include "devices/QlxTpDevice.h"

#include <gtest/gtest.h>

#include <set>

namespace quorta {
namespace {

using FamilyTest = bool (*)(std::string_view);

// One family predicate with the IDs it must accept and the IDs it must reject; name only labels
// failure messages.
struct FamilyCase {
  const char* name;
  FamilyTest test;
  std::vector<const char*> members;
  std::vector<const char*> others;
};

TEST(FamilyTests, PrefixesAfterRemovingBlanks) {
  // In the first row " R M 6" is accepted but "rm6" and "XRM6" are not, so blanks are dropped
  // while case and position still count. The DEMO ID is also a member of that family. OQC and OQD
  // appear under two families each, and QLX_ETH and BL-GW are accepted as gateway IDs.
  const std::vector<FamilyCase> cases = {
      {"IsRM6Family", IsRM6Family, {"RM6 000 1.31", "DEMO 1.0", " R M 6"}, {"rm6", "XRM6", ""}},
      {"IsRMNova", IsRMNova, {"RM6 06 1.0", "RM6x8", "RM6 09"}, {"RM6 000 1.31", "RM6", "DEMO 9"}},
      {"IsZR9", IsZR9, {"ZR9 1.0"}, {"ZR8"}},
      {"IsNL1", IsNL1, {"NL1 1.0"}, {"NL2"}},
      {"IsPX4Family", IsPX4Family, {"PX4000 1.2", "OQA 1"}, {"PX5"}},
      {"IsWT2Family", IsWT2Family, {"WT2 1.0", "OQE"}, {"WT3"}},
      {"IsLU3Family", IsLU3Family, {"LU39 1.0", "OQB", "MU 1"}, {"LU4"}},
      {"IsLU39Family", IsLU39Family, {"LU39", "OQB", "MU"}, {"LU38"}},
      {"IsLU6", IsLU6, {"LU61"}, {"LU5"}},
      {"IsLU4Family", IsLU4Family, {"LU41", "OQC 1"}, {"LU6"}},
      {"IsLU40", IsLU40, {"LU40"}, {"LU41"}},
      {"IsLU42Family", IsLU42Family, {"LU42", "OQC"}, {"LU41"}},
      {"IsLU60", IsLU60, {"LU60"}, {"LU61"}},
      {"IsLU61", IsLU61, {"LU61"}, {"LU62"}},
      {"IsLU62", IsLU62, {"LU62"}, {"LU66"}},
      {"IsPX5Family", IsPX5Family, {"PX51", "OQD"}, {"PX4"}},
      {"IsGWA5", IsGWA5, {"GW-A-5 1.0", "QLX_ETH"}, {"GW-D-9"}},
      {"IsGWD9", IsGWD9, {"GW-D-9 2.3", "BL-GW"}, {"GW-A-5"}},
      {"IsPX50", IsPX50, {"PX50"}, {"PX51"}},
      {"IsPX52Family", IsPX52Family, {"PX52", "OQD"}, {"PX51"}},
      {"IsDK77", IsDK77, {"DK77 2.04"}, {"DK78"}},
  };
  for (const auto& family : cases) {
    for (const char* id : family.members) EXPECT_TRUE(family.test(id)) << family.name << " " << id;
    for (const char* id : family.others) EXPECT_FALSE(family.test(id)) << family.name << " " << id;
    // Every predicate must also reject the empty ID, in addition to its own list of others.
    EXPECT_FALSE(family.test("")) << family.name;
  }
}

// These predicates do not exclude each other: the OQC and OQD IDs each satisfy both a family and
// its subfamily.
TEST(FamilyTests, OverlappingPrefixes) {
  EXPECT_TRUE(IsLU4Family("OQC 1.0"));
  EXPECT_TRUE(IsLU42Family("OQC 1.0"));
  EXPECT_TRUE(IsPX5Family("OQD 1.0"));
  EXPECT_TRUE(IsPX52Family("OQD 1.0"));
}

TEST(FamilyTests, Rm6WithBlanksAndVersion) {
  const char* id = "RM6 000 1.31";
  EXPECT_TRUE(IsRM6Family(id));
  EXPECT_FALSE(IsRMNova(id));
  // Blanks are removed before the version is read, so "1.31" gives the code 131. The boundary
  // pairs below put settings at 120 and up and the part counter at 128 and up; a Nova ID gets no
  // settings at any version.
  EXPECT_EQ(VersionCode(id), 131);
  EXPECT_TRUE(HasRM6Settings(id));
  EXPECT_TRUE(HasRM6PartCounter(id));
  EXPECT_FALSE(HasRM6Settings("RM6 060 1.31"));  // a Nova
  EXPECT_FALSE(HasRM6Settings("RM6 000 1.19"));
  EXPECT_TRUE(HasRM6Settings("RM6 000 1.20"));
  EXPECT_FALSE(HasRM6PartCounter("RM6 000 1.27"));
  EXPECT_TRUE(HasRM6PartCounter("RM6 000 1.28"));
}

TEST(FamilyTests, Lu3VariantNeedsCAsSeventhCharacter) {
  EXPECT_TRUE(IsLU3Variant("LU39 00C 1.0"));   // "LU3900C1.0"
  EXPECT_FALSE(IsLU3Variant("LU39 00D 1.0"));
  EXPECT_FALSE(IsLU3Variant("LU3900C"));       // fewer than 8 characters
  EXPECT_FALSE(IsLU3Variant("PX4 00C 1.0"));
  // Profile keys match by family: the generic lu3 key and the C-variant key both accept an LU3
  // variant ID, px5xxx accepts the OQD ID, and an unknown key matches nothing.
  EXPECT_TRUE(MatchesProfileKey("lu3xxxC", "LU39 00C 1.0"));
  EXPECT_TRUE(MatchesProfileKey("lu3xxx", "LU39 00C 1.0"));
  EXPECT_TRUE(MatchesProfileKey("px5xxx", "OQD 1"));
  EXPECT_FALSE(MatchesProfileKey("unknown", "LU39"));
}

// The code is the trailing number read as major times 100 plus two fractional digits. So 2.3 gives
// 230, "2." gives 200, and a bare 77 as in DK77 gives 7700. A V before the number and trailing
// blanks are tolerated. Two dots, no digits, or a value too large all give 0.
TEST(VersionCode, TrailingDigitsAndDots) {
  const struct {
    const char* id;
    int code;
  } cases[] = {{"PX4 1.25", 125}, {"LU39 V2.05  ", 205}, {"GW-D-9 2.3", 230}, {"DK77", 7700},
               {"NoVersion", 0},  {"", 0},               {"X 1.2.3", 0},      {"X 2.", 200},
               {"X 99999999999.5", 0}};
  for (const auto& c : cases) EXPECT_EQ(VersionCode(c.id), c.code) << c.id;
  // Old means a code below 230, so 2.29 is old and 2.30 is not. BL-GW is never old here, even
  // though IsGWD9 accepts it.
  EXPECT_TRUE(IsOldGWD9("GW-D-9 2.29"));
  EXPECT_FALSE(IsOldGWD9("GW-D-9 2.30"));
  EXPECT_FALSE(IsOldGWD9("BL-GW 1.00"));
}

TEST(CompositeTests, SizeClassesAndGroups) {
  // Only families with size classes report a count; PX4 has none and gets 0.
  EXPECT_EQ(SizeClassCount("PX52"), 4);
  EXPECT_EQ(SizeClassCount("LU41"), 4);
  EXPECT_EQ(SizeClassCount("LU61"), 6);
  EXPECT_EQ(SizeClassCount("PX4"), 0);
  EXPECT_TRUE(IsPX4OrLU3("LU39"));
  EXPECT_TRUE(IsPX5OrLU4OrLU6("LU66"));
  EXPECT_TRUE(IsPX52OrLU42OrLU62("OQC"));
  EXPECT_FALSE(IsPX52OrLU42OrLU62("PX51"));
  EXPECT_TRUE(IsLU40OrPX50OrLU60("LU60"));
  EXPECT_FALSE(IsLU40OrPX50OrLU60("LU41"));
}

// Builds a parsed QLX record whose channels keep every default field of QlxChannelLines and differ
// only in name. It does this by joining the lines into a text and reading it back with
// ReadQLXFullInfo.
TQLXGeneralSensorInfoRec RecordWithNames(const std::vector<std::string>& names) {
  std::vector<testing::QlxChannelLines> channels;
  for (const auto& name : names) {
    testing::QlxChannelLines c;
    c.name = name;
    channels.push_back(c);
  }
  return ReadQLXFullInfo(testing::JoinLines(testing::QlxLines(channels)));
}

TEST(DeviceTests, SizeChannelsNeedFamilyAndThreeNames) {
  // The third name spells µ as one Windows-1252 byte. ReadQLXFullInfo converts it to UTF-8, so it
  // must still count as a size name.
  const auto three = RecordWithNames({"5-15µm", "15-25µm", "25-50\xB5m", "Flow"});
  const auto two = RecordWithNames({"5-15µm", "15-25µm", "Flow"});
  // Only three names are given, so the expectation for LU42 needs all three to count, including
  // the first with its upper-case M.
  const auto upper = RecordWithNames({"4-6µM", "6-14µm", "14-21µm"});
  // Both conditions are needed: the two-name record fails on PX52, and the three-name record fails
  // on PX4, whose size-class count is 0.
  EXPECT_TRUE(HasSizeChannels(TQLXDevice(1, three, "PX52 1.0", 9600, 'a')));
  EXPECT_TRUE(HasSizeChannels(TQLXDevice(1, upper, "LU42 1.0", 9600, 'a')));
  EXPECT_FALSE(HasSizeChannels(TQLXDevice(1, two, "PX52 1.0", 9600, 'a')));
  EXPECT_FALSE(HasSizeChannels(TQLXDevice(1, three, "PX4 1.0", 9600, 'a')));
}

TEST(DeviceTests, QlxDialogLogsAndNewLogs) {
  const auto nine = RecordWithNames({"a", "b", "c", "d", "e", "f", "g", "h", "i"});
  const auto two = RecordWithNames({"a", "b"});
  // The QLX dialog is used for LU39 on a TQLXDevice and for DK77 on a TQLXTPDevice, but not for
  // PX52.
  EXPECT_TRUE(UsesQlxDialog(TQLXDevice(1, two, "LU39 1.0", 9600, 'a')));
  EXPECT_TRUE(UsesQlxDialog(TQLXTPDevice(5000, two, "10.0.0.1", "DK77 1.0")));
  EXPECT_FALSE(UsesQlxDialog(TQLXDevice(1, two, "PX52 1.0", 9600, 'a')));

  // For LU39 this depends only on the channel count: nine channels give false, two give true.
  EXPECT_FALSE(IsLU39NotNine(TQLXDevice(1, nine, "LU39 2.00", 9600, 'a')));
  EXPECT_TRUE(IsLU39NotNine(TQLXDevice(1, two, "LU39 2.00", 9600, 'a')));
  // For LU39, new logs come with nine channels even at 2.00. With two channels they need version
  // code 204 or more. DK77 at 2.03 lacks them, and PX4 has them already at 1.00.
  EXPECT_TRUE(SupportsNewLogs(TQLXDevice(1, nine, "LU39 2.00", 9600, 'a')));
  EXPECT_FALSE(SupportsNewLogs(TQLXDevice(1, two, "LU39 2.03", 9600, 'a')));
  EXPECT_TRUE(SupportsNewLogs(TQLXDevice(1, two, "LU39 2.04", 9600, 'a')));
  EXPECT_FALSE(SupportsNewLogs(TQLXDevice(1, two, "DK77 2.03", 9600, 'a')));
  EXPECT_TRUE(SupportsNewLogs(TQLXDevice(1, two, "PX4 1.00", 9600, 'a')));
}

TEST(ChannelKinds, ByNameAndUnit) {
  const struct {
    const char* name;
    const char* unit;
    bool iso, flow, saturation, celsius, fahrenheit, classChannel;
  } cases[] = {
      {"ISO 4", "", true, false, false, false, false, true},
      {"ISO>4", "", true, false, false, false, false, true},
      {"ISO>4", "x", false, false, false, false, false, true},
      {"ISO 4", "x", true, false, false, false, false, true},
      {"Flow", "ml/min", false, true, false, false, false, false},
      {"Q", " l/min ", false, true, false, false, false, false},
      {"SatLevel", "%", false, false, true, false, false, false},
      {"RelHum", "% RH", false, false, true, false, false, false},
      {"SatLevel", "ppm", false, false, false, false, false, false},
      {"Temp", "C", false, false, false, true, false, false},
      {"T1", "F", false, false, false, false, true, false},
      {"Oil", "°C", false, false, false, true, false, false},
      {"Oil", "°F", false, false, false, false, true, false},
      {"Oil", "C", false, false, false, false, false, false},
      {"NAS 5-15µm", "", false, false, false, false, false, true},
      {"PX 3", "", false, false, false, false, false, true},
      {"PX 5", "", false, false, false, false, false, false},
  };
  // The rows show how name and unit interact. "ISO>4" is an ISO channel only with an empty unit,
  // while "ISO 4" stays one with unit "x". A plain C or F marks temperature only with a
  // temperature name such as Temp or T1, whereas °C and °F suffice on any name. The unit " l/min "
  // shows that units are trimmed before matching.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.unit);
    EXPECT_EQ(IsIsoChannel(c.name, c.unit), c.iso);
    EXPECT_EQ(IsFlowChannel(c.name, c.unit), c.flow);
    // IsFlowOrIso must agree with the two separate tests combined, row by row.
    EXPECT_EQ(IsFlowOrIso(c.name, c.unit), c.flow || c.iso);
    EXPECT_EQ(IsSaturationChannel(c.name, c.unit), c.saturation);
    // Class channels depend on the name alone: ISO names count whatever their unit, and of the two
    // PX names only "PX 3" does.
    EXPECT_EQ(IsClassChannel(c.name), c.classChannel);
    EXPECT_EQ(IsCelsiusChannel(c.name, c.unit), c.celsius);
    EXPECT_EQ(IsFahrenheitChannel(c.name, c.unit), c.fahrenheit);
  }
  // Temperature names are case-sensitive: "temp" fails, while " Tank" with its leading blank and
  // "OilTemp" pass.
  EXPECT_TRUE(IsTemperatureName(" Tank"));
  EXPECT_TRUE(IsTemperatureName("OilTemp"));
  EXPECT_FALSE(IsTemperatureName("temp"));
}

TEST(Px4AnalogOutput, FifteenModesWithLabels) {
  const auto modes = Px4AnalogOutputModes();
  // The list holds 15 entries, and the set below proves that their codes are pairwise different;
  // the first entry has code 6.
  ASSERT_EQ(modes.size(), 15u);
  std::set<int> codes;
  for (const auto& mode : modes) codes.insert(mode.Code);
  EXPECT_EQ(codes.size(), 15u);
  EXPECT_EQ(modes[0].Code, 6);
  // The same code gets a different label depending on the second argument. Where a code has no
  // label for that argument, such as 3 with false or 4 with true, the result is an empty string.
  EXPECT_EQ(Px4AnalogOutputLabel(6, false), "ISO 2");
  EXPECT_EQ(Px4AnalogOutputLabel(6, true), "ISO 4");
  EXPECT_EQ(Px4AnalogOutputLabel(1, false), "NAS (2/5/15/25)");
  EXPECT_EQ(Px4AnalogOutputLabel(1, true), "SAE Code");
  EXPECT_EQ(Px4AnalogOutputLabel(5, true), "Temp °C");
  EXPECT_EQ(Px4AnalogOutputLabel(16, true), "ZOR.SAE");
  EXPECT_EQ(Px4AnalogOutputLabel(3, false), "");
  EXPECT_EQ(Px4AnalogOutputLabel(4, true), "");
}

}  // namespace
}  // namespace quorta
