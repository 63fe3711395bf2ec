// Arbitrary bytes as what an update source sends: the control file reader
// and the RTF licence reader. Aborts when an accepted control file holds an
// offer that breaks its rules, or the RTF reader leaves the HTML frame.

#include "update/ControlFile.h"
#include "update/RtfText.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const quorta::TControlFileResult result = quorta::ParseControlFile(text);
  if (!result.Ok() && !result.File.Offers.empty()) std::abort();
  for (const quorta::TUpdateOffer& offer : result.File.Offers)
    if (offer.Version.empty() || offer.ArchiveUrl.empty() || !quorta::IsSha256Text(offer.Sha256)) std::abort();
  quorta::TProgramVersion installed;
  installed.VersionNumber = 205;
  installed.ReleaseNumber = 3;
  (void)quorta::NewestOffer(result.File, installed);

  const std::string html = quorta::RtfToHtml(text);
  if (!html.starts_with("<html><body>") || !html.ends_with("</body></html>")) std::abort();
  return 0;
}
