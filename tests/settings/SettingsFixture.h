#pragma once
// A program folder of its own for each test: INIFiles/ with a languages file,
// optional profile files, and the settings object built on it.

#include "settings/ProgSettings.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <string>
#include <string_view>

namespace quorta::testing {

// Family test for the tests: a key matches models that start with its first
// three letters in upper case ("px4xxx" matches "PX4..."), and "lu3xxxC"
// matches "LU3" models with 'C' after three more characters.
inline bool TestFamily(std::string_view key, std::string_view model) {
  if (key == "lu3xxxC") return model.starts_with("LU3") && model.size() > 6 && model[6] == 'C';
  std::string prefix;
  for (const char c : key.substr(0, 3)) prefix.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
  return model.starts_with(prefix);
}

inline constexpr std::string_view kTwoLanguages =
    "1\tEnglish\tDeutsch\n"
    "17\tSeventeen\tSiebzehn\n"
    "11000\tOK\tOK\n"
    "5000\tFile not found.\tDatei nicht gefunden.\n";

class SettingsFixture {
 public:
  SettingsFixture() { folder.Write("INIFiles/languages.txt", kTwoLanguages); }

  TProgSettings& Create() {
    settings = std::make_unique<TProgSettings>(TProgramPaths(folder.Path()), ui, TestFamily);
    return *settings;
  }
  // A new settings object on the same files, as at the next program start.
  TProgSettings& Restart() {
    settings.reset();
    return Create();
  }

  std::string Ini() const { return folder.File("INIFiles/Quorta.ini"); }

  testsupport::TempDir folder;
  TScriptedUserInterface ui;
  std::unique_ptr<TProgSettings> settings;
};

}  // namespace quorta::testing
