#pragma once
// The one settings object of the program: the settings in INIFiles/Quorta.ini
// (read once, written key by key by the setters), the table of numbered texts,
// the profile settings, the list of recently used files, the message box and
// status text (through TUserInterface), the path functions, and run-time flags
// shared by the main window, the pages and the worker threads.
//
// It lives on the main thread and has no lock.

#include "settings/ColorText.h"
#include "settings/DataFrameSettings.h"
#include "settings/LanguageTable.h"
#include "settings/ProfileSettings.h"
#include "settings/RecentFiles.h"
#include "platform/ProgramPaths.h"
#include "platform/UserInterface.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorta::inline devices {
struct TDMBGeneralSensorInfoRec;
struct TQLXGeneralSensorInfoRec;
}  // namespace quorta::devices
namespace quorta::inline platform {
class TIniFile;
class TMainThreadDispatcher;
}  // namespace quorta::platform

namespace quorta::inline settings {


inline constexpr int kChannelColorCount = 32;

// Text ids of the message-box buttons, in the order OK, Cancel, Yes, No,
// Retry, Ignore, Abort, Help.
inline constexpr int kButtonTextIds[] = {11000, 11001, 11002, 11003, 11004, 11005, 11006, 11007};

struct TProgramVersion {
  int DeviceLimit = 3;      // the most devices a recording takes
  std::string VersionText;  // "02.05"
  std::string ReleaseText;  // "03", empty when there is none
  std::string FileDateText; // date of the program file, DD.MM.YYYY
  int VersionNumber = 0;    // 205 for "02.05"
  int ReleaseNumber = 0;    // 3 for "03", 0 when there is none
};

// Builds the identity from a version "major.minor[.patch[.release]]": the first
// two numbers, each at least two digits, joined by '.', and the fourth as the
// release. Missing or malformed numbers count as 0; no fourth number, no release.
TProgramVersion MakeProgramVersion(std::string_view version, std::string fileDateText);

// The modification date of the running program file, DD.MM.YYYY.
std::string ProgramFileDateText();

// "Quorta Zirir V02.05 R03" ("Quorta Zirir V02.05" without a release).
std::string MakeProductTitle(const TProgramVersion& version);

// The placement of a window, kept in an INI section named after it.
struct TFormPlacement {
  int State = 0;  // 0 normal, 1 minimized, 2 maximized
  int Left = 0;
  int Top = 0;
  int Height = 0;
  int Width = 0;
};

// Flags the main thread sets while it works, read by the parts it calls
// back into; all false at start.
struct TRunTimeFlags {
  bool NewFileDue = false;           // the running recording goes on in a new file
  bool FileLoadRunning = false;      // a page finishes loading a file
  bool RecomputingChannels = false;  // computed channels are being recomputed
  bool StoringValues = false;        // a measurement is being stored
};

// The program settings: the INI values with their setters, texts, paths,
// window placements, profiles, the recent files and the run-time flags.
class TProgSettings {
 public:
  // Reads everything below the given paths; messages go to the given user
  // interface (not owned, must outlive the object). The family test decides
  // which device families the hidden-channel keys select. Lists the profile
  // files, zeroes the saturation levels and runs LoadSettings.
  TProgSettings(TProgramPaths paths, TUserInterface& ui, TFamilyTest familyTest);
  ~TProgSettings();
  TProgSettings(const TProgSettings&) = delete;
  TProgSettings& operator=(const TProgSettings&) = delete;

  // --- loading -------------------------------------------------------------
  // Restores the factory values when firstStart is set, reads the profiles
  // and every key with its read default.
  void LoadSettings();
  // Deletes scan.ini and history.txt, empties devices.txt, writes every
  // factory value (firstStart = 0) and the placement of the main and the
  // settings window.
  void WriteFactoryDefaults();
  // Makes the next LoadSettings restore the factory values.
  void RequestFactoryReset();

  // --- texts ---------------------------------------------------------------
  // Loads the languages file; on failure shows the English error box and
  // returns false.
  bool LoadLanguages();
  // Empty for an id outside 0..99999 and for an id without a text.
  std::string GetText(int id) const;
  // Text id 1 of the column; empty for a column out of range.
  std::string GetLanguageName(int column) const;
  int LanguageCount() const { return texts_.ColumnCount(); }

  // --- user ----------------------------------------------------------------
  int MsgBox(int textId, int kind, int buttons);
  int MsgBoxText(const std::string& text, int kind, int buttons);
  void BringMsgBoxToFront();
  // Shows the text in status panel 0 or 1 for the duration: through OnStatus
  // when the main window has set it, else through the user interface.
  void ShowStatus(int durationMs, int panel, const std::string& text);
  std::function<void(int durationMs, int panel, const std::string& text)> OnStatus;
  TUserInterface& UserInterface() { return ui_; }
  void SetUserInterface(TUserInterface& ui) { ui_ = ui; }

