/*
 * Builds the settings dialog of an LU4, LU6 or PX5 device and moves its values over a text command
 * channel. DialogDeviceOf picks family, member and version from an identity string, and MapSection
 * turns a requested section into a page number. ElementList, OptionList and RangeList describe a
 * page as CR-separated decimal numbers. ReadSection sends "9 p1 p2 …" reads and packs the values
 * into bytes; WriteSection unpacks such bytes and sends "8 p v" writes through the caller's
 * exchange callback, then reads the values back. TDialogState carries relay channel, analog mode,
 * limit standards, network groups and terminal texts between calls. ReadSection sets them, and
 * MapSection, OptionList and WriteSection then depend on them, so a page that sets state must be
 * read before the pages that use it.
 */
#include "tcplink32/PxTcpDialog.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>

#include "linkcommon/LinkText.h"
#include "tcplink32/PxTcpDialogPages.h"

namespace tcplink::pxtcp {
namespace {

using linkcommon::Trim;

// ---- Lists ----

void AddElement(std::vector<int>& list, int text, int kind, int addInfo) {
  // Each element takes four numbers: text id low byte, text id high byte, kind, extra info. For
  // example, text 300 with kind 8 gives 44, 1, 8, 0.
  list.insert(list.end(), {text & 0xFF, (text >> 8) & 0xFF, kind, addInfo});
}

// Separators go only between numbers, so {1, 2} gives "1\r2" and an empty vector gives an empty
// string.
std::string Lines(const std::vector<int>& numbers) {
  std::string text;
  for (const int n : numbers) {
    if (!text.empty()) text += '\r';
    text += std::to_string(n);
  }
  return text;
}

// A blank-separated byte string made a list: every blank a CR, trimmed.
std::string ListOf(std::string_view bytes) {
  // For example, "0 15 0 0" becomes "0\r15\r0\r0". The trailing blank in masks such as "0 0 "
  // becomes a CR before the trim.
  std::string text(bytes);
  std::replace(text.begin(), text.end(), ' ', '\r');
  return std::string(Trim(text));
}

// Little-endian, one byte per pushed number. Negative values go out in two's complement through
// the unsigned cast, so -2 in 2 bytes gives 254, 255.
void PutValue(std::vector<int>& bytes, std::int64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<int>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
}

// ---- Reading and writing ----

// Words and double-quoted texts of an answer; quoted texts keep no quotes but are marked.
struct TToken {
  std::string text;
  bool quoted = false;
};

// Any character at or below a blank separates tokens. A quote opens a text that runs to the next
// quote, or to the end when no quote closes it. A bare word also ends at a quote. For example, 9
// 81 "A B" gives 9, 81 and the quoted A B.
std::vector<TToken> Tokens(std::string_view answer) {
  std::vector<TToken> tokens;
  std::size_t i = 0;
  while (i < answer.size()) {
    const char c = answer[i];
    if (static_cast<unsigned char>(c) <= ' ') {
      ++i;
    } else if (c == '"') {
      const auto end = answer.find('"', i + 1);
      const std::size_t stop = end == std::string_view::npos ? answer.size() : end;
      tokens.push_back({std::string(answer.substr(i + 1, stop - i - 1)), true});
      i = stop == answer.size() ? stop : stop + 1;
    } else {
      std::size_t stop = i;
      while (stop < answer.size() && static_cast<unsigned char>(answer[stop]) > ' ' && answer[stop] != '"') ++stop;
      tokens.push_back({std::string(answer.substr(i, stop - i)), false});
      i = stop;
    }
  }
  return tokens;
}

// The values of "9 p1 v1 p2 v2 …" for the parameters asked, by parameter; a missing one is absent.
std::map<int, TToken> ReadValues(std::string_view answer, const std::vector<int>& parameters) {
  // Tokens 0 and 1 are skipped and the i-th parameter's value is read from token 2+2i, so the
  // answer must list the pairs in the order asked. The parameter numbers in the answer are not
  // checked. For example, asking {8, 32} with answer "9 8 5 32 7" gives 8 → 5 and 32 → 7.
  const auto tokens = Tokens(answer);
  std::map<int, TToken> values;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const std::size_t at = 2 + 2 * i;
    if (at < tokens.size()) values[parameters[i]] = tokens[at];
  }
  return values;
}

std::optional<std::int64_t> Number(const std::map<int, TToken>& values, int parameter) {
  const auto it = values.find(parameter);
  // A quoted token never counts as a number, even when it holds digits.
  if (it == values.end() || it->second.quoted) return std::nullopt;
  return linkcommon::ParseInt64(it->second.text);
}

// The read command of a section: its parameters in the order the device is asked.
std::vector<std::vector<int>> ReadCommands(int section) {
  // Each inner list becomes one "9 …" exchange, so sections 52 and 66 need two. Sections 10 to 29
  // read parameter section+90 (12 reads 102). An unknown section gives no command, and ReadSection
  // then returns empty.
  switch (section) {
    case 1:
    case 50: return {{80}};
    case 2: return {{8, 32, 99}};
    case 3: return {{44, 45, 46, 47}};
    case 5: return {{10, 11, 20, 42, 43, 72, 84, 85}};
    case 6: return {{9, 36, 120}};
    case 31:
    case 61: return {{40}};
    case 32:
    case 62: return {{31, 41}};
    case 33: return {{38, 86}};
    case 34: return {{37, 39, 83, 87, 88, 89, 90}};
    case 36: return {{95, 96, 97}};
    case 40:
    case 70: return {{14, 15}};
    case 41:
    case 71: return {{18, 19}};
    case 42:
    case 74: return {{22, 23, 24}};
    case 43:
    case 75: return {{25, 26, 27, 28, 29, 30}};
    case 45:
    case 81:
    case 82:
    case 83:
    case 84: return {{12, 13}};
    case 46:
    case 86:
    case 87:
    case 88:
    case 89: return {{16, 17}};
    case 52: return {{8, 20, 43, 66, 83}, {9}};
    case 63: return {{46, 47, 48, 49}};
    case 65: return {{81, 82}};
    case 66: return {{46, 47, 48, 49}, {104, 105, 106, 107, 100, 101, 102, 103}};
    case 77: return {{52, 53, 54}};
    case 78: return {{57, 58, 59}};
    case 80: return {{84, 85, 86, 87, 88, 89, 90, 91}};
    case 85: return {{92, 93, 94, 95, 96, 97, 98, 99}};
    default:
      if (section >= 10 && section <= 29) return {{section + 90}};
      return {};
  }
}

std::string Command(const char* code, const std::vector<int>& parameters) {
  std::string command = code;
  // For example, "9" with {8, 32, 99} gives "9 8 32 99".
  for (const int p : parameters) command += " " + std::to_string(p);
  return command;
}

// Days from 2000-01-01 to a civil date.
std::int64_t DaysSince2000(int year, int month, int day) {
  // Years are counted from March so that a leap day falls at the end of a year. 719468 moves the
  // count to 1970-01-01 and 10957 moves it on to 2000-01-01. Traced for 2000-01-01: y=1999, era=4,
  // yoe=399, doy=306, doe=146037, so 584388+146037-719468-10957 = 0.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468 - 10957;
}

void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
  // The inverse of DaysSince2000: days 0 gives z=730425, era=4, doe=146037, yoe=399, doy=306,
  // mp=10, so day 1, month 1 and year 2000.
  const std::int64_t z = days + 10957 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

std::int64_t DateSeconds(const std::string& text) {
  int day = 0, month = 0, year = 0;
  char rest = 0;
  // sscanf returns 4 when any character follows the year, so only exactly "d.m.y" passes. A parse
  // or range failure gives 0, which is also what the first day of 2000 gives.
  if (std::sscanf(text.c_str(), "%d.%d.%d%c", &day, &month, &year, &rest) != 3) return 0;
  if (year < 2000 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
  return DaysSince2000(year, month, day) * 86400;
}

std::int64_t TimeSeconds(std::string text) {
  // "hh:mm" gets ":00" appended, so "12:30" gives 45000. Anything that does not parse gives 0.
  if (std::count(text.begin(), text.end(), ':') == 1) text += ":00";
  int hours = 0, minutes = 0, seconds = 0;
  if (std::sscanf(text.c_str(), "%d:%d:%d", &hours, &minutes, &seconds) != 3) return 0;
  return hours * 3600 + minutes * 60 + seconds;
}

std::string FixedText(const std::string& text, int bytes) {
  // The result is exactly bytes long: longer text is cut and shorter text is padded with NULs.
  std::string field = text.substr(0, static_cast<std::size_t>(bytes));
  field.resize(static_cast<std::size_t>(bytes), '\0');
  return field;
}

void PutText(std::vector<int>& out, const std::string& text, int bytes) {
  // Each byte is pushed as 0–255 through unsigned char, never as a negative number.
  for (const char c : FixedText(text, bytes)) out.push_back(static_cast<unsigned char>(c));
}

// Joins the four parameters first..first+3 with tabs and writes "-1" for a missing one, for
// example "192\t168\t0\t1". This is the same form WriteSection builds to spot unchanged groups.
std::string TabbedGroup(const std::map<int, TToken>& values, int first) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text += '\t';
    const auto it = values.find(first + i);
    text += it == values.end() ? std::string("-1") : it->second.text;
  }
  return text;
}

