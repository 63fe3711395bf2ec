/*
 * Collects profile INI files from a folder and reads from them the saturation-level settings and
 * the per-family lists of hidden channels. ListProfileFiles must run first: ReadProfiles reads
 * only the files it listed, and IsChannelHidden answers false while the list is empty. The family
 * test passed to the constructor decides whether a family key applies to a device model. Family
 * keys from the files are first mapped to their canonical spelling.
 */
#include "settings/ProfileSettings.h"

#include "linkcommon/LinkText.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quorta::inline settings {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Lower case without any blank, for comparing channel names.
std::string ComparableName(std::string_view name) {
  std::string result;
  result.reserve(name.size());
  // Only the space character is dropped and only A-Z are lowered, so "Temp 1" and "temp1" both
  // become "temp1".
  for (const char c : name) {
    if (c != ' ') result.push_back(LowerAscii(c));
  }
  return result;
}

}  // namespace

TProfileSettings::TProfileSettings(TFamilyTest familyTest) : familyTest_(std::move(familyTest)) {}

void TProfileSettings::ListProfileFiles(const std::string& folder) {
  namespace fs = std::filesystem;
  files_.clear();
  std::error_code error;
  fs::directory_iterator it(folder, error);
  // A folder that cannot be opened, or an error while iterating, ends the listing with whatever
  // was found so far, possibly nothing.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code typeError;
    // An entry whose type cannot be read counts as not a regular file.
    if (!it->is_regular_file(typeError)) continue;
    const std::string name = it->path().filename().string();
    // Requires more than four characters, so a file named just ".ini" is not listed.
    if (name.size() > 4 && linkcommon::EqualsIgnoringCase(std::string_view(name).substr(name.size() - 4), ".ini")) {
      files_.push_back(it->path().string());
    }
  }
  // Sorting by full path fixes the order in which ReadProfiles lets later files override earlier
  // ones.
  std::sort(files_.begin(), files_.end());
}

void TProfileSettings::ReadProfiles() {
  std::vector<TINIFileSectionContent> pairs;
  for (const auto& file : files_) {
    std::error_code error;
    // A file removed since the listing is skipped instead of being opened.
    if (!std::filesystem::exists(file, error)) continue;
    const TIniFile ini(file);
    if (ini.SectionExists("SatLevel")) {
      satLevels_.SetSatLevelGridColColor = ini.ReadBool("SatLevel", "SetSatLevelGridColColor", false);
      // Defaults apply to missing keys only when the section exists. Without the section the
      // previous values stay, which are zero after ZeroSatLevels.
      satLevels_.SatLevel1 = ini.ReadInteger("SatLevel", "SatLevel1", 40);
      satLevels_.SatLevel2 = ini.ReadInteger("SatLevel", "SatLevel2", 60);
      satLevels_.SatLevel3 = ini.ReadInteger("SatLevel", "SatLevel3", 80);
      satLevels_.Temp1 = ini.ReadInteger("SatLevel", "Temp1", 30);
      satLevels_.Temp2 = ini.ReadInteger("SatLevel", "Temp2", 30);
    }
    if (ini.SectionExists("hidden_channels")) {
      for (auto& [key, value] : ini.ReadSectionValues("hidden_channels")) pairs.push_back({key, value});
    }
  }
  // hidden_ is replaced even when no file has the section, which leaves it empty.
  hidden_ = std::move(pairs);
}

std::string_view TProfileSettings::CanonicalFamilyKey(std::string_view key) {
  for (const std::string_view known : kProfileFamilyKeys) {
    // The returned view points into kProfileFamilyKeys, so it outlives the argument.
    if (linkcommon::EqualsIgnoringCase(known, key)) return known;
  }
  return {};
}

bool TProfileSettings::IsChannelHidden(std::string_view model, std::string_view channelName) const {
  if (files_.empty() || !familyTest_) return false;
  for (const auto& pair : hidden_) {
    if (pair.Name.empty() || pair.Value.empty()) continue;
    const std::string_view family = CanonicalFamilyKey(linkcommon::Trim(pair.Name));
    if (family.empty() || !familyTest_(family, model)) continue;
    // The first family that accepts the model decides, listed or not.
    const std::string wanted = ComparableName(channelName);
    std::string_view rest = pair.Value;
    while (true) {
      const std::size_t semicolon = rest.find(';');
      const std::string_view name = linkcommon::Trim(rest.substr(0, semicolon));
      if (!name.empty() && ComparableName(name) == wanted) return true;
      if (semicolon == std::string_view::npos) break;
      rest.remove_prefix(semicolon + 1);
    }
    return false;
  }
  return false;
}

}  // namespace quorta::settings
