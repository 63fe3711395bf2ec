/*
 * Converts between doubles and the four-byte KODRA number, and turns numbers and IP settings to
 * and from text. It also builds the Request for each command and reads the answer layouts the
 * libraries share. Requests carry sub-code 3 with three-byte selector groups, sub-code 65 with
 * KODRA numbers, or sub-code 1 for search, loop-back and IP settings. Each answer reader checks
 * the length first, then, where the answer repeats a channel or input number, that this number
 * matches. It writes its out-parameter only after both checks, so on tooShort or otherNumber the
 * out-parameter is left unchanged.
 */
#include "linkcommon/KodraNumber.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "linkcommon/LinkText.h"

namespace linkcommon::kodra {
namespace {

// The value is M * 2^(E - 127 - 23); for example M = 0x400000 (2^22) with E = 128 gives 2^22 *
// 2^-22 = 1.
constexpr int kMantissaBits = 23;
constexpr int kExponentBias = 127;
// This mantissa is written together with exponent 255 for infinity and for values above the range.
constexpr std::uint32_t kLargestMantissa = 0xFFFFFF;
constexpr std::uint8_t kSubCodeChannel = 3;
constexpr std::uint8_t kSubCodeNumbers = 65;
constexpr std::size_t kIpSettingsCount = 12;

// Each selector becomes the three-byte group selector, 0, 0, so {1, 2} gives 1 0 0 2 0 0.
std::vector<std::uint8_t> Selectors(std::initializer_list<std::uint8_t> selectors) {
  std::vector<std::uint8_t> payload;
  for (std::uint8_t selector : selectors) payload.insert(payload.end(), {selector, 0, 0});
  return payload;
}

bool Binary(std::uint8_t value) { return value <= 1; }

}  // namespace

double DecodeNumber(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kNumberSize) return 0.0;
  const std::uint32_t mantissa = U24At(bytes, 0);
  // Only the first four bytes are read, so a longer span decodes its leading number.
  return std::ldexp(static_cast<double>(mantissa), static_cast<int>(bytes[3]) - kExponentBias - kMantissaBits);
}

NumberBytes EncodeNumber(double value) {
  // NaN fails every comparison, so this test catches it along with zero and negative values.
  if (!(value > 0.0)) return {0, 0, 0, 0};  // zero, negative and NaN
  int exponent = 0;
  // Infinity skips frexp and is clamped below. A finite value gives 0.5 <= fraction < 1: for 1.0
  // the fraction is 0.5 with exponent 1, so M = 0x400000 and E = 128.
  const double fraction = std::isinf(value) ? 1.0 : std::frexp(value, &exponent);
  std::uint32_t mantissa = static_cast<std::uint32_t>(std::floor(fraction * (1 << kMantissaBits)));
  int biased = exponent + kExponentBias;
  if (std::isinf(value) || biased > 255) {
    mantissa = kLargestMantissa;
    biased = 255;
  }
  // A value too small for exponent 0 becomes zero, so the exponent byte does not wrap.
  if (biased < 0) return {0, 0, 0, 0};
  return {static_cast<std::uint8_t>(mantissa & 0xFF), static_cast<std::uint8_t>((mantissa >> 8) & 0xFF),
          static_cast<std::uint8_t>((mantissa >> 16) & 0xFF), static_cast<std::uint8_t>(biased)};
}

std::vector<std::uint8_t> EncodeNumbers(std::initializer_list<double> values) {
  std::vector<std::uint8_t> bytes;
  for (double value : values) {
    const auto number = EncodeNumber(value);
    bytes.insert(bytes.end(), number.begin(), number.end());
  }
  return bytes;
}

std::string FormatNumber(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  if (result.ec != std::errc()) return "0";
  return std::string(buffer, result.ptr);
}

std::string ValueText(std::span<const std::uint8_t> bytes, std::size_t first) {
  std::string text;
  // Ten bytes read from offset 0 give two numbers; the last two bytes are left out.
  for (std::size_t offset = first; offset + kNumberSize <= bytes.size(); offset += kNumberSize) {
    text += FormatNumber(DecodeNumber(bytes.subspan(offset, kNumberSize)));
    text.push_back(' ');
  }
  return text;
}

std::string DropWords(std::string_view text, std::size_t count) {
  std::string_view rest = Trim(text);
  // The loop stops early when the text runs out, and the result is then empty.
  for (std::size_t i = 0; i < count && !rest.empty(); ++i) {
    const auto blank = rest.find(' ');
    rest = blank == std::string_view::npos ? std::string_view{} : Trim(rest.substr(blank + 1));
  }
  return std::string(rest);
}

std::uint32_t U24At(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (offset + 3 > bytes.size()) return 0;
  return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16);
}

std::int32_t RoundedAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (offset + kNumberSize > bytes.size()) return 0;
  const double value = std::round(DecodeNumber(bytes.subspan(offset, kNumberSize)));
  constexpr double kLargest = std::numeric_limits<std::int32_t>::max();
  // Decoded numbers are never negative, so only the upper end needs clamping; anything at or above
  // the int32 maximum becomes that maximum.
  return value >= kLargest ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(value);
}

std::string IpSettingsText(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text += std::to_string(bytes[i]);
    // Twelve bytes give "a.b.c.d m.m.m.m g.g.g.g ", which ends in a blank.
    text.push_back(i % 4 == 3 ? ' ' : '.');
  }
  return text;
}