  // --- identity (from the build's version until the main window sets it) ---
  const TProgramVersion& ProgramVersion() const { return version_; }
  void SetProgramVersion(TProgramVersion version);
  std::string ProductTitle() const { return MakeProductTitle(version_); }

  // --- paths ---------------------------------------------------------------
  const TProgramPaths& Paths() const { return paths_; }
  std::string IniFileName() const { return paths_.IniFile(); }
  std::string LanguagesFileName() const { return paths_.LanguagesFile(); }
  std::string HistoryFileName() const { return paths_.HistoryFile(); }
  std::string DevicesFileName() const { return paths_.DevicesFile(); }
  std::string ScanSettingsFileName() const { return paths_.ScanSettingsFile(); }
  std::string ProfileFolder() const { return paths_.ProfileFolder(); }
  std::string HelpFileName() const { return paths_.HelpFile(GetText(1)); }
  std::string PxHelpFileName() const { return paths_.PxHelpFile(); }
  std::string LuHelpFileName() const { return paths_.LuHelpFile(); }
  std::string UpdateFolder() const { return paths_.UpdateFolder(); }
  std::string UpdateLogFileName() const { return paths_.UpdateLogFile(); }
  std::string RestartScriptName() const { return paths_.RestartScript(); }
  // dataDirectory / exportDirectory when that names an existing folder, else
  // the default folder.
  std::string DataFolder() const;
  std::string ExportFolder() const;

  // --- settings: Program ---------------------------------------------------
  bool AutoStart() const { return autoStart_; }
  bool ShowScanDialog() const { return showScanDialog_; }
  int ViewMode() const { return viewMode_; }
  int GraphPanelHeight() const { return graphPanelHeight_; }
  int OpenDlgFltIndx() const { return openDlgFltIndx_; }
  int MrgLeft() const { return mrgLeft_; }
  int MrgRight() const { return mrgRight_; }
  int MrgTop() const { return mrgTop_; }
  int MrgBottom() const { return mrgBottom_; }
  int DMBMeasDataFormat() const { return dmbMeasDataFormat_; }
  int DeviceIdFormat() const { return deviceIdFormat_; }
  bool ContValuesInteger() const { return contValuesInteger_; }
  bool TempValuesFahrenheit() const { return tempValuesFahrenheit_; }
  bool ShowComments() const { return showComments_; }
  bool HideFlowErrors() const { return hideFlowErrors_; }
  int StyleIndex() const { return styleIndex_; }
  std::string StyleName() const;
  const std::string& ExportDirectory() const { return exportDirectory_; }
  const std::string& MrgOpenDir() const { return mrgOpenDir_; }
  const std::string& MrgSaveDir() const { return mrgSaveDir_; }
  bool MrgDoSelectDir() const { return mrgDoSelectDir_; }

  // --- settings: Measurement -----------------------------------------------
  int Interval() const { return interval_; }
  int Duration() const { return duration_; }
  bool DurationFlag() const { return durationFlag_; }
  const std::string& DataDirectory() const { return dataDirectory_; }
  bool NewFileActive() const { return newFileActive_; }
  const std::string& NewFileTime() const { return newFileTime_; }
  bool SaveStates() const { return saveStates_; }
  bool SaveTimeStamps() const { return saveTimeStamps_; }

  // --- settings: Graphic and Languages -------------------------------------
  // Colour text of channel n (1..32) as stored; "clGray" outside that range.
  const std::string& ChannelColorText(int n) const;
  // The colour of channel n; grey when the text is not a colour.
  TColor ChannelColor(int n) const;
  int LanNumber() const { return lanNumber_; }

  // Setters: each writes its one key to the INI file at once, then keeps the value.
  void SetInterval(int value);
  void SetDuration(int value);
  void SetDurationFlag(bool value);
  void SetNewFileActive(bool value);
  void SetNewFileTime(const std::string& value);
  void SetDataDirectory(const std::string& value);
  void SetExportDirectory(const std::string& value);
  void SetGraphPanelHeight(int value);
  void SetOpenDlgFltIndx(int value);  // values outside 1..5 store 5
  void SetStyleIndex(int value);
  void SetAutoStart(bool value);
  void SetShowScanDialog(bool value);
  void SetMrgLeft(int value);
  void SetMrgRight(int value);
  void SetMrgTop(int value);
  void SetMrgBottom(int value);
  void SetContValuesInteger(bool value);
  void SetTempValuesFahrenheit(bool value);
  void SetHideFlowErrors(bool value);
  void SetShowComments(bool value);
  void SetMrgOpenDir(const std::string& value);
  void SetMrgSaveDir(const std::string& value);
  void SetMrgDoSelectDir(bool value);
  void SetDMBMeasDataFormat(int value);
  void SetDeviceIdFormat(int value);
  void SetViewMode(int value);
  void SetLanNumber(int value);  // ignored unless 0 <= value < LanguageCount()

