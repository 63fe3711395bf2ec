// The KODRA exports over TCP: one command of the particle counters' command
// set per export, each in a KODRA frame behind the TCP header. The requests
// and number codec are shared with the serial library (linkcommon); here the
// answers are checked and turned into results and error codes.

#include <algorithm>

#include "linkcommon/KodraNumber.h"
#include "linkcommon/LinkText.h"
#include "tcplink32/ExportFrame.h"
#include "tcplink32/tcplink32.h"

namespace {

using namespace tcplink;
namespace le = linkcommon;
namespace kodra = linkcommon::kodra;
using Bytes = std::vector<std::uint8_t>;

// Number of leading words DropWords removes from a value text when an export asks for it.
constexpr std::size_t kDroppedValues = 5;

// One exchange; a failed one reports `failureCode`, an answer shorter than
// `minimum` bytes reports `shortCode`.
std::optional<Bytes> Exchange(TRequest& rq, TQlxTpConnector& connector, const kodra::Request& request,
                              std::size_t minimum = 0, int failureCode = le::errNoConnection,
                              int shortCode = le::errNoConnection) {
  // An empty optional from KodraExchange counts as a failed exchange; a present answer is only
  // checked against `minimum`, and its contents are left to the caller.
  auto answer = connector.KodraExchange(request.function, request.subCode, request.Length(), request.payload);
  if (!answer) {
    rq.SetError(failureCode);
    return std::nullopt;
  }
  if (answer->size() < minimum) {
    rq.SetError(shortCode);
    return std::nullopt;
  }
  return answer;
}

// Two layers: UnderRule gives 0 when there is no connection and turns an exception inside the body
// into errNoConnection on the request; Guarded catches anything thrown while TRequest is built or
// destroyed and reports the same code with 0.
template <typename Body>
std::int32_t NumberExport(const char* name, const char* host, std::int32_t port, std::int32_t* err, Body&& body) {
  return Guarded<std::int32_t>(err, le::errNoConnection, 0,
                               [&] { return UnderRule<std::int32_t>(name, host, port, err, 0, body); });
}

// TextExport copies the body's string into the table's result buffer, so the pointer handed out
// belongs to the table and stays valid until the next text export.
template <typename Body>
const char* TextExportUnderRule(const char* name, const char* host, std::int32_t port, std::int32_t* err,
                                Body&& body) {
  return TextExport(err, [&] { return UnderRule<std::string>(name, host, port, err, {}, body); });
}

// A command whose only answer is its success.
std::int32_t Command(const char* name, const char* host, std::int32_t port, std::int32_t* err,
                     const kodra::Request& request) {
  // Success is 1 whenever an answer arrived; with minimum 0 even an empty answer counts.
  return NumberExport(name, host, port, err,
                      [&](TRequest& rq, TQlxTpConnector& c) { return Exchange(rq, c, request) ? 1 : 0; });
}

// Answer bytes 3..5 of a channel command.
std::int32_t ChannelNumber(const char* name, const char* host, std::int32_t port, std::uint8_t function,
                           std::uint8_t channel, std::int32_t* err) {
  // At least 6 bytes are required so the 24-bit value at offset 3 lies inside the answer; a
  // shorter one gives 0 and errNoConnection.
  return NumberExport(name, host, port, err, [&](TRequest& rq, TQlxTpConnector& c) -> std::int32_t {
    const auto answer = Exchange(rq, c, kodra::ChannelRequest(function, channel), 6);
    return answer ? static_cast<std::int32_t>(kodra::U24At(*answer, 3)) : 0;
  });
}

// Measuring values and part logs: nothing is sent for selectors out of range.
const char* Values(const char* name, const char* host, std::int32_t port, const std::optional<kodra::Request>& request,
                   bool dropFirst, std::int32_t* err) {
  // An empty request means the builder rejected the selectors: RefuseRequest writes the trace and
  // sets errInvalidParam without opening a connection, and the empty result is still stored so the
  // caller gets a valid pointer.
  if (!request) {
    RefuseRequest(name, host, err, le::errInvalidParam);
    return Connections().Result({});
  }
  return TextExportUnderRule(name, host, port, err, [&](TRequest& rq, TQlxTpConnector& c) -> std::string {
    // Here a failed and an empty exchange both report errInvalidParam instead of the default
    // errNoConnection.
    const auto answer = Exchange(rq, c, *request, 1, le::errInvalidParam, le::errInvalidParam);
    if (!answer) return {};
    const std::string text = kodra::ValueText(*answer);
    return dropFirst ? kodra::DropWords(text, kDroppedValues) : text;
  });
}

// A shared answer check as this library reports it: 32 short, 38 another number.
bool Checked(TRequest& rq, kodra::AnswerCheck check, int shortCode = le::errNoConnection) {
  // tooShort maps to shortCode; every other check result that is not ok maps to
  // errInvalidChannelNumber.
  if (check == kodra::AnswerCheck::ok) return true;
  rq.SetError(check == kodra::AnswerCheck::tooShort ? shortCode : le::errInvalidChannelNumber);
  return false;
}

}  // namespace

