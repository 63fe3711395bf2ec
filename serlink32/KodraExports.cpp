// The KODRA exports: one command of the particle counters' command set per
// export, in the KODRA frame on a serial port, under the call pattern of every
// device export (auto-open and close, err, trace). Requests and the number
// codec are shared with the network library (linkcommon). Each export's trace
// ends with its name and "func_answer=" and its result.

#include <algorithm>

#include "linkcommon/KodraNumber.h"
#include "linkcommon/LinkText.h"
#include "serlink32/ExportFrame.h"
#include "serlink32/serlink32.h"

namespace {

using namespace serlink;
namespace le = linkcommon;
namespace kodra = linkcommon::kodra;
using Answer = std::span<const std::uint8_t>;

// Passed to kodra::DropWords together with the value text of a measuring-value or part-log answer.
constexpr std::size_t kDroppedValues = 5;
// The values of a measuring-value or part-log answer start at its fourth byte.
constexpr std::size_t kFirstValueOffset = 3;

// One exchange. Requests carry sub-code 1, measuring values 3. A failed
// exchange reports its code (or failureCode), a short answer shortCode.
std::optional<Answer> Exchange(TExportCall& call, std::int32_t address, kodra::Request request,
                               std::size_t minimum = 0, int failureCode = 0, int shortCode = le::errReceive) {
  // Every function except measuring values is forced to sub-code 1, whatever the request builder
  // set; measuring-value requests keep the sub-code their builder chose.
  if (request.function != kodra::fnMeasuringValues) request.subCode = 1;
  // Only the low byte of the address goes out: for example, 0x1234 is sent as 0x34.
  const auto answer =
      call.Kodra(static_cast<std::uint8_t>(address & 0xFF), request.function, request.subCode, request.payload);
  // A failureCode of 0 means the exchange's own code is reported. Values passes errInvalidParam,
  // so any failed exchange there is reported as errInvalidParam instead.
  if (answer.code != excOk) {
    call.SetError(failureCode != 0 ? failureCode : answer.code);
    return std::nullopt;
  }
  // The minimum protects the fixed offsets that callers read afterwards. ChannelNumber reads three
  // bytes from offset 3, so it asks for 6.
  if (answer.payload.size() < minimum) {
    call.SetError(shortCode);
    return std::nullopt;
  }
  return answer.payload;
}

// The tab separates the export's name from its result in the trace line.
void TraceAnswer(const char* name, const std::string& result) {
  Ports().Trace().Add(std::string(name) + "\tfunc_answer=" + result);
}

// The result stays 0 when the port is not ready or the body throws, because RunCall turns the
// exception into errReceive. The trace line is added in both cases. An exception outside RunCall,
// such as one from the TExportCall constructor, is caught by Exported: it returns 0 and sets err
// to errReceive.
template <typename Body>
std::int32_t NumberCall(const char* name, std::int32_t port, std::int32_t* err, Body&& body) {
  return Exported<std::int32_t>(err, 0, [&] {
    std::int32_t result = 0;
    TExportCall call(name, port, err);
    RunCall(call, [&] { result = body(call); });
    TraceAnswer(name, std::to_string(result));
    return result;
  });
}

// A text result; after an error the text of its code.
template <typename Body>
const char* TextCall(const char* name, std::int32_t port, std::int32_t* err, Body&& body) {
  // ExportedText hands the finished text to Ports().Result and returns what that gives. After an
  // exception it returns "".
  return ExportedText(err, [&] {
    std::string text;
    TExportCall call(name, port, err);
    RunCall(call, [&] { text = body(call); });
    // After any error, partial text from the body is discarded and replaced by the error state
    // text. The caller therefore gets either a whole result or the error's text, and the trace
    // shows the same.
    if (call.Error() != le::errNone) text = le::ErrorStateText(call.Error());
    TraceAnswer(name, text);
    return text;
  });
}

// A command counts as done when the exchange succeeds with an answer of any length (the minimum is
// 0). Otherwise it returns 0, and err holds the exchange's code.
std::int32_t Command(const char* name, std::int32_t port, std::int32_t address, std::int32_t* err,
                     const kodra::Request& request) {
  return NumberCall(name, port, err, [&](TExportCall& call) { return Exchange(call, address, request) ? 1 : 0; });
}

// The value is a 24-bit number read from answer bytes 3 to 5, which is why 6 bytes are required. A
// failed or short answer yields 0.
std::int32_t ChannelNumber(const char* name, std::int32_t port, std::int32_t address, std::uint8_t function,
                           std::uint8_t channel, std::int32_t* err) {
  return NumberCall(name, port, err, [&](TExportCall& call) -> std::int32_t {
    const auto answer = Exchange(call, address, kodra::ChannelRequest(function, channel), 6);
    return answer ? static_cast<std::int32_t>(kodra::U24At(*answer, 3)) : 0;
  });
}

// Measuring values and part logs; selectors out of range send nothing.
const char* Values(const char* name, std::int32_t port, std::int32_t address,
                   const std::optional<kodra::Request>& request, std::int32_t* err) {
  // A missing request means the builder refused the selectors. RefuseCall then sets err to
  // errInvalidParam and traces the refusal without creating a TExportCall, so no port is opened.
  // The returned text is the error's text.
  if (!request) {
    return Exported<const char*>(err, "", [&] {
      RefuseCall(name, port, err, le::errInvalidParam);
      return Ports().Result(le::ErrorStateText(le::errInvalidParam));
    });
  }
  return TextCall(name, port, err, [&](TExportCall& call) -> std::string {
    // Both a failed exchange and an answer with no bytes are reported as errInvalidParam rather
    // than the exchange's own code.
    const auto answer = Exchange(call, address, *request, 1, le::errInvalidParam, le::errInvalidParam);
    if (!answer) return {};
    return kodra::DropWords(kodra::ValueText(*answer, kFirstValueOffset), kDroppedValues);
  });
}

// A shared answer check as this library reports it: 2 short, 6 another number.
bool Checked(TExportCall& call, kodra::AnswerCheck check) {
  if (check == kodra::AnswerCheck::ok) return true;
  call.SetError(check == kodra::AnswerCheck::tooShort ? le::errReceive : le::errInvalidChannelIndex);
  return false;
}

}  // namespace

