/*
 * Builds the COM number table for Linux serial ports in two passes over a fresh map. First come
 * the [Ports] entries of an INI file, then the ttys under a sysfs class folder, numbered in fixed
 * blocks. A shared table of taken numbers lets INI entries win every clash. Each entry is checked
 * on disk for being a character device and gets its kernel driver name from the sysfs driver link.
 * Also finds where that INI file lives and which folder holds the running module.
 */
#include "linkcommon/ComPortMap.h"

#include <dlfcn.h>
#include <unistd.h>

#include <SimpleIni.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "linkcommon/LinkText.h"

namespace fs = std::filesystem;

namespace linkcommon {
namespace {

struct AutoBlock {
  const char* prefix;
  int firstNumber;
  int size;
};

constexpr AutoBlock kAutoBlocks[] = {{"ttyS", 1, 32}, {"ttyUSB", 33, 64}, {"ttyACM", 97, 64}};

// The link's last path component is the driver name: a link ending in drivers/cp210x gives
// "cp210x". A missing link gives an empty string.
std::string DriverOf(const fs::path& ttyDir) {
  std::error_code ec;
  const auto target = fs::read_symlink(ttyDir / "device" / "driver", ec);
  return ec ? std::string() : target.filename().string();
}

// Serial-core ports report their UART type; 0 means no UART was detected (the
// kernel lists ttyS0..ttyS31 whether or not the hardware exists).
bool UartDetected(const fs::path& ttyDir) {
  std::ifstream typeFile(ttyDir / "type");
  int type = 0;
  return typeFile >> type && type != 0;
}

// Example: "ttyUSB5" gives 38 and "ttyS0" gives 1, while "ttyS32", "ttyS", "ttyACMx" or an index
// with a sign gives nothing. A name that matches a block's prefix is not tried against later
// blocks.
std::optional<int> AutoNumber(const std::string& name) {
  for (const auto& block : kAutoBlocks) {
    const std::string_view prefix(block.prefix);
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const auto index = ParseInt32(std::string_view(name).substr(prefix.size()));
    if (!index || *index < 0 || *index >= block.size) return std::nullopt;
    if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      return std::nullopt;
    return block.firstNumber + *index;
  }
  return std::nullopt;
}

// Present only when the path leads to a character device; a regular file or a
// folder named by mistake would otherwise be opened and written to as a port.
void InspectDeviceFile(ComPortEntry& entry) {
  std::error_code ec;
  const fs::file_status status = fs::status(entry.devicePath, ec);
  entry.present = fs::is_character_file(status);
  // A path that does not exist leaves notAPort empty, so a missing path and a wrong kind of file
  // can be told apart.
  if (entry.present || !fs::exists(status)) return;
  if (fs::is_directory(status))
    entry.notAPort = "a folder";
  else if (fs::is_regular_file(status))
    entry.notAPort = "a regular file";
  else
    entry.notAPort = "not a character device";
}

}  // namespace

ComPortMap ComPortMap::Load(const std::string& iniPath, const std::string& sysClassTty) {
  ComPortMap map;
  // Indexed directly by COM number, 0..255 with slot 0 unused; an INI entry marks its number
  // before the automatic pass runs.
  std::vector<bool> taken(kMaxComPort + 1, false);

  CSimpleIniA ini;
  ini.SetUnicode(false);
  if (!iniPath.empty() && ini.LoadFile(iniPath.c_str()) >= 0) {
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys("Ports", keys);
    for (const auto& key : keys) {
      std::string name = key.pItem;
      // Keys are compared without case, so "com5" and "COM5" name the same port and only the first
      // one read is kept.
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
      if (name.rfind("COM", 0) != 0) continue;
      const auto number = ParseInt32(std::string_view(name).substr(3));
      if (!number || *number < 1 || *number > kMaxComPort || taken[static_cast<size_t>(*number)]) continue;
      ComPortEntry entry;
      entry.number = *number;
      entry.devicePath = TrimCopy(ini.GetValue("Ports", key.pItem, ""));
      if (entry.devicePath.empty()) continue;
      InspectDeviceFile(entry);
      // The driver is looked up by the device file's name under the sysfs folder, so an INI path
      // such as /dev/ttyUSB0 finds ttyUSB0's driver.
      entry.driver = DriverOf(fs::path(sysClassTty) / fs::path(entry.devicePath).filename());
      entry.fromIniFile = true;
      taken[static_cast<size_t>(*number)] = true;
      map.entries_.push_back(std::move(entry));
    }
  }

  std::error_code ec;
  for (const auto& dirEntry : fs::directory_iterator(sysClassTty, ec)) {
    const std::string name = dirEntry.path().filename().string();
    const auto number = AutoNumber(name);
    if (!number || taken[static_cast<size_t>(*number)]) continue;
    if (!fs::exists(dirEntry.path() / "device", ec)) continue;
    if (name.rfind("ttyS", 0) == 0 && !UartDetected(dirEntry.path())) continue;
    const std::string devicePath = "/dev/" + name;
    const bool namedInIni = std::any_of(map.entries_.begin(), map.entries_.end(),
                                        [&](const ComPortEntry& e) { return e.devicePath == devicePath; });
    // A device the INI file already maps keeps only that number; its automatic number is not
    // marked taken and stays free.
    if (namedInIni) continue;
    ComPortEntry entry;
    entry.number = *number;
    entry.devicePath = devicePath;
    entry.driver = DriverOf(dirEntry.path());
    InspectDeviceFile(entry);
    taken[static_cast<size_t>(*number)] = true;
    map.entries_.push_back(std::move(entry));
  }

  // INI order and directory order are not by number; sorting restores the order entries_ promises.
  std::sort(map.entries_.begin(), map.entries_.end(),
            [](const ComPortEntry& a, const ComPortEntry& b) { return a.number < b.number; });
  return map;
}

// Linear search; the result is null for an unmapped number and points into entries_ otherwise.
const ComPortEntry* ComPortMap::Find(int number) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const ComPortEntry& e) { return e.number == number; });
  return it == entries_.end() ? nullptr : &*it;
}

bool ComPortMap::IsFastBridgeDriver(const std::string& driver) { return driver == "cp210x"; }

std::string ComPortsIniPath(const std::string& iniFilesDir) {
  if (const char* overridePath = std::getenv("QUORTA_COMPORTS_INI"); overridePath && *overridePath)
    return overridePath;
  // The INI folder is used when the process may write to it. Otherwise a per-user folder is tried,
  // and with neither XDG_DATA_HOME nor HOME set the unwritable folder is returned anyway.
  if (access(iniFilesDir.c_str(), W_OK) == 0) return (fs::path(iniFilesDir) / "comports.ini").string();
  fs::path dataHome;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    dataHome = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    dataHome = fs::path(home) / ".local" / "share";
  } else {
    return (fs::path(iniFilesDir) / "comports.ini").string();
  }
  return (dataHome / "quorta" / "INIFiles" / "comports.ini").string();
}

std::string ThisModuleDir() {
  Dl_info info{};
  // dladdr on this function's own address finds the shared object or executable holding it.
  // Failing that, /proc/self/exe is resolved, and "." is the last resort.
  if (dladdr(reinterpret_cast<void*>(&ThisModuleDir), &info) == 0 || info.dli_fname == nullptr) return ".";
  std::error_code ec;
  auto path = fs::canonical(info.dli_fname, ec);
  if (ec) path = fs::canonical("/proc/self/exe", ec);
  return ec ? std::string(".") : path.parent_path().string();
}

}  // namespace linkcommon
