#pragma once
// A program folder of its own for a test: INIFiles/ with the shipped
// languages file (and optional profile files), and a settings object on it
// whose message boxes and status texts are recorded.

#include "settings/LanguageTable.h"
#include "settings/ProgSettings.h"
#include "tests/support/TempDir.h"
#include "platform/UserInterface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace quorta::testing {

inline const std::string kShippedLanguages = std::string(QUORTA_SOURCE_DIR) + "/dist/INIFiles/languages.txt";

class AcquisitionFixture {
 public:
  AcquisitionFixture() {
    std::filesystem::create_directories(dir.File("INIFiles/Profile"));
    std::filesystem::copy_file(kShippedLanguages, dir.File("INIFiles/languages.txt"));
  }

  // A profile file, written before Settings() is first called.
  void WriteProfile(const std::string& name, const std::string& text) { dir.Write("INIFiles/Profile/" + name, text); }

  TProgSettings& Settings() {
    if (!settings) {
      settings = std::make_unique<TProgSettings>(TProgramPaths(dir.Path()), ui, ModelMatchesProfileFamily);
      EXPECT_TRUE(settings->LoadLanguages());
    }
    return *settings;
  }

  // The English text of an id, straight from the shipped file; never empty
  // for the ids the tests use, so a comparison with it means something.
  static std::string Text(int id) {
    static const TLanguageTable table = [] {
      TLanguageTable t;
      t.Load(kShippedLanguages, 0);
      return t;
    }();
    const std::string& text = table.Text(0, id);
    EXPECT_FALSE(text.empty()) << "text id " << id;
    return text;
  }

  std::string ScanIni() const { return dir.File("INIFiles/scan.ini"); }

  testsupport::TempDir dir;
  TScriptedUserInterface ui;
  std::unique_ptr<TProgSettings> settings;
};

}  // namespace quorta::testing
