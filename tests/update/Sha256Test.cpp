/*
 * Tests Sha256Hex on text and FileSha256Hex on files; the file version returns no value when the
 * file cannot be read. SameSha256 compares hex digests without regard to case, and it refuses
 * empty or differently sized input.
 */
#include "update/Sha256.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace quorta::testing {
namespace {

// Digests from FIPS 180-2 and of the empty text.
TEST(Sha256, KnownDigests) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Sha256, FileDigestEqualsTheDigestOfItsBytesAcrossBlocks) {
  testsupport::TempDir dir;
  std::string bytes;
  // 200000 bytes fill many 64-byte blocks. i * 7 wraps when cast to char, so all byte values
  // occur.
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7));
  const std::string path = dir.Write("archive.tar.gz", bytes);
  EXPECT_EQ(FileSha256Hex(path), Sha256Hex(bytes));
  EXPECT_FALSE(FileSha256Hex(dir.File("missing")).has_value());
}

TEST(Sha256, ComparisonIgnoresCaseButNotContent) {
  const std::string digest = Sha256Hex("abc");
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(SameSha256(digest, upper));
  EXPECT_FALSE(SameSha256(digest, Sha256Hex("abd")));
  // A digest one character short never matches.
  EXPECT_FALSE(SameSha256(digest, digest.substr(1)));
  // Two empty texts do not count as equal digests.
  EXPECT_FALSE(SameSha256("", ""));
}

}  // namespace
}  // namespace quorta::testing
