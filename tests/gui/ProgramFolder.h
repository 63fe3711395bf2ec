#pragma once
// A private copy of the built desktop program for a test that runs it as a
// process: the program beside its INIFiles, as installed, without the
// settings and lists of the build tree, with the simulator's comports.ini
// and a scan.ini that names its sensor; and what such tests read back from
// the data files the program writes.

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/TempDir.h"

namespace quorta::testing {

class ProgramFolder {
 public:
  // `comportsIni` is the simulator's; the scan looks for address `a` on COM3.
  explicit ProgramFolder(const std::string& comportsIni) {
    namespace fs = std::filesystem;
    const fs::path built(QUORTA_PROGRAM_PATH);
    fs::copy_file(built, folder.File("Quorta"));
    fs::copy(built.parent_path() / "INIFiles", folder.File("INIFiles"), fs::copy_options::recursive);
    for (const char* own : {"Quorta.ini", "scan.ini", "history.txt", "devices.txt", "Quorta.lock"}) {
      fs::remove(folder.File(std::string("INIFiles/") + own));
    }
    fs::copy_file(comportsIni, folder.File("INIFiles/comports.ini"), fs::copy_options::overwrite_existing);
    folder.Write("INIFiles/scan.ini", "[COM3]\nMode=1\nProtocol=0\nBaudrate=9600\nAddress=97\n");
  }

  std::string Program() const { return folder.File("Quorta"); }
  std::string File(const std::string& name) const { return folder.File(name); }

  // Settings for a program that scans and records on its own into `dataFolder`
  // (made here) every 10 s, the shortest interval.
  void AutoStartRecordingInto(const std::string& dataFolder) const {
    std::filesystem::create_directories(dataFolder);
    folder.Write("INIFiles/Quorta.ini",
                 "[Program]\nfirstStart=0\nautoStart=1\nshowScanDialog=0\n"
                 "[Measurement]\ninterval=10\ndataDirectory=" +
                     dataFolder + "\n");
  }

  testsupport::TempDir folder;
};

// How many lines of a data file's text begin like a data line (a date).
inline int DataLines(const std::string& text) {
  static const std::regex kDataLine(R"(^\d\d\.\d\d\.\d{4}\t)");
  std::istringstream in(text);
  int lines = 0;
  for (std::string line; std::getline(in, line);) lines += std::regex_search(line, kDataLine) ? 1 : 0;
  return lines;
}

// The RecordCount of a data file's header; -1 when it has none.
inline int HeaderRecordCount(const std::string& text) {
  static const std::regex kCount(R"((^|\n)RecordCount\t(\d+))");
  std::smatch match;
  return std::regex_search(text, match, kCount) ? std::stoi(match[2]) : -1;
}

// The single data file of a folder; empty when there is none (or several).
inline std::string OnlyDataFile(const std::string& folder) {
  std::string found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() != ".dat") continue;
    if (!found.empty()) return {};
    found = entry.path().string();
  }
  return found;
}

}  // namespace quorta::testing