// The numbers of a data list: -1 for a field that is missing or not a number.
class TDataReader {
 public:
  // Every field is parsed once here. A field that does not parse becomes -1, which Value and Text
  // then treat as invalid.
  explicit TDataReader(std::string_view dataList) {
    for (const auto& field : linkcommon::SplitFields(dataList))
      numbers_.push_back(linkcommon::ParseInt64(Trim(field)).value_or(-1));
  }
  // Past the end of the list, every read yields -1.
  std::int64_t Byte() { return at_ < numbers_.size() ? numbers_[at_++] : -1; }
  // Assembles size bytes little-endian. Any missing or out-of-range byte makes the whole value -1.
  // Sign applies only to 2-byte values, so 254, 255 gives -2 when signed and 65534 when not.
  std::int64_t Value(int size, bool isSigned) {
    std::int64_t value = 0;
    for (int i = 0; i < size; ++i) {
      const std::int64_t b = Byte();
      if (b < 0 || b > 255) return -1;
      value |= b << (8 * i);
    }
    if (isSigned && size == 2 && value >= 32768) value -= 65536;
    return value;
  }
  // Always consumes size bytes, so the fields after it stay aligned. Text stops being kept at the
  // first 0 or invalid byte.
  std::string Text(int size) {
    std::string text;
    bool ended = false;
    for (int i = 0; i < size; ++i) {
      const std::int64_t b = Byte();
      if (b <= 0 || b > 255) ended = true;
      if (!ended) text.push_back(static_cast<char>(b));
    }
    return text;
  }

