/*
 * Holds the program-wide settings of TProgSettings, backed by the main INI file, and joins them
 * with the language table, the profile settings and the user interface. The constructor lists the
 * profile files and calls LoadSettings, which applies a requested factory reset, reads the
 * profiles and then reads every key into a member. Each setter writes its key to the INI file and
 * then updates the member, so the file and the object agree. Texts come from the languages file
 * loaded by LoadLanguages, in the column chosen by lanNumber_. Message boxes and status text go
 * through the TUserInterface reference.
 */
#include "settings/ProgSettings.h"

#include "linkcommon/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/NumberText.h"
#include "platform/ProgramPaths.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <system_error>

namespace quorta::inline settings {
namespace fs = std::filesystem;

namespace {

constexpr const char* kProgram = "Program";
constexpr const char* kMeasurement = "Measurement";
constexpr const char* kGraphic = "Graphic";
constexpr const char* kLanguages = "Languages";

// Indexed by styleIndex_; ReadRanged keeps StyleIndex in 0..9, which matches the ten entries.
constexpr const char* kStyleNames[] = {
    "VOVUVI dovov",           "Office 2003 Blue style",   "Office 2003 Silver style", "Office 2003 Olive style",
    "Office 2003 Classic style", "Office 2007 Luna style", "Office 2007 Obsidian style",
    "Office 2007 Silver style", "WindowsXP style",          "Whidbey style",
};

constexpr const char* kDefaultChannelColor = "clGray";

// Factory colours of channels 1..8; 9..16, 17..24 and 25..32 repeat the
// first seven followed by "$00663399".
constexpr const char* kFactoryColors[] = {"clRed",     "clBlue",    "clGreen",   "$000066FF",
                                          "$00FF00CC", "$00660000", "$00FF99FF", "clMaroon"};

// For n from 1 up: n 8 gives "clMaroon" and n 9 starts again at "clRed". For n 16, 24 or 32, index
// 7 past the first eight gives "$00663399" instead.
std::string FactoryChannelColor(int n) {
  const int index = (n - 1) % 8;
  if (n > 8 && index == 7) return "$00663399";
  return kFactoryColors[index];
}

// An integer kept only when it lies in the allowed range; a damaged file
// cannot select a view or style that does not exist.
int ReadRanged(const TIniFile& ini, const char* section, const char* key, int defaultValue, int low, int high) {
  // StyleIndex 12 in the file gives 9, the default, not 12.
  const int value = ini.ReadInteger(section, key, defaultValue);
  return value >= low && value <= high ? value : defaultValue;
}

// Pads to at least two digits: 5 becomes "05" and 123 stays "123".
std::string PadTwo(long long number) { return fmt::format("{:02}", number); }

}  // namespace

// ---------------------------------------------------------------------------
// Program identity

TProgramVersion MakeProgramVersion(std::string_view version, std::string fileDateText) {
  std::vector<long long> numbers;
  std::string_view rest = version;
  // Splits at dots. A part that is not a number or is negative counts as 0, and a trailing dot
  // adds no part.
  while (!rest.empty() || (numbers.empty() && !version.empty())) {
    const std::size_t dot = rest.find('.');
    const auto number = ParseIntegerText(rest.substr(0, dot));
    numbers.push_back(number && *number >= 0 ? *number : 0);
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  while (numbers.size() < 2) numbers.push_back(0);

  TProgramVersion result;
  result.VersionText = PadTwo(numbers[0]) + "." + PadTwo(numbers[1]);
  // With fewer than four parts there is no release text, and ReleaseNumber stays 0.
  if (numbers.size() >= 4) result.ReleaseText = PadTwo(numbers[3]);
  result.FileDateText = std::move(fileDateText);
  result.VersionNumber = static_cast<int>(std::lround(ParseNumberText(result.VersionText).value_or(0) * 100));
  result.ReleaseNumber = result.ReleaseText.empty()
                             ? 0
                             : static_cast<int>(ParseIntegerText(result.ReleaseText).value_or(0));
  return result;
}

std::string MakeProductTitle(const TProgramVersion& version) {
  std::string title = "Quorta Zirir V" + version.VersionText;
  if (!version.ReleaseText.empty()) title += " R" + version.ReleaseText;
  while (!title.empty() && title.back() == ' ') title.pop_back();
  return title;
}

// ---------------------------------------------------------------------------
// Creation and loading

std::string ProgramFileDateText() {
  struct stat info {};
  // /proc/self/exe links to the running executable and stat follows the link, so st_mtime is the
  // program file's modification time. On failure the date text is empty.
  if (::stat("/proc/self/exe", &info) != 0) return {};
  return FormatDate(DateTimeFromUnix(static_cast<std::int64_t>(info.st_mtime)));
}

// recentFiles_ is built from paths_, the member rather than the moved-from parameter. This needs
// paths_ to be declared before recentFiles_.
TProgSettings::TProgSettings(TProgramPaths paths, TUserInterface& ui, TFamilyTest familyTest)
    : paths_(std::move(paths)),
      ui_(ui),
      profiles_(std::move(familyTest)),
      version_(MakeProgramVersion(QUORTA_VERSION_TEXT, ProgramFileDateText())),
      recentFiles_(paths_.HistoryFile()) {
  channelColors_.fill(kDefaultChannelColor);
  profiles_.ListProfileFiles(paths_.ProfileFolder());
  // Zeroing before LoadSettings means that profiles without any SatLevel section leave all levels
  // at 0.
  profiles_.ZeroSatLevels();
  LoadSettings();
}

TProgSettings::~TProgSettings() = default;

void TProgSettings::LoadSettings() {
  {
    const TIniFile ini(paths_.IniFile());
    // firstStart is set by RequestFactoryReset. The reset rewrites the INI file, including
    // firstStart false, before any key is read.
    if (ini.ReadBool(kProgram, "firstStart", false)) WriteFactoryDefaults();
  }
  if (profiles_.HasProfileFiles()) {
    profiles_.ReadProfiles();
  } else {
    profiles_.ClearSatColouring();
  }
  // A new TIniFile is opened after the reset block, so the keys read include any factory values
  // just written.
  ReadAllKeys(TIniFile(paths_.IniFile()));
  trace_ = false;
}

// These defaults apply only to keys missing from the file, and some differ from
// WriteFactoryDefaults: interval is 60 here but 10 after a reset, and showScanDialog is true here
// but false after a reset.
void TProgSettings::ReadAllKeys(const TIniFile& ini) {
  autoStart_ = ini.ReadBool(kProgram, "autoStart", false);
  showScanDialog_ = ini.ReadBool(kProgram, "showScanDialog", true);
  viewMode_ = ReadRanged(ini, kProgram, "ViewMode", 0, 0, 2);
  graphPanelHeight_ = ini.ReadInteger(kProgram, "graphPanelHeight", 300);
  openDlgFltIndx_ = ReadRanged(ini, kProgram, "OpenDlgFltIndx", 5, 1, 5);
  mrgLeft_ = ini.ReadInteger(kProgram, "mrgLeft", 4);
  mrgRight_ = ini.ReadInteger(kProgram, "mrgRight", 4);
  mrgTop_ = ini.ReadInteger(kProgram, "mrgTop", 4);
  mrgBottom_ = ini.ReadInteger(kProgram, "mrgBottom", 4);
  dmbMeasDataFormat_ = ReadRanged(ini, kProgram, "DMBMeasDataFormat", 2, 0, 3);
  deviceIdFormat_ = ReadRanged(ini, kProgram, "DeviceIdFormat", 2, 0, 3);
  contValuesInteger_ = ini.ReadBool(kProgram, "contValuesInteger", false);
  tempValuesFahrenheit_ = ini.ReadBool(kProgram, "tempValuesFahrenheit", false);
  showComments_ = ini.ReadBool(kProgram, "ShowComments", false);
  hideFlowErrors_ = ini.ReadBool(kProgram, "HideFlowErrors", false);
  styleIndex_ = ReadRanged(ini, kProgram, "StyleIndex", 9, 0, 9);
  exportDirectory_ = ini.ReadString(kProgram, "exportDirectory", "");
  mrgOpenDir_ = ini.ReadString(kProgram, "MrgOpenDir", "");
  mrgSaveDir_ = ini.ReadString(kProgram, "MrgSaveDir", "");
  mrgDoSelectDir_ = ini.ReadBool(kProgram, "MrgDoSelectDir", false);

  interval_ = ini.ReadInteger(kMeasurement, "interval", 60);
  duration_ = ini.ReadInteger(kMeasurement, "duration", 600);
  durationFlag_ = ini.ReadBool(kMeasurement, "durationFlag", false);
  dataDirectory_ = ini.ReadString(kMeasurement, "dataDirectory", "");
  newFileActive_ = ini.ReadBool(kMeasurement, "newFileActive", false);
  newFileTime_ = ini.ReadString(kMeasurement, "newFileTime", "00:00");
  saveStates_ = ini.ReadBool(kMeasurement, "saveStates", true);
  saveTimeStamps_ = ini.ReadBool(kMeasurement, "saveTimeStamps", true);

  for (int n = 1; n <= kChannelColorCount; ++n) {
    channelColors_[static_cast<std::size_t>(n - 1)] =
        ini.ReadString(kGraphic, fmt::format("color{}", n), kDefaultChannelColor);
  }
  // A missing or negative lanNumber selects column 0.
  const int lanNumber = ini.ReadInteger(kLanguages, "lanNumber", -1);
  lanNumber_ = lanNumber < 0 ? 0 : lanNumber;
}

void TProgSettings::WriteFactoryDefaults() {
  std::error_code error;
  // Removal errors, such as a file that does not exist, are ignored.
  fs::remove(paths_.ScanSettingsFile(), error);
  fs::remove(paths_.HistoryFile(), error);
  recentFiles_.Clear();
  // Opening with trunc empties the devices file and creates it if absent; the temporary stream
  // closes at the end of the statement.
  std::ofstream(paths_.DevicesFile(), std::ios::binary | std::ios::trunc);

  const TScreenSize screen = ui_.get().ScreenSize();
  // One Deferred TIniFile collects all the writes below, and UpdateFile stores them together at
  // the end.
  TIniFile ini(paths_.IniFile(), TIniWriteMode::Deferred);
  // firstStart is written as false so the reset does not repeat at the next start.
  ini.WriteBool(kProgram, "firstStart", false);
  ini.WriteBool(kProgram, "autoStart", false);
  ini.WriteBool(kProgram, "showScanDialog", false);
  ini.WriteInteger(kProgram, "ViewMode", 0);
  // Sizes follow the screen. On 1920x1080 the graph panel height is 540, the main form sits at
  // 192,108 sized 1536x864, and the 720x500 settings form is centred at 600,290.
  ini.WriteInteger(kProgram, "graphPanelHeight", screen.Height / 2);
  ini.WriteInteger(kProgram, "OpenDlgFltIndx", 5);
  for (const char* margin : {"mrgLeft", "mrgRight", "mrgTop", "mrgBottom"}) ini.WriteInteger(kProgram, margin, 4);
  ini.WriteInteger(kProgram, "DMBMeasDataFormat", 0);
  ini.WriteInteger(kProgram, "DeviceIdFormat", 2);
  ini.WriteBool(kProgram, "contValuesInteger", true);
  ini.WriteBool(kProgram, "tempValuesFahrenheit", false);
  ini.WriteBool(kProgram, "ShowComments", false);
  ini.WriteBool(kProgram, "HideFlowErrors", false);
  ini.WriteInteger(kProgram, "StyleIndex", 9);
  ini.WriteString(kProgram, "exportDirectory", "");
  ini.WriteString(kProgram, "MrgOpenDir", "");
  ini.WriteString(kProgram, "MrgSaveDir", "");
  ini.WriteBool(kProgram, "MrgDoSelectDir", false);
  // Keys of earlier views that nothing reads any more; written so that a
  // reset file looks as it always did.
  ini.WriteInteger(kProgram, "graphPanelWidth", 450);
  ini.WriteInteger(kProgram, "listHeight", 100);
  ini.WriteBool(kProgram, "Legend", true);
  ini.WriteBool(kProgram, "Title", false);
  ini.WriteString(kProgram, "TitleText", "");
  ini.WriteBool(kProgram, "XAxisGrid", false);
  ini.WriteBool(kProgram, "YAxisGrid", false);
  ini.WriteBool(kProgram, "SelectDeviceInLists", true);
  ini.WriteInteger(kProgram, "Pages", 0);
  ini.WriteInteger(kProgram, "MaxPageValues", 500);
  ini.WriteInteger(kProgram, "DMBRecordingFormat", 0);

  ini.WriteInteger(kMeasurement, "interval", 10);
  ini.WriteInteger(kMeasurement, "duration", 600);
  ini.WriteBool(kMeasurement, "durationFlag", false);
  ini.WriteString(kMeasurement, "dataDirectory", "");
  ini.WriteBool(kMeasurement, "newFileActive", false);
  ini.WriteString(kMeasurement, "newFileTime", "00:00");

  for (int n = 1; n <= kChannelColorCount; ++n) {
    ini.WriteString(kGraphic, fmt::format("color{}", n), FactoryChannelColor(n));
  }
  ini.WriteString(kGraphic, "otherscolor", "clGray");
  ini.WriteString(kGraphic, "graphic_background", "clWhite");
  ini.WriteString(kGraphic, "graphic_text", "clBlack");
  ini.WriteString(kGraphic, "legend_background", "clWhite");
  ini.WriteString(kGraphic, "legend_text", "clBlack");

  ini.WriteInteger("MainForm", "Left", screen.Width / 10);
  ini.WriteInteger("MainForm", "Top", screen.Height / 10);
  ini.WriteInteger("MainForm", "Height", screen.Height * 8 / 10);
  ini.WriteInteger("MainForm", "Width", screen.Width * 8 / 10);
  ini.WriteInteger("SettingsForm", "Left", (screen.Width - 720) / 2);
  ini.WriteInteger("SettingsForm", "Top", (screen.Height - 500) / 2);
  ini.WriteInteger("SettingsForm", "Height", 500);
  ini.WriteInteger("SettingsForm", "Width", 720);
  ini.UpdateFile();
}

// Only marks the file; the reset itself happens in LoadSettings at the next load.
void TProgSettings::RequestFactoryReset() { WriteKey(kProgram, "firstStart", true); }

// ---------------------------------------------------------------------------
// Texts and the user

bool TProgSettings::LoadLanguages() {
  // lanNumber is read from the INI file again, not from lanNumber_; a missing or negative value
  // means column 0.
  int index = TIniFile(paths_.IniFile()).ReadInteger(kLanguages, "lanNumber", -1);
  if (index < 0) index = 0;
  // Load checks the index against the file's columns, so an index beyond them gives Corrupt.
  const TLanguageLoadResult result = texts_.Load(paths_.LanguagesFile(), index);
  // On failure the table is empty, an error box shows the English message, and lanNumber_ keeps
  // its previous value.
  if (result != TLanguageLoadResult::Loaded) {
    ui_.get().SystemErrorBox("Quorta", LanguageLoadMessage(result));
    return false;
  }
  lanNumber_ = index;
  return true;
}

// Returns a copy, which is empty for an unknown id or column.
std::string TProgSettings::GetText(int id) const { return texts_.Text(lanNumber_, id); }

// Id 1 holds each language's own name, one per column.
std::string TProgSettings::GetLanguageName(int column) const { return texts_.Text(column, 1); }

int TProgSettings::MsgBox(int textId, int kind, int buttons) {
  // Passes textId along with the text, while MsgBoxText passes -1 because its text has no id.
  return ui_.get().MessageBox({ProductTitle(), GetText(textId), kind, buttons, textId});
}

int TProgSettings::MsgBoxText(const std::string& text, int kind, int buttons) {
  return ui_.get().MessageBox({ProductTitle(), text, kind, buttons, -1});
}

void TProgSettings::BringMsgBoxToFront() { ui_.get().BringMessageBoxToFront(); }

void TProgSettings::ShowStatus(int durationMs, int panel, const std::string& text) {
  // An installed OnStatus callback takes the place of the user interface's status text entirely.
  if (OnStatus) {
    OnStatus(durationMs, panel, text);
  } else {
    ui_.get().StatusText(durationMs, panel, text);
  }
}

void TProgSettings::SetProgramVersion(TProgramVersion version) { version_ = std::move(version); }

// ---------------------------------------------------------------------------
// Paths and settings

std::string TProgSettings::DataFolder() const {
  // Falls back to the default folder whenever the stored folder does not exist.
  return FolderExists(dataDirectory_) ? dataDirectory_ : paths_.DefaultDataFolder();
}

std::string TProgSettings::ExportFolder() const {
  return FolderExists(exportDirectory_) ? exportDirectory_ : paths_.DefaultExportFolder();
}

std::string TProgSettings::StyleName() const {
  // The range is checked here because setters store StyleIndex unchecked. After SetStyleIndex(12)
  // this gives an empty name until a reload falls back to 9.
  return styleIndex_ >= 0 && styleIndex_ <= 9 ? kStyleNames[styleIndex_] : "";
}

const std::string& TProgSettings::ChannelColorText(int n) const {
  static const std::string kGray = kDefaultChannelColor;
  // Numbers outside 1..kChannelColorCount get the default colour text, held in a static so the
  // reference stays valid.
  if (n < 1 || n > kChannelColorCount) return kGray;
  return channelColors_[static_cast<std::size_t>(n - 1)];
}

TColor TProgSettings::ChannelColor(int n) const {
  // Colour text that ColorFromText cannot parse falls back to the default colour. The dereference
  // relies on the default text parsing.
  return ColorFromText(ChannelColorText(n)).value_or(*ColorFromText(kDefaultChannelColor));
}

void TProgSettings::WriteKey(std::string_view section, std::string_view key, const std::string& value) {
  // Each WriteKey opens the INI file and writes one key without the Deferred mode used for batch
  // writes. Setters call it before changing the member.
  TIniFile(paths_.IniFile()).WriteString(section, key, value);
}

void TProgSettings::WriteKey(std::string_view section, std::string_view key, int value) {
  TIniFile(paths_.IniFile()).WriteInteger(section, key, value);
}

void TProgSettings::WriteKey(std::string_view section, std::string_view key, bool value) {
  TIniFile(paths_.IniFile()).WriteBool(section, key, value);
}

void TProgSettings::SetInterval(int value) {
  WriteKey(kMeasurement, "interval", value);
  interval_ = value;
}
void TProgSettings::SetDuration(int value) {
  WriteKey(kMeasurement, "duration", value);
  duration_ = value;
}
void TProgSettings::SetDurationFlag(bool value) {
  WriteKey(kMeasurement, "durationFlag", value);
  durationFlag_ = value;
}
void TProgSettings::SetNewFileActive(bool value) {
  WriteKey(kMeasurement, "newFileActive", value);
  newFileActive_ = value;
}
void TProgSettings::SetNewFileTime(const std::string& value) {
  WriteKey(kMeasurement, "newFileTime", value);
  newFileTime_ = value;
}
void TProgSettings::SetDataDirectory(const std::string& value) {
  WriteKey(kMeasurement, "dataDirectory", value);
  dataDirectory_ = value;
}
void TProgSettings::SetExportDirectory(const std::string& value) {
  WriteKey(kProgram, "exportDirectory", value);
  exportDirectory_ = value;
}
void TProgSettings::SetGraphPanelHeight(int value) {
  WriteKey(kProgram, "graphPanelHeight", value);
  graphPanelHeight_ = value;
}
void TProgSettings::SetOpenDlgFltIndx(int value) {
  // Mirrors ReadRanged: a value outside 1..5 becomes 5 before it is stored.
  if (value < 1 || value > 5) value = 5;
  WriteKey(kProgram, "OpenDlgFltIndx", value);
  openDlgFltIndx_ = value;
}
void TProgSettings::SetStyleIndex(int value) {
  // Stored unchecked; ReadRanged restores 9 at the next load for an index outside 0..9.
  WriteKey(kProgram, "StyleIndex", value);
  styleIndex_ = value;
}
void TProgSettings::SetAutoStart(bool value) {
  WriteKey(kProgram, "autoStart", value);
  autoStart_ = value;
}
void TProgSettings::SetShowScanDialog(bool value) {
  WriteKey(kProgram, "showScanDialog", value);
  showScanDialog_ = value;
}
void TProgSettings::SetMrgLeft(int value) {
  WriteKey(kProgram, "mrgLeft", value);
  mrgLeft_ = value;
}
void TProgSettings::SetMrgRight(int value) {
  WriteKey(kProgram, "mrgRight", value);
  mrgRight_ = value;
}
void TProgSettings::SetMrgTop(int value) {
  WriteKey(kProgram, "mrgTop", value);
  mrgTop_ = value;
}
void TProgSettings::SetMrgBottom(int value) {
  WriteKey(kProgram, "mrgBottom", value);
  mrgBottom_ = value;
}
void TProgSettings::SetContValuesInteger(bool value) {
  WriteKey(kProgram, "contValuesInteger", value);
  contValuesInteger_ = value;
}
void TProgSettings::SetTempValuesFahrenheit(bool value) {
  WriteKey(kProgram, "tempValuesFahrenheit", value);
  tempValuesFahrenheit_ = value;
}
void TProgSettings::SetHideFlowErrors(bool value) {
  WriteKey(kProgram, "HideFlowErrors", value);
  hideFlowErrors_ = value;
}
void TProgSettings::SetShowComments(bool value) {
  WriteKey(kProgram, "ShowComments", value);
  showComments_ = value;
}
void TProgSettings::SetMrgOpenDir(const std::string& value) {
  WriteKey(kProgram, "MrgOpenDir", value);
  mrgOpenDir_ = value;
}
void TProgSettings::SetMrgSaveDir(const std::string& value) {
  WriteKey(kProgram, "MrgSaveDir", value);
  mrgSaveDir_ = value;
}
void TProgSettings::SetMrgDoSelectDir(bool value) {
  WriteKey(kProgram, "MrgDoSelectDir", value);
  mrgDoSelectDir_ = value;
}
void TProgSettings::SetDMBMeasDataFormat(int value) {
  WriteKey(kProgram, "DMBMeasDataFormat", value);
  dmbMeasDataFormat_ = value;
}
void TProgSettings::SetDeviceIdFormat(int value) {
  WriteKey(kProgram, "DeviceIdFormat", value);
  deviceIdFormat_ = value;
}
void TProgSettings::SetViewMode(int value) {
  WriteKey(kProgram, "ViewMode", value);
  viewMode_ = value;
}
void TProgSettings::SetLanNumber(int value) {
  // An index outside the available languages is ignored: nothing is written and lanNumber_ stays.
  if (value < 0 || value >= LanguageCount()) return;
  WriteKey(kLanguages, "lanNumber", value);
  lanNumber_ = value;
}

// ---------------------------------------------------------------------------
// Form placement

void TProgSettings::SaveFormPlacement(const std::string& formName, const TFormPlacement& placement) {
  // Deferred, so State and the bounds are stored by one UpdateFile.
  TIniFile ini(paths_.IniFile(), TIniWriteMode::Deferred);
  ini.WriteInteger(formName, "State", placement.State);
  // Only State 0 stores bounds. Any other State keeps the bounds saved earlier, so a later return
  // to State 0 finds them.
  if (placement.State == 0) {
    ini.WriteInteger(formName, "Left", placement.Left);
    ini.WriteInteger(formName, "Top", placement.Top);
    ini.WriteInteger(formName, "Height", placement.Height);
    ini.WriteInteger(formName, "Width", placement.Width);
  }
  ini.UpdateFile();
}

TFormPlacement TProgSettings::RestoreFormPlacement(const std::string& formName, int minHeight, int minWidth) const {
  const TIniFile ini(paths_.IniFile());
  const TScreenSize screen = ui_.get().ScreenSize();
  TFormPlacement placement;
  placement.State = ini.ReadInteger(formName, "State", 0);
  // A non-zero State returns without reading bounds, and the other fields keep TFormPlacement's
  // own initial values.
  if (placement.State != 0) return placement;
  // Negative positions become 0. Sizes are at least the given minimum and default to the full
  // screen when missing, so a stored Height of 200 with minHeight 400 gives 400.
  placement.Left = std::max(0, ini.ReadInteger(formName, "Left", 0));
  placement.Top = std::max(0, ini.ReadInteger(formName, "Top", 0));
  placement.Height = std::max(minHeight, ini.ReadInteger(formName, "Height", screen.Height));
  placement.Width = std::max(minWidth, ini.ReadInteger(formName, "Width", screen.Width));
  return placement;
}

// ---------------------------------------------------------------------------
// Profiles

bool TProgSettings::IsChannelHidden(std::string_view model, std::string_view channelName) const {
  // Delegates to the profile settings, which answer false while no profile file is listed.
  return profiles_.IsChannelHidden(model, channelName);
}

}  // namespace quorta::settings
