#pragma once
// The update source's control file: a JSON document that lists the versions
// on offer, each with the address of its archive, the archive's SHA-256 and
// the licence text to accept before the download (plain text or RTF).
//
//   {
//     "quortaUpdate": 1,
//     "versions": [
//       { "version": "V02.06R01",
//         "archive": "quorta-V02.06R01.tar.gz",
//         "sha256": "<64 hexadecimal digits>",
//         "licence": "..." }
//     ]
//   }
//
// "archive" is an http(s) address or a path relative to the control file's
// address. "licence" may be missing or empty. Unknown members are ignored,
// so that later versions of the format can add some.

#include "settings/ProgSettings.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorta::inline core {

inline constexpr int kControlFileFormat = 1;

struct TUpdateOffer {
  std::string Version;     // "V02.06R01", blanks removed
  std::string ArchiveUrl;  // as written in the file
  std::string Sha256;      // 64 hexadecimal digits, lower case
  std::string Licence;     // empty when the offer has none
};

struct TControlFile {
  std::vector<TUpdateOffer> Offers;
};

// The result of reading a control file: the offers, or the reason why the
// file cannot be used (Error not empty; then Offers is empty).
struct TControlFileResult {
  TControlFile File;
  std::string Error;
  bool Ok() const { return Error.empty(); }
};

TControlFileResult ParseControlFile(std::string_view text);

// The offer with the highest version among those newer than the installed
// program (version rule of UpdateVersion.h); null when none is newer.
const TUpdateOffer* NewestOffer(const TControlFile& file, const TProgramVersion& installed);

// True for exactly 64 hexadecimal digits (either case).
bool IsSha256Text(std::string_view text);

}  // namespace quorta::core