 private:
  // The parsed fields in list order.
  std::vector<std::int64_t> numbers_;
  // The index of the next field to hand out, which only moves forward.
  std::size_t at_ = 0;
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// "8 <parameter> <length> "<text>"", an empty text as two blanks.
std::string TextWrite(int parameter, const std::string& text) {
  const std::string sent = text.empty() ? std::string("  ") : text;
  // For example, parameter 102 with "AB" gives 8 102 2 "AB". An empty text is sent as two blanks
  // with length 2.
  return "8 " + std::to_string(parameter) + " " + std::to_string(sent.size()) + " " + Quoted(sent);
}

// Writes each parameter and reads them back: 0, 151 for a value that did not take, or 151 when an exchange failed.
int WriteParameters(const std::vector<std::pair<int, std::int64_t>>& values, const TExchange& exchange) {
  // An empty list counts as written without any exchange.
  if (values.empty()) return kWritten;
  std::vector<int> parameters;
  for (const auto& [parameter, value] : values) {
    // Each parameter gets its own exchange. Only failure of the exchange matters here; its answer
    // text is ignored.
    if (!exchange("8 " + std::to_string(parameter) + " " + std::to_string(value))) return kNotTaken;
    parameters.push_back(parameter);
  }
  // All written parameters are read back with a single command.
  const auto answer = exchange(Command("9", parameters));
  if (!answer) return kNotTaken;
  const auto read = ReadValues(*answer, parameters);
  for (const auto& [parameter, value] : values)
    if (Number(read, parameter) != value) return kNotTaken;
  return kWritten;
}

// Each value must be below the one before it: {30, 20, 10} passes, {30, 30, 10} fails, and fewer
// than two values always pass.
bool StrictlyFalling(const std::vector<std::int64_t>& values) {
  for (std::size_t i = 1; i < values.size(); ++i)
    if (!(values[i] < values[i - 1])) return false;
  return true;
}

}  // namespace

