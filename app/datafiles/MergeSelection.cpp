/*
 * Turns the merge window's choices into file lists and a decision. Masks become wildcard patterns
 * that are matched against a folder's regular files, and a free target name is proposed from the
 * current time. Chosen files are kept unique and existing, and the Next check writes the target
 * and the usable files into the settings before it opens the first file's header. The functions
 * share no state; only CheckMergeChoice shows messages or changes the settings.
 */
#include "datafiles/MergeSelection.h"

#include "datafiles/MergeFileData.h"
#include "linkcommon/LinkText.h"
#include "platform/UserInterface.h"
#include "settings/ProgSettings.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quorta::inline core {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// '*' and '?' wildcards, without regard to case.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // star holds the place of the last '*' seen and mark the name position that star has been
  // stretched to. On a mismatch the star takes one more character and matching resumes after it.
  // Example: '*.dat' on 'a.b.dat' first lets '*' take nothing, fails at 'a', then lets it take
  // 'a', fails at 'b', and succeeds once it holds 'a.b'.
  std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars are skipped first, so an empty name matches only an empty pattern or one made
  // of stars alone.
  return p == pattern.size();
}

bool SamePathNoCase(const std::string& a, const std::string& b) { return linkcommon::EqualsIgnoringCase(a, b); }

}  // namespace

std::string MergeFileMask(int choice) {
  switch (choice) {
    case 0: return "*.dat;*.csv;*.qlr;*.qlrx";
    case 1: return "*.dat";
    case 2: return "*.csv";
    case 3: return "*.qlr;*.qlrx";
    default: return "*.*";
  }
}

std::vector<std::string> MatchingFiles(const std::string& folder, const std::string& mask) {
  std::vector<std::string> patterns;
  // Runs up to start == size so the piece after the last ';' is read too. An empty mask yields one
  // empty piece, which is dropped, and then no file matches.
  for (std::size_t start = 0; start <= mask.size();) {
    const std::size_t end = std::min(mask.find(';', start), mask.size());
    const std::string pattern = linkcommon::TrimCopy(std::string_view(mask).substr(start, end - start));
    // "*.*" stands for every file, also one without a dot.
    if (!pattern.empty()) patterns.push_back(pattern == "*.*" ? "*" : pattern);
    start = end + 1;
  }
  std::vector<std::string> files;
  std::error_code error;
  // With a folder that cannot be opened, the error form gives an end iterator, so the result is
  // empty and no exception is thrown.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::error_code ignored;
    if (!entry.is_regular_file(ignored)) continue;
    const std::string name = entry.path().filename().string();
    if (std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return WildcardMatch(p, name); }))
      files.push_back(entry.path().string());
  }
  // Sorted by the bytes of the full path, so upper-case names come before lower-case ones.
  std::sort(files.begin(), files.end());
  return files;
}

std::string ProposeMergeTarget(const std::string& folder, TDateTime now) {
  const TDateTimeParts parts = DecodeDateTime(now);
  const std::string stem = (std::filesystem::path(folder) /
                            fmt::format("Merged_{:02}{:02}{:02}_{:02}{:02}", parts.year % 100, parts.month, parts.day,
                                        parts.hour, parts.minute))
                               .string();
  std::error_code error;
  std::string name = stem + ".dat";
  // An exists call that fails reports false, which also ends the search.
  for (int number = 1; std::filesystem::exists(name, error); ++number)
    name = stem + "_" + std::to_string(number) + ".dat";
  return name;
}

void AddChosenFiles(std::vector<std::string>& chosen, const std::vector<std::string>& files) {
  // chosen grows inside the loop, so a file given twice in `files` is also added only once.
  for (const std::string& file : files) {
    if (std::none_of(chosen.begin(), chosen.end(), [&](const std::string& c) { return SamePathNoCase(c, file); }))
      chosen.push_back(file);
  }
  std::error_code error;
  // A path whose existence cannot be checked counts as gone.
  std::erase_if(chosen, [&](const std::string& file) { return !std::filesystem::exists(file, error); });
}

TMergeNext CheckMergeChoice(TProgSettings& settings, const std::vector<std::string>& chosen,
                            const std::string& target, const std::function<bool(const std::string&)>& isFileOpen) {
  // The target is stored even when the window stays open.
  settings.MergeTargetFile() = target;
  std::error_code error;
  if (std::filesystem::exists(target, error)) {
    const std::string question = settings.GetText(5045) + " \"" + target + "\" " + settings.GetText(5046);
    if (settings.MsgBoxText(question, mkConfirmation, mbYesNo) != mrYes) return TMergeNext::Stay;
    if (!std::filesystem::remove(target, error)) {
      settings.MsgBoxText(settings.GetText(5042) + "\n" + target, mkError, mbOK);
      return TMergeNext::Stay;
    }
  }
  std::vector<std::string>& files = settings.MergeFiles();
  // MergeFiles keeps this filtered list even when a later check makes the window stay open.
  files.clear();
  for (const std::string& file : chosen)
    if (std::filesystem::is_regular_file(file, error)) files.push_back(file);
  // Fewer than two usable files make the window stay open without a message.
  if (files.size() < 2) return TMergeNext::Stay;
  for (const std::string& file : files) {
    if (isFileOpen && isFileOpen(file)) {
      settings.MsgBoxText(settings.GetText(2319) + "\n" + file, mkError, mbOK);
      return TMergeNext::Stay;
    }
  }
  // Only the first file's header is read here; whether it carries time stamps decides the next
  // step.
  TMergeFileData first(0, settings);
  if (!first.OpenHeader(files.front())) {
    settings.MsgBoxText(settings.GetText(5008) + "\n" + files.front(), mkError, mbOK);
    return TMergeNext::Stay;
  }
  return first.Rec().HasTimeStamps ? TMergeNext::TimeOrdered : TMergeNext::NeedsOrder;
}

}  // namespace quorta::core
