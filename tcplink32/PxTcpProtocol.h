#pragma once
// The pure side of the PXTCP requests: taking words and quoted fields off a
// device answer, reading its numbers, the model table that tells a device's
// channels from its model and firmware version, the contamination classes
// (NAS, SAE, ISO) of particle counts, the status words' state number and the
// PXTCP text table. No I/O here: bytes in, texts out.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tcplink::pxtcp {

// Codes of the PXTCP requests (numbers of the shared error table).
enum Code : int {
  kOk = 0,
  kBadOption = 12,
  kUnknownModel = 14,
  kNoModel = 16,
  kNoConnection = 32,
  kShortAnswer = 34,
  kMalformed = 35,
  kShortIdentity = 37,
  kBadChannel = 38,
  kBadBusAddress = 41,
  kBadMode = 45,
};

// ---- Splitting an answer ----

// Takes the part before the first `separator` off `text`, trimmed; the rest
// after the separator stays. Without the separator the result is empty and the
// text stays as it was.
std::string TakeWord(std::string& text, char separator = ' ');
inline std::string TakeField(std::string& text) { return TakeWord(text, '"'); }
// A decimal integer or fraction ("." or "," as separator), surrounding bytes
// up to 32 ignored; nothing for anything else.
std::optional<double> ReadNumber(std::string_view word);
// A decimal integer only.
std::optional<std::int64_t> ReadInteger(std::string_view word);
// The three quoted texts of an answer that holds exactly six double quotes.
std::optional<std::array<std::string, 3>> QuotedTriple(std::string_view answer);

// ---- Device description ----

inline constexpr int kMaxChannels = 10;
inline constexpr const char* kUnknownChannel = "?##2#0#0#";
inline constexpr const char* kRelocatedFlow = "Flow#ml/min#2#0#80000#";

struct TDevice {
  std::uint8_t classScheme = 0;       // 0 NAS size ranges, 1 SAE sizes
  std::uint8_t firstRangeOffset = 0;  // 1 when the first range is 5-15 µm
  bool additionalChannels = false;
  bool logs = false;
  std::int32_t channelCount = 0;
  std::int32_t rangeCount = 0;
  std::int32_t additionalCount = 0;
  double version = 0.0;
  std::array<std::string, kMaxChannels> channels;

  TDevice() { Reset(); }
  void Reset();
  bool IsPx5() const { return family == 'F' || family == 'G' || family == 'H'; }
  char family = 0;  // group letter of the model table, 0 when none
};

// The firmware version of a version text: the number from one character
// before its first "." (or ",") on, so only one digit before it counts
// ("V4.02" is 4.02, "V12.50" is 2.5); 0 without a separator.
double VersionNumber(std::string_view versionText);

// Builds the description of model text and version text for an option
// (0 counts, 1 classes, 2 ISO codes, 3 cumulative counts). Returns 0, or 12,
// 14 or 16 with the record reset.
int Describe(std::string_view model, std::string_view versionText, int option, TDevice& device);

// The five fields of a channel text ("name#unit#decimals#lower#upper#"), each
// followed by a carriage return, and a line holding one blank.
std::string ChannelLines(const std::string& channelText);
// The decimals of a channel text (its third field), 0 when not a number.
int ChannelDecimals(const std::string& channelText);

// The additional channels found by asking the device, in the order of its answers.
inline constexpr std::array<const char*, 5> kFixedAdditional{
    "Saturation#%#0#0#100#", "Temperature#\xB0" "C#0#-25#100#", "RelVisco#%#0#-30#30#", "RelDk#%#0#-30#30#",
    "State VLB##0#0#5#"};
// The "9 66" answer: 1 asks for the named channels, 2 the five fixed ones,
// anything else (or an answer with fewer than two blanks) none.
int AdditionalKind(std::string_view answer);
// The channel text of a "9 52 53 54" / "9 57 58 59" answer, or nothing when it names no channel.
std::optional<std::string> NamedAdditionalChannel(std::string_view answer);
// Ends the discovery: a cleared flag counts 0 channels; the count decides the
// flag, grows the channel count and moves the flow channel behind the named
// channels on the PX5 firmware whose version ends in .02.
void FinishAdditional(TDevice& device);

// ---- Values ----

// The values lines of an "11" answer's words after the first (one per channel,
// each followed by CR) for the option; nothing for an option outside 0 to 3.
std::optional<std::string> ConvertValues(const TDevice& device, std::string_view valueWords, int option);

// The device description of a request text (the mask text): line 1 model and
// version, line 2 the channel count, then one decimals line per channel.
// Returns the description's code; a count above 10 becomes 0.
int DescribeFromRequest(std::string_view requestText, int option, TDevice& device);
// True when the (trimmed, CR-terminated) request text holds more than two CRs.
bool RequestDescribesDevice(std::string_view requestText);

// ---- Contamination classes ----

class TContClassCalc {
 public:
  static double Nas(double count, int row);
  static double Sae(double count, int row);
  static double Iso(double count);
};

// ---- State ----

struct TPxState {
  std::uint32_t number = 0;
  std::int32_t code = 0;
};
// The state number and code of an error word and a state word.
TPxState StateOf(std::int64_t errorWord, std::int64_t stateWord);
// The error and state word of a status answer ("E S M").
TPxState StateOfAnswer(std::string_view answer);
// The entry of the PXTCP text table; empty outside 0 to 71.
std::string_view PxText(int number);
// "<code>: <text>" as GetErrorStateText_PXTCP gives it (107 reads as 16,
// codes outside 0 to 71 as 17).
std::string PxErrorStateText(int code);

}  // namespace tcplink::pxtcp
