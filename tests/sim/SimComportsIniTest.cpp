/*
 * Checks the class that publishes simulated COM port numbers and their device paths into a
 * comports.ini file. Publish writes the entries under a [Ports] section and creates the file when
 * it is missing. Withdraw later removes only the entries it wrote and still finds unchanged, and
 * leaves other sections, comments and foreign or altered entries in place. A path whose folder
 * does not exist makes Publish throw a runtime_error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/ComportsIni.h"
#include "tests/support/TempDir.h"

namespace quorta::sim {
namespace {

using testing::HasSubstr;
using testing::Not;
using testsupport::ReadTextFile;
using testsupport::TempDir;

TEST(SimComportsIni, CreatesTheFileAndRemovesItsOwnEntriesAgain) {
  TempDir dir;
  ComportsIni ini(dir.File("comports.ini"));
  ini.Publish({{3, "/dev/pts/17"}, {12, "/dev/pts/18"}});
  const std::string written = ReadTextFile(ini.Path());
  EXPECT_THAT(written, HasSubstr("[Ports]"));
  EXPECT_THAT(written, HasSubstr("COM3 = /dev/pts/17"));
  EXPECT_THAT(written, HasSubstr("COM12 = /dev/pts/18"));
  ini.Withdraw();
  EXPECT_THAT(ReadTextFile(ini.Path()), Not(HasSubstr("COM")));
}

TEST(SimComportsIni, KeepsOtherEntriesAndEntriesThatOthersChanged) {
  TempDir dir;
  const std::string path = dir.Write("comports.ini", "; ports of this machine\n[General]\nnote=x\n\n[Ports]\nCOM1=/dev/ttyS0\n");
  ComportsIni ini(path);
  ini.Publish({{3, "/dev/pts/17"}, {4, "/dev/pts/18"}});
  // Someone else points COM4 elsewhere while the simulator runs.
  std::string text = ReadTextFile(path);
  // 11 is the length of "/dev/pts/18", so the whole published value is swapped for another device,
  // as another program editing the file would do.
  text.replace(text.find("/dev/pts/18"), 11, "/dev/ttyUSB0");
  dir.Write("comports.ini", text);

  ini.Withdraw();
  const std::string after = ReadTextFile(path);
  EXPECT_THAT(after, HasSubstr("; ports of this machine"));
  EXPECT_THAT(after, HasSubstr("note"));
  EXPECT_THAT(after, HasSubstr("COM1"));
  EXPECT_THAT(after, HasSubstr("COM4 = /dev/ttyUSB0"));
  EXPECT_THAT(after, Not(HasSubstr("COM3")));
}

TEST(SimComportsIni, AnUnwritablePlaceIsReported) {
  TempDir dir;
  ComportsIni ini(dir.File("no/such/folder/comports.ini"));
  try {
    ini.Publish({{3, "/dev/pts/17"}});
    FAIL() << "written";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), HasSubstr("comports.ini: cannot be written"));
  }
}

}  // namespace
}  // namespace quorta::sim
