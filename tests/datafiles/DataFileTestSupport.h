#pragma once
// What the data-file tests share: devices built from records, a program
// folder with the texts the data handler uses, and the fixture files.

#include "devices/Channel.h"
#include "linkcommon/Cp1252.h"
#include "datafiles/DataLine.h"
#include "datafiles/FileHandling.h"
#include "datafiles/MeasDataHandler.h"
#include "settings/ProgSettings.h"
#include "devices/SensorInfo.h"
#include "devices/DeviceList.h"
#include "devices/QlxDevice.h"
#include "devices/QlxTcpDevice.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quorta::testing {

inline std::string SourceFixturePath(const std::string& name) { return std::string(QUORTA_TEST_DATA_DIR) + "/" + name; }

// A private copy of a fixture file for this test process. Opening a data file
// locks it, and ctest runs test processes side by side: two of them reading
// the same file in the source tree would find it locked by the other.
inline std::string FixturePath(const std::string& name) {
  static const testsupport::TempDir copies;
  const std::string copy = copies.File(name);
  if (!std::filesystem::exists(copy)) std::filesystem::copy_file(SourceFixturePath(name), copy);
  return copy;
}

struct ChannelSpec {
  std::string name;
  std::string unit;
  double lower;  // real units
  double upper;
  int decimals = 2;
};

inline TQLXGeneralSensorInfoRec QlxRecord(std::uint32_t serialNumber, const std::string& serialAddition,
                                          const std::vector<ChannelSpec>& channels) {
  TQLXGeneralSensorInfoRec rec;
  rec.Header.SerialNumber = serialNumber;
  rec.Header.SerialAddition = serialAddition;
  rec.Header.ChannelCount = static_cast<std::int32_t>(channels.size());
  for (std::size_t i = 0; i < channels.size(); ++i) {
    auto& c = rec.Channels[i];
    const double scale = DecimalDivisor(channels[i].decimals);
    c.chName = c.EditName = channels[i].name;
    c.chUnit = c.EditUnit = channels[i].unit;
    c.LowerRange = c.EditLowerRange = channels[i].lower * scale;
    c.UpperRange = c.EditUpperRange = channels[i].upper * scale;
    c.Decimals = channels[i].decimals;
    c.DataSize = 2;
    rec.Header.ActivityMask |= 1u << i;
  }
  return rec;
}

inline const std::vector<ChannelSpec>& ThreeChannels() {
  static const std::vector<ChannelSpec> channels = {
      {"SatLevel", "%", 0, 100}, {"Temp", "°C", -20, 120}, {"Flow", "l/min", 0, 10}};
  return channels;
}

inline std::unique_ptr<TQLXDevice> MakeQlx(const std::string& sensorId, std::uint32_t serial, char address,
                                           const std::vector<ChannelSpec>& channels = ThreeChannels()) {
  return std::make_unique<TQLXDevice>(3, QlxRecord(serial, "", channels), sensorId, 9600,
                                      static_cast<std::uint32_t>(address));
}

// Two QLX devices of three channels each at COM3 'a' and 'b'.
inline void AddTwoQlxDevices(TDeviceList& devices) {
  auto first = MakeQlx("WT2 1.10", 1234, 'a');
  first->SetMeasPoint("Tank 1");
  auto second = MakeQlx("WT2 1.10", 5678, 'b');
  second->SetMeasPoint("Tank 2");
  devices.Add(std::move(first));
  devices.Add(std::move(second));
}

inline std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  TFieldCursor cursor(line, '\t', '\t');
  while (!cursor.AtEnd()) fields.emplace_back(cursor.Next());
  return fields;
}

// The file's lines without their CR LF, read as Windows-1252.
inline std::vector<std::string> FileLines(const std::string& path) {
  const std::string text = testsupport::ReadTextFile(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(linkcommon::Cp1252ToUtf8(text.substr(start, end - start)));
    start = end + 2;
  }
  return lines;
}

inline bool FamilyForTests(std::string_view key, std::string_view model) {
  return key.size() >= 3 && model.size() >= 3 && (model[0] | 32) == key[0] && (model[1] | 32) == key[1] &&
         model[2] == key[2];
}

inline constexpr std::string_view kHandlerTexts =
    "1\tEnglish\tDeutsch\n"
    "1200\tDifferential\tDifferenziell\n"
    "1201\tCumulative\tKumulativ\n"
    "1209\tParticle counts\tPartikelzahlen\n"
    "1210\tISO code\tISO-Code\n"
    "1211\tSAE class\tSAE-Klasse\n"
    "1212\tNAS class\tNAS-Klasse\n"
    "5045\tThe file\tDie Datei\n"
    "5047\tis write-protected. Change it anyway?\tist schreibgeschützt. Trotzdem ändern?\n"
    "5082\tLoading the data...\tDaten werden geladen...\n"
    "7007\tThe device answers.\tDas Gerät antwortet.\n"
    "7008\tThe device does not answer.\tDas Gerät antwortet nicht.\n";

// A data file as a page opens it: Read (ReadHeader) and Load (LoadData),
// each 0 on success; the file is released after loading.
struct LoadedFile {
  LoadedFile(TProgSettings& settings, const std::string& path) : handler(settings) { rec.FileName = path; }
  int Read() { return handler.ReadFile(rec, devices, lines); }
  int Load() {
    const int result = handler.LoadData(rec, devices, lines);
    TQuorta_Datafile::ReleaseFile(rec);
    return result;
  }
  TMeasDataHandler handler;
  TFileDataRec rec;
  TDeviceList devices;
  TFileLines lines;
};

// A program folder with INIFiles/languages.txt and the settings object on it.
class ProgramFolder {
 public:
  ProgramFolder() {
    std::filesystem::create_directories(folder.File("INIFiles"));
    folder.Write("INIFiles/languages.txt", std::string(kHandlerTexts));
    settings = std::make_unique<TProgSettings>(TProgramPaths(folder.Path()), ui, FamilyForTests);
    settings->LoadLanguages();
  }
  std::string DataFile(const std::string& name) const { return folder.File(name); }

  testsupport::TempDir folder;
  TScriptedUserInterface ui;
  std::unique_ptr<TProgSettings> settings;
};

}  // namespace quorta::testing
