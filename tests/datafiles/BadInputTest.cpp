// Files that are not what they claim: every one is refused with 1 and no
// devices, and none stays locked.

#include "tests/datafiles/DataFileTestSupport.h"
#include "datafiles/MeasDataHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace quorta {
namespace {

using testing::FixturePath;

// Reads a fixture's whole text. The broken cases below are made by altering real files, so each
// differs from a valid file in one place.
std::string Fixture(const char* name) { return testsupport::ReadTextFile(FixturePath(name)); }

// Changes only the first occurrence. Throwing when the text is absent keeps an edited fixture from
// yielding an untouched, valid file that the test would then expect to be refused.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("fixture lacks " + from);
  return text.replace(at, from.size(), to);
}

// Puts the two-byte little-endian byte order mark first and a zero byte after every input byte. An
// ASCII fixture of n bytes becomes 2 + 2n bytes holding the same text in another encoding.
std::string Utf16(const std::string& text) {
  std::string wide = "\xFF\xFE";
  for (const char c : text) {
    wide.push_back(c);
    wide.push_back('\0');
  }
  return wide;
}

// The fixed seed gives the same bytes on every run, so a failing binary case can be reproduced.
// Only the low eight bits of each draw are kept.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Each test gets its own temporary folder and datafile reader.
class BadInputTest : public ::testing::Test {
 protected:
  // ReadHeader of the content; checks that no device came and the file can
  // be opened again.
  int Read(const std::string& content) {
    const std::string path = dir.Write("bad.dat", content);
    TFileDataRec rec;
    rec.FileName = path;
    TDeviceList devices;
    TFileLines lines;
    const int result = file.ReadHeader(rec, devices, lines);
    if (result != 0) {
      EXPECT_EQ(devices.Count(), 0);
      EXPECT_EQ(rec.Stream, nullptr);
    }
    // Released on both outcomes, so an accepted file's stream is closed too before the reopen
    // check.
    TQuorta_Datafile::ReleaseFile(rec);
    // Opening the same path again shows that ReadHeader left nothing holding the file, whether it
    // refused or accepted it.
    EXPECT_NE(TDataFileStream::Open(path), nullptr);
    return result;
  }

  testsupport::TempDir dir;
  TQuorta_Datafile file;
};

// Gigabytes without a line break (a 4 GB sparse file: all zero bytes) are no
// data file: refused without copying the "line" anywhere.
TEST_F(BadInputTest, AFourGigabyteFileWithoutLinesIsRefused) {
  const std::string path = dir.File("sparse.dat");
  {
    // Created in its own scope so the stream is closed before the file is resized.
    std::ofstream create(path, std::ios::binary);
  }
  std::error_code error;
  // 4 << 30 bytes is 4 GiB of zero bytes. Where the file system supports sparse files this takes
  // almost no disk space.
  std::filesystem::resize_file(path, std::uintmax_t{4} << 30, error);
  // A file system that cannot grow the file this far skips the test instead of failing it.
  if (error) GTEST_SKIP() << "no sparse 4 GB file here: " << error.message();
  TFileDataRec rec;
  rec.FileName = path;
  TDeviceList devices;
  TFileLines lines;
  // Called directly rather than through Read, which would need the 4 GB content as a string in
  // memory.
  EXPECT_EQ(file.ReadHeader(rec, devices, lines), 1);
  EXPECT_EQ(devices.Count(), 0);
  TQuorta_Datafile::ReleaseFile(rec);

  // A real header after the first 64 KiB is not looked for either.
  const std::string late = std::string(70 * 1024, '\n') + Fixture("own_tab.dat");
  // 70 * 1024 = 71680 line breaks push the header's first byte past 65536, so a valid fixture
  // behind them is still refused.
  EXPECT_EQ(Read(late), 1);
}

