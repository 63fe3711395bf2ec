/*
 * Keeps this process's COMn entries in the [Ports] section of an INI file, and remembers in
 * published_ which device each COM number was given. Every change reads the whole file afresh,
 * edits only its own keys and writes the result back through a temporary file that is renamed over
 * the old one.
 */
#include "sim/ComportsIni.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <SimpleIni.h>

namespace quorta::sim {
namespace {

constexpr const char* kSection = "Ports";

std::string KeyOf(int com) { return "COM" + std::to_string(com); }

[[noreturn]] void CannotWrite(const std::string& path, int error) {
  throw std::runtime_error(path + ": cannot be written: " + std::strerror(error));
}

void Load(CSimpleIniA& ini, const std::string& path) {
  std::error_code ignored;
  // A missing file is read as empty, so Publish can create it.
  if (!std::filesystem::exists(path, ignored)) return;
  if (ini.LoadFile(path.c_str()) < 0) throw std::runtime_error(path + ": cannot be read");
}

// Writes a sibling file first and renames it over the old one, so that a
// reader never sees half a file.
void Save(const CSimpleIniA& ini, const std::string& path) {
  std::string text;
  if (ini.Save(text) < 0) CannotWrite(path, ENOMEM);
  // The process id in the name keeps two running processes from writing the same temporary file.
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) CannotWrite(path, errno);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    // errno is taken before remove, which may change it.
    const int error = errno;
    std::remove(temporary.c_str());
    CannotWrite(path, error);
  }
}

}  // namespace

void ComportsIni::Publish(const std::map<int, std::string>& ports) {
  CSimpleIniA ini;
  Load(ini, path_);
  for (const auto& [com, device] : ports) ini.SetValue(kSection, KeyOf(com).c_str(), device.c_str());
  Save(ini, path_);
  // The entries are recorded only after the save succeeded, so a throw leaves published_ as it
  // was.
  for (const auto& [com, device] : ports) published_.insert_or_assign(com, device);
}

void ComportsIni::WithdrawPort(int com) {
  const auto entry = published_.find(com);
  if (entry == published_.end()) return;
  CSimpleIniA ini;
  Load(ini, path_);
  const char* current = ini.GetValue(kSection, KeyOf(com).c_str(), nullptr);
  // An entry that now names another device is left alone. The last argument removes the section
  // once it is empty.
  if (current && entry->second == current) ini.Delete(kSection, KeyOf(com).c_str(), true);
  // The entry is forgotten before saving, so a failed write still drops it from published_.
  published_.erase(entry);
  Save(ini, path_);
}

void ComportsIni::Withdraw() {
  if (published_.empty()) return;
  CSimpleIniA ini;
  Load(ini, path_);
  for (const auto& [com, device] : published_) {
    const char* current = ini.GetValue(kSection, KeyOf(com).c_str(), nullptr);
    if (current && device == current) ini.Delete(kSection, KeyOf(com).c_str(), true);
  }
  published_.clear();
  Save(ini, path_);
}

}  // namespace quorta::sim
