/*
 * Tests version texts. CurrentVersionText formats an installed dotted version, and
 * ReadOfferedVersion reads an offered text into a version number and a release number.
 * IsNewerVersion then compares these numbers with the installed version.
 */
#include "update/UpdateVersion.h"

#include <gtest/gtest.h>

namespace quorta::testing {
namespace {

TProgramVersion Installed(std::string_view version) { return MakeProgramVersion(version, ""); }

TEST(UpdateVersion, CurrentVersionTextNamesVersionAndRelease) {
  EXPECT_EQ(CurrentVersionText(Installed("2.5.0.3")), "V02.05R03");
  // A missing fourth part reads as release 00.
  EXPECT_EQ(CurrentVersionText(Installed("2.5")), "V02.05R00");
}

struct OfferCase {
  const char* Offer;
  int Version;
  int Release;
};

TEST(UpdateVersion, OfferedTextsReadByTheRule) {
  // The examples show how offers are read. "02.05" gives 205, "2.6" gives 260 and "3.10" gives
  // 310. Spaces and a leading name are skipped, and a second dot makes the version 0. A missing,
  // non-numeric or negative release reads as 0.
  const OfferCase cases[] = {
      {"V02.05R04", 205, 4},   {"V02.06R01", 206, 1},  {" V 02.06 R 01 ", 206, 1}, {"V2.6R1", 260, 1},
      {"Quorta 3.10R7", 310, 7}, {"V02.05", 205, 0},    {"V02.05Rxx", 205, 0},      {"V02.05R", 205, 0},
      {"VersionR2", 0, 2},     {"V1.2.3R5", 0, 5},     {"", 0, 0},                 {"V02.05R-1", 205, 0},
  };
  for (const OfferCase& c : cases) {
    const TOfferedVersion offered = ReadOfferedVersion(c.Offer);
    EXPECT_EQ(offered.VersionNumber, c.Version) << c.Offer;
    EXPECT_EQ(offered.ReleaseNumber, c.Release) << c.Offer;
  }
}

TEST(UpdateVersion, NewerWhenVersionOrReleaseIsHigher) {
  // Against V02.05R03 an offer is newer when its version is higher, or when it has the same
  // version and a higher release. "V02.05" reads as R00, and "garbage" as 0, so neither is newer.
  const TProgramVersion installed = Installed("2.5.0.3");  // V02.05R03
  const struct {
    const char* Offer;
    bool Newer;
  } cases[] = {
      {"V02.05R04", true},  {"V02.06R01", true},  {"V02.05R03", false}, {"V02.05R02", false},
      {"V02.04R99", false}, {"V03.00R00", true},  {"V02.05", false},    {"garbage", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNewerVersion(c.Offer, installed), c.Newer) << c.Offer;
}

}  // namespace
}  // namespace quorta::testing
