#pragma once
// INI file access with the semantics of Windows INI files:
// - section and key names compare case-insensitively (ASCII);
// - the order of sections and keys and the comments before them are kept;
// - a missing or unreadable file reads as empty, so every Read* returns its default;
// - a key repeated in a section is listed once and reads give its first value;
//   writing it leaves one entry;
// - the first write creates the file (the folder must exist).
//
// Writes go through to disk at once (TIniWriteMode::Immediate, the default):
// each Write*, DeleteKey and EraseSection re-reads the file, applies the one
// change and replaces the file (written beside it, flushed, renamed over), so
// that several TIniFile objects on one path never undo each other's keys.
// TIniWriteMode::Deferred keeps changes in memory until UpdateFile(), for
// writers of many keys at once.
//
// Values are bytes: the object neither checks nor converts encodings. Values
// are written without blanks around '=', line breaks inside a value are
// written as blanks, and a value read with matching quotes around it loses them.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorta::inline platform {

enum class TIniWriteMode { Immediate, Deferred };

class TIniFile {
 public:
  explicit TIniFile(std::string path, TIniWriteMode mode = TIniWriteMode::Immediate);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;
  TIniFile(TIniFile&&) noexcept;
  TIniFile& operator=(TIniFile&&) noexcept;

  const std::string& FileName() const { return path_; }

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  // Decimal with optional sign, or hexadecimal with "$" or "0x"; blanks around
  // are ignored; anything else, or a value out of range, gives the default.
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
  // An integer (non-zero is true) or the words true/false, yes/no (any case).
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
  // Decimal separator '.' or ','; anything unreadable gives the default.
  double ReadFloat(std::string_view section, std::string_view key, double defaultValue) const;

  // Each returns false when the change could not be written to disk (Immediate
  // mode) or when section or key is empty. A change that could not be written
  // stays in memory until the next change re-reads the file.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, long long value);
  bool WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
  bool WriteFloat(std::string_view section, std::string_view key, double value);  // shortest form, '.'

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Section names in file order.
  std::vector<std::string> ReadSections() const;
  // Key names of the section in file order (empty when the section is missing).
  std::vector<std::string> ReadSection(std::string_view section) const;
  // Key/value pairs of the section in file order.
  std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section) const;

  bool EraseSection(std::string_view section);
  bool DeleteKey(std::string_view section, std::string_view key);

  // Writes the whole in-memory content to disk: to a file beside the target,
  // flushed, then renamed over it. False on any failure (the old file stays).
  bool UpdateFile();

 private:
  struct Content;  // the parsed file (SimpleIni), kept out of this header

  void ReloadFromDisk();
  // Re-reads the file before a change in Immediate mode.
  void PrepareChange();
  // Writes the change through in Immediate mode.
  bool FinishChange();

  std::string path_;
  TIniWriteMode mode_;
  std::unique_ptr<Content> content_;
};

}  // namespace quorta::platform