extern "C" {

// Returns 1 when the answer starts with the bytes sent, otherwise the first three answer bytes as
// one 24-bit number; the minimum of 3 keeps U24At inside the answer.
std::int32_t LoopBack_KODRA_TCP(const char* host, std::int32_t port, std::int32_t* err) {
  return NumberExport("LoopBack_KODRA_TCP", host, port, err, [&](TRequest& rq, TQlxTpConnector& c) -> std::int32_t {
    const auto request = kodra::LoopBackRequest();
    const auto answer = Exchange(rq, c, request, 3);
    if (!answer) return 0;
    if (std::equal(request.payload.begin(), request.payload.end(), answer->begin())) return 1;
    return static_cast<std::int32_t>(kodra::U24At(*answer, 0));
  });
}

// The answer is read as text up to its first zero byte, or as a whole when it has none.
const char* SearchOneDevice_KODRA_TCP(const char* host, std::int32_t port, std::int32_t* err) {
  return TextExportUnderRule("SearchOneDevice_KODRA_TCP", host, port, err,
                             [&](TRequest& rq, TQlxTpConnector& c) -> std::string {
                               const auto answer = Exchange(rq, c, kodra::SearchRequest(), 1);
                               if (!answer) return {};
                               const auto zero = std::find(answer->begin(), answer->end(), 0);
                               return std::string(answer->begin(), zero);
                             });
}

std::int32_t GetElapsedTime_ms_KODRA_TCP(const char* host, std::int32_t port, std::uint8_t channel,
                                         std::int32_t* err) {
  return ChannelNumber("GetElapsedTime_ms_KODRA_TCP", host, port, kodra::fnElapsedTime, channel, err);
}

const char* GetPartLog_KODRA_TCP(const char* host, std::int32_t port, std::uint8_t s1, std::uint8_t s2,
                                 std::uint8_t s3, std::uint8_t s4, std::int32_t* err) {
  // Part logs drop their leading values; the builder gives nothing for selectors it rejects, which
  // Values turns into a refusal before connecting.
  return Values("GetPartLog_KODRA_TCP", host, port, kodra::PartLogRequest(s1, s2, s3, s4), true, err);
}

const char* GetMeasuringValues_KODRA_TCP(const char* host, std::int32_t port, std::uint8_t b, std::uint8_t c,
                                         std::uint8_t d, std::int32_t* err) {
  // Measuring values also drop their leading words.
  return Values("GetMeasuringValues_KODRA_TCP", host, port, kodra::MeasuringValuesRequest(b, c, d), true, err);
}

const char* GetMeasuringValuesAndState_KODRA_TCP(const char* host, std::int32_t port, std::uint8_t b,
                                                 std::uint8_t c, std::uint8_t d, std::int32_t* err) {
  // Same request as GetMeasuringValues_KODRA_TCP, but dropFirst false keeps every word of the
  // value text, including the leading ones the plain export drops.
  return Values("GetMeasuringValuesAndState_KODRA_TCP", host, port, kodra::MeasuringValuesRequest(b, c, d), false,
                err);
}

std::int32_t GetMeasParam_KODRA_TCP(const char* host, std::int32_t port, std::int32_t index, std::int32_t* value1,
                                    std::int32_t* value2, std::int32_t* value3, std::int32_t* err) {
  return NumberExport("GetMeasParam_KODRA_TCP", host, port, err, [&](TRequest& rq, TQlxTpConnector& c) {
    // The index is sent as a number through the shared codec; a short answer reports
    // errInvalidParam and any other failed check errInvalidChannelNumber.
    const auto answer = Exchange(rq, c, kodra::NumbersRequest(kodra::fnGetMeasParam, {static_cast<double>(index)}));
    kodra::MeasParams params;
    if (!answer || !Checked(rq, kodra::ReadMeasParams(*answer, params), le::errInvalidParam)) return 0;
    // Outputs are written only after the answer passed its check.
    le::SetIfGiven(value1, params.values[0]);
    le::SetIfGiven(value2, params.values[1]);
    le::SetIfGiven(value3, params.values[2]);
    return 1;
  });
}

std::int32_t SetMeasParam_KODRA_TCP(const char* host, std::int32_t port, std::int32_t index, std::int32_t value1,
                                    std::int32_t value2, std::int32_t value3, std::int32_t* err) {
  // All four integers go out as doubles in one numbers request; success means an answer arrived.
  return Command("SetMeasParam_KODRA_TCP", host, port, err,
                 kodra::NumbersRequest(kodra::fnSetMeasParam, {static_cast<double>(index), static_cast<double>(value1),
                                                               static_cast<double>(value2),
                                                               static_cast<double>(value3)}));
}

std::int32_t GetMeasMode_KODRA_TCP(const char* host, std::int32_t port, std::uint8_t channel, std::int32_t* err) {
  return ChannelNumber("GetMeasMode_KODRA_TCP", host, port, kodra::fnGetMeasMode, channel, err);
}

std::int32_t SetMeasMode_KODRA_TCP(const char* host, std::int32_t port, std::uint8_t channel, std::uint8_t mode,
                                   std::int32_t* err) {
  // The channel and mode go to a dedicated request builder; success is any answer.
  return Command("SetMeasMode_KODRA_TCP", host, port, err, kodra::SetMeasModeRequest(channel, mode));
}

std::int32_t StartMeasuring_KODRA_TCP(const char* host, std::int32_t port, std::uint8_t channel, std::int32_t* err) {
  // Start and stop share the channel request with different function codes and report only that an
  // answer arrived.
  return Command("StartMeasuring_KODRA_TCP", host, port, err,
                 kodra::ChannelRequest(kodra::fnStartMeasuring, channel));
}

std::int32_t StopMeasuring_KODRA_TCP(const char* host, std::int32_t port, std::uint8_t channel, std::int32_t* err) {
  return Command("StopMeasuring_KODRA_TCP", host, port, err, kodra::ChannelRequest(kodra::fnStopMeasuring, channel));
}

std::int32_t GetMeasState_KODRA_TCP(const char* host, std::int32_t port, std::uint8_t channel, std::int32_t* err) {
  return ChannelNumber("GetMeasState_KODRA_TCP", host, port, kodra::fnMeasState, channel, err);
}

const char* GetIpPara_KODRA_TCP(const char* host, std::int32_t port, std::int32_t* err) {
  return TextExportUnderRule("GetIpPara_KODRA_TCP", host, port, err,
                             [&](TRequest& rq, TQlxTpConnector& c) -> std::string {
                               const auto answer = Exchange(rq, c, kodra::GetIpParaRequest(), 1);
                               return answer ? kodra::IpSettingsText(*answer) : std::string();
                             });
}

std::int32_t SetIpPara_KODRA_TCP(const char* host, std::int32_t port, const char* settings, std::int32_t* err) {
  // A null settings text is sent as empty text instead of being refused.
  return Command("SetIpPara_KODRA_TCP", host, port, err,
                 kodra::SetIpParaRequest(settings != nullptr ? settings : ""));
}

std::int32_t SetDOUT_KODRA_TCP(const char* host, std::int32_t port, std::int32_t output, std::int32_t state,
                               double value1, double value2, std::int32_t* err) {
  return Command("SetDOUT_KODRA_TCP", host, port, err,
                 kodra::NumbersRequest(kodra::fnSetDout,
                                       {static_cast<double>(output), static_cast<double>(state), value1, value2}));
}

std::int32_t GetDIN_KODRA_TCP(const char* host, std::int32_t port, std::int32_t input, double* value1,
                              double* value2, std::int32_t* count1, std::int32_t* count2, std::int32_t* err) {
  return NumberExport("GetDIN_KODRA_TCP", host, port, err, [&](TRequest& rq, TQlxTpConnector& c) {
    const auto answer = Exchange(rq, c, kodra::NumbersRequest(kodra::fnGetDin, {static_cast<double>(input)}));
    kodra::DigitalInput read;
    // The requested input number is passed to the check along with the answer; a short answer
    // keeps the default errNoConnection.
    if (!answer || !Checked(rq, kodra::ReadDigitalInput(*answer, input, read))) return 0;
    le::SetIfGiven(count1, read.count1);
    le::SetIfGiven(count2, read.count2);
    le::SetIfGiven(value1, read.value1);
    le::SetIfGiven(value2, read.value2);
    return 1;
  });
}

std::int32_t GetCtrlCurrentFlow_KODRA_TCP(const char* host, std::int32_t port, std::int32_t channel, double* flow,
                                          std::int32_t* err) {
  return NumberExport("GetCtrlCurrentFlow_KODRA_TCP", host, port, err, [&](TRequest& rq, TQlxTpConnector& c) {
    const auto answer =
        Exchange(rq, c, kodra::NumbersRequest(kodra::fnCtrlCurrentFlow, {static_cast<double>(channel)}));
    double read = 0;
    // As with the digital input, the channel goes to the check, and flow is written only when it
    // passes.
    if (!answer || !Checked(rq, kodra::ReadCurrentFlow(*answer, channel, read))) return 0;
    le::SetIfGiven(flow, read);
    return 1;
  });
}

std::int32_t SetIOUT_KODRA_TCP(const char* host, std::int32_t port, std::int32_t output, double* current,
                               std::int32_t* err) {
  return NumberExport("SetIOUT_KODRA_TCP", host, port, err, [&](TRequest& rq, TQlxTpConnector& c) {
    // current is both input and output: the value it holds is sent, and on success it is
    // overwritten with the value read back; a null pointer sends 0.
    const double asked = current != nullptr ? *current : 0.0;
    const auto answer = Exchange(rq, c, kodra::NumbersRequest(kodra::fnSetIout, {static_cast<double>(output), asked}));
    double taken = 0;
    if (!answer || !Checked(rq, kodra::ReadCurrentOutput(*answer, output, taken))) return 0;
    le::SetIfGiven(current, taken);
    return 1;
  });
}

std::int32_t SetDefPara_KODRA_TCP(const char* host, std::int32_t port, std::int32_t bits, std::int32_t* err) {
  return NumberExport("SetDefPara_KODRA_TCP", host, port, err, [&](TRequest& rq, TQlxTpConnector& c) {
    const auto request = kodra::DefParaRequest(bits);
    // The minimum equals the payload length, so the comparison only reads answer bytes that exist;
    // success is an echo of the whole payload.
    const auto answer = Exchange(rq, c, request, request.payload.size());
    return answer && std::equal(request.payload.begin(), request.payload.end(), answer->begin()) ? 1 : 0;
  });
}

}  // extern "C"
