/*
 * Tests the update control-file parser and offer choice. ParseControlFile reads a JSON object with
 * "quortaUpdate": 1 and a "versions" array into TUpdateOffer entries: spaces are removed from
 * versions, digests are lowercased, and a missing licence is empty. On any bad input it returns an
 * Error holding the reason and no offers at all. NewestOffer compares the parsed offers with an
 * installed TProgramVersion and returns the highest newer one, or nullptr. Entry and Document
 * build the JSON text for the cases.
 */
#include "update/ControlFile.h"

#include <gtest/gtest.h>

#include <string>

namespace quorta::testing {
namespace {

// kDigestA is valid lowercase hex; kDigestB mixes cases, so the parser must lowercase it.
const std::string kDigestA(64, 'a');
const std::string kDigestB = "0123456789ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef";

// The licence is passed as raw JSON, quotes included, so a case can put a number such as 7 there
// instead of a text.
std::string Entry(const std::string& version, const std::string& archive, const std::string& sha,
                  const std::string& licence = "\"Plain licence\"") {
  return R"({"version": ")" + version + R"(", "archive": ")" + archive + R"(", "sha256": ")" + sha +
         R"(", "licence": )" + licence + "}";
}

std::string Document(const std::string& entries) { return R"({"quortaUpdate": 1, "versions": [)" + entries + "]}"; }

TEST(ControlFile, ReadsEveryOfferWithItsFields) {
  // The third entry has no licence and an extra "notes" field; it must still parse, with an empty
  // licence.
  const TControlFileResult result = ParseControlFile(Document(
      Entry("V02.05R04", "quorta-V02.05R04.tar.gz", kDigestA) + "," +
      Entry(" V02.06 R01 ", "https://example.invalid/q.tar.gz", kDigestB, R"("{\\rtf1 {\\b Licence}}")") + "," +
      R"({"version": "V02.04R01", "archive": "old.tar.gz", "sha256": ")" + kDigestA + R"(", "notes": "ignored"})"));
  ASSERT_TRUE(result.Ok()) << result.Error;
  ASSERT_EQ(result.File.Offers.size(), 3u);
  const TUpdateOffer& second = result.File.Offers[1];
  EXPECT_EQ(second.Version, "V02.06R01");
  EXPECT_EQ(second.ArchiveUrl, "https://example.invalid/q.tar.gz");
  // Only the letters of kDigestB change; "ABCDEF" turns into "abcdef".
  EXPECT_EQ(second.Sha256, "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
  EXPECT_EQ(second.Licence, "{\\rtf1 {\\b Licence}}");
  EXPECT_EQ(result.File.Offers[0].Licence, "Plain licence");
  EXPECT_EQ(result.File.Offers[2].Licence, "");
}

TEST(ControlFile, BadFilesAreRefusedWithTheReason) {
  // Each case is checked by substring, so a Reason only has to appear somewhere inside Error.
  // Entries are counted from 1.
  const struct {
    std::string Text;
    const char* Reason;
  } cases[] = {
      {"", "no valid JSON"},
      {"<html>404</html>", "no valid JSON"},
      {"[1, 2]", "no JSON object"},
      {R"({"versions": []})", "\"quortaUpdate\""},
      {R"({"quortaUpdate": 2, "versions": []})", "\"quortaUpdate\""},
      {R"({"quortaUpdate": 1})", "\"versions\""},
      {Document("5"), "entry 1 is no JSON object"},
      {Document(R"({"archive": "a.tar.gz", "sha256": ")" + kDigestA + "\"}"), "has no \"version\""},
      {Document(Entry("V02.06R01", "a.tar.gz", kDigestA, "7")), "\"licence\" of version entry 1 is not a text"},
      {Document(Entry("  ", "a.tar.gz", kDigestA)), "empty \"version\""},
      {Document(Entry("V02.06R01", "", kDigestA)), "archive address"},
      {Document(Entry("V02.06R01", "file:///etc/passwd", kDigestA)), "archive address"},
      {Document(Entry("V02.06R01", "a.tar.gz", kDigestA.substr(1))), "64 hexadecimal"},
      {Document(Entry("V02.06R01", "a.tar.gz", std::string(63, 'a') + "g")), "64 hexadecimal"},
  };
  for (const auto& c : cases) {
    const TControlFileResult result = ParseControlFile(c.Text);
    EXPECT_FALSE(result.Ok()) << c.Text;
    EXPECT_NE(result.Error.find(c.Reason), std::string::npos) << c.Text << " -> " << result.Error;
    // A refused file never keeps the offers it read before the fault.
    EXPECT_TRUE(result.File.Offers.empty());
  }
}

TEST(ControlFile, NewestOfferAmongTheNewerOnes) {
  const TControlFileResult result = ParseControlFile(Document(
      Entry("V02.05R04", "a.tar.gz", kDigestA) + "," + Entry("V02.06R01", "b.tar.gz", kDigestA) + "," +
      Entry("V02.05R02", "c.tar.gz", kDigestA)));
  ASSERT_TRUE(result.Ok());
  const TProgramVersion installed = MakeProgramVersion("2.5.0.3", "");  // V02.05R03
  const TUpdateOffer* offer = NewestOffer(result.File, installed);
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(offer->Version, "V02.06R01");

  EXPECT_EQ(NewestOffer(result.File, MakeProgramVersion("2.6.0.1", "")), nullptr);
  const TUpdateOffer* fromRelease = NewestOffer(result.File, MakeProgramVersion("2.5.0.2", ""));
  ASSERT_NE(fromRelease, nullptr);
  EXPECT_EQ(fromRelease->Version, "V02.06R01");
  // A file with no offers gives nullptr rather than failing.
  EXPECT_EQ(NewestOffer(TControlFile{}, installed), nullptr);
}

TEST(ControlFile, SameVersionIsNoNewVersion) {
  const TControlFileResult result = ParseControlFile(Document(Entry("V02.05R03", "a.tar.gz", kDigestA)));
  ASSERT_TRUE(result.Ok());
  // An offer equal to the installed version is not offered.
  EXPECT_EQ(NewestOffer(result.File, MakeProgramVersion("2.5.0.3", "")), nullptr);
}

}  // namespace
}  // namespace quorta::testing