TDialogDevice DialogDeviceOf(std::string_view identity) {
  TDialogDevice device;
  // The version is the run of trailing digits and dots, times 100 and rounded, so "PX52 1.23"
  // gives 123. Family and member come from prefixes of the text with blanks removed. An identity
  // that matches no prefix returns the device as default-constructed.
  const std::string trimmed(Trim(identity));
  std::size_t start = trimmed.size();
  while (start > 0 && ((trimmed[start - 1] >= '0' && trimmed[start - 1] <= '9') || trimmed[start - 1] == '.')) --start;
  double version = 0;
  if (start < trimmed.size()) version = std::strtod(trimmed.c_str() + start, nullptr);
  const std::string text = linkcommon::WithoutBlanks(trimmed);
  device.version = static_cast<int>(version * 100.0 + 0.5);
  const auto begins = [&](const char* prefix) { return text.rfind(prefix, 0) == 0; };
  if (begins("LU4") || begins("OQC")) {
    device.family = TFamily::lu4;
    device.member = begins("LU40") ? "LU40" : begins("LU41") ? "LU41" : "LU42";
  } else if (begins("LU6")) {
    device.family = TFamily::lu6;
    // LU6111 must be tested before LU61, because LU61 is a prefix of it. Any other LU6 becomes
    // LU66.
    device.member = begins("LU6111") ? "LU6111" : begins("LU61") ? "LU61" : begins("LU62") ? "LU62" : "LU66";
  } else if (begins("PX5") || begins("OQD")) {
    device.family = TFamily::px5;
    device.member = begins("PX50") ? "PX50" : begins("PX51") ? "PX51" : "PX52";
  }
  return device;
}

int MapSection(const TDialogDevice& device, int section, const TDialogState& state, bool elementList) {
  // Only element lists remap '-' and '.' on LU devices: '-' becomes 100+relayChannel, so channel 3
  // gives 103. ReadSection and WriteSection pass false and get the character unchanged.
  if (IsLu(device) && elementList && (section == '-' || section == '.'))
    return (section == '-' ? 100 : 110) + state.relayChannel;
  // On PX5, 'H' and 'I' select relay limit page 1 or 2 for the current relay channel, in every
  // kind of call.
  if (device.family == TFamily::px5 && (section == 'H' || section == 'I'))
    return RelayLimitPage(section == 'H' ? 1 : 2, state.relayChannel);
  return section;
}

std::string ElementList(const TDialogDevice& device, int section, const TDialogState& state) {
  // LU66 gets no element list at all.
  if (device.family == TFamily::lu6 && device.member == "LU66") return {};
  const int mapped = MapSection(device, section, state, true);
  const auto page = PageOf(device, mapped, state);
  if (!page) return {};
  std::vector<int> list;
  // The title is marked by extra info 1. Notes, inputs and links that follow use their own kinds.
  AddElement(list, page->title, 0, 1);
  for (const int note : page->extraLabels) AddElement(list, note, 0, 0);
  for (const auto& input : page->inputs) {
    switch (input.kind) {
      case TKind::u8: AddElement(list, input.text, 8, 0); break;
      case TKind::u16: AddElement(list, input.text, 9, 0); break;
      case TKind::s16: AddElement(list, input.text, 6, 0); break;
      case TKind::text:
      case TKind::hoursText: AddElement(list, input.text, 3, input.bytes); break;
      case TKind::date: AddElement(list, input.text, 11, 0); break;
      case TKind::time: AddElement(list, input.text, 12, 0); break;
      case TKind::check: AddElement(list, input.text, 13, 0); break;
      case TKind::label: AddElement(list, input.text, 0, 0); break;
      case TKind::combo:
        // A combo's extra info is its item count, and each item follows it as a kind-15 element.
        AddElement(list, input.text, 14, static_cast<int>(input.items.size()));
        for (const int item : input.items) AddElement(list, item, 15, 0);
        break;
    }
  }
  for (const auto& link : page->links) AddElement(list, link.text, link.kind, link.target);
  // A page with a timer gets one element with text 0, kind 17 and extra info 100.
  if (page->timer) AddElement(list, 0, 17, 100);
  // Page 0 gets neither the write element nor the kind-1 element with text 12.
  if (mapped != 0) {
    if (!page->inputs.empty()) AddElement(list, 10, 16, 0);  // write and go back to the settings page
    AddElement(list, 12, 1, 0);
  }
  return Lines(list);
}

