#pragma once
// Settings read from the profile files (every *.ini in INIFiles/Profile):
// the saturation levels that colour the grid and feed the saturation-level
// channel, and the channels hidden per device family.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorta::inline settings {

struct TINIFileSectionContent {
  std::string Name;   // a device family key such as "px4xxx"
  std::string Value;  // channel names separated by ';'
};

struct TSatLevelSettings {
  bool SetSatLevelGridColColor = false;
  int SatLevel1 = 0;
  int SatLevel2 = 0;
  int SatLevel3 = 0;
  int Temp1 = 0;
  int Temp2 = 0;
};

// Decides whether a device family key (already one of the known keys,
// spelled as listed in kProfileFamilyKeys) accepts a model text.
using TFamilyTest = std::function<bool(std::string_view familyKey, std::string_view model)>;

// The known family keys, in the spelling the family test expects.
inline constexpr std::string_view kProfileFamilyKeys[] = {"lu3xxxC", "lu3xxx", "px4xxx", "dk77xx",
                                                          "wt2xxx",  "rm6xxx", "zr9xxx", "nl1xxx",
                                                          "lu6xxx",  "lu4xxx", "px5xxx"};

class TProfileSettings {
 public:
  explicit TProfileSettings(TFamilyTest familyTest);

  // Lists the plain files whose name ends in ".ini" (any case) in the folder,
  // sorted by name; this list is kept until the next call.
  void ListProfileFiles(const std::string& folder);
  const std::vector<std::string>& ProfileFiles() const { return files_; }
  bool HasProfileFiles() const { return !files_.empty(); }

  // Sets the saturation levels to 0 and the colouring flag to false.
  void ZeroSatLevels() { satLevels_ = {}; }
  void ClearSatColouring() { satLevels_.SetSatLevelGridColColor = false; }

  // Reads the listed files that still exist, in list order: the SatLevel
  // section of a later file overwrites an earlier one; the pairs of every
  // hidden_channels section are collected in order and replace the list.
  void ReadProfiles();

  const TSatLevelSettings& SatLevels() const { return satLevels_; }
  const std::vector<TINIFileSectionContent>& HiddenChannelList() const { return hidden_; }

  // Walks the hidden-channel list: the first pair whose family accepts the
  // model decides, by whether its list names the channel (case and blanks
  // ignored); false when no pair matches or no profile file was listed.
  bool IsChannelHidden(std::string_view model, std::string_view channelName) const;

  // The canonical spelling of a family key given in any case; empty when the
  // key names no known family.
  static std::string_view CanonicalFamilyKey(std::string_view key);

 private:
  TFamilyTest familyTest_;
  std::vector<std::string> files_;
  TSatLevelSettings satLevels_;
  std::vector<TINIFileSectionContent> hidden_;
};

}  // namespace quorta::settings
