#pragma once
// Version texts of the web update and the rule that decides whether an
// offered version is newer than the installed one.
//
// A version text reads "V<major>.<minor>R<release>", for example V02.05R03.

#include "settings/ProgSettings.h"

#include <string>
#include <string_view>

namespace quorta::inline core {

// "V" + version text + "R" + release text ("R00" without a release).
std::string CurrentVersionText(const TProgramVersion& version);

// The numbers of an offered version text, blanks ignored: the text after the
// first "R" is the release (0 when it is not a number); of the text before it,
// the longest run of digits and "." at its end, read as a number, times 100
// and rounded, is the version number (0 when it is not a number).
struct TOfferedVersion {
  int VersionNumber = 0;
  int ReleaseNumber = 0;
};
TOfferedVersion ReadOfferedVersion(std::string_view text);

// True when the offer has a higher version number than the installed
// program, or the same one with a higher release number.
bool IsNewerVersion(const TOfferedVersion& offered, const TProgramVersion& installed);
bool IsNewerVersion(std::string_view offeredText, const TProgramVersion& installed);

}  // namespace quorta::core
