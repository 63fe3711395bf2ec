/*
 * Parses and interprets the PXTCP text answers: it splits words and quoted fields, reads numbers
 * leniently, maps a model name to a group that fixes the channel count, range count, class scheme
 * and channel texts, turns raw counts into contamination classes by logarithmic interpolation in
 * constant tables, and maps error and state words to a state number and code. Describe or
 * DescribeFromRequest fills a TDevice that ConvertValues and FinishAdditional then read, so it
 * must run first; FinishAdditional folds the additional channels into channelCount. RoundEven
 * briefly changes the thread's floating-point rounding mode and restores it.
 */
#include "tcplink32/PxTcpProtocol.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <vector>

#include "linkcommon/LinkText.h"

namespace tcplink::pxtcp {
namespace {

using linkcommon::Trim;

// One model group: the letter stored as the device family, up to two name prefixes (nullptr marks
// none), the class scheme (0 NAS, 1 SAE in ConvertValues), the table row offset of the first
// range, the log flag, and the channel and range counts.
struct TGroup {
  char letter;
  std::array<const char*, 2> prefixes;
  std::uint8_t classScheme;
  std::uint8_t firstRangeOffset;
  bool logs;
  std::int32_t channels;
  std::int32_t ranges;
};

// Tested in this order, each by the model text beginning with a prefix.
constexpr std::array<TGroup, 8> kGroups{{
    {'A', {"LU40", nullptr}, 0, 1, true, 5, 4},
    {'B', {"LU41", nullptr}, 0, 0, true, 5, 4},
    {'C', {"LU42", "OQC"}, 1, 0, true, 5, 4},
    {'D', {"LU61", nullptr}, 0, 0, true, 7, 6},
    {'E', {"LU62", "LU66"}, 1, 0, true, 7, 6},
    {'F', {"PX50", nullptr}, 0, 1, false, 5, 4},
    {'G', {"PX51", nullptr}, 0, 0, false, 5, 4},
    {'H', {"PX52", "OQD"}, 1, 0, false, 5, 4},
}};

// Channel texts for one group and option; each text holds '#'-separated fields, the third being
// the decimals that ChannelDecimals reads.
struct TChannelSet {
  char group;
  int option;
  std::array<const char*, 7> texts;
};

// Channel texts by group and option; the values stand as the devices report
// them (">2µm" of group B option 3 with 20484000 among them).
constexpr TChannelSet kChannelSets[] = {
#include "tcplink32/PxTcpChannels.inc"
};

// Indexed directly by state or error number through PxText.
constexpr std::array<const char*, 72> kTexts{
#include "tcplink32/PxTcpTexts.inc"
};

// NAS thresholds: one row per size range (channel index plus firstRangeOffset), one column per
// class, where column 0 stands for class -1.
constexpr std::array<std::array<double, 16>, 6> kNas{{
    {625, 1250, 2500, 5000, 10000, 20000, 40000, 80000, 160000, 320000, 640000, 1280000, 2560000, 5120000, 10240000,
     20480000},
    {125, 250, 500, 1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000, 512000, 1024000, 2048000, 4096000},
    {22, 44, 88, 178, 356, 712, 1425, 2850, 5700, 11400, 22800, 45600, 91200, 182400, 364800, 729000},
    {4, 8, 16, 32, 63, 126, 253, 506, 1012, 2025, 4050, 8100, 16200, 32400, 64800, 129600},
    {1, 2, 3, 6, 11, 22, 45, 90, 180, 360, 720, 1440, 2880, 5760, 11520, 23040},
    {0, 0, 1, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096},
}};

// SAE thresholds laid out like kNas, with column 0 standing for class -2.
constexpr std::array<std::array<double, 17>, 6> kSae{{
    {195, 390, 780, 1560, 3120, 6250, 12500, 25000, 50000, 100000, 200000, 400000, 800000, 1600000, 3200000, 6400000,
     12800000},
    {76, 152, 304, 609, 1220, 2430, 4860, 9730, 19500, 38900, 77900, 156000, 311000, 623000, 1250000, 2500000, 5000000},
    {14, 27, 54, 109, 217, 432, 864, 1730, 3460, 6920, 13900, 27700, 55400, 111000, 222000, 444000, 888000},
    {3, 5, 10, 20, 39, 76, 152, 306, 612, 1220, 2450, 4900, 9800, 19600, 39200, 78400, 156800},
    {1, 1, 2, 4, 7, 13, 26, 53, 106, 212, 424, 848, 1700, 3390, 6780, 13560, 27120},
    {0, 0, 0, 1, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1020, 2040, 4080},
}};

// ISO thresholds, where the column index is the class itself.
constexpr std::array<double, 29> kIso{1,       2,       4,        8,        16,       32,        64,       130,
                                      250,     500,     1000,     2000,     4000,     8000,      16000,    32000,
                                      64000,   130000,  250000,   500000,   1000000,  2000000,   4000000,  8000000,
                                      16000000, 32000000, 64000000, 130000000, 250000000};

// Pairs an error word of exactly one bit with its state number, 30 to 42.
constexpr std::array<std::pair<std::int64_t, std::uint32_t>, 13> kErrorBits{{{1, 30},
                                                                             {2, 31},
                                                                             {4, 32},
                                                                             {8, 33},
                                                                             {16, 34},
                                                                             {32, 35},
                                                                             {64, 36},
                                                                             {128, 37},
                                                                             {512, 38},
                                                                             {1024, 39},
                                                                             {2048, 40},
                                                                             {4096, 41},
                                                                             {8192, 42}}};

// Round to the nearest integer, halves to even.
double RoundEven(double value) {
  // Saves and restores the caller's rounding mode so only this call rounds to nearest with halves
  // to even: 2.5 gives 2 and 3.5 gives 4.
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(value);
  std::fesetround(mode);
  return rounded;
}

std::int64_t RoundToInteger(double value) {
  const double rounded = RoundEven(value);
  // NaN and infinity give 0; finite values are clamped inside the int64 range before the cast.
  if (!std::isfinite(rounded)) return 0;
  return static_cast<std::int64_t>(std::clamp(rounded, -9.0e18, 9.0e18));
}

// Logarithmic interpolation between the column found and the one before.
// `columnBase` is the class of column 0; `invalid` the result for a column pair
// that cannot be interpolated.
template <std::size_t N>
double Interpolate(const std::array<double, N>& row, double count, double columnBase, double invalid) {
  // Counts at or below the first threshold give 0 and at or above the last give N-1, without
  // columnBase; only counts in between are shifted by it.
  if (count <= row[0]) return 0;
  if (count >= row[N - 1]) return static_cast<double>(N - 1);
  std::size_t j = N - 1;
  // Picks the first column from 1 whose threshold reaches the count, else the last column.
  for (std::size_t column = 1; column + 1 < N; ++column) {
    if (count <= row[column]) {
      j = column;
      break;
    }
  }
  // Pairs with a zero threshold, as in the lowest rows of kNas and kSae, or with no rise between
  // them give `invalid`.
  if (row[j] <= 0 || row[j - 1] <= 0 || !(std::log(row[j]) > std::log(row[j - 1]))) return invalid;
  // A count equal to row[j] gives exactly j + columnBase; in kIso a count of 3 picks j = 2
  // (threshold 4) and gives 2 + (ln 3 - ln 4) / (ln 4 - ln 2), about 1.585.
  return (static_cast<double>(j) + columnBase) +
         (std::log(count) - std::log(row[j])) / (std::log(row[j]) - std::log(row[j - 1]));
}

// The appended blank lets the last word be taken; consecutive blanks give empty words, so word
// positions stay fixed.
std::vector<std::string> Words(std::string_view text) {
  std::string rest(text);
  rest += ' ';
  std::vector<std::string> words;
  while (rest.find(' ') != std::string::npos) words.push_back(TakeWord(rest));
  return words;
}

}  // namespace

// ---- Splitting ----

std::string TakeWord(std::string& text, char separator) {
  // Without the separator the text stays unchanged and the result is empty, which is why callers
  // append a separator before taking a last word.
  const auto at = text.find(separator);
  if (at == std::string::npos) return {};
  std::string word(Trim(std::string_view(text).substr(0, at)));
  text.erase(0, at + 1);
  return word;
}

std::optional<double> ReadNumber(std::string_view word) {
  const std::string_view trimmed = Trim(word);
  // Accepts an optional sign, digits and at most one '.' or ',' (a comma reads as a point, so
  // "1,5" gives 1.5); exponents, inner blanks, other characters and texts over 64 characters give
  // nothing.
  if (trimmed.empty() || trimmed.size() > 64) return std::nullopt;
  std::size_t i = 0;
  std::string normal;
  if (trimmed[i] == '+' || trimmed[i] == '-') normal.push_back(trimmed[i++]);
  bool digits = false;
  bool separator = false;
  for (; i < trimmed.size(); ++i) {
    const char c = trimmed[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      normal.push_back(c);
    } else if ((c == '.' || c == ',') && !separator) {
      separator = true;
      normal.push_back('.');
    } else {
      return std::nullopt;
    }
  }
  // A lone sign or separator holds no digits and is refused.
  if (!digits) return std::nullopt;
  return std::strtod(normal.c_str(), nullptr);
}

std::optional<std::int64_t> ReadInteger(std::string_view word) { return linkcommon::ParseInt64(Trim(word)); }

std::optional<std::array<std::string, 3>> QuotedTriple(std::string_view answer) {
  // Exactly six quotes are required; each pass calls TakeField twice and keeps the second result
  // as a field.
  if (std::count(answer.begin(), answer.end(), '"') != 6) return std::nullopt;
  std::string rest(answer);
  std::array<std::string, 3> fields;
  for (auto& field : fields) {
    TakeField(rest);
    field = TakeField(rest);
  }
  return fields;
}

// ---- Description ----

void TDevice::Reset() {
  // Every channel text is set back to kUnknownChannel.
  classScheme = 0;
  firstRangeOffset = 0;
  additionalChannels = false;
  logs = false;
  channelCount = 0;
  rangeCount = 0;
  additionalCount = 0;
  version = 0.0;
  family = 0;
  channels.fill(kUnknownChannel);
}

double VersionNumber(std::string_view versionText) {
  // Only one character before the first '.' (or ',' when there is none) is read, so "V4.02" gives
  // 4.02, and a version without a separator, or one that fails to read, gives 0.
  auto at = versionText.find('.');
  if (at == std::string_view::npos) at = versionText.find(',');
  if (at == std::string_view::npos) return 0.0;
  const std::size_t from = at == 0 ? 0 : at - 1;
  return ReadNumber(versionText.substr(from)).value_or(0.0);
}

int Describe(std::string_view model, std::string_view versionText, int option, TDevice& device) {
  device.Reset();
  const bool hasSeparator = versionText.find_first_of(".,") != std::string_view::npos;
  device.version = VersionNumber(versionText);
  const std::string name = linkcommon::WithoutBlanks(model);
  int code = kOk;
  const TGroup* group = nullptr;
  // No separator in the version or a blank-free name of at most two characters gives kNoModel;
  // otherwise the first group in kGroups order with a matching prefix wins, else kUnknownModel,
  // and an option outside 0..3 gives kBadOption.
  if (!hasSeparator || name.size() <= 2) {
    code = kNoModel;
  } else {
    for (const auto& candidate : kGroups)
      for (const char* prefix : candidate.prefixes)
        if (group == nullptr && prefix != nullptr && name.starts_with(prefix)) group = &candidate;
    if (group == nullptr) code = kUnknownModel;
    else if (option < 0 || option > 3) code = kBadOption;
  }
  if (code != kOk) {
    // The device is reset again, so a refused description leaves it blank.
    device.Reset();
    return code;
  }
  device.family = group->letter;
  device.classScheme = group->classScheme;
  device.firstRangeOffset = group->firstRangeOffset;
  device.logs = group->logs;
  device.channelCount = group->channels;
  device.rangeCount = group->ranges;
  // When no set matches the group and option, the channels keep kUnknownChannel; when several
  // match, the last one wins.
  for (const auto& set : kChannelSets) {
    if (set.group != group->letter || set.option != option) continue;
    for (std::int32_t i = 0; i < group->channels; ++i) device.channels[static_cast<std::size_t>(i)] = set.texts[static_cast<std::size_t>(i)];
  }
  // Marks two additional channels; FinishAdditional later adds them to channelCount.
  if (device.IsPx5() && device.version > 3.99) {
    device.additionalChannels = true;
    device.additionalCount = 2;
  }
  return kOk;
}

std::string ChannelLines(const std::string& channelText) {
  std::string rest = channelText;
  std::string lines;
  // The first five '#'-separated fields each become a field, with missing ones empty, followed by
  // a field of one blank.
  for (int field = 0; field < 5; ++field) linkcommon::AppendField(lines, TakeWord(rest, '#'));
  linkcommon::AppendField(lines, " ");
  return lines;
}

int ChannelDecimals(const std::string& channelText) {
  std::string rest = channelText;
  TakeWord(rest, '#');
  TakeWord(rest, '#');
  const auto decimals = ReadInteger(TakeWord(rest, '#'));
  // The third '#' field; a value outside 0..9 or an unreadable one gives 0.
  return decimals && *decimals >= 0 && *decimals <= 9 ? static_cast<int>(*decimals) : 0;
}

int AdditionalKind(std::string_view answer) {
  // The third word of the answer gives the kind; only 1 or 2 count, anything else gives 0.
  if (std::count(answer.begin(), answer.end(), ' ') < 2) return 0;
  std::string rest(answer);
  TakeWord(rest);
  TakeWord(rest);
  const auto kind = ReadInteger(rest);
  return kind && (*kind == 1 || *kind == 2) ? static_cast<int>(*kind) : 0;
}

std::optional<std::string> NamedAdditionalChannel(std::string_view answer) {
  std::string rest(answer);
  TakeWord(rest);
  TakeWord(rest);
  const std::string lower = TakeWord(rest);
  TakeWord(rest);
  const std::string upper = TakeWord(rest);
  TakeField(rest);
  const std::string name = TakeField(rest);
  if (name.empty()) return std::nullopt;
  // The third and fifth words become the lower and upper fields and the second quoted field the
  // name, as "name##2#lower#upper#", so ChannelDecimals reads 2 decimals.
  return name + "##2#" + lower + "#" + upper + "#";
}

void FinishAdditional(TDevice& device) {
  // The count is cleared unless the flag was set, then the flag is derived from the count again.
  if (!device.additionalChannels) device.additionalCount = 0;
  device.additionalChannels = device.additionalCount > 0;
  // The channel count never exceeds kMaxChannels.
  device.channelCount = std::min(device.channelCount + device.additionalCount, kMaxChannels);
  // Hundredths of the version: 4.02 gives 402, whose last two digits are 02.
  const long hundredths = std::lround(device.version * 100.0);
  // For such versions without logs, channels from index 5 move down one place and the last becomes
  // kRelocatedFlow; with five channels plus two, channels 5 and 6 move to 4 and 5 and channel 6
  // gets kRelocatedFlow.
  if (device.version > 4.0 && !device.logs && hundredths % 100 == 2 && device.additionalChannels) {
    for (std::int32_t i = 0; i < device.additionalCount && 5 + i < kMaxChannels; ++i)
      device.channels[static_cast<std::size_t>(4 + i)] = device.channels[static_cast<std::size_t>(5 + i)];
    device.channels[static_cast<std::size_t>(device.channelCount - 1)] = kRelocatedFlow;
  }
}

// ---- Values ----

std::optional<std::string> ConvertValues(const TDevice& device, std::string_view valueWords, int option) {
  // An option outside 0..3 gives nothing.
  if (option < 0 || option > 3) return std::nullopt;
  const auto words = Words(valueWords);
  // Missing or unreadable words count as 0.
  const auto number = [&](std::size_t i) { return i < words.size() ? ReadNumber(words[i]).value_or(0.0) : 0.0; };
  // Sums the rounded counts from range i to the last range; indexes above 5 give 0.
  const auto cumulative = [&](std::int32_t i) {
    if (i > 5) return 0.0;
    double sum = 0;
    for (std::int32_t k = i; k < device.rangeCount; ++k) sum += RoundEven(number(static_cast<std::size_t>(k)));
    return sum;
  };
  std::string lines;
  for (std::int32_t i = 0; i < device.channelCount && i < kMaxChannels; ++i) {
    const auto index = static_cast<std::size_t>(i);
    // Each output is the value times 10 to the channel's decimals, rounded: 12.345 with 2 decimals
    // gives 1234.5, which rounds to 1234.
    const double factor = std::pow(10.0, ChannelDecimals(device.channels[index]));
    double value = number(index);
    // Only range channels are converted; the other channels are output as read.
    if (i < device.rangeCount) {
      const int row = i + device.firstRangeOffset;
      switch (option) {
        // Option 1 gives the NAS class of the range's own count (scheme 0) or the SAE class of the
        // cumulative count (scheme 1), option 2 the ISO class of the cumulative count, option 3
        // the cumulative count itself, option 0 the raw value.
        case 1:
          value = device.classScheme == 0 ? TContClassCalc::Nas(RoundEven(value), row)
                                          : TContClassCalc::Sae(RoundEven(cumulative(i)), row);
          break;
        case 2: value = TContClassCalc::Iso(cumulative(i)); break;
        case 3: value = cumulative(i); break;
        default: break;
      }
    }
    linkcommon::AppendField(lines, RoundToInteger(value * factor));
  }
  return lines;
}

bool RequestDescribesDevice(std::string_view requestText) {
  // Needs more than two carriage returns, that is at least three lines.
  return std::count(requestText.begin(), requestText.end(), '\r') > 2;
}

int DescribeFromRequest(std::string_view requestText, int option, TDevice& device) {
  const auto lines = linkcommon::SplitFields(requestText);
  const auto line = [&](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  std::string first = line(0);
  const auto blank = first.find(' ');
  const std::string model = blank == std::string::npos ? first : first.substr(0, blank);
  const std::string version = blank == std::string::npos ? std::string() : std::string(Trim(first.substr(blank + 1)));
  // The description code is returned, but the channel count and texts below are set even when the
  // description was refused.
  const int code = Describe(model, version, option, device);
  // A missing count keeps the described one; a count above kMaxChannels or below 0 becomes 0.
  std::int64_t count = ReadInteger(line(1)).value_or(device.channelCount);
  if (count > kMaxChannels) count = 0;
  device.channelCount = static_cast<std::int32_t>(std::max<std::int64_t>(count, 0));
  for (std::int32_t i = 0; i < device.channelCount; ++i) {
    const std::string decimals = std::string(Trim(line(2 + static_cast<std::size_t>(i))));
    // Each channel gets '?' in its first two fields and its decimals in the third, so
    // ConvertValues scales by them; empty decimals read as 0.
    device.channels[static_cast<std::size_t>(i)] = "?#?#" + (decimals.empty() ? std::string("0") : decimals) + "#0#0#";
  }
  return code;
}

// ---- Classes ----

double TContClassCalc::Nas(double count, int row) {
  // Rows outside 0..5 give class 0.
  if (row < 0 || row > 5) return 0;
  return Interpolate(kNas[static_cast<std::size_t>(row)], count, -1.0, -1.0);
}

double TContClassCalc::Sae(double count, int row) {
  if (row < 0 || row > 5) return 0;
  return Interpolate(kSae[static_cast<std::size_t>(row)], count, -2.0, -2.0);
}

// ISO columns start at class 0, and an invalid column pair also gives 0.
double TContClassCalc::Iso(double count) { return Interpolate(kIso, count, 0.0, 0.0); }

// ---- State ----

TPxState StateOf(std::int64_t errorWord, std::int64_t stateWord) {
  TPxState state;
  bool fromError = false;
  for (const auto& [bit, number] : kErrorBits) {
    // The error word counts only when it equals one listed bit exactly, and then takes precedence
    // over the state word; any other error word falls through to the state word.
    if (errorWord == bit) {
      state.number = number;
      fromError = true;
    }
  }
  if (!fromError) {
    // A state word of a single bit from 1 to 128 gives state 1 to 8; any other gives 0.
    switch (stateWord) {
      case 1: state.number = 1; break;
      case 2: state.number = 2; break;
      case 4: state.number = 3; break;
      case 8: state.number = 4; break;
      case 16: state.number = 5; break;
      case 32: state.number = 6; break;
      case 64: state.number = 7; break;
      case 128: state.number = 8; break;
      default: state.number = 0; break;
    }
  }
  // Code 0 for state numbers 0 and 1, 3 for 2 to 8, and 4 for the error states above.
  state.code = state.number <= 1 ? 0 : state.number <= 8 ? 3 : 4;
  return state;
}

TPxState StateOfAnswer(std::string_view answer) {
  std::string rest(answer);
  rest += ' ';
  // The first word is the error word and the second the state word; missing or unreadable words
  // count as 0.
  const auto errorWord = ReadInteger(TakeWord(rest)).value_or(0);
  const auto stateWord = ReadInteger(TakeWord(rest)).value_or(0);
  return StateOf(errorWord, stateWord);
}

std::string_view PxText(int number) {
  // Numbers outside the table give an empty view.
  if (number < 0 || number >= static_cast<int>(kTexts.size())) return {};
  return kTexts[static_cast<std::size_t>(number)];
}

std::string PxErrorStateText(int code) {
  // Code 107 is shown as kNoModel, and codes outside 0..71 as 17; the result reads "code: text".
  if (code == 107) code = kNoModel;
  if (code < 0 || code > 71) code = 17;
  return std::to_string(code) + ": " + std::string(PxText(code));
}

}  // namespace tcplink::pxtcp
