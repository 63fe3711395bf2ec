// The texts of the PXTCP settings dialog in English and German, and the
// messages that explain a refused set of limits.

#include <string>

#include "linkcommon/LinkText.h"
#include "tcplink32/PxTcpDialog.h"

namespace tcplink::pxtcp {
namespace {

// One row of the text table: a text number with its English and German forms.
struct TDialogTextEntry {
  int number;
  const char* english;
  const char* german;
};

// DialogText searches this linearly, so when a number occurs twice the first row wins.
constexpr TDialogTextEntry kTexts[] = {
#include "tcplink32/PxTcpDialogTexts.inc"
};

constexpr const char* kLimitsHeadingEn = "<br><b>Invalid limits. Please check settings:</b><br><br>";
constexpr const char* kLimitsHeadingDe = "<br><b>Ung&uuml;ltige Grenzwerte. Bitte Einstellungen pr&uuml;fen:</b><br><br>";

// Builds the HTML message for a refused set of limits; the three named numbers each get their own
// rule lines, and any other number in the limits range gets the single-pair rule.
std::string LimitsMessage(int number, bool english) {
  const std::string heading = english ? kLimitsHeadingEn : kLimitsHeadingDe;
  const std::string falling = "C0 &gt; C1 &gt; C2";
  const std::string lowerEn = english ? "lower limits" : "untere Grenzwerte";
  const std::string upperEn = english ? "upper limits" : "obere Grenzwerte";
  switch (number) {
    case kLimitsNotFalling:
      return heading + falling + " (" + lowerEn + "),<br>" + falling + " (" + upperEn + "),<br>" + lowerEn + " &lt; " +
             upperEn + "<br><br>";
    case kLowerNotBelowUpper: return heading + lowerEn + " &lt; " + upperEn + "<br><br>";
    case kNotFallingC0C2: return heading + falling + "<br><br>";
    default:
      return heading + (english ? "lower limit &lt; upper limit" : "untere Grenze &lt; obere Grenze") + "<br><br>";
  }
}

}  // namespace

std::string DialogText(int number, int language) {
  // Numbers outside 0..799 give an empty string before any lookup.
  if (number < 0 || number >= 800) return {};
  // Limit messages are handled before the language check, so every language other than 0 gets the
  // German message here.
  if (number >= kLimitsNotFalling && number <= kLowerNotBelowUpperOne) return LimitsMessage(number, language == 0);
  // Language 0 selects English and 1 German; any other language gives an empty string.
  if (language != 0 && language != 1) return {};
  for (const auto& entry : kTexts)
    if (entry.number == number) return std::string(linkcommon::Trim(language == 0 ? entry.english : entry.german));
  return {};
}

}  // namespace tcplink::pxtcp
