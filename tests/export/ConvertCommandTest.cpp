// quorta-cli convert to the program's export formats, run as a process: it
// writes what the export thread of the program writes for all data.

#include "tests/datafiles/DataFileTestSupport.h"
#include "tests/export/ExportTestSupport.h"
#include "datafiles/ExportFileThread.h"
#include "platform/MainThreadDispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace quorta {
namespace {

using namespace std::chrono_literals;
using testing::ReadExport;
using testing::RunProgram;

class ConvertCommandTest : public ::testing::Test {
 protected:
  ConvertCommandTest() {
    // Each test gets its own folder: the CLI's and the program's exports go to separate subfolders
    // under the same file names.
    std::filesystem::create_directories(folder.File("INIFiles"));
    std::filesystem::create_directories(folder.File("cli"));
    std::filesystem::create_directories(folder.File("program"));
    // The languages file is placed under INIFiles before the settings are built and load their
    // languages.
    std::filesystem::copy_file(QUORTA_LANGUAGES_FILE, folder.File("INIFiles/languages.txt"));
    settings = std::make_unique<TProgSettings>(TProgramPaths(folder.Path()), ui, testing::FamilyForTests);
    settings->LoadLanguages();
    dataFile = folder.File("own_tab.dat");
    // The fixture is copied into the test folder, so that a convert run aimed at its own input can
    // only touch this copy.
    std::filesystem::copy_file(testing::FixturePath("own_tab.dat"), dataFile);
  }

  // The program's export of all data of the file into target.
  void ProgramExport(const std::string& target) {
    // The ASSERTs here return only from this helper, not from the calling test, which goes on to
    // compare whatever file exists.
    testing::LoadedFile file(*settings, dataFile);
    ASSERT_EQ(file.Read(), 0);
    ASSERT_EQ(file.Load(), 0);
    // A copy of the loaded record, so that ExportFileName is changed for this export only.
    TFileDataRec rec = file.rec;
    rec.ExportFileName = target;
    TExportJob job;
    // These are the same channel arguments the export thread tests use for an export of all data.
    job.Channels = file.handler.ExportChannels(true);
    job.Titles = TExportTitles::FromSettings(*settings);
    job.Options = ProgramExportOptions(*settings, target);
    TExportFileThread thread(file.handler, 0, 0, file.devices, rec, job, &dispatcher);
    thread.Start();
    // WaitFor bounds the wait at 60 seconds; a false result means the thread had not finished by
    // then.
    ASSERT_TRUE(thread.WaitFor(60s));
    // A failed export ends with AbortRequested set, and WorkError holds its reason.
    ASSERT_FALSE(thread.AbortRequested()) << thread.WorkError();
  }

  // The CLI's path goes first. RunProgram shell-quotes every argument and captures only standard
  // output and the exit code.
  testing::TCommandResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), QUORTA_CLI_PATH);
    return RunProgram(args);
  }

  TLoopDispatcher dispatcher;
  testsupport::TempDir folder;
  TScriptedUserInterface ui;
  std::unique_ptr<TProgSettings> settings;
  std::string dataFile;
};

TEST_F(ConvertCommandTest, WritesWhatTheProgramsExportOfAllDataWrites) {
  const struct {
    const char* format;
    const char* extension;
  } cases[] = {{"semicolon-csv", "csv"}, {"xml", "xml"}, {"html", "html"}, {"rtf", "rtf"}, {"xlsx", "xlsx"}};
  for (const auto& c : cases) {
    const std::string name = std::string("Export.") + c.extension;
    const std::string fromCli = folder.File("cli/" + name);
    const std::string fromProgram = folder.File("program/" + name);
    ASSERT_EQ(Cli({"convert", dataFile, "--to", c.format, "--out", fromCli}).exitCode, 0) << c.format;
    ProgramExport(fromProgram);
    if (std::string(c.format) == "xlsx") {
      // A workbook holds the time it was made: its cells and sheets are compared.
      const auto read = ReadExport("xlsx", fromCli);
      EXPECT_EQ(read, ReadExport("xlsx", fromProgram));
      // The sheet name is the target's stem plus a 1-based sheet number.
      EXPECT_EQ(read["sheets"][0]["name"], "Export_1");
      // Row 0 is the header, so rows[1][2] is the first record's third column, which the workbook
      // holds as the number 45.5.
      EXPECT_EQ(read["sheets"][0]["rows"][1][2], 45.5);
    } else {
      EXPECT_EQ(testsupport::ReadTextFile(fromCli), testsupport::ReadTextFile(fromProgram)) << c.format;
    }
    // The HTML title names the target, on standard output the data file.
    if (std::string(c.format) != "xlsx" && std::string(c.format) != "html") {
      // Without --out the same bytes go to standard output. The xlsx case is skipped because the
      // CLI refuses it, and the html case because its title would differ.
      EXPECT_EQ(Cli({"convert", dataFile, "--to", c.format}).output, testsupport::ReadTextFile(fromCli))
          << c.format << " on standard output";
    }
  }
  // rows[2][8] is the second record's ninth column, the Comment.
  EXPECT_EQ(ReadExport("csv", folder.File("cli/Export.csv"))["sheets"][0]["rows"][2][8], "sensor restarted");
  // The union accepts either record element name; an exit code of 0 from xmllint means the file is
  // well-formed.
  EXPECT_EQ(testing::XPath(folder.File("cli/Export.xml"), "count(/*/Datensatz | /*/Record)").exitCode, 0);
}

TEST_F(ConvertCommandTest, RefusesTheSpreadsheetOnStandardOutputAndTheInputAsTarget) {
  const std::string before = testsupport::ReadTextFile(dataFile);
  // Asking for a workbook on standard output fails with exit code 2, a different code from the
  // write failure below.
  EXPECT_EQ(Cli({"convert", dataFile, "--to", "xlsx"}).exitCode, 2);
  // The shell's 2>&1 is needed because RunProgram reads only standard output, and the error
  // message goes to standard error.
  const auto onItself = RunProgram({"/bin/sh", "-c",
                                    testing::ShellQuoted(QUORTA_CLI_PATH) + " convert " + testing::ShellQuoted(dataFile) +
                                        " --to semicolon-csv --out " + testing::ShellQuoted(dataFile) + " 2>&1"});
  EXPECT_EQ(onItself.exitCode, 1);
  EXPECT_EQ(onItself.output, "quorta-cli: The file could not be written:\n" + dataFile + "\n");
  EXPECT_EQ(testsupport::ReadTextFile(dataFile), before) << "the data file is untouched";
  // An unknown format name also gives exit code 2.
  EXPECT_EQ(Cli({"convert", dataFile, "--to", "ods", "--out", folder.File("x.ods")}).exitCode, 2);
}

}  // namespace
}  // namespace quorta