std::string OptionList(const TDialogDevice& device, int section, const TDialogState& state) {
  if (device.family == TFamily::none) return {};
  const int mapped = MapSection(device, section, state, true);
  // Page 0 has fixed masks: LU devices and other families use different ones.
  if (mapped == 0) return ListOf(IsLu(device) ? "0 15 0 0" : "254 0 0 0");
  if (device.family == TFamily::px5 && mapped == 65) {
    // The analog mode chooses the mask, and any mode other than 1 or 2 uses "0 240 0 ".
    const char* mask = state.analogMode == 1 ? "0 192 0 " : state.analogMode == 2 ? "0 48 0 " : "0 240 0 ";
    return ListOf(mask);
  }
  if (device.family == TFamily::px5 && (mapped == 80 || mapped == 85)) {
    const int channel = state.relayChannel;
    // For example, channel 3 gives 222, 3, 0, 0. Channels above 8 give only two numbers, and
    // channels 0 and 4 fall to "122 7 0 0 ".
    const char* mask = channel == 1 || channel == 5   ? "246 6 0 0 "
                       : channel == 2 || channel == 6 ? "238 5 0 0 "
                       : channel == 3                 ? "222 3 0 0 "
                       : channel == 7                 ? "66 0 0 0 "
                       : channel == 8                 ? "98 4 0 0 "
                       : channel > 8                  ? "0 0 "
                                                      : "122 7 0 0 ";
    return ListOf(mask);
  }
  return ListOf("0 0 ");
}

std::string RangeList(const TDialogDevice& device, int section, const TDialogState& state) {
  const int mapped = MapSection(device, section, state, true);
  const auto page = PageOf(device, mapped, state);
  if (!page) return {};
  // Only u8, u16 and s16 inputs contribute, each with minimum, maximum and fallback in its own
  // size. For example, a u16 with 0, 1000, 10 gives 0,0, 232,3, 10,0.
  std::vector<int> bytes;
  for (const auto& input : page->inputs) {
    int size = 0;
    switch (input.kind) {
      case TKind::u8: size = 1; break;
      case TKind::u16:
      case TKind::s16: size = 2; break;
      default: continue;
    }
    PutValue(bytes, input.minimum, size);
    PutValue(bytes, input.maximum, size);
    PutValue(bytes, input.fallback, size);
  }
  return Lines(bytes);
}

