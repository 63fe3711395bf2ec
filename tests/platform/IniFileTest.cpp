/*
 * Checks TIniFile against real files in a fresh temporary folder. Most tests first write raw file
 * text through the fixture's folder, open a TIniFile on it and compare reads. Writes go to disk at
 * once unless the object is built in deferred mode, and opening a second TIniFile on the same path
 * shows what actually reached the file. Section and key names match without regard to case,
 * comments and key order survive a write, and missing, unreadable or binary files fall back to the
 * defaults passed to each read.
 */
#include "platform/IniFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quorta {
namespace {

using quorta::testsupport::TempDir;

class IniFileTest : public ::testing::Test {
 protected:
  TempDir folder_;
  // Members are built in declaration order, so folder_ already exists when its File call sets
  // path_.
  std::string path_ = folder_.File("test.ini");
};

TEST_F(IniFileTest, MissingFileReadsDefaultsAndFirstWriteCreatesIt) {
  TIniFile ini(path_);
  // With no file, every read returns its default and no file is made; the first write creates the
  // file.
  EXPECT_EQ(ini.ReadString("Program", "name", "none"), "none");
  EXPECT_EQ(ini.ReadInteger("Program", "count", 7), 7);
  EXPECT_TRUE(ini.ReadBool("Program", "flag", true));
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Program", "factor", 1.5), 1.5);
  EXPECT_FALSE(ini.SectionExists("Program"));
  EXPECT_FALSE(std::filesystem::exists(path_));

  EXPECT_TRUE(ini.WriteInteger("Program", "count", 42));
  EXPECT_TRUE(std::filesystem::exists(path_));
  EXPECT_EQ(TIniFile(path_).ReadInteger("Program", "count", 0), 42);
  // A new file gets LF line ends and one key=value line under its section header.
  EXPECT_EQ(folder_.Read("test.ini"), "[Program]\ncount=42\n");
  // The write leaves no file with the .tmp~ suffix next to the target.
  EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp~"));
}

TEST_F(IniFileTest, NamesCompareIgnoringCaseAndOrderAndCommentsStay) {
  // CRLF line ends and ; comment lines, including one before any section.
  folder_.Write("test.ini",
                "; settings of the program\r\n"
                "[Program]\r\n"
                "; how often\r\n"
                "Interval=60\r\n"
                "zeta=1\r\n"
                "alpha=2\r\n"
                "[Graphic]\r\n"
                "color1=clRed\r\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("PROGRAM", "interval", 0), 60);
  EXPECT_TRUE(ini.SectionExists("graphic"));
  EXPECT_TRUE(ini.ValueExists("Graphic", "COLOR1"));
  // Keys come back in file order, spelled as in the file.
  EXPECT_EQ(ini.ReadSection("program"), (std::vector<std::string>{"Interval", "zeta", "alpha"}));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Program", "Graphic"}));

  // A write that spells the section and key in other case updates the existing key.
  ASSERT_TRUE(ini.WriteInteger("program", "INTERVAL", 10));
  ASSERT_TRUE(ini.WriteString("Program", "beta", "x"));
  const std::string text = folder_.Read("test.ini");
  EXPECT_NE(text.find("; settings of the program"), std::string::npos);
  EXPECT_NE(text.find("; how often"), std::string::npos);
  EXPECT_NE(text.find("Interval=10"), std::string::npos) << "the key keeps its spelling";
  // A new key goes to the end of its own section, before the next header.
  EXPECT_LT(text.find("alpha=2"), text.find("beta=x"));
  EXPECT_LT(text.find("beta=x"), text.find("[Graphic]"));
  EXPECT_EQ(TIniFile(path_).ReadSection("Program"),
            (std::vector<std::string>{"Interval", "zeta", "alpha", "beta"}));
}

TEST_F(IniFileTest, ValueSyntax) {
  folder_.Write("test.ini",
                "[V]\n"
                "dec= -12 \n"
                "hex=$1F\n"
                "hex2=0x10\n"
                "hexAll=$FFFFFFFF\n"
                "big=99999999999\n"
                "word=abc\n"
                "empty=\n"
                "yes=True\n"
                "no=false\n"
                "two=2\n"
                "comma=3,25\n"
                "point=-0.5\n"
                "quoted=\"  spaced  \"\n");
  TIniFile ini(path_);
  // Decimal integers allow spaces and a sign. $ and 0x mark hex, and $FFFFFFFF reads as -1, its
  // 32-bit two's-complement value.
  EXPECT_EQ(ini.ReadInteger("V", "dec", 0), -12);
  EXPECT_EQ(ini.ReadInteger("V", "hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger("V", "hex2", 0), 16);
  EXPECT_EQ(ini.ReadInteger("V", "hexAll", 0), -1);
  // A value outside the integer range, a word or an empty value all yield the default.
  EXPECT_EQ(ini.ReadInteger("V", "big", 5), 5);
  EXPECT_EQ(ini.ReadInteger("V", "word", 5), 5);
  EXPECT_EQ(ini.ReadInteger("V", "empty", 5), 5);
  // ReadString treats the empty value as present, unlike ReadInteger.
  EXPECT_EQ(ini.ReadString("V", "empty", "default"), "") << "an empty value exists";
  EXPECT_TRUE(ini.ReadBool("V", "yes", false));
  EXPECT_FALSE(ini.ReadBool("V", "no", true));
  // Any readable nonzero number counts as true, and a word yields whichever default is passed.
  EXPECT_TRUE(ini.ReadBool("V", "two", false));
  EXPECT_TRUE(ini.ReadBool("V", "word", true));
  EXPECT_FALSE(ini.ReadBool("V", "word", false));
  // Floats accept a decimal comma or a decimal point.
  EXPECT_DOUBLE_EQ(ini.ReadFloat("V", "comma", 0), 3.25);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("V", "point", 0), -0.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("V", "word", 9), 9);
  // Surrounding quotes are removed and the spaces inside them are kept.
  EXPECT_EQ(ini.ReadString("V", "quoted", ""), "  spaced  ");
}

TEST_F(IniFileTest, WrittenValuesReadBack) {
  {
    TIniFile ini(path_);
    EXPECT_TRUE(ini.WriteBool("S", "on", true));
    EXPECT_TRUE(ini.WriteBool("S", "off", false));
    EXPECT_TRUE(ini.WriteFloat("S", "f", 0.1));
    EXPECT_TRUE(ini.WriteString("S", "padded", "  a b  "));
    EXPECT_TRUE(ini.WriteString("S", "lines", "one\r\ntwo"));
    EXPECT_TRUE(ini.WriteString("S", "path", "/home/user/Daten \xC3\xA4"));
    // An empty section name or a blank key is refused and adds nothing.
    EXPECT_FALSE(ini.WriteString("", "k", "v"));
    EXPECT_FALSE(ini.WriteString("S", " ", "v"));
  }
  TIniFile ini(path_);
  EXPECT_TRUE(ini.ReadBool("S", "on", false));
  EXPECT_FALSE(ini.ReadBool("S", "off", true));
  // Booleans are stored as 1 and 0.
  EXPECT_EQ(ini.ReadString("S", "on", ""), "1");
  // Exact equality: the written float text must read back to the same double.
  EXPECT_EQ(ini.ReadFloat("S", "f", 0), 0.1);
  EXPECT_EQ(ini.ReadString("S", "padded", ""), "  a b  ");
  // CR and LF each become a space, so the value stays on one line.
  EXPECT_EQ(ini.ReadString("S", "lines", ""), "one  two");
  EXPECT_EQ(ini.ReadString("S", "path", ""), "/home/user/Daten \xC3\xA4");
  // Six keys from the six accepted writes; the two refused writes left no trace.
  EXPECT_EQ(ini.ReadSection("S").size(), 6u);
}

TEST_F(IniFileTest, RepeatedKeysReadTheFirstValueAndAWriteReplacesIt) {
  folder_.Write("test.ini", "[A]\nk=first\nK=second\nother=1\n");
  TIniFile ini(path_);
  // k and K are one key; the first line wins and the duplicate is not listed.
  EXPECT_EQ(ini.ReadString("A", "k", ""), "first");
  EXPECT_EQ(ini.ReadSection("A"), (std::vector<std::string>{"k", "other"}));
  ASSERT_TRUE(ini.WriteString("a", "K", "new"));
  EXPECT_EQ(TIniFile(path_).ReadString("A", "k", ""), "new");
  // The write replaced the first line and dropped the duplicate, leaving only k and other.
  EXPECT_EQ(TIniFile(path_).ReadSection("A").size(), 2u);
}

TEST_F(IniFileTest, TwoObjectsOnOneFileKeepEachOthersKeys) {
  TIniFile first(path_);
  TIniFile second(path_);
  ASSERT_TRUE(first.WriteInteger("A", "one", 1));
  ASSERT_TRUE(second.WriteInteger("A", "two", 2));
  // first writes again after second has written. All three keys end up on disk, so no write
  // replaces the file with only that object's own keys.
  ASSERT_TRUE(first.WriteInteger("B", "three", 3));
  TIniFile check(path_);
  EXPECT_EQ(check.ReadInteger("A", "one", 0), 1);
  EXPECT_EQ(check.ReadInteger("A", "two", 0), 2);
  EXPECT_EQ(check.ReadInteger("B", "three", 0), 3);
}

TEST_F(IniFileTest, EraseAndDelete) {
  folder_.Write("test.ini", "[A]\nx=1\ny=2\n[B]\nz=3\n");
  TIniFile ini(path_);
  EXPECT_TRUE(ini.DeleteKey("a", "X"));
  // Deleting a missing key or section still reports success.
  EXPECT_TRUE(ini.DeleteKey("A", "missing"));
  EXPECT_TRUE(ini.EraseSection("b"));
  EXPECT_TRUE(ini.EraseSection("missing"));
  // The in-memory view updates at once; reread then checks the file.
  EXPECT_EQ(ini.ReadSectionValues("A"), (std::vector<std::pair<std::string, std::string>>{{"y", "2"}}));
  TIniFile reread(path_);
  EXPECT_FALSE(reread.ValueExists("A", "x"));
  EXPECT_FALSE(reread.SectionExists("B"));
  EXPECT_EQ(reread.ReadInteger("A", "y", 0), 2);
}

TEST_F(IniFileTest, DeferredModeWritesOnlyOnUpdateFile) {
  TIniFile ini(path_, TIniWriteMode::Deferred);
  EXPECT_TRUE(ini.WriteInteger("A", "x", 1));
  EXPECT_TRUE(ini.WriteInteger("A", "y", 2));
  // Deferred writes stay in memory until UpdateFile, yet reads already see them.
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_EQ(ini.ReadInteger("A", "y", 0), 2);
  EXPECT_TRUE(ini.UpdateFile());
  EXPECT_EQ(TIniFile(path_).ReadSection("A").size(), 2u);
}

TEST_F(IniFileTest, UnwritableFolderReportsFailureAndKeepsValueInMemory) {
  // The parent folder does not exist, so writing to disk fails.
  TIniFile ini(folder_.File("no-such-folder/test.ini"));
  EXPECT_FALSE(ini.WriteInteger("A", "x", 1));
  // The value still stays in memory for later reads.
  EXPECT_EQ(ini.ReadInteger("A", "x", 0), 1);
  EXPECT_FALSE(ini.UpdateFile());
}

TEST_F(IniFileTest, GarbageAndBinaryFilesReadAsDefaults) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 7919) & 0xFF));
  // The literal with NULs needs its length, 12, passed explicitly, or the string would stop at the
  // first NUL.
  const std::string garbage[] = {
      binary,
      std::string("\0\0\0[A]\0x=1\0", 12),
      "[[[[\n]]]]\n====\n[A\nx\n=\n",
      std::string(100000, '['),
      "\xEF\xBB\xBF[A]\nx=5\n",  // a byte-order mark in front is tolerated
  };
  // Each content must load, give defaults on reads, and still accept a write that a new object
  // reads back; folder_.Write resets the file at the start of each round.
  for (const auto& content : garbage) {
    folder_.Write("test.ini", content);
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadInteger("Program", "interval", 60), 60);
    (void)ini.ReadSections();
    (void)ini.ReadSectionValues("A");
    EXPECT_TRUE(ini.WriteInteger("Program", "interval", 10));
    EXPECT_EQ(TIniFile(path_).ReadInteger("Program", "interval", 60), 10);
  }
  // The byte-order-mark file is written again because the loop's last write changed it.
  folder_.Write("test.ini", "\xEF\xBB\xBF[A]\nx=5\n");
  EXPECT_EQ(TIniFile(path_).ReadInteger("A", "x", 0), 5);
}

TEST_F(IniFileTest, FolderInPlaceOfTheFileReadsDefaults) {
  // A folder sits at the file's path: reads give defaults and the write fails.
  std::filesystem::create_directory(path_);
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("A", "x", 3), 3);
  EXPECT_FALSE(ini.WriteInteger("A", "x", 1));
}

}  // namespace
}  // namespace quorta