std::array<std::uint8_t, 12> ParseIpSettings(std::string_view text) {
  std::array<std::uint8_t, kIpSettingsCount> bytes{};
  std::size_t position = 0;
  for (std::size_t i = 0; i < kIpSettingsCount; ++i) {
    const bool last = i + 1 == kIpSettingsCount;
    const char terminator = i % 4 == 3 ? ' ' : '.';
    // Items 1 to 3 of each group end at '.', the fourth at a blank, and the twelfth takes the rest
    // of the text. The min keeps the search start in range once position has passed the end.
    std::size_t end = last ? text.size() : text.find(terminator, std::min(position, text.size()));
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = position < end ? text.substr(position, end - position) : std::string_view{};
    // Only the low byte is kept, so 300 becomes 44. An item for which ParseInt64 gives no value
    // becomes 0.
    bytes[i] = static_cast<std::uint8_t>(ParseInt64(item).value_or(0) & 0xFF);
    position = end + 1;
  }
  return bytes;
}

Request SearchRequest() { return Request{fnSearch, 1, {}}; }

Request LoopBackRequest() {
  // Three bytes: the pattern's low byte, its high byte, then 0.
  return Request{fnLoopBack, 1,
                 {static_cast<std::uint8_t>(kLoopBackPattern & 0xFF), static_cast<std::uint8_t>(kLoopBackPattern >> 8), 0}};
}

Request ChannelRequest(std::uint8_t function, std::uint8_t channel) {
  return Request{function, kSubCodeChannel, Selectors({channel})};
}

Request SetMeasModeRequest(std::uint8_t channel, std::uint8_t mode) {
  return Request{fnSetMeasMode, kSubCodeChannel, Selectors({channel, mode})};
}

std::optional<Request> MeasuringValuesRequest(std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  if (!Binary(b) || !Binary(c) || d > 2) return std::nullopt;
  return Request{fnMeasuringValues, kSubCodeChannel, Selectors({b, c, d})};
}

std::optional<Request> PartLogRequest(std::uint8_t s1, std::uint8_t s2, std::uint8_t s3, std::uint8_t s4) {
  // Only s1 and s2 are range-checked; s3 and s4 go out as given.
  if (!Binary(s1) || !Binary(s2)) return std::nullopt;
  return Request{fnPartLog, kSubCodeChannel, Selectors({s1, s2, s3, s4})};
}

Request NumbersRequest(std::uint8_t function, std::initializer_list<double> numbers) {
  return Request{function, kSubCodeNumbers, EncodeNumbers(numbers)};
}

Request DefParaRequest(std::int32_t bits) {
  Request request{fnSetDefPara, kSubCodeChannel, {}};
  // Each of bits 0..2 adds one three-byte group, so the payload is always nine bytes; bits = 5
  // gives confirmation, 0 0 0, confirmation.
  for (int bit = 0; bit < 3; ++bit) {
    if ((bits >> bit) & 1)
      request.payload.insert(request.payload.end(), kDefParaConfirmation.begin(), kDefParaConfirmation.end());
    else
      request.payload.insert(request.payload.end(), {0, 0, 0});
  }
  return request;
}

Request GetIpParaRequest() { return Request{fnGetIpPara, 1, {}}; }

Request SetIpParaRequest(std::string_view settings) {
  const auto bytes = ParseIpSettings(settings);
  return Request{fnSetIpPara, 1, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

AnswerCheck ReadMeasParams(std::span<const std::uint8_t> answer, MeasParams& params) {
  if (answer.size() < 16) return AnswerCheck::tooShort;
  // Bytes 0..3 are not read; the three values sit at offsets 4, 8 and 12.
  for (std::size_t i = 0; i < 3; ++i) params.values[i] = RoundedAt(answer, 4 + 4 * i);
  return AnswerCheck::ok;
}

AnswerCheck ReadDigitalInput(std::span<const std::uint8_t> answer, std::int32_t input, DigitalInput& result) {
  if (answer.size() < 20) return AnswerCheck::tooShort;
  // The answer's first number, once rounded, must name the input asked for; otherwise otherNumber
  // tells the caller the answer belongs to another input.
  if (RoundedAt(answer, 0) != input) return AnswerCheck::otherNumber;
  result.count1 = RoundedAt(answer, 4);
  result.count2 = RoundedAt(answer, 8);
  result.value1 = DecodeNumber(answer.subspan(12));
  result.value2 = DecodeNumber(answer.subspan(16));
  return AnswerCheck::ok;
}

AnswerCheck ReadCurrentFlow(std::span<const std::uint8_t> answer, std::int32_t channel, double& flow) {
  if (answer.size() < 8) return AnswerCheck::tooShort;
  if (RoundedAt(answer, 0) != channel) return AnswerCheck::otherNumber;
  flow = DecodeNumber(answer.subspan(4));
  return AnswerCheck::ok;
}

AnswerCheck ReadCurrentOutput(std::span<const std::uint8_t> answer, std::int32_t output, double& current) {
  if (answer.size() < 8) return AnswerCheck::tooShort;
  // Unlike the other readers, this one compares the raw byte 0, not a KODRA number.
  if (static_cast<std::int32_t>(answer[0]) != output) return AnswerCheck::otherNumber;
  current = DecodeNumber(answer.subspan(4));
  return AnswerCheck::ok;
}

}  // namespace linkcommon::kodra
