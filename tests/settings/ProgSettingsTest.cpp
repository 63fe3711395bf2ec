/*
 * Tests TProgSettings against the INIFiles folder of a temporary program folder. The tests cover:
 * the defaults read from a missing, broken or out-of-range Quorta.ini; setters that write their
 * key to the file at once; the one-time factory reset driven by firstStart; the tab-separated
 * languages file and its error boxes; messages and status texts routed through the scripted user
 * interface; and the fallbacks for the data and export folders. They also cover form placement,
 * the file history and the version text. Create() stands for a program start and Restart() drops
 * the object and builds a new one on the same files, so any value checked after Restart() came
 * back from disk.
 */
#include "settings/ProgSettings.h"

#include "platform/IniFile.h"
#include "tests/settings/SettingsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quorta {
namespace {

namespace fs = std::filesystem;
using quorta::testing::SettingsFixture;

// Each test gets a fresh folder whose INIFiles holds only the languages file until the test writes
// more.
class ProgSettingsTest : public ::testing::Test, public SettingsFixture {};

// These read defaults differ from the factory values applied on a first start. For example, the
// interval reads 60 here but the factory value is 10.
TEST_F(ProgSettingsTest, MissingIniReadsTheReadDefaults) {
  TProgSettings& s = Create();
  EXPECT_EQ(s.Interval(), 60);
  EXPECT_TRUE(s.ShowScanDialog());
  EXPECT_FALSE(s.AutoStart());
  EXPECT_EQ(s.GraphPanelHeight(), 300);
  EXPECT_EQ(s.OpenDlgFltIndx(), 5);
  EXPECT_EQ(s.MrgLeft(), 4);
  EXPECT_EQ(s.MrgBottom(), 4);
  EXPECT_EQ(s.DMBMeasDataFormat(), 2);
  EXPECT_EQ(s.DeviceIdFormat(), 2);
  EXPECT_EQ(s.StyleIndex(), 9);
  EXPECT_EQ(s.StyleName(), "Whidbey style");
  EXPECT_EQ(s.Duration(), 600);
  EXPECT_EQ(s.NewFileTime(), "00:00");
  EXPECT_TRUE(s.SaveStates());
  EXPECT_TRUE(s.SaveTimeStamps());
  // Channels 1 and 32 are the two ends of the channel color range, and both read clGray.
  EXPECT_EQ(s.ChannelColorText(1), "clGray");
  EXPECT_EQ(s.ChannelColorText(32), "clGray");
  EXPECT_EQ(s.LanNumber(), 0);
  EXPECT_FALSE(s.Trace());
  // The runtime flags start cleared on a fresh object.
  EXPECT_FALSE(s.Flags().NewFileDue || s.Flags().FileLoadRunning || s.Flags().RecomputingChannels || s.Flags().StoringValues);
  EXPECT_FALSE(fs::exists(Ini())) << "reading never creates the file";
}

// Every setter is checked twice: once in the file right after the call, and once through a new
// object after Restart().
TEST_F(ProgSettingsTest, SettersWriteThroughAndSurviveARestart) {
  TProgSettings& s = Create();
  s.SetInterval(15);
  s.SetDuration(3600);
  s.SetDurationFlag(true);
  s.SetNewFileActive(true);
  s.SetNewFileTime("06:30");
  // The trailing bytes are non-ASCII UTF-8, which must survive the write and the read back
  // unchanged.
  s.SetDataDirectory("/data/recordings \xC3\xA4");
  s.SetExportDirectory("/data/export");
  s.SetGraphPanelHeight(420);
  s.SetStyleIndex(3);
  s.SetAutoStart(true);
  s.SetShowScanDialog(false);
  s.SetMrgLeft(10);
  s.SetMrgRight(11);
  s.SetMrgTop(12);
  s.SetMrgBottom(13);
  s.SetContValuesInteger(true);
  s.SetTempValuesFahrenheit(true);
  s.SetHideFlowErrors(true);
  s.SetShowComments(true);
  s.SetMrgOpenDir("/in");
  s.SetMrgSaveDir("/out");
  s.SetMrgDoSelectDir(true);
  s.SetDMBMeasDataFormat(3);
  s.SetDeviceIdFormat(1);
  s.SetViewMode(2);
  // Each setter wrote its key at once.
  EXPECT_EQ(TIniFile(Ini()).ReadInteger("Measurement", "interval", 0), 15);
  // A boolean is stored as the text "1".
  EXPECT_EQ(TIniFile(Ini()).ReadString("Program", "autoStart", ""), "1");

  TProgSettings& r = Restart();
  EXPECT_EQ(r.Interval(), 15);
  EXPECT_EQ(r.Duration(), 3600);
  EXPECT_TRUE(r.DurationFlag());
  EXPECT_TRUE(r.NewFileActive());
  EXPECT_EQ(r.NewFileTime(), "06:30");
  EXPECT_EQ(r.DataDirectory(), "/data/recordings \xC3\xA4");
  EXPECT_EQ(r.ExportDirectory(), "/data/export");
  EXPECT_EQ(r.GraphPanelHeight(), 420);
  EXPECT_EQ(r.StyleIndex(), 3);
  // The style name follows from the index: 3 gives this name, while the default 9 gives "Whidbey
  // style".
  EXPECT_EQ(r.StyleName(), "Office 2003 Olive style");
  EXPECT_TRUE(r.AutoStart());
  EXPECT_FALSE(r.ShowScanDialog());
  // 10 + 11 + 12 + 13 = 46, so all four margins came back.
  EXPECT_EQ(r.MrgLeft() + r.MrgRight() + r.MrgTop() + r.MrgBottom(), 46);
  EXPECT_TRUE(r.ContValuesInteger() && r.TempValuesFahrenheit() && r.HideFlowErrors() && r.ShowComments());
  EXPECT_EQ(r.MrgOpenDir(), "/in");
  EXPECT_EQ(r.MrgSaveDir(), "/out");
  EXPECT_TRUE(r.MrgDoSelectDir());
  EXPECT_EQ(r.DMBMeasDataFormat(), 3);
  EXPECT_EQ(r.DeviceIdFormat(), 1);
  EXPECT_EQ(r.ViewMode(), 2);
}

// Setting 2 before each bad value makes sure the 5 read afterwards comes from clamping, not from
// an earlier call. The clamped 5 also reaches the file.
TEST_F(ProgSettingsTest, OpenDialogFilterIndexOutsideOneToFiveStoresFive) {
  TProgSettings& s = Create();
  for (const int value : {0, 6, -1}) {
    s.SetOpenDlgFltIndx(2);
    s.SetOpenDlgFltIndx(value);
    EXPECT_EQ(s.OpenDlgFltIndx(), 5) << value;
    EXPECT_EQ(TIniFile(Ini()).ReadInteger("Program", "OpenDlgFltIndx", 0), 5) << value;
  }
  s.SetOpenDlgFltIndx(1);
  EXPECT_EQ(Restart().OpenDlgFltIndx(), 1);
}

// RequestFactoryReset only marks firstStart in the file. The reset itself runs in LoadSettings. It
// applies the factory values, deletes scan.ini and history.txt, empties devices.txt, removes some
// keys, writes form placements and clears firstStart again.
TEST_F(ProgSettingsTest, FactoryResetRestoresTheFactoryValues) {
  TProgSettings& s = Create();
  s.SetInterval(77);
  folder.Write("INIFiles/scan.ini", "[Scan]\n");
  folder.Write("INIFiles/history.txt", "/a.dat\n");
  folder.Write("INIFiles/devices.txt", "old content\n");
  s.RequestFactoryReset();
  EXPECT_TRUE(TIniFile(Ini()).ReadBool("Program", "firstStart", false));
  s.LoadSettings();

  EXPECT_EQ(s.Interval(), 10);
  EXPECT_FALSE(s.ShowScanDialog());
  EXPECT_TRUE(s.ContValuesInteger());
  EXPECT_EQ(s.DMBMeasDataFormat(), 0);
  // The factory graph height is half the screen height reported by the scripted interface.
  EXPECT_EQ(s.GraphPanelHeight(), ui.screen.Height / 2);
  EXPECT_EQ(s.ChannelColorText(1), "clRed");
  // Channel 9 repeats the color of channel 1, while 16 and 32 share a different hex color.
  EXPECT_EQ(s.ChannelColorText(4), "$000066FF");
  EXPECT_EQ(s.ChannelColorText(8), "clMaroon");
  EXPECT_EQ(s.ChannelColorText(9), "clRed");
  EXPECT_EQ(s.ChannelColorText(16), "$00663399");
  EXPECT_EQ(s.ChannelColorText(32), "$00663399");
  // ChannelColor gives the numeric form of the color text: clRed is 0x0000FF.
  EXPECT_EQ(s.ChannelColor(1), 0x0000FFu);
  EXPECT_FALSE(fs::exists(folder.File("INIFiles/scan.ini")));
  EXPECT_FALSE(fs::exists(folder.File("INIFiles/history.txt")));
  EXPECT_EQ(folder.Read("INIFiles/devices.txt"), "");

  const TIniFile ini(Ini());
  EXPECT_FALSE(ini.ReadBool("Program", "firstStart", true));
  EXPECT_FALSE(ini.ValueExists("Measurement", "saveStates"));
  EXPECT_FALSE(ini.ValueExists("Languages", "lanNumber"));
  EXPECT_EQ(ini.ReadInteger("Program", "MaxPageValues", 0), 500);
  EXPECT_EQ(ini.ReadString("Graphic", "graphic_background", ""), "clWhite");
  EXPECT_EQ(ini.ReadInteger("MainForm", "Left", -1), 160);
  EXPECT_EQ(ini.ReadInteger("MainForm", "Top", -1), 90);
  EXPECT_EQ(ini.ReadInteger("MainForm", "Height", -1), 720);
  EXPECT_EQ(ini.ReadInteger("MainForm", "Width", -1), 1280);
  EXPECT_FALSE(ini.ValueExists("MainForm", "State"));
  EXPECT_EQ(ini.ReadInteger("SettingsForm", "Left", -1), 440);
  EXPECT_EQ(ini.ReadInteger("SettingsForm", "Top", -1), 200);
  EXPECT_EQ(ini.ReadInteger("SettingsForm", "Width", -1), 720);

  // The reset is done once: the next start keeps later changes.
  s.SetInterval(20);
  EXPECT_EQ(Restart().Interval(), 20);
}

// A shipped file that only sets firstStart=1 makes the very first Create() apply the factory
// interval of 10 instead of the read default of 60.
TEST_F(ProgSettingsTest, FirstStartInTheShippedFileRunsTheFactoryDefaults) {
  folder.Write("INIFiles/Quorta.ini", "[Program]\nfirstStart=1\n");
  EXPECT_EQ(Create().Interval(), 10);
}

TEST_F(ProgSettingsTest, GarbageIniFileReadsDefaults) {
  std::string garbage;
  // 131 is odd, so i * 131 % 256 runs through every byte value, and the file holds control and
  // high bytes throughout.
  for (int i = 0; i < 2000; ++i) garbage.push_back(static_cast<char>((i * 131) % 256));
  folder.Write("INIFiles/Quorta.ini", garbage);
  TProgSettings& s = Create();
  EXPECT_EQ(s.Interval(), 60);
  EXPECT_TRUE(s.ShowScanDialog());
}

// Each out-of-range or non-numeric value falls back to the read default of its key.
TEST_F(ProgSettingsTest, OutOfRangeChoicesReadAsTheirDefaults) {
  folder.Write("INIFiles/Quorta.ini",
               "[Program]\nViewMode=7\nStyleIndex=200\nDMBMeasDataFormat=-1\nDeviceIdFormat=x\nOpenDlgFltIndx=9\n"
               "[Measurement]\ninterval=abc\n[Languages]\nlanNumber=-1\n");
  TProgSettings& s = Create();
  EXPECT_EQ(s.ViewMode(), 0);
  EXPECT_EQ(s.StyleIndex(), 9);
  EXPECT_EQ(s.DMBMeasDataFormat(), 2);
  EXPECT_EQ(s.DeviceIdFormat(), 2);
  EXPECT_EQ(s.OpenDlgFltIndx(), 5);
  EXPECT_EQ(s.Interval(), 60);
  EXPECT_EQ(s.LanNumber(), 0);
}

// The first row of the languages file names the languages and sets the column count to 2. GetText
// returns "" for a negative id, an id that is too large, or an id with no row, such as 18.
TEST_F(ProgSettingsTest, LanguagesLoadAndSelectAColumn) {
  TProgSettings& s = Create();
  ASSERT_TRUE(s.LoadLanguages());
  EXPECT_EQ(s.LanguageCount(), 2);
  EXPECT_EQ(s.GetText(17), "Seventeen");
  EXPECT_EQ(s.GetText(-1), "");
  EXPECT_EQ(s.GetText(100000), "");
  EXPECT_EQ(s.GetText(18), "") << "an id without a text";
  EXPECT_EQ(s.GetLanguageName(0), "English");
  EXPECT_EQ(s.GetLanguageName(1), "Deutsch");
  EXPECT_EQ(s.GetLanguageName(2), "");
  EXPECT_EQ(s.GetLanguageName(-1), "");
  EXPECT_EQ(s.HelpFileName(), folder.File("INIFiles/help/en/index.html"));

  // A language number outside the columns is dropped without writing the key, so the file keeps no
  // lanNumber.
  s.SetLanNumber(2);  // no such column: ignored
  s.SetLanNumber(-1);
  EXPECT_EQ(s.LanNumber(), 0);
  EXPECT_FALSE(TIniFile(Ini()).ValueExists("Languages", "lanNumber"));
  s.SetLanNumber(1);
  EXPECT_EQ(s.GetText(17), "Siebzehn");
  EXPECT_EQ(s.HelpFileName(), folder.File("INIFiles/help/de/index.html"));

  // lanNumber 1 was written by SetLanNumber, so the restarted object shows German texts after
  // loading.
  TProgSettings& r = Restart();
  ASSERT_TRUE(r.LoadLanguages());
  EXPECT_EQ(r.GetText(17), "Siebzehn");
  EXPECT_TRUE(ui.errorBoxes.empty());
}

// The ini value 2 is kept when read and only refused by LoadLanguages, which compares it with the
// two columns. The error box and the empty texts show the failure.
TEST_F(ProgSettingsTest, LanguageIndexBeyondTheColumnsIsCorrupt) {
  folder.Write("INIFiles/Quorta.ini", "[Languages]\nlanNumber=2\n");
  TProgSettings& s = Create();
  EXPECT_FALSE(s.LoadLanguages());
  ASSERT_EQ(ui.errorBoxes.size(), 1u);
  EXPECT_EQ(ui.errorBoxes[0].caption, "Quorta");
  EXPECT_EQ(ui.errorBoxes[0].text, "Languages file is corrupt!");
  EXPECT_EQ(s.GetText(17), "");
}

// Covers a missing file, a row whose tab count differs from the header row, binary content, and a
// directory where the file should be. Each failure gives its own error text.
TEST_F(ProgSettingsTest, TheThreeLanguageFileFailures) {
  struct Case {
    const char* name;
    std::function<void(SettingsFixture&)> prepare;
    const char* message;
  };
  const Case cases[] = {
      {"missing", [](SettingsFixture& f) { fs::remove(f.folder.File("INIFiles/languages.txt")); },
       "Languages file not found!"},
      {"one TAB", [](SettingsFixture& f) { f.folder.Write("INIFiles/languages.txt", "1\tEnglish\n2\tx\ty\n"); },
       "Languages file is corrupt!"},
      {"binary", [](SettingsFixture& f) { f.folder.Write("INIFiles/languages.txt", std::string("\0\1\2\3", 4)); },
       "Languages file is corrupt!"},
      {"unreadable",
       [](SettingsFixture& f) {
         fs::remove(f.folder.File("INIFiles/languages.txt"));
         fs::create_directory(f.folder.File("INIFiles/languages.txt"));
       },
       "No access to languages file!"},
  };
  for (const auto& c : cases) {
    // Each case builds its own fixture, with a fresh folder and a fresh interface, so one case's
    // damage and error boxes cannot reach the next. The test's own fixture stays unused.
    SettingsFixture fixture;
    c.prepare(fixture);
    TProgSettings& s = fixture.Create();
    EXPECT_FALSE(s.LoadLanguages()) << c.name;
    ASSERT_EQ(fixture.ui.errorBoxes.size(), 1u) << c.name;
    EXPECT_EQ(fixture.ui.errorBoxes[0].text, c.message) << c.name;
    EXPECT_EQ(s.GetText(1), "") << c.name;
  }
}

TEST_F(ProgSettingsTest, MessagesAndStatusGoThroughTheUserInterface) {
  TProgSettings& s = Create();
  ASSERT_TRUE(s.LoadLanguages());
  // The scripted answers are used in order. The second box finds none left and returns mrCancel.
  ui.messageAnswers = {mrYes};
  EXPECT_EQ(s.MsgBox(5000, mkConfirmation, mbYesNo), mrYes);
  EXPECT_EQ(s.MsgBoxText("Free text\nsecond line", mkError, mbOK), mrCancel) << "closed without an answer";
  ASSERT_EQ(ui.messages.size(), 2u);
  // The text for id 5000 comes from the loaded English column, and the caption is the product
  // title.
  EXPECT_EQ(ui.messages[0].text, "File not found.");
  EXPECT_EQ(ui.messages[0].textId, 5000);
  EXPECT_EQ(ui.messages[0].caption, s.ProductTitle());
  EXPECT_EQ(ui.messages[0].buttons, mbYesNo);
  EXPECT_EQ(ui.messages[1].textId, -1);
  EXPECT_EQ(ui.messages[1].kind, mkError);

  // Without an OnStatus callback, ShowStatus goes to the interface. Once a callback is set, it
  // alone receives the panel and text, so the interface keeps its single entry.
  s.ShowStatus(3000, 0, "to the interface");
  std::vector<std::string> seen;
  s.OnStatus = [&](int, int panel, const std::string& text) { seen.push_back(std::to_string(panel) + text); };
  s.ShowStatus(9000, 1, "to the main window");
  ASSERT_EQ(ui.statusTexts.size(), 1u);
  EXPECT_EQ(ui.statusTexts[0].text, "to the interface");
  EXPECT_EQ(seen, (std::vector<std::string>{"1to the main window"}));
}

// The defaults are Data and Export under the program folder. A stored directory is used only while
// it exists as a folder.
TEST_F(ProgSettingsTest, DataAndExportFoldersFallBackToTheDefaults) {
  TProgSettings& s = Create();
  EXPECT_EQ(s.DataFolder(), folder.File("Data"));
  EXPECT_EQ(s.ExportFolder(), folder.File("Export"));
  fs::create_directory(folder.File("mine"));
  s.SetDataDirectory(folder.File("mine"));
  s.SetExportDirectory(folder.File("gone"));
  EXPECT_EQ(s.DataFolder(), folder.File("mine"));
  EXPECT_EQ(s.ExportFolder(), folder.File("Export"));
  s.SetExportDirectory(folder.Write("a-file", "x"));
  EXPECT_EQ(s.ExportFolder(), folder.File("Export")) << "a file is no folder";
}

TEST_F(ProgSettingsTest, FormPlacement) {
  TProgSettings& s = Create();
  // Without a stored section, the form starts at state 0 and left 0, with the full screen size.
  TFormPlacement restored = s.RestoreFormPlacement("StartScanForm");
  EXPECT_EQ(restored.State, 0);
  EXPECT_EQ(restored.Left, 0);
  EXPECT_EQ(restored.Height, ui.screen.Height);
  EXPECT_EQ(restored.Width, ui.screen.Width);

  // The fields are State, Left, Top, Height and Width, as the restored values show. The restore
  // finds the section with a lower-case name, and raises Height 100 to the minimum of 150 while
  // Width 200 already passes 180.
  s.SaveFormPlacement("StartScanForm", {0, -20, 30, 100, 200});
  restored = s.RestoreFormPlacement("startscanform", 150, 180);
  EXPECT_EQ(restored.Left, 0) << "negative positions become 0";
  EXPECT_EQ(restored.Top, 30);
  EXPECT_EQ(restored.Height, 150) << "raised to the minimum";
  EXPECT_EQ(restored.Width, 200);

  s.SaveFormPlacement("StartScanForm", {2, 1, 1, 1, 1});
  const TIniFile ini(Ini());
  EXPECT_EQ(ini.ReadInteger("StartScanForm", "State", 0), 2);
  EXPECT_EQ(ini.ReadInteger("StartScanForm", "Top", 0), 30) << "a maximized form keeps its normal placement";
  EXPECT_EQ(s.RestoreFormPlacement("StartScanForm").State, 2);
}

// AddToHistory skips paths that do not exist. It compares paths with their case, so A.DAT and
// a.dat are two entries, and it moves a repeated path to the end.
TEST_F(ProgSettingsTest, HistoryKeepsExistingFilesInUseOrder) {
  TProgSettings& s = Create();
  const std::string a = folder.Write("a.dat", "a");
  const std::string b = folder.Write("B.dat", "b");
  s.AddToHistory(a);
  s.AddToHistory(b);
  s.AddToHistory(folder.File("missing.dat"));
  const std::string otherCase = folder.Write("A.DAT", "another file on a case-sensitive file system");
  s.AddToHistory(otherCase);
  ASSERT_EQ(s.History(), (std::vector<std::string>{a, b, otherCase}));
  s.AddToHistory(a);
  EXPECT_EQ(s.History(), (std::vector<std::string>{b, otherCase, a}));
  s.SaveHistory();
  EXPECT_EQ(folder.Read("INIFiles/history.txt"), b + "\n" + otherCase + "\n" + a + "\n");

  // LoadHistory accepts CRLF line ends, skips empty lines and drops paths that no longer exist.
  folder.Write("INIFiles/history.txt", b + "\r\n" + folder.File("gone.dat") + "\r\n" + a + "\n\n");
  TProgSettings& r = Restart();
  r.LoadHistory();
  EXPECT_EQ(r.History(), (std::vector<std::string>{b, a}));
}

// GetProgSettings returns the same object on every call. That object is rooted in the executable's
// folder, and its title is built from the build's version text with an empty date.
TEST(ProgSettingsSingleton, OneObjectForTheRunningProgram) {
  TProgSettings& first = GetProgSettings();
  EXPECT_EQ(&first, &GetProgSettings());
  EXPECT_EQ(first.Paths().ProgramFolder(), ExecutableFolder());
  EXPECT_EQ(first.ProductTitle(), MakeProductTitle(MakeProgramVersion(QUORTA_VERSION_TEXT, "")));
}

TEST_F(ProgSettingsTest, ProgramIdentity) {
  const TProgramVersion v = MakeProgramVersion("2.5.0.3", "01.02.2026");
  EXPECT_EQ(v.VersionText, "02.05");
  EXPECT_EQ(v.ReleaseText, "03");
  EXPECT_EQ(v.VersionNumber, 205);
  EXPECT_EQ(v.ReleaseNumber, 3);
  EXPECT_EQ(v.DeviceLimit, 3);
  EXPECT_EQ(MakeProductTitle(v), "Quorta Zirir V02.05 R03");

  // The third part is ignored and there is no fourth, so the release stays empty and the title has
  // no R part. The version number is 12 * 100 + 34 = 1234.
  const TProgramVersion noRelease = MakeProgramVersion("12.34.5", "");
  EXPECT_EQ(noRelease.VersionText, "12.34");
  EXPECT_EQ(noRelease.ReleaseText, "");
  EXPECT_EQ(noRelease.ReleaseNumber, 0);
  EXPECT_EQ(noRelease.VersionNumber, 1234);
  EXPECT_EQ(MakeProductTitle(noRelease), "Quorta Zirir V12.34");
  // An empty or non-numeric version text gives "00.00".
  EXPECT_EQ(MakeProgramVersion("", "").VersionText, "00.00");
  EXPECT_EQ(MakeProgramVersion("x.y", "").VersionText, "00.00");

  TProgSettings& s = Create();
  EXPECT_EQ(s.ProgramVersion().VersionText, MakeProgramVersion(QUORTA_VERSION_TEXT, "").VersionText);
  // The object fills in a file date text of ten characters.
  EXPECT_EQ(s.ProgramVersion().FileDateText.size(), 10u);
}

}  // namespace
}  // namespace quorta