  // --- form placement ------------------------------------------------------
  // Writes State always, Left/Top/Height/Width only in the normal state.
  void SaveFormPlacement(const std::string& formName, const TFormPlacement& placement);
  // State (default 0); in the normal state Left and Top (default 0, never
  // negative), Height and Width (default: the screen's), each at least the
  // given minimum.
  TFormPlacement RestoreFormPlacement(const std::string& formName, int minHeight = 0, int minWidth = 0) const;

  // --- history (recent files) ---------------------------------------------
  TRecentFiles& RecentFiles() { return recentFiles_; }
  void AddToHistory(const std::string& path) { recentFiles_.Add(path); }
  void SaveHistory() { recentFiles_.Save(); }
  void LoadHistory() { recentFiles_.Load(); }
  const std::vector<std::string>& History() const { return recentFiles_.Files(); }
  void SetDispatcher(TMainThreadDispatcher* dispatcher) { recentFiles_.SetDispatcher(dispatcher); }

  // --- profiles ------------------------------------------------------------
  const TSatLevelSettings& SatLevels() const { return profiles_.SatLevels(); }
  const std::vector<TINIFileSectionContent>& HiddenChannelList() const { return profiles_.HiddenChannelList(); }
  const std::vector<std::string>& ProfileFiles() const { return profiles_.ProfileFiles(); }
  bool IsChannelHidden(std::string_view model, std::string_view channelName) const;
  // Removes the hidden channels from a QLX record: MaskText gets the
  // channel-mask text of the unfiltered record (count, the three masks, each
  // channel's data size, each followed by CR), InfoText one '1' or '0' per
  // channel; the kept channels and their mask bits move down.
  void FilterHiddenChannels(std::string_view model, TQLXGeneralSensorInfoRec& rec) const;
  // The same for a fieldbus record, which has no masks: InfoText gets the flags.
  void FilterHiddenChannels(std::string_view model, TDMBGeneralSensorInfoRec& rec) const;

  // --- shared state --------------------------------------------------------
  TRunTimeFlags& Flags() { return flags_; }
  const TRunTimeFlags& Flags() const { return flags_; }
  TDataFrameSettings& DataFrameSettings() { return dataFrameSettings_; }
  std::vector<std::string>& MergeFiles() { return mergeFiles_; }
  std::string& MergeTargetFile() { return mergeTargetFile_; }


  // The trace switch handed to worker threads; always off.
  bool Trace() const { return trace_; }
  // The link option handed to fieldbus and PXTCP calls; always 0.
  int LinkOption() const { return 0; }

 private:
  void ReadAllKeys(const TIniFile& ini);
  void WriteKey(std::string_view section, std::string_view key, const std::string& value);
  void WriteKey(std::string_view section, std::string_view key, int value);
  void WriteKey(std::string_view section, std::string_view key, bool value);

  TProgramPaths paths_;
  std::reference_wrapper<TUserInterface> ui_;
  TProfileSettings profiles_;
  TLanguageTable texts_;
  TProgramVersion version_;

  bool autoStart_ = false;
  bool showScanDialog_ = true;
  int viewMode_ = 0;
  int graphPanelHeight_ = 300;
  int openDlgFltIndx_ = 5;
  int mrgLeft_ = 4;
  int mrgRight_ = 4;
  int mrgTop_ = 4;
  int mrgBottom_ = 4;
  int dmbMeasDataFormat_ = 2;
  int deviceIdFormat_ = 2;
  bool contValuesInteger_ = false;
  bool tempValuesFahrenheit_ = false;
  bool showComments_ = false;
  bool hideFlowErrors_ = false;
  int styleIndex_ = 9;
  std::string exportDirectory_;
  std::string mrgOpenDir_;
  std::string mrgSaveDir_;
  bool mrgDoSelectDir_ = false;

  int interval_ = 60;
  int duration_ = 600;
  bool durationFlag_ = false;
  std::string dataDirectory_;
  bool newFileActive_ = false;
  std::string newFileTime_ = "00:00";
  bool saveStates_ = true;
  bool saveTimeStamps_ = true;

  std::array<std::string, kChannelColorCount> channelColors_;
  int lanNumber_ = 0;
  bool trace_ = false;

  TRecentFiles recentFiles_;
  TRunTimeFlags flags_;

  TDataFrameSettings dataFrameSettings_;
  std::vector<std::string> mergeFiles_;
  std::string mergeTargetFile_;
};

// The process-wide settings object, created on first use for the running
// program (its paths, the console user interface until the program sets its
// own, the device families of the model table) and kept until exit.
TProgSettings& GetProgSettings();

// The family test of the model table, for the settings of the running program.
bool ModelMatchesProfileFamily(std::string_view familyKey, std::string_view model);

}  // namespace quorta::settings
