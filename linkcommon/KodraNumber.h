#pragma once
// The KODRA number (a 24-bit mantissa and an exponent byte) and what both link
// libraries and the simulator build from it: value texts, the IP settings text
// and the requests of the KODRA command set. Pure functions, no I/O.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace linkcommon::kodra {

inline constexpr std::size_t kNumberSize = 4;
using NumberBytes = std::array<std::uint8_t, kNumberSize>;

// Bytes 0..2 the mantissa M (little-endian), byte 3 the exponent E:
// M / 2^23 * 2^(E - 127). Fewer than four bytes decode as 0.
double DecodeNumber(std::span<const std::uint8_t> bytes);
// x = m * 2^e with 0.5 <= m < 1, M = floor(m * 2^23), E = e + 127; 0 is four
// zero bytes. The format has no sign: negative values and NaN are written as
// 0; values beyond its range take the largest number.
NumberBytes EncodeNumber(double value);
// The numbers one after the other, four bytes each.
std::vector<std::uint8_t> EncodeNumbers(std::initializer_list<double> values);

// Shortest general form with up to 15 significant digits ("1", "0.5", "1e+20").
std::string FormatNumber(double value);
// Every whole group of four bytes from `first` on, decoded and written each
// with a blank after it; a trailing part shorter than four bytes is left out.
std::string ValueText(std::span<const std::uint8_t> bytes, std::size_t first = 0);
// The text without its first `count` blank-separated words, trimmed.
std::string DropWords(std::string_view text, std::size_t count);

// Three bytes little-endian from `offset`; 0 when the bytes are not there.
std::uint32_t U24At(std::span<const std::uint8_t> bytes, std::size_t offset);
// A KODRA number from `offset`, rounded to an integer (0 when missing).
std::int32_t RoundedAt(std::span<const std::uint8_t> bytes, std::size_t offset);

// IP settings: every byte in decimal, followed by "." and, every fourth, by a blank.
std::string IpSettingsText(std::span<const std::uint8_t> bytes);
// "a.b.c.d m.m.m.m g.g.g.g": twelve numbers, each taken as one byte (0 when not a number).
std::array<std::uint8_t, 12> ParseIpSettings(std::string_view text);

enum Function : std::uint8_t {
  fnSearch = 2,
  fnElapsedTime = 65,
  fnMeasuringValues = 66,
  fnPartLog = 67,
  fnGetMeasMode = 80,
  fnSetMeasMode = 81,
  fnStartMeasuring = 82,
  fnStopMeasuring = 83,
  fnMeasState = 84,
  fnSetMeasParam = 98,
  fnGetMeasParam = 99,
  fnSetDefPara = 111,
  fnSetDout = 114,
  fnGetDin = 115,
  fnSetIout = 116,
  fnCtrlCurrentFlow = 123,
  fnSetIpPara = 144,
  fnGetIpPara = 145,
  fnLoopBack = 254,
};

// The device's link-test pattern, sent low byte first and answered unchanged.
inline constexpr std::uint16_t kLoopBackPattern = 0xA55A;
// What the device expects for each parameter set to be restored (bits 0..2).
inline constexpr std::array<std::uint8_t, 3> kDefParaConfirmation{0x44, 0x45, 0x46};

struct Request {
  std::uint8_t function = 0;
  std::uint8_t subCode = 1;
  std::vector<std::uint8_t> payload;
  // The length field: the six data-header bytes plus the payload.
  std::uint16_t Length() const { return static_cast<std::uint16_t>(payload.size() + 6); }
};

Request SearchRequest();
Request LoopBackRequest();
// channel, 0, 0 with sub-code 3 (elapsed time, modes, start, stop, state).
Request ChannelRequest(std::uint8_t function, std::uint8_t channel);
Request SetMeasModeRequest(std::uint8_t channel, std::uint8_t mode);
// b, c (0 or 1) and d (0..2); nothing for selectors out of range.
std::optional<Request> MeasuringValuesRequest(std::uint8_t b, std::uint8_t c, std::uint8_t d);
// s1, s2 (0 or 1), s3, s4; nothing for selectors out of range.
std::optional<Request> PartLogRequest(std::uint8_t s1, std::uint8_t s2, std::uint8_t s3, std::uint8_t s4);
// The given numbers as KODRA numbers, sub-code 65.
Request NumbersRequest(std::uint8_t function, std::initializer_list<double> numbers);
// Bits 0..2: the confirmation code or three zero bytes each, sub-code 3.
Request DefParaRequest(std::int32_t bits);
Request GetIpParaRequest();
Request SetIpParaRequest(std::string_view settings);

// Answer layouts the libraries share.
enum class AnswerCheck { ok, tooShort, otherNumber };

// Bytes 4..7, 8..11 and 12..15, rounded.
struct MeasParams {
  std::array<std::int32_t, 3> values{};
};
AnswerCheck ReadMeasParams(std::span<const std::uint8_t> answer, MeasParams& params);

// A digital input: bytes 0..3 repeat its number; 4..7 and 8..11 are counts
// (rounded), 12..15 and 16..19 values.
struct DigitalInput {
  double value1 = 0;
  double value2 = 0;
  std::int32_t count1 = 0;
  std::int32_t count2 = 0;
};
AnswerCheck ReadDigitalInput(std::span<const std::uint8_t> answer, std::int32_t input, DigitalInput& result);

// The controlled flow: bytes 0..3 repeat the channel, 4..7 the flow.
AnswerCheck ReadCurrentFlow(std::span<const std::uint8_t> answer, std::int32_t channel, double& flow);

// A current output: byte 0 is the output number, 4..7 the current it took.
AnswerCheck ReadCurrentOutput(std::span<const std::uint8_t> answer, std::int32_t output, double& current);

}  // namespace linkcommon::kodra
