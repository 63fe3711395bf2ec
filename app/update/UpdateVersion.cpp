/*
 * Turns version texts such as "V02.06R01" into comparable numbers and compares them with the
 * installed version, version number first and release number second.
 */
#include "update/UpdateVersion.h"

#include "platform/NumberText.h"

#include <cmath>
#include <limits>

namespace quorta::inline core {

std::string CurrentVersionText(const TProgramVersion& version) {
  // An empty release text is written as "00".
  return "V" + version.VersionText + "R" + (version.ReleaseText.empty() ? std::string("00") : version.ReleaseText);
}

TOfferedVersion ReadOfferedVersion(std::string_view text) {
  std::string compact;
  for (const char c : text)
    if (c != ' ' && c != '\t') compact.push_back(c);

  TOfferedVersion result;
  // The first 'R' splits the version from the release; without one, the whole text is the version
  // part.
  const std::size_t r = compact.find('R');
  const std::string_view whole(compact);
  const std::string_view before = whole.substr(0, r);
  if (r != std::string::npos) {
    const auto release = ParseIntegerText(whole.substr(r + 1));
    if (release && *release >= 0 && *release <= std::numeric_limits<int>::max()) result.ReleaseNumber = static_cast<int>(*release);
  }
  std::size_t start = before.size();
  while (start > 0 && ((before[start - 1] >= '0' && before[start - 1] <= '9') || before[start - 1] == '.')) --start;
  const std::string_view run = before.substr(start);
  // A comma is no part of a version: only digits and '.' reach the parser.
  if (const auto number = ParseNumberText(run); number && *number >= 0 && *number < 1e7)
    result.VersionNumber = static_cast<int>(std::lround(*number * 100));
  return result;
}

bool IsNewerVersion(const TOfferedVersion& offered, const TProgramVersion& installed) {
  if (offered.VersionNumber != installed.VersionNumber) return offered.VersionNumber > installed.VersionNumber;
  // Equal versions with equal releases are not newer.
  return offered.ReleaseNumber > installed.ReleaseNumber;
}

bool IsNewerVersion(std::string_view offeredText, const TProgramVersion& installed) {
  return IsNewerVersion(ReadOfferedVersion(offeredText), installed);
}

}  // namespace quorta::core