std::string ReadSection(const TDialogDevice& device, int section, TDialogState& state, const TExchange& exchange) {
  const int mapped = MapSection(device, section, state, false);
  // The terminal page is served from state without any exchange: 64 command bytes, then 185 answer
  // bytes.
  if ((IsLu(device) && mapped == 7) || (device.family == TFamily::px5 && mapped == 53)) {
    std::vector<int> bytes;
    PutText(bytes, state.terminalCommand, 64);
    PutText(bytes, state.terminalAnswer, 185);
    return Lines(bytes);
  }
  const auto page = PageOf(device, mapped, state);
  if (!page) return {};
  const auto inputs = DataInputs(*page);
  std::vector<int> bytes;
  if (IsLu(device) && mapped == 35) {
    // The LU clock page reads with "10". Token 1 is the date, and the tokens after it are joined
    // into the time, so a time split by blanks is put back together.
    const auto answer = exchange("10");
    if (!answer) return {};
    std::string rest = *answer + " ";
    const auto tokens = Tokens(rest);
    const std::string date = tokens.size() > 1 ? tokens[1].text : "";
    std::string time;
    for (std::size_t i = 2; i < tokens.size(); ++i) time += tokens[i].text;
    PutValue(bytes, DateSeconds(date), 4);
    PutValue(bytes, TimeSeconds(time), 4);
    return Lines(bytes);
  }
  const auto commands = ReadCommands(mapped);
  if (commands.empty()) return {};
  // Values from all commands of a section are merged by parameter.
  std::map<int, TToken> values;
  std::map<int, std::string> texts;  // a text value is the first quoted text of its answer
  for (const auto& parameters : commands) {
    const auto answer = exchange(Command("9", parameters));
    if (!answer) return {};
    for (auto& [parameter, value] : ReadValues(*answer, parameters)) values[parameter] = value;
    for (const auto& token : Tokens(*answer)) {
      if (!token.quoted) continue;
      // The first quoted text of an answer is given to every parameter of that command.
      for (const int parameter : parameters) texts[parameter] = token.text;
      break;
    }
  }
  // Any missing text or number aborts with an empty result, so a partly filled byte list is never
  // returned.
  for (const auto& input : inputs) {
    if (input.kind == TKind::text) {
      const auto it = texts.find(input.parameter);
      if (it == texts.end()) return {};
      PutText(bytes, it->second, input.bytes);
      continue;
    }
    const auto number = Number(values, input.parameter);
    if (input.kind == TKind::hoursText) {
      if (!number) return {};
      PutText(bytes, std::to_string(*number), input.bytes);
      continue;
    }
    if (!number) return {};
    // The input's offset is subtracted here, and WriteSection adds it back. Pages 77 and 78
    // replace this with the raw value divided by 100.
    std::int64_t value = *number - input.offset;
    if (device.family == TFamily::px5 && (mapped == 77 || mapped == 78)) value = *number / 100;
    // Maps the device's format number to a combo index. In mode 2, raw 13 becomes 11 and then 10;
    // in mode 0, raw 12 becomes 0 and raw 5 becomes 4. WriteSection reverses this.
    if (device.family == TFamily::px5 && mapped == 65 && input.kind == TKind::combo) {
      if (state.analogMode == 0 && value > 9) value = 0;
      else if (state.analogMode == 1 && value > 11) value = 0;
      else if (state.analogMode == 2 && value > 11) value -= 2;
      if (value > 0) value -= 1;
    }
    PutValue(bytes, value, DataSize(input));
  }
  // These state updates happen only after a complete read. MapSection, OptionList and WriteSection
  // use them.
  if (mapped == 52) state.analogMode = static_cast<int>(Number(values, 66).value_or(0));
  if (mapped == 40 || mapped == 70) state.relayChannel = static_cast<int>(Number(values, 15).value_or(0));
  if (mapped == 41 || mapped == 71) state.relayChannel = static_cast<int>(Number(values, 19).value_or(0));
  if (mapped == 31 || mapped == 61) state.m3Standard = Number(values, 40).value_or(0) != 0;
  if (mapped == 32 || mapped == 62) state.m4Standard = Number(values, 41).value_or(0) != 0;
  // Network groups are kept as tab-joined text so that WriteSection can skip groups that have not
  // changed.
  if (mapped == 63 || mapped == 66) state.ipAddress = TabbedGroup(values, 46);
  if (mapped == 66) {
    state.netMask = TabbedGroup(values, 104);
    state.gateway = TabbedGroup(values, 100);
  }
  return Lines(bytes);
}

