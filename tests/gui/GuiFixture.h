#pragma once
// What the window tests share: a program folder with the shipped texts and an
// optional Quorta.ini, the settings object on it, QLX devices built from
// channel lists, and a data file loaded into a handler with its two views.

#include "shell/DataFrame.h"
#include "shell/DeviceTreeFrame.h"
#include "datafiles/FileHandling.h"
#include "datafiles/FileLines.h"
#include "datafiles/MeasDataHandler.h"
#include "settings/ProgSettings.h"
#include "devices/SensorInfo.h"
#include "tests/support/TempDir.h"
#include "devices/DeviceList.h"
#include "devices/QlxDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace quorta::testing {

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool NoFamily(std::string_view, std::string_view) { return false; }

class GuiProgram {
 public:
  explicit GuiProgram(const std::string& ini = std::string()) {
    std::filesystem::create_directories(folder.File("INIFiles"));
    folder.Write("INIFiles/languages.txt", ReadWholeFile(std::string(QUORTA_SOURCE_DIR) + "/dist/INIFiles/languages.txt"));
    if (!ini.empty()) folder.Write("INIFiles/Quorta.ini", ini);
    settings = std::make_unique<TProgSettings>(TProgramPaths(folder.Path()), ui, NoFamily);
    settings->LoadLanguages();
  }

  testsupport::TempDir folder;
  TScriptedUserInterface ui;
  std::unique_ptr<TProgSettings> settings;
};

// A QLX device with `channels` channels named C0, C1 ... in unit "%", range 0..100.
inline std::unique_ptr<TQLXDevice> MakeDevice(const std::string& sensorId, std::uint32_t serial, int channels,
                                              char address = 'a') {
  TQLXGeneralSensorInfoRec rec;
  rec.Header.SerialNumber = serial;
  rec.Header.ChannelCount = channels;
  for (int i = 0; i < channels; ++i) {
    auto& c = rec.Channels[static_cast<std::size_t>(i)];
    c.chName = c.EditName = "C" + std::to_string(i);
    c.chUnit = c.EditUnit = "%";
    c.LowerRange = c.EditLowerRange = 0;
    c.UpperRange = c.EditUpperRange = 10000;
    c.Decimals = 2;
    c.DataSize = 2;
    rec.Header.ActivityMask |= 1u << i;
  }
  return std::make_unique<TQLXDevice>(3, rec, sensorId, 9600, static_cast<std::uint32_t>(address));
}

// A page on a data file: handler, tree and data view wired as a page wires them.
class LoadedPage {
 public:
  explicit LoadedPage(TProgSettings& settings) : handler(settings) {
    auto treeView = std::make_unique<TDeviceTreeFrame>(settings);
    auto dataView = std::make_unique<TDataFrame>(settings, handler);
    tree = treeView.get();
    data = dataView.get();
    handler.Views().Tree = std::move(treeView);
    handler.Views().Data = std::move(dataView);
    data->SetDeviceTree(tree);
    data->SetFileRecord(&rec);
    tree->OnChannelChecked = [this](int, int, bool) { data->SyncWithTree(); };
    // The page's computed-channel run starts from the stored values.
    handler.OnRunComputedChannels = [this] { handler.CopyStoredToShown(); };
  }

  // Reads and loads a data file; false when it fails.
  bool Load(const std::string& path) {
    rec.FileName = path;
    if (handler.ReadFile(rec, devices, lines) != 0) return false;
    if (handler.LoadData(rec, devices, lines) != 0) return false;
    handler.BindDevices(&devices, rec, false);
    data->SyncWithTree();
    TQuorta_Datafile::ReleaseFile(rec);
    return true;
  }

  TFileDataRec rec;
  TDeviceList devices;
  TFileLines lines;
  TMeasDataHandler handler;
  TDeviceTreeFrame* tree = nullptr;
  TDataFrame* data = nullptr;
};

inline std::string FixturePath(const std::string& name) { return std::string(QUORTA_TEST_DATA_DIR) + "/" + name; }

}  // namespace quorta::testing