extern "C" {

// Zero bytes are skipped anywhere in the answer, not treated as a terminator: an answer of 'A', 0,
// 'B' gives "AB". A failed exchange leaves the identity empty, and TextCall replaces it with the
// error's text.
const char* SearchOneDevice_KODRA(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return TextCall("SearchOneDevice_KODRA", port, err, [&](TExportCall& call) -> std::string {
    const auto answer = Exchange(call, address, kodra::SearchRequest());
    std::string identity;
    if (answer)
      for (std::uint8_t value : *answer)
        if (value != 0) identity.push_back(static_cast<char>(value));
    return identity;
  });
}

// Only the first two payload bytes of the request are compared with the first two answer bytes.
// The minimum of 3 guarantees that the answer holds them.
std::int32_t LoopBack_KODRA(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return NumberCall("LoopBack_KODRA", port, err, [&](TExportCall& call) {
    const auto request = kodra::LoopBackRequest();
    const auto answer = Exchange(call, address, request, 3);
    return answer && std::equal(request.payload.begin(), request.payload.begin() + 2, answer->begin()) ? 1 : 0;
  });
}

// The elapsed time is the 24-bit value from answer bytes 3 to 5.
std::int32_t GetElapsedTime_ms_KODRA(std::int32_t port, std::int32_t address, std::uint8_t channel,
                                     std::int32_t* err) {
  return ChannelNumber("GetElapsedTime_ms_KODRA", port, address, kodra::fnElapsedTime, channel, err);
}

// MeasuringValuesRequest returns nothing for selectors it refuses, and Values then answers without
// touching the port.
const char* GetMeasuringValues_KODRA(std::int32_t port, std::int32_t address, std::uint8_t b, std::uint8_t c,
                                     std::uint8_t d, std::int32_t* err) {
  return Values("GetMeasuringValues_KODRA", port, address, kodra::MeasuringValuesRequest(b, c, d), err);
}

const char* GetPartLog_KODRA(std::int32_t port, std::int32_t address, std::uint8_t s1, std::uint8_t s2,
                             std::uint8_t s3, std::uint8_t s4, std::int32_t* err) {
  return Values("GetPartLog_KODRA", port, address, kodra::PartLogRequest(s1, s2, s3, s4), err);
}

// The mode is the 24-bit value from answer bytes 3 to 5.
std::int32_t GetMeasMode_KODRA(std::int32_t port, std::int32_t address, std::uint8_t channel, std::int32_t* err) {
  return ChannelNumber("GetMeasMode_KODRA", port, address, kodra::fnGetMeasMode, channel, err);
}

// Succeeds on any successful exchange; the answer's content is not inspected.
std::int32_t SetMeasMode_KODRA(std::int32_t port, std::int32_t address, std::uint8_t channel, std::uint8_t mode,
                               std::int32_t* err) {
  return Command("SetMeasMode_KODRA", port, address, err, kodra::SetMeasModeRequest(channel, mode));
}

std::int32_t StartMeasuring_KODRA(std::int32_t port, std::int32_t address, std::uint8_t channel, std::int32_t* err) {
  return Command("StartMeasuring_KODRA", port, address, err, kodra::ChannelRequest(kodra::fnStartMeasuring, channel));
}

std::int32_t StopMeasuring_KODRA(std::int32_t port, std::int32_t address, std::uint8_t channel, std::int32_t* err) {
  return Command("StopMeasuring_KODRA", port, address, err, kodra::ChannelRequest(kodra::fnStopMeasuring, channel));
}

// The state is the 24-bit value from answer bytes 3 to 5.
std::int32_t GetMeasState_KODRA(std::int32_t port, std::int32_t address, std::uint8_t channel, std::int32_t* err) {
  return ChannelNumber("GetMeasState_KODRA", port, address, kodra::fnMeasState, channel, err);
}

// The integer arguments become doubles so that they pass through the shared number codec in the
// order index, value1, value2, value3.
std::int32_t SetMeasParam_KODRA(std::int32_t port, std::int32_t address, std::int32_t index, std::int32_t value1,
                                std::int32_t value2, std::int32_t value3, std::int32_t* err) {
  return Command("SetMeasParam_KODRA", port, address, err,
                 kodra::NumbersRequest(kodra::fnSetMeasParam, {static_cast<double>(index), static_cast<double>(value1),
                                                               static_cast<double>(value2),
                                                               static_cast<double>(value3)}));
}

// The outputs are written only after the answer has passed ReadMeasParams. After a failure they
// keep whatever the caller put there, and the export returns 0.
std::int32_t GetMeasParam_KODRA(std::int32_t port, std::int32_t address, std::int32_t index, std::int32_t* value1,
                                std::int32_t* value2, std::int32_t* value3, std::int32_t* err) {
  return NumberCall("GetMeasParam_KODRA", port, err, [&](TExportCall& call) {
    const auto answer =
        Exchange(call, address, kodra::NumbersRequest(kodra::fnGetMeasParam, {static_cast<double>(index)}));
    kodra::MeasParams params;
    if (!answer || !Checked(call, kodra::ReadMeasParams(*answer, params))) return 0;
    le::SetIfGiven(value1, params.values[0]);
    le::SetIfGiven(value2, params.values[1]);
    le::SetIfGiven(value3, params.values[2]);
    return 1;
  });
}

// The device must echo the whole request payload. Using the payload size as the minimum keeps
// std::equal inside the answer.
std::int32_t SetDefPara_KODRA(std::int32_t port, std::int32_t address, std::int32_t bits, std::int32_t* err) {
  return NumberCall("SetDefPara_KODRA", port, err, [&](TExportCall& call) {
    const auto request = kodra::DefParaRequest(bits);
    const auto answer = Exchange(call, address, request, request.payload.size());
    return answer && std::equal(request.payload.begin(), request.payload.end(), answer->begin()) ? 1 : 0;
  });
}

// Output and state are turned into doubles and sent ahead of the two values in one number request.
std::int32_t SetDOUT_KODRA(std::int32_t port, std::int32_t address, std::int32_t output, std::int32_t state,
                           double value1, double value2, std::int32_t* err) {
  return Command("SetDOUT_KODRA", port, address, err,
                 kodra::NumbersRequest(kodra::fnSetDout,
                                       {static_cast<double>(output), static_cast<double>(state), value1, value2}));
}

// The asked input is passed to ReadDigitalInput as well, so an answer about another input fails
// the check. Checked reports that as errInvalidChannelIndex, and the outputs are left untouched.
std::int32_t GetDIN_KODRA(std::int32_t port, std::int32_t address, std::int32_t input, double* value1,
                          double* value2, std::int32_t* count1, std::int32_t* count2, std::int32_t* err) {
  return NumberCall("GetDIN_KODRA", port, err, [&](TExportCall& call) {
    const auto answer = Exchange(call, address, kodra::NumbersRequest(kodra::fnGetDin, {static_cast<double>(input)}));
    kodra::DigitalInput read;
    if (!answer || !Checked(call, kodra::ReadDigitalInput(*answer, input, read))) return 0;
    le::SetIfGiven(value1, read.value1);
    le::SetIfGiven(value2, read.value2);
    le::SetIfGiven(count1, read.count1);
    le::SetIfGiven(count2, read.count2);
    return 1;
  });
}

// The current read back into taken is discarded; only the check of the answer decides whether 1 is
// returned.
std::int32_t SetIOUT_KODRA(std::int32_t port, std::int32_t address, std::int32_t output, double current,
                           std::int32_t* err) {
  return NumberCall("SetIOUT_KODRA", port, err, [&](TExportCall& call) {
    const auto answer =
        Exchange(call, address, kodra::NumbersRequest(kodra::fnSetIout, {static_cast<double>(output), current}));
    double taken = 0;
    return answer && Checked(call, kodra::ReadCurrentOutput(*answer, output, taken)) ? 1 : 0;
  });
}

// As in GetDIN, the channel goes into the answer check, and the flow is written only after that
// check succeeds.
std::int32_t GetCtrlCurrentFlow_KODRA(std::int32_t port, std::int32_t address, std::int32_t channel, double* flow,
                                      std::int32_t* err) {
  return NumberCall("GetCtrlCurrentFlow_KODRA", port, err, [&](TExportCall& call) {
    const auto answer =
        Exchange(call, address, kodra::NumbersRequest(kodra::fnCtrlCurrentFlow, {static_cast<double>(channel)}));
    double read = 0;
    if (!answer || !Checked(call, kodra::ReadCurrentFlow(*answer, channel, read))) return 0;
    le::SetIfGiven(flow, read);
    return 1;
  });
}

// A failed exchange returns empty text, which TextCall then replaces with the error's text.
const char* GetIpPara_KODRA(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return TextCall("GetIpPara_KODRA", port, err, [&](TExportCall& call) -> std::string {
    const auto answer = Exchange(call, address, kodra::GetIpParaRequest());
    return answer ? kodra::IpSettingsText(*answer) : std::string();
  });
}

// A null settings pointer is sent as empty settings rather than refused.
std::int32_t SetIpPara_KODRA(std::int32_t port, std::int32_t address, const char* settings, std::int32_t* err) {
  return Command("SetIpPara_KODRA", port, address, err, kodra::SetIpParaRequest(settings != nullptr ? settings : ""));
}

}  // extern "C"