int WriteSection(const TDialogDevice& device, int section, std::string_view dataList, TDialogState& state,
                 const TExchange& exchange) {
  const int mapped = MapSection(device, section, state, false);
  // The data list is the same byte-per-field form that ReadSection produces.
  TDataReader reader(linkcommon::NormaliseSeparators(dataList));
  if ((IsLu(device) && mapped == 7) || (device.family == TFamily::px5 && mapped == 53)) {
    std::string command;
    // All 64 bytes are consumed. Bytes that are 0 or invalid are dropped rather than ending the
    // command.
    for (int i = 0; i < 64; ++i) {
      const std::int64_t b = reader.Byte();
      if (b > 0 && b <= 255) command.push_back(static_cast<char>(b));
    }
    // An empty command only clears the stored answer.
    if (command.empty()) {
      state.terminalAnswer.clear();
      return kWritten;
    }
    state.terminalCommand = command.substr(0, 64);
    const auto answer = exchange(command);
    // A failed exchange still returns written, with an empty answer. The answer is trimmed and cut
    // to 185 bytes to fit the read layout.
    state.terminalAnswer = answer ? std::string(Trim(*answer)).substr(0, 185) : std::string();
    return kWritten;
  }
  const auto page = PageOf(device, mapped, state);
  if (!page) return kInvalidParameter;
  const auto inputs = DataInputs(*page);
  if (IsLu(device) && mapped == 35) {
    // Both are 4-byte unsigned values. Days come from date/86400, hours wrap at 24 and seconds are
    // dropped, so 86400 and 45000 give "7 02.01.2000 12:30".
    const std::int64_t date = reader.Value(4, false);
    const std::int64_t time = reader.Value(4, false);
    if (date < 0 || time < 0) return kInvalidParameter;
    int year = 0, month = 0, day = 0;
    CivilFromDays(date / 86400, year, month, day);
    char text[48];
    std::snprintf(text, sizeof text, "7 %02d.%02d.%04d %02d:%02d", day, month, year, static_cast<int>(time / 3600 % 24),
                  static_cast<int>(time / 60 % 60));
    return exchange(text) ? kWritten : kNotTaken;
  }
  // The values of the inputs in page order.
  std::vector<std::int64_t> values;
  // Text inputs get a placeholder value of 0, and other inputs an empty text, so both vectors stay
  // indexed like inputs.
  std::vector<std::string> texts;
  for (const auto& input : inputs) {
    if (input.kind == TKind::text || input.kind == TKind::hoursText) {
      texts.push_back(reader.Text(input.bytes));
      values.push_back(0);
    } else {
      texts.emplace_back();
      values.push_back(reader.Value(DataSize(input), input.kind == TKind::s16));
    }
  }
  // A negative value other than s16 means a missing or invalid byte. For s16, -1 cannot be told
  // apart from that, so it is not checked.
  for (std::size_t i = 0; i < values.size(); ++i)
    if (inputs[i].kind != TKind::s16 && values[i] < 0) return kInvalidParameter;

  // Limit rules.
  if ((mapped == 42 || mapped == 74) && state.m3Standard && !StrictlyFalling({values[0], values[1], values[2]}))
    return kNotFallingC0C2;
  // Values 0–2 are lower limits and 3–5 the matching upper limits. Each lower must be below its
  // upper, and under m4Standard each group of three must also fall.
  if (mapped == 43 || mapped == 75) {
    for (int i = 0; i < 3; ++i)
      if (!(values[static_cast<std::size_t>(i)] < values[static_cast<std::size_t>(i + 3)])) return kLowerNotBelowUpper;
    if (state.m4Standard &&
        (!StrictlyFalling({values[0], values[1], values[2]}) || !StrictlyFalling({values[3], values[4], values[5]})))
      return kLimitsNotFalling;
  }
  // Two-value pages need the first value below the second.
  if ((mapped == 45 || mapped == 46 || (mapped >= 81 && mapped <= 84) || (mapped >= 86 && mapped <= 89)) &&
      !(values[0] < values[1]))
    return kLowerNotBelowUpperOne;

  std::vector<std::pair<int, std::int64_t>> writes;
  // Values 0–3 are lower limits and 4–7 upper limits, and the relay channel picks which pairs
  // count. Channel 2 checks values[2] < values[6] and writes only inputs 2 and 6; channel 8 also
  // needs both groups of three to fall.
  if (mapped == 80 || mapped == 85) {
    const int channel = state.relayChannel;
    std::vector<int> pairs;
    if (channel == 0 || channel == 4) pairs = {0};
    else if (channel == 1 || channel == 5) pairs = {1};
    else if (channel == 2 || channel == 6) pairs = {2};
    else if (channel == 3) pairs = {3};
    else if (channel == 7) pairs = {0, 1, 2, 3};
    else if (channel == 8) pairs = {0, 1, 2};
    else return kInvalidParameter;
    for (const int p : pairs)
      if (!(values[static_cast<std::size_t>(p)] < values[static_cast<std::size_t>(p + 4)]))
        return pairs.size() == 1 ? kLowerNotBelowUpperOne : channel == 8 ? kLimitsNotFalling : kLowerNotBelowUpper;
    if (channel == 8 && (!StrictlyFalling({values[0], values[1], values[2]}) ||
                         !StrictlyFalling({values[4], values[5], values[6]})))
      return kLimitsNotFalling;
    for (const int p : pairs) {
      writes.emplace_back(inputs[static_cast<std::size_t>(p)].parameter, values[static_cast<std::size_t>(p)]);
      writes.emplace_back(inputs[static_cast<std::size_t>(p + 4)].parameter,
                          values[static_cast<std::size_t>(p + 4)]);
    }
    return WriteParameters(writes, exchange);
  }
  // Text pages write parameter mapped+90, the one ReadCommands reads, with the first text.
  if (mapped >= 10 && mapped <= 29) return exchange(TextWrite(mapped + 90, texts[0])) ? kWritten : kNotTaken;
  if (mapped == 65) {
    // Reverses the read mapping: in mode 2, combo 10 becomes 11 and then 13. A "16" is sent only
    // after the format write succeeds.
    std::int64_t format = values[1] + 1;
    if (state.analogMode == 2 && format > 9) format += 2;
    const std::string command = "8 81 " + std::to_string(texts[0].size()) + " " + Quoted(texts[0]) + " 82 " +
                                std::to_string(format);
    if (!exchange(command)) return kNotTaken;
    return exchange("16") ? kWritten : kNotTaken;
  }
  if (mapped == 63 || mapped == 66) {
    const std::array<std::pair<int, std::string*>, 3> groups{
        {{46, &state.ipAddress}, {104, &state.netMask}, {100, &state.gateway}}};
    // Page 63 writes only the IP group. Page 66 also writes mask and gateway, four parameters
    // each, starting at 104 and 100.
    for (std::size_t g = 0; g < (mapped == 66 ? 3u : 1u); ++g) {
      std::vector<std::pair<int, std::int64_t>> group;
      std::string text;
      for (int i = 0; i < 4; ++i) {
        const std::int64_t value = values[g * 4 + static_cast<std::size_t>(i)];
        group.emplace_back(groups[g].first + i, value);
        text += (i > 0 ? "\t" : "") + std::to_string(value);
      }
      // A group equal to the cached text is skipped. The cache is updated only after the read-back
      // matches, so a failed group is tried again next time.
      if (linkcommon::EqualsIgnoringCase(text, *groups[g].second)) continue;
      const int result = WriteParameters(group, exchange);
      if (result != kWritten) return result;
      *groups[g].second = text;
    }
    return kWritten;
  }
  if (mapped == 52) {
    // Page 52's text input, fourth from the end, goes out as parameter 9 before the numeric
    // writes.
    if (!exchange(TextWrite(9, texts[inputs.size() - 4]))) return kNotTaken;
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto& input = inputs[i];
    // Inputs with a negative parameter and text inputs are not part of the numeric writes.
    if (input.parameter < 0 || input.kind == TKind::text || input.kind == TKind::hoursText) continue;
    // The offset removed by ReadSection is added back, and pages 77 and 78 multiply by 100
    // instead.
    std::int64_t value = values[i] + input.offset;
    if (mapped == 77 || mapped == 78) value = values[i] * 100;
    writes.emplace_back(input.parameter, value);
  }
  const int result = WriteParameters(writes, exchange);
  // State follows the values sent even when the write was not taken.
  if (mapped == 52) state.analogMode = static_cast<int>(values.back());
  if (mapped == 31 || mapped == 61) state.m3Standard = values[0] != 0;
  if (mapped == 32 || mapped == 62) state.m4Standard = values[0] != 0;
  // After a successful numeric write, pages 77 and 78 also send their text as parameter 54 or 59.
  // The result of that exchange does not change the return value.
  if (result == kWritten && (mapped == 77 || mapped == 78))
    exchange(TextWrite(mapped == 77 ? 54 : 59, texts[0]));
  return result;
}

}  // namespace tcplink::pxtcp
