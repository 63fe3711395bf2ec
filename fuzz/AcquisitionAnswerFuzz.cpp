// Device answers as the measuring thread filters them, and IP texts as the
// scan settings read them from scan.ini.
//
// Input: a request text (channel-mask text), a line feed, a hidden-channel
// mask, a line feed, then the answer text. Aborts when the filter keeps more
// than it was given, changes an answer whose mask hides nothing, or an IP
// text does not survive IntToIp/IpToInt.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "acquisition/MeasThread.h"
#include "acquisition/ScanSettings.h"

namespace {

std::string_view NextPart(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view part = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view request = NextPart(rest);
  const std::string_view mask = NextPart(rest);
  const std::string_view answer = rest;

  const std::string lineMask = quorta::AnswerLineMask(mask, request);
  if (lineMask.find('1') != std::string::npos && mask.find('1') == std::string_view::npos) std::abort();
  const std::string filtered = quorta::FilterAnswerLines(answer, lineMask);
  if (lineMask.find('1') == std::string::npos) {
    if (filtered != answer) std::abort();
  } else if (filtered.size() > answer.size() + 1) {
    std::abort();
  }

  const std::uint32_t address = quorta::IpToInt(request);
  if (address != 0 && quorta::IpToInt(quorta::IntToIp(address)) != address) std::abort();
  if (quorta::IsValidIp(request) != (address > 255)) std::abort();
  (void)quorta::IsValidIpAndPort(mask);
  return 0;
}
