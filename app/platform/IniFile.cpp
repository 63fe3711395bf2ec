/*
 * Keeps a parsed INI file in a CSimpleIniA held by Content and serves every call from that
 * in-memory copy. Reads look a key up with a null default, so a missing key is told from an empty
 * value, then parse it with ParseIniInteger or ParseNumberText. Each change runs between
 * PrepareChange and FinishChange: Immediate mode re-reads the file before the change and calls
 * UpdateFile after it, while Deferred mode only edits memory. UpdateFile writes beside the target
 * and renames over it.
 */
#include "platform/IniFile.h"

#include "platform/FileRead.h"
#include "linkcommon/LinkText.h"
#include "platform/NumberText.h"

#include <SimpleIni.h>
#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorta::inline platform {

struct TIniFile::Content {
  // Repeated keys are kept, and reads see the first of them, as Windows does.
  CSimpleIniA ini{/*a_bIsUtf8=*/false, /*a_bMultiKey=*/true, /*a_bMultiLine=*/false};

  // Bytes are taken without UTF-8 handling, values are written as key=value, and matching double
  // quotes around a value are dropped when read.
  Content() {
    ini.SetUnicode(false);
    ini.SetSpaces(false);
    ini.SetQuotes(true);
  }
};

namespace {

// SimpleIni takes NUL-terminated C strings, which a string_view need not be, so names are copied.
std::string ToString(std::string_view text) { return std::string(text); }

// One line per value: line breaks would split the entry when read back.
std::string SingleLine(std::string_view value) {
  std::string line(value);
  for (char& c : line) {
    // Each break character becomes one blank: "a\r\nb" is stored as "a  b".
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

// The sign comes off first, then "$" or "0x" picks base 16; from_chars must use the whole rest, so
// "12ab", or a bare "0x" read as decimal, gives no value.
std::optional<int> ParseIniInteger(std::string_view text) {
  text = linkcommon::Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  long long magnitude = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || magnitude < 0) return std::nullopt;
  long long value = negative ? -magnitude : magnitude;
  // "$FFFFFFFF" is -1 as a 32-bit value, as hexadecimal INI values are meant.
  if (base == 16 && !negative && value > 0x7FFFFFFFLL && value <= 0xFFFFFFFFLL) value -= 0x100000000LL;
  // Decimal text beyond 32 bits, or a negative hex value like "-$80000001", gives no value.
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

TIniFile::TIniFile(std::string path, TIniWriteMode mode)
    : path_(std::move(path)), mode_(mode), content_(std::make_unique<Content>()) {
  ReloadFromDisk();
}

TIniFile::~TIniFile() = default;
TIniFile::TIniFile(TIniFile&&) noexcept = default;
TIniFile& TIniFile::operator=(TIniFile&&) noexcept = default;

void TIniFile::ReloadFromDisk() {
  // The old content goes first, so a failed read leaves an empty image rather than the previous
  // one.
  content_ = std::make_unique<Content>();
  // A missing, unreadable or non-regular file simply reads as empty; SimpleIni
  // parses any bytes without failing on garbage.
  std::string text;
  if (ReadWholeFile(path_, text) != TReadResult::Ok) return;
  if (content_->ini.LoadData(text.data(), text.size()) < 0) content_ = std::make_unique<Content>();
}

void TIniFile::PrepareChange() {
  // Re-reading drops unsaved earlier changes and takes in keys other objects wrote, so the one
  // change lands on the current file.
  if (mode_ == TIniWriteMode::Immediate) ReloadFromDisk();
}

bool TIniFile::FinishChange() {
  if (mode_ == TIniWriteMode::Immediate) return UpdateFile();
  return true;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
  // A key with an empty value returns "" rather than defaultValue.
  const char* value = content_->ini.GetValue(ToString(section).c_str(), ToString(key).c_str(), nullptr);
  return value ? std::string(value) : std::string(defaultValue);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  const char* value = content_->ini.GetValue(ToString(section).c_str(), ToString(key).c_str(), nullptr);
  if (!value) return defaultValue;
  return ParseIniInteger(value).value_or(defaultValue);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  const char* value = content_->ini.GetValue(ToString(section).c_str(), ToString(key).c_str(), nullptr);
  if (!value) return defaultValue;
  const std::string_view text = linkcommon::Trim(value);
  // Integers are tried first, so "2" and "$10" are true; "on" matches nothing and gives
  // defaultValue.
  if (const auto number = ParseIniInteger(text)) return *number != 0;
  if (linkcommon::EqualsIgnoringCase(text, "true") || linkcommon::EqualsIgnoringCase(text, "yes")) return true;
  if (linkcommon::EqualsIgnoringCase(text, "false") || linkcommon::EqualsIgnoringCase(text, "no")) return false;
  return defaultValue;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double defaultValue) const {
  const char* value = content_->ini.GetValue(ToString(section).c_str(), ToString(key).c_str(), nullptr);
  if (!value) return defaultValue;
  // "1,5" reads as 1.5; "1.000,5" gives defaultValue.
  return ParseNumberText(value).value_or(defaultValue);
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Blank names are refused before the re-read, leaving memory and disk untouched.
  if (linkcommon::Trim(section).empty() || linkcommon::Trim(key).empty()) return false;
  PrepareChange();
  // An existing key keeps its spelling.
  std::string keyName(key);
  // Names compare ignoring case: writing "width" where "Width" exists keeps "Width".
  for (auto& existing : ReadSection(section)) {
    if (linkcommon::EqualsIgnoringCase(existing, key)) {
      keyName = std::move(existing);
      break;
    }
  }
  // Force-replace leaves one entry even where the file repeated the key.
  const SI_Error rc = content_->ini.SetValue(ToString(section).c_str(), keyName.c_str(),
                                             SingleLine(value).c_str(), nullptr, /*a_bForceReplace=*/true);
  if (rc < 0) return false;
  return FinishChange();
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, long long value) {
  return WriteString(section, key, fmt::format("{}", value));
}

bool TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  // fmt's "{}" gives the shortest text that reads back as the same double, with '.'.
  return WriteString(section, key, fmt::format("{}", value));
}

bool TIniFile::SectionExists(std::string_view section) const {
  return content_->ini.GetSection(ToString(section).c_str()) != nullptr;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return content_->ini.GetValue(ToString(section).c_str(), ToString(key).c_str(), nullptr) != nullptr;
}

std::vector<std::string> TIniFile::ReadSections() const {
  CSimpleIniA::TNamesDepend names;
  content_->ini.GetAllSections(names);
  // Sorting by load order turns SimpleIni's own order into file order.
  names.sort(CSimpleIniA::Entry::LoadOrder());
  std::vector<std::string> result;
  for (const auto& name : names) {
    // SimpleIni keeps keys before the first section header in a nameless section.
    if (name.pItem && *name.pItem) result.emplace_back(name.pItem);
  }
  return result;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  CSimpleIniA::TNamesDepend keys;
  content_->ini.GetAllKeys(ToString(section).c_str(), keys);
  keys.sort(CSimpleIniA::Entry::LoadOrder());
  std::vector<std::string> result;
  result.reserve(keys.size());
  for (const auto& key : keys) result.emplace_back(key.pItem);
  return result;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> result;
  const std::string sectionName(section);
  for (auto& key : ReadSection(section)) {
    const char* value = content_->ini.GetValue(sectionName.c_str(), key.c_str(), "");
    result.emplace_back(std::move(key), value ? value : "");
  }
  return result;
}

bool TIniFile::EraseSection(std::string_view section) {
  PrepareChange();
  // A missing section counts as success without writing, though Immediate mode has already re-read
  // the file.
  if (!SectionExists(section)) return true;
  content_->ini.Delete(ToString(section).c_str(), nullptr, true);
  return FinishChange();
}

bool TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  PrepareChange();
  if (!ValueExists(section, key)) return true;
  // false keeps the section header even when its last key goes.
  content_->ini.Delete(ToString(section).c_str(), ToString(key).c_str(), false);
  return FinishChange();
}

bool TIniFile::UpdateFile() {
  if (path_.empty()) return false;
  std::string text;
  if (content_->ini.Save(text, false) < 0) return false;

  const std::string temporary = path_ + ".tmp~";
  // A leftover temporary is truncated; 0644 is further reduced by the umask.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t written = 0;
  bool ok = true;
  while (written < text.size()) {
    // write may store fewer bytes than asked, so the loop resumes where it stopped.
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  // fsync comes before rename so the new bytes are on disk before the name points at them.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  // rename swaps the target in one step: readers see the whole old file or the whole new one.
  if (ok && std::rename(temporary.c_str(), path_.c_str()) != 0) ok = false;
  // On failure the temporary is removed and the target keeps its content.
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace quorta::platform