TEST_F(BadInputTest, BrokenFilesAreRefused) {
  const std::string own = Fixture("own_tab.dat");
  // Everything before the column line that starts with Date and Time. It becomes the header-only
  // case below.
  const std::string header = own.substr(0, own.find("Date\tTime"));
  struct Case {
    std::string what;
    std::string content;
  };
  // Each case is refused for one defect, named in its first field so that SCOPED_TRACE shows which
  // one failed. The huge-line cases are 8u << 20 = 8 MiB without a line break.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"only blanks", " \r\n\t\r\n"},
      {"binary", RandomBytes(4096, 7)},
      {"binary with a title", "Quorta Data File\r\n" + RandomBytes(4096, 8)},
      {"huge line", std::string(8u << 20, 'x')},
      {"huge line after the title", "Quorta Data File\r\nStart\t" + std::string(8u << 20, '9')},
      {"wrong encoding (UTF-16)", Utf16(own)},
      {"header without column line", header},
      {"header cut in the device lines", own.substr(0, own.find("Baudrate"))},
      {"header cut in the channel lines", own.substr(0, own.find("Hidden"))},
      {"no device count", Replaced(own, "DeviceCount\t2", "")},
      {"device count 0", Replaced(own, "DeviceCount\t2", "DeviceCount\t0")},
      {"device count beyond the lists", Replaced(own, "DeviceCount\t2", "DeviceCount\t2147483647")},
      {"channel count beyond the columns", Replaced(own, "ChannelCount\t4\t4", "ChannelCount\t4\t99999999")},
      {"negative channel count", Replaced(own, "ChannelCount\t4\t4", "ChannelCount\t-4\t4")},
      {"nameless device", Replaced(own, "Name\tWT2 1.10\tPX52 2.05", "Name\t\tPX52 2.05")},
      {"inverted range", Replaced(own, "UpperRange\t32767.00\t100.00", "UpperRange\t32767.00\t-100.00")},
      {"more than 32 channels",
       Replaced(Replaced(own, "ChannelCount\t4\t4", "ChannelCount\t40\t4"), "\tISO 14",
                "\tISO 14" + [] {
                  // Forty names X0 to X39, each led by a tab, follow the existing ISO 14 name, so
                  // the name line matches the raised channel count of 40.
                  std::string names;
                  for (int i = 0; i < 40; ++i) names += "\tX" + std::to_string(i);
                  return names;
                }())},
      {"XML recording", "Ruroro Radevezodi Recording\r\n<xml/>\r\n"},
      {"CSV with too few fields", "A*B*C*Record,Date,UTC Time,X\r\n1,01/02/2009,10:00:00,5\r\n"},
      {"CSV without device name", "DORODA VOR**01/02/2009,10:00:00*60**1*P*0*A*u*Record,Date,UTC Time,A\r\n"},
      {"sibling file of an unknown model", Replaced(Fixture("tembic_en.dat"), "PX52", "QQ99")},
      {"sibling file without model", Replaced(Fixture("tembic_en.dat"), "Model:", "Mod:")},
      {"sibling file without column line", Replaced(Fixture("tembic_en.dat"), "Time\t", "Tim\t")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Read also checks, for every case, that nothing was kept and that the file opens again.
    EXPECT_EQ(Read(c.content), 1);
  }
}

TEST_F(BadInputTest, UnknownProtocolLeavesItsDeviceOutAndItsColumnsSkipped) {
  // Only the first Protocol value changes, to 9; the second device keeps 0.
  const std::string own = Replaced(Fixture("own_tab.dat"), "Protocol\t0\t0", "Protocol\t9\t0");
  const std::string path = dir.Write("p.dat", own);
  TFileDataRec rec;
  rec.FileName = path;
  TDeviceList devices;
  TFileLines lines;
  // The header is still accepted, with one device left out instead of the file being refused.
  ASSERT_EQ(file.ReadHeader(rec, devices, lines), 0);
  ASSERT_EQ(devices.Count(), 1);
  // The remaining device is the second one of the file.
  EXPECT_EQ(devices.Get(0)->GetSensorID(), "PX52 2.05");
  const TColumnPlan plan = MakeColumnPlan(devices);
  std::vector<double> values(static_cast<std::size_t>(plan.ChannelCount));
  TDateTimeFieldReader dates(2026);
  TDateTime time = 0;
  // A plan made only from the remaining device must skip the left-out device's columns, so only
  // the remaining device's values come out of the first data line.
  ParseOwnLine(lines.Line(static_cast<std::size_t>(rec.FirstDataLine)), plan, true, 1, dates, time, values);
  EXPECT_EQ(values, (std::vector<double>{18, 16, 13}));
  TQuorta_Datafile::ReleaseFile(rec);
}

TEST_F(BadInputTest, DataCutInTheMiddleOfALineStillLoads) {
  const std::string own = Fixture("own_tab.dat");
  // rfind finds the last such field, so the file ends in the middle of its final data line.
  const std::string cut = own.substr(0, own.rfind("\t19.00"));
  // Read must accept the cut file and leave it openable again before the handler loads it.
  ASSERT_EQ(Read(cut), 0);
  testing::ProgramFolder program;
  TMeasDataHandler handler(*program.settings);
  TFileDataRec rec;
  rec.FileName = dir.Write("cut.dat", cut);
  TDeviceList devices;
  TFileLines lines;
  ASSERT_EQ(handler.ReadFile(rec, devices, lines), 0);
  ASSERT_EQ(handler.LoadData(rec, devices, lines), 0);
  // The cut last line still counts as a row.
  ASSERT_EQ(handler.RowCount(), 3);
  EXPECT_EQ(handler.StoredValue(2, 2), 1.3);
  // Arguments are channel then row. Fields the cut removed from the last row are stored as -1, the
  // value for no reading, while its earlier fields keep their values.
  EXPECT_EQ(handler.StoredValue(3, 2), -1);
  EXPECT_EQ(handler.StoredValue(5, 2), -1);
  TQuorta_Datafile::ReleaseFile(rec);
}

TEST_F(BadInputTest, MissingOrUnreadableFileIsRefused) {
  TFileDataRec rec;
  TDeviceList devices;
  TFileLines lines;
  rec.FileName = dir.File("missing.dat");
  // A missing file, a folder and an empty name are each refused with 1. The same device list is
  // used for all three and is still empty at the end.
  EXPECT_EQ(file.ReadHeader(rec, devices, lines), 1);
  rec.FileName = dir.Path();  // a folder
  EXPECT_EQ(file.ReadHeader(rec, devices, lines), 1);
  rec.FileName.clear();
  EXPECT_EQ(file.ReadHeader(rec, devices, lines), 1);
  EXPECT_EQ(devices.Count(), 0);
}

}  // namespace
}  // namespace quorta
