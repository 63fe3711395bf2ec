// The connection exports, the KTP device functions and the raw text exchanges.
// Each request runs inside the connection rule (TRequest) and turns one or
// more KTP transactions into the line texts the serial library returns.

#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "tcplink32/CommThread.h"
#include "tcplink32/AnswerDecoders.h"
#include "linkcommon/DeviceParams.h"
#include "linkcommon/LogCodec.h"
#include "tcplink32/ExportFrame.h"
#include "linkcommon/LinkText.h"
#include "linkcommon/QlxInfoBlock.h"
#include "linkcommon/QlxMeasuringValues.h"
#include "linkcommon/QlxTcpFrame.h"
#include "tcplink32/tcplink32.h"


namespace {

using namespace tcplink;
namespace le = linkcommon;
namespace qlx = linkcommon::qlx;
using Bytes = std::vector<std::uint8_t>;
using Answer = std::span<const std::uint8_t>;

// Returned by GetDLLVersion_KTP as a number; GetDLLVersionText_KTP returns the text form.
constexpr double kVersion = 1.96;
constexpr const char* kVersionText = "V01.96 20.09.2024";
constexpr int kIdentificationTimeoutMs = 5000;
constexpr int kThroughputTimeoutMs = 10000;
constexpr int kLogTimeoutMs = 5000;
// Identity text is cut to this many characters after trimming.
constexpr std::size_t kIdentityMax = 14;
// Bytes per hex line when a log header answer is split.
constexpr std::size_t kLogLineBytes = 1024;
// GetDeviceLogDataBlock_KTP stops adding records once the text plus three characters per record
// byte would reach this.
constexpr std::size_t kLogResultChars = 1024;
// Largest size of the transmit log, in characters.
constexpr std::size_t kTransmitLogLimit = 1048576;
// Largest item count SetDataList_KTP and EraseDeviceLogs_KTP accept.
constexpr std::int64_t kMaxListValues = 1048570;
// How long PassIdleGate waits for a busy connector.
constexpr auto kIdleGate = std::chrono::milliseconds(1000);

// Service numbers sent in KTP requests; 256 carries a whole QLX frame through to the sensor bus.
enum Service : std::int32_t {
  svcIdentification = 0,
  svcInfoBlock = 2,
  svcMeasuringValues = 3,
  svcLogDirectory = 4,
  svcLogContents = 6,
  svcEraseLogs = 8,
  svcDeviceText = 10,
  svcReadDataList = 11,
  svcWriteDataList = 14,
  svcBusAddress = 18,
  svcThroughput = 19,
  svcPassQlxFrame = 256,
};

// One KTP request; a failed transaction reports 32 and gives an empty answer.
std::optional<Bytes> Ktp(TRequest& request, TQlxTpMasterConnector& connector, Service service, const Bytes& data) {
  // Success is judged only by the connector being back in idle after the request; the answer is
  // copied out of the span Request returned.
  const auto answer = connector.Request(service, data);
  if (connector.State() != TConnectorState::idle) {
    request.SetError(le::errNoConnection);
    return std::nullopt;
  }
  return Bytes(answer.begin(), answer.end());
}

// The read time-out of a request's exchanges, set back to the default at the end.
class TReadTimeout {
 public:
  // Every return path of an export body, exceptions included, puts the read time-out back to
  // kDefaultReadTimeoutMs through the destructor.
  TReadTimeout(TQlxTpConnector& connector, int milliseconds) : connector_(connector) {
    connector_.SetReadTimeout(milliseconds);
  }
  ~TReadTimeout() { connector_.SetReadTimeout(kDefaultReadTimeoutMs); }
  TReadTimeout(const TReadTimeout&) = delete;
  TReadTimeout& operator=(const TReadTimeout&) = delete;

 private:
  TQlxTpConnector& connector_;
};

struct TIdentification {
  std::string identity;
  std::int32_t state = 0;
  std::int32_t code = 0;
  std::string stateText;
};

// Layout as read here: 16 bytes of identity text, state at 16, code at 18, state-text length at
// 20, text from 22. Missing fields read as 0 through U16At and the text is clipped to the bytes
// present; for example length 40 in a 30-byte answer gives 8 characters.
TIdentification DecodeIdentification(Answer answer) {
  TIdentification id;
  const auto identity = answer.first(std::min<std::size_t>(answer.size(), 16));
  id.identity = le::TrimCopy(qlx::FixedText(identity, identity.size())).substr(0, kIdentityMax);
  id.state = U16At(answer, 16);
  id.code = U16At(answer, 18);
  const std::size_t length = U16At(answer, 20);
  if (answer.size() > 22) {
    const auto text = answer.subspan(22, std::min(length, answer.size() - 22));
    id.stateText = qlx::FixedText(text, text.size());
  }
  return id;
}

std::optional<TIdentification> ReadIdentification(TRequest& request, TQlxTpMasterConnector& connector) {
  const auto answer = Ktp(request, connector, svcIdentification, {});
  if (!answer) return std::nullopt;
  auto id = DecodeIdentification(*answer);
  // Fewer than three identity characters counts as no device answering, reported as
  // errNoConnection.
  if (id.identity.size() < 3) {
    request.SetError(le::errNoConnection);
    return std::nullopt;
  }
  return id;
}

// '+' or a lower-case letter; the RM6000 exports refuse other bus addresses before connecting.
bool IsGatewayAddressCharacter(std::int32_t c) { return c == '+' || (c >= 'a' && c <= 'z'); }

// A QLX request frame passed to the sensor bus with service 256.
std::optional<Bytes> PassQlxFrame(TRequest& request, TQlxTpMasterConnector& connector, std::int32_t address,
                                  std::uint8_t command, const Bytes& data) {
  // The address is cut to one byte; callers have already checked it.
  const auto frame = le::qlxtcp::EncodeRequest(static_cast<std::uint8_t>(address), command, data);
  return Ktp(request, connector, svcPassQlxFrame, frame);
}

// Local wall time as HH:MM:SS:mmm, with the milliseconds after a colon; localtime_r is the POSIX
// re-entrant form.
std::string TimeOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d:%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis));
  return text;
}

// The transmit log keeps its newest megabyte: it is never cleared otherwise.
void AppendTransmitLog(const std::string& text) {
  auto& log = Connections().TransmitLog();
  log += text;
  // Trimming from the front keeps the newest characters; for example 1048580 characters lose the
  // oldest 4.
  if (log.size() > kTransmitLogLimit) log.erase(0, log.size() - kTransmitLogLimit);
}


// Shared by the raw text exports: keepOpen leaves a connection this request opened in the table, a
// timeoutMs above 0 sets the read time-out for the exchange, logged writes command and answer to
// the transmit log, and http picks the HTTP exchange.
std::string TextExchangeExport(const char* name, const char* host, std::int32_t port, const char* text,
                               std::int32_t* err, int timeoutMs, bool keepOpen, bool logged, bool http) {
  return UnderRule<std::string>(name, host, port, err, {}, [&](TRequest& request, TQlxTpMasterConnector& connector) {
    if (keepOpen) request.KeepOpen();
    if (timeoutMs > 0) connector.SetReadTimeout(timeoutMs);
    const std::string sent = text != nullptr ? text : "";
    if (logged)
      AppendTransmitLog(TimeOfDay() + "\t" + request.Host() + ":" + std::to_string(request.Port()) + " Cmd=[" + sent +
                        "]\r\n");
    std::string answer;
    // A connector still busy after the gate, or in any other non-idle state, gets errNoDeviceFound
    // and no exchange; the answer is then logged as empty.
    if (!PassIdleGate(connector)) {
      request.SetError(le::errNoDeviceFound);
    } else {
      answer = http ? connector.HttpTextExchange(sent) : connector.TextExchange(sent);
      // An answer of fewer than two characters counts as no device, but it is still returned and
      // logged.
      if (answer.size() < 2) request.SetError(le::errNoDeviceFound);
    }
    if (logged) AppendTransmitLog(TimeOfDay() + "\tAnsw=[" + answer + "] ");
    return answer;
  });
}

}  // namespace

namespace tcplink {

// Polls every 10 ms for up to a second; only a busy state is waited out, so any other non-idle
// state fails at once.
bool PassIdleGate(TQlxTpConnector& connector) {
  const auto deadline = std::chrono::steady_clock::now() + kIdleGate;
  while (connector.State() == TConnectorState::busy && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return connector.State() == TConnectorState::idle;
}

}  // namespace tcplink

extern "C" {

// ---- Connections, versions, error texts ----

void OpenConnection_KTP(const char* host, std::int32_t port, std::int32_t* err) {
  // Runs outside TRequest, so the connection stays open after the call; the trace holds only this
  // open's lines and is flushed with its code.
  Guarded<int>(err, le::errNoConnection, 0, [&] {
    SetOut(err, 0);
    Connections().Trace().Clear();
    SetOut(err, Connections().Open(host != nullptr ? host : "", port));
    Connections().Trace().Flush("OpenConnection_KTP", err != nullptr ? *err : 0);
    return 0;
  });
}

void CloseConnection_KTP(const char* host, std::int32_t* err) {
  // Fallback code 0: even an exception reports success to the caller.
  Guarded<int>(err, 0, 0, [&] {
    SetOut(err, 0);
    Connections().Close(host != nullptr ? host : "");
    return 0;
  });
}

void CloseAllConnections_KTP(void) {
  Guarded<int>(nullptr, 0, 0, [&] {
    Connections().CloseAll();
    return 0;
  });
}

// Not under TRequest, so it never opens a connection; a dead one found here is freed.
std::int32_t IsConnectionOpened_KTP(const char* host, std::int32_t port) {
  return Guarded<std::int32_t>(nullptr, 0, 0,
                               [&] { return Connections().IsOpened(host != nullptr ? host : "", port) ? 1 : 0; });
}

const char* GetErrorStateText_KTP(std::int32_t code) {
  return TextExport(nullptr, [&] {
    // Codes outside 0..kLastErrorCode show the text of errProtocolTcp.
    const int shown = code >= 0 && code <= le::kLastErrorCode ? code : le::errProtocolTcp;
    return le::ErrorStateText(shown);
  });
}

double GetDLLVersion_KTP(void) { return kVersion; }

const char* GetDLLVersionText_KTP(void) { return kVersionText; }

// ---- Identification, info block, measuring values ----

const char* SearchOneDevice_KTP(const char* host, std::int32_t port, std::int32_t* err) {
  return TextExport(err, [&] {
    return UnderRule<std::string>("SearchOneDevice_KTP", host, port, err, {}, [&](TRequest& rq, auto& connector) {
      TReadTimeout timeout(connector, kIdentificationTimeoutMs);
      const auto answer = Ktp(rq, connector, svcIdentification, {});
      if (!answer) return std::string();
      auto id = DecodeIdentification(*answer);
      // Unlike ReadIdentification, a short identity here reports errInvalidSensorInfo but still
      // returns the identity text that was read.
      if (id.identity.size() < 3) rq.SetError(le::errInvalidSensorInfo);
      return id.identity;
    });
  });
}

const char* GetDeviceState_KTP(const char* host, std::int32_t port, std::int32_t* state, std::int32_t* code,
                               std::int32_t* err) {
  // Outputs are zeroed before anything can fail, so a refused or failed request leaves 0 in them.
  SetOut(state, 0);
  SetOut(code, 0);
  return TextExport(err, [&] {
    return UnderRule<std::string>("GetDeviceState_KTP", host, port, err, {}, [&](TRequest& rq, auto& connector) {
      TReadTimeout timeout(connector, kIdentificationTimeoutMs);
      const auto id = ReadIdentification(rq, connector);
      if (!id) return std::string();
      SetOut(state, id->state);
      SetOut(code, id->code);
      return id->stateText;
    });
  });
}

const char* GetDeviceFullInfo_KTP(const char* host, std::int32_t port, std::int32_t* err) {
  return TextExport(err, [&] {
    return UnderRule<std::string>("GetDeviceFullInfo_KTP", host, port, err, {}, [&](TRequest& rq, auto& connector) {
      TReadTimeout timeout(connector, kIdentificationTimeoutMs);
      const auto id = ReadIdentification(rq, connector);
      if (!id) return std::string();
      // A second transaction on the same connection: the identification gives the identity text,
      // the info block the rest that FormatFullInfo formats.
      const auto block = Ktp(rq, connector, svcInfoBlock, {});
      if (!block) return std::string();
      const std::string identityLine = le::TrimCopy(id->identity) + le::kFieldSeparator;
      const std::string text = qlx::FormatFullInfo(id->identity, *block);
      const bool smart = !block->empty() && (*block)[0] == qlx::kSmartSensorClass;
      // The result is refused unless the block's first byte marks a smart sensor and the formatted
      // text runs at least 32 characters past the identity line.
      if (!smart || text.size() < identityLine.size() + 32) {
        rq.SetError(le::errInvalidSensorInfo);
        return std::string();
      }
      return text;
    });
  });
}

}  // extern "C"

namespace {

std::string MeasuringValues(const char* name, const char* host, std::int32_t port, const char* maskText,
                            std::int32_t* state, std::int32_t* code, std::int32_t* err, bool withState) {
  return UnderRule<std::string>(name, host, port, err, {}, [&](TRequest& rq, TQlxTpMasterConnector& connector) {
    std::string stateText;
    if (withState) {
      TReadTimeout timeout(connector, kIdentificationTimeoutMs);
      const auto id = ReadIdentification(rq, connector);
      if (!id) return std::string();
      SetOut(state, id->state);
      SetOut(code, id->code);
      stateText = id->stateText;
    }
    const auto mask = qlx::ParseChannelMask(maskText != nullptr ? maskText : "");
    // Fewer than five separators means a malformed mask, reported as errInvalidChannelMaskTcp;
    // exactly five passes here but fails the next check.
    if (mask.carriageReturns < 5) {
      rq.SetError(le::errInvalidChannelMaskTcp);
      return std::string();
    }
    // Values need the count and five further fields (an empty one after a trailing separator counts).
    if (mask.count <= 0 || mask.carriageReturns < 6) {
      rq.SetError(le::errNoConnection);
      return std::string();
    }
    const auto answer = Ktp(rq, connector, svcMeasuringValues, {});
    if (!answer) return std::string();
    std::string values;
    // An empty answer skips decoding and leaves values empty; without state that then fails at the
    // size check.
    if (!answer->empty() && !qlx::DecodeMeasuringValues(mask, *answer, values)) {
      // A value answer shorter than the masks ask for empties the result.
      rq.SetError(le::errNoConnection);
      return std::string();
    }
    // Without state an empty value text is a failure; with state the state text stands alone.
    if (!withState && values.size() < 2) {
      rq.SetError(le::errNoConnection);
      return std::string();
    }
    // With state, the state text follows the values.
    return withState ? values + stateText : values;
  });
}

// The info block, or nothing (err set) when the transaction failed.
std::optional<Bytes> InfoBlock(TRequest& rq, TQlxTpMasterConnector& connector) {
  TReadTimeout timeout(connector, kIdentificationTimeoutMs);
  return Ktp(rq, connector, svcInfoBlock, {});
}

}  // namespace

extern "C" {

const char* GetDeviceMeasuringValues_KTP(const char* host, std::int32_t port, const char* channelsMask,
                                         std::int32_t* err) {
  return TextExport(err, [&] {
    return MeasuringValues("GetDeviceMeasuringValues_KTP", host, port, channelsMask, nullptr, nullptr, err, false);
  });
}

const char* GetDeviceMeasuringValuesAndState_KTP(const char* host, std::int32_t port, const char* channelsMask,
                                                 std::int32_t* state, std::int32_t* code, std::int32_t* err) {
  // As in GetDeviceState_KTP, the outputs are zeroed before the request can fail.
  SetOut(state, 0);
  SetOut(code, 0);
  return TextExport(err, [&] {
    return MeasuringValues("GetDeviceMeasuringValuesAndState_KTP", host, port, channelsMask, state, code, err, true);
  });
}

std::int32_t GetDeviceChannelCount_KTP(const char* host, std::int32_t port, std::int32_t* err) {
  return Guarded<std::int32_t>(err, le::errNoConnection, 0, [&] {
    return UnderRule<std::int32_t>("GetDeviceChannelCount_KTP", host, port, err, 0, [&](TRequest& rq, auto& c) {
      const auto block = InfoBlock(rq, c);
      // Byte 18 of a smart-sensor info block holds the channel count; a shorter block or another
      // class gives 0 with no error code.
      if (!block || block->size() < 19 || (*block)[0] != qlx::kSmartSensorClass) return 0;
      return static_cast<std::int32_t>((*block)[18]);
    });
  });
}

const char* GetDeviceChannelInfo_KTP(const char* host, std::int32_t port, std::int32_t channelIndex,
                                     std::int32_t* err) {
  return TextExport(err, [&] {
    return UnderRule<std::string>("GetDeviceChannelInfo_KTP", host, port, err, {}, [&](TRequest& rq, auto& c) {
      const auto block = InfoBlock(rq, c);
      if (!block) return std::string();
      std::string out;
      const int count = block->size() > 18 ? (*block)[18] : 0;
      if (count >= 1 && count <= qlx::kMaxChannels && channelIndex >= 0 && channelIndex < count) {
        // Channel descriptors are 32-byte records after the first 32 bytes; for example index 2
        // starts at byte 96. Bytes past the end of the block stay 0.
        const std::size_t b = 32u * static_cast<std::size_t>(channelIndex + 1);
        Bytes descriptor(32, 0);
        for (std::size_t k = 0; k < 32 && b + k < block->size(); ++k) descriptor[k] = (*block)[b + k];
        // Fields: text at 12 (10 bytes), text at 22 (8 bytes), the byte at 30, then signed 32-bit
        // values at 0 and 4.
        le::AppendField(out, qlx::FixedText(std::span(descriptor).subspan(12, 10), 10));
        le::AppendField(out, qlx::FixedText(std::span(descriptor).subspan(22, 8), 8));
        le::AppendField(out, static_cast<std::int64_t>(descriptor[30]));
        le::AppendField(out, S32At(descriptor, 0));
        le::AppendField(out, S32At(descriptor, 4));
      }
      // Any failed range test leaves out empty, which is reported as errInvalidChannelNumber.
      if (out.empty()) rq.SetError(le::errInvalidChannelNumber);
      return out;
    });
  });
}

const char* GetDeviceChannelsMask_KTP(const char* host, std::int32_t port, std::int32_t* err) {
  return TextExport(err, [&] {
    return UnderRule<std::string>("GetDeviceChannelsMask_KTP", host, port, err, {}, [&](TRequest& rq, auto& c) {
      const auto block = InfoBlock(rq, c);
      std::string out;
      // A block shorter than 32 bytes gives empty text with no error code.
      if (!block || block->size() < 32) return out;
      le::AppendField(out, static_cast<std::int64_t>((*block)[18]));
      le::AppendField(out, S32At(*block, 20));
      le::AppendField(out, S32At(*block, 24));
      le::AppendField(out, S32At(*block, 28));
      // Takes byte 31 of each following 32-byte descriptor (indexes 63, 95, ...); starting at 33
      // skips the first record's byte 31.
      for (std::size_t i = 33; i < block->size(); ++i)
        if (i % 32 == 31) le::AppendField(out, static_cast<std::int64_t>((*block)[i]));
      return out;
    });
  });
}

const char* GetDeviceSerialNumber_KTP(const char* host, std::int32_t port, std::int32_t* err) {
  return TextExport(err, [&] {
    return UnderRule<std::string>("GetDeviceSerialNumber_KTP", host, port, err, {}, [&](TRequest& rq, auto& c) {
      const auto block = InfoBlock(rq, c);
      // A block shorter than 16 bytes gives empty text with no error code.
      if (!block || block->size() < 16) return std::string();
      return qlx::SerialText(std::span(*block).first(16), true);
    });
  });
}

// ---- Texts and lists ----

const char* GetDeviceText_KTP(const char* host, std::int32_t port, std::int32_t textIndex, std::int32_t language,
                              std::int32_t* err) {
  return TextExport(err, [&] {
    return UnderRule<std::string>("GetDeviceText_KTP", host, port, err, {}, [&](TRequest& rq, auto& c) {
      Bytes request;
      // Request: a leading 1, then language and text index as 16-bit little-endian values; the
      // answer must echo the 1 and the index.
      PutU16(request, 1);
      PutU16(request, static_cast<std::uint32_t>(language));
      PutU16(request, static_cast<std::uint32_t>(textIndex));
      const auto answer = Ktp(rq, c, svcDeviceText, request);
      if (!answer || answer->size() < 7 || U16At(*answer, 0) != 1 ||
          U16At(*answer, 2) != static_cast<std::uint16_t>(textIndex))
        return std::string();
      // The length is clipped to the bytes after the 6-byte head; for example length 100 in a
      // 20-byte answer reads 14 bytes.
      const std::size_t length = std::min<std::size_t>(U16At(*answer, 4), answer->size() - 6);
      return qlx::FixedText(std::span(*answer).subspan(6, length), length);
    });
  });
}

const char* GetDataList_KTP(const char* host, std::int32_t port, std::int32_t listNumber, std::int32_t* err) {
  return TextExport(err, [&] {
    return UnderRule<std::string>("GetDataList_KTP", host, port, err, {}, [&](TRequest& rq, auto& c) {
      Bytes request;
      PutU16(request, 1);
      PutU16(request, static_cast<std::uint32_t>(listNumber));
      const auto answer = Ktp(rq, c, svcReadDataList, request);
      if (!answer || answer->size() < 5 || U16At(*answer, 0) != 1 ||
          U16At(*answer, 2) != static_cast<std::uint16_t>(listNumber))
        return std::string();
      // The list body starts after the echoed 1 and list number.
      return linkcommon::params::ListLines(std::span(*answer).subspan(4));
    });
  });
}

std::int32_t SetDataList_KTP(const char* host, std::int32_t port, std::int32_t listNumber, const char* values,
                             std::int32_t* err) {
  return Guarded<std::int32_t>(err, le::errNoConnection, -1, [&]() -> std::int32_t {
    // An empty or blank values text sends nothing and returns 0 with err 0, as does an item count
    // outside 1..kMaxListValues.
    const std::string text = le::TrimCopy(values != nullptr ? values : "");
    if (text.empty()) {
      SetOut(err, 0);
      return 0;
    }
    const auto items = le::CallerItems(text);
    const auto count = static_cast<std::int64_t>(items.size());
    if (count < 1 || count > kMaxListValues) {
      SetOut(err, 0);
      return 0;
    }
    return UnderRule<std::int32_t>("SetDataList_KTP", host, port, err, -1, [&](TRequest& rq, auto& c) {
      Bytes request;
      PutU16(request, 1);
      PutU16(request, static_cast<std::uint32_t>(listNumber));
      PutU16(request, static_cast<std::uint32_t>(count));
      for (const auto& item : items)
        request.push_back(static_cast<std::uint8_t>(le::ParseInt64(item).value_or(0) & 0xFF));
      const auto answer = Ktp(rq, c, svcWriteDataList, request);
      if (!answer || answer->size() <= 5 || U16At(*answer, 0) != 1 ||
          U16At(*answer, 2) != static_cast<std::uint16_t>(listNumber)) {
        rq.SetError(le::errNoConnection);
        return -1;
      }
      // The 16-bit value at offset 4; the check above needs more than 5 bytes.
      return static_cast<std::int32_t>(U16At(*answer, 4));
    });
  });
}

// ---- Bus address and throughput mode ----

std::int32_t GetBusAddress_KTP(const char* host, std::int32_t port, std::int32_t* err) {
  return Guarded<std::int32_t>(err, le::errNoConnection, 0, [&] {
    return UnderRule<std::int32_t>("GetBusAddress_KTP", host, port, err, 0, [&](TRequest& rq, auto& c) {
      const auto answer = Ktp(rq, c, svcBusAddress, {});
      return answer && !answer->empty() ? static_cast<std::int32_t>((*answer)[0]) : 0;
    });
  });
}

std::int32_t SetBusAddress_KTP(const char* host, std::int32_t port, std::int32_t newAddress, std::int32_t* err) {
  return Guarded<std::int32_t>(err, le::errNoConnection, 0, [&] {
    return UnderRule<std::int32_t>("SetBusAddress_KTP", host, port, err, 0, [&](TRequest& rq, auto& c) {
      // The new address is cut to one byte; the first answer byte is returned, as in the read.
      const auto answer = Ktp(rq, c, svcBusAddress, Bytes{static_cast<std::uint8_t>(newAddress)});
      return answer && !answer->empty() ? static_cast<std::int32_t>((*answer)[0]) : 0;
    });
  });
}

std::int32_t GetPortCountInThroughputMode_KTP(const char* host, std::int32_t port, std::int32_t* err) {
  return Guarded<std::int32_t>(err, le::errNoConnection, 0, [&] {
    return UnderRule<std::int32_t>("GetPortCountInThroughputMode_KTP", host, port, err, 0, [&](TRequest& rq, auto& c) {
      const auto answer = Ktp(rq, c, svcThroughput, {});
      return answer && !answer->empty() ? static_cast<std::int32_t>((*answer)[0]) : 0;
    });
  });
}

std::int32_t SetThroughputMode_KTP(const char* host, std::int32_t port, std::int32_t flag, std::int32_t busAddress,
                                   std::int32_t* err) {
  return Guarded<std::int32_t>(err, le::errNoConnection, 0, [&] {
    return UnderRule<std::int32_t>("SetThroughputMode_KTP", host, port, err, 0, [&](TRequest& rq, auto& c) {
      // Ending throughput (flag 0) always sends '+'; otherwise busAddress must be '+', '-' or a
      // lower-case letter.
      const std::int32_t character = flag == 0 ? '+' : busAddress;
      if (character != '+' && character != '-' && !(character >= 'a' && character <= 'z')) {
        rq.SetError(le::errInvalidBusAddress);
        return 0;
      }
      // The read time-out is raised for this transaction only and set back below on whichever
      // connector the table then holds.
      c.SetReadTimeout(kThroughputTimeoutMs);
      const auto answer =
          Ktp(rq, c, svcThroughput, Bytes{static_cast<std::uint8_t>(flag), static_cast<std::uint8_t>(character)});
      if (flag == 0) {
        // The gateway drops its bus side when throughput ends: start on a fresh connection.
        Connections().Close(rq.Host());
        // After Close the request's own connector pointer refers to a destroyed connector, so only
        // Find is used from here on.
        Connections().Open(rq.Host(), rq.Port());
      }
      if (auto* fresh = Connections().Find(rq.Host())) fresh->SetReadTimeout(kDefaultReadTimeoutMs);
      // Returns flag when the transaction succeeded, so enabling returns 1 and disabling returns 0
      // either way.
      return answer ? flag : 0;
    });
  });
}

std::int32_t DisableThroughputMode_KTP(const char* host, std::int32_t port, std::int32_t* err) {
  // With flag 0 the bus address argument is not used.
  return SetThroughputMode_KTP(host, port, 0, '+', err);
}

// ---- Logs ----

const char* GetDeviceLogDirectory_KTP(const char* host, std::int32_t port, std::int32_t* err) {
  return TextExport(err, [&] {
    return UnderRule<std::string>("GetDeviceLogDirectory_KTP", host, port, err, {}, [&](TRequest& rq, auto& c) {
      Bytes request;
      PutU16(request, 1);
      PutU16(request, 0);
      const auto answer = Ktp(rq, c, svcLogDirectory, request);
      if (!answer || answer->size() < 2) return std::string();
      // Entries are 44 bytes after a 2-byte count; only entries both counted and wholly present
      // are decoded, so count 5 with 3 complete entries decodes 132 bytes.
      const std::size_t count = U16At(*answer, 0);
      const std::size_t complete = (answer->size() - 2) / 44;
      le::TLogBlockDecoder decoder;
      decoder.Start(le::TLogBlockDecoder::Kind::directory, {}, le::TLogBlockDecoder::DirectoryNumbers::ktp);
      return decoder.Feed(std::span(*answer).subspan(2, 44 * std::min(count, complete)));
    });
  });
}

}  // extern "C"

namespace {

// The bytes of a log part as hex list lines of `bytesPerLine` bytes each.
std::vector<std::string> HexLines(std::span<const std::uint8_t> bytes, std::size_t bytesPerLine) {
  // The last line holds the remainder; for example 2500 bytes at 1024 per line give lines of 1024,
  // 1024 and 452.
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < bytes.size(); pos += bytesPerLine)
    lines.push_back(HexLine(bytes.subspan(pos, std::min(bytesPerLine, bytes.size() - pos))));
  return lines;
}

// Two 16-bit values, log number then part; part 0 is read as the header, part 1 as the records.
Bytes LogPartRequest(std::int32_t logNumber, std::uint32_t part) {
  Bytes request;
  PutU16(request, static_cast<std::uint32_t>(logNumber));
  PutU16(request, part);
  return request;
}

}  // namespace

extern "C" {

const char* GetDeviceLogHeader_KTP(const char* host, std::int32_t port, std::int32_t logNumber, std::int32_t* err) {
  return TextExport(err, [&] {
    return UnderRule<std::string>("GetDeviceLogHeader_KTP", host, port, err, {}, [&](TRequest& rq, auto& c) {
      auto& lines = Connections().LogLines();
      // The shared line list is cleared first, so a failed read leaves it empty.
      lines.clear();
      const auto answer = Ktp(rq, c, svcLogContents, LogPartRequest(logNumber, 0));
      if (!answer) return std::string();
      lines = HexLines(*answer, kLogLineBytes);
      // The first hex line must hold at least 60 characters before it is decoded as a header.
      if (lines.empty() || lines.front().size() < 60) {
        rq.SetError(le::errNoConnection);
        return std::string();
      }
      le::TLogBlockDecoder decoder;
      decoder.Start(le::TLogBlockDecoder::Kind::header);
      const auto text = decoder.Feed(HexLineBytes(lines.front()));
      // Success is reported as errTransmissionFinishedTcp, not 0.
      rq.SetError(le::errTransmissionFinishedTcp);
      return text;
    });
  });
}

const char* GetDeviceLogDataBlock_KTP(const char* host, std::int32_t port, std::int32_t logNumber,
                                      const char* logLayout, std::int32_t* position, std::int32_t* err) {
  return TextExport(err, [&]() -> std::string {
    SetOut(err, 0);
    const auto parsed = le::ParseLogLayoutText(logLayout != nullptr ? logLayout : "");
    if (!parsed) {
      SetOut(err, le::errInvalidChannelMaskTcp);
      return {};
    }
    const auto& layout = *parsed;
    const std::size_t recordLength = layout.RecordLength();
    std::int32_t dummy = 0;
    // A null position uses a local 0, so each such call reads afresh from the device.
    std::int32_t& pos = position != nullptr ? *position : dummy;
    auto& lines = Connections().LogLines();
    // Position 0 or below reads part 1 of the log into the shared line list, one hex line per
    // whole record; a trailing partial record is dropped, so 250 bytes with 24-byte records keep
    // 240.
    if (pos <= 0) {
      pos = 0;
      const bool read = UnderRule<bool>("GetDeviceLogDataBlock_KTP", host, port, err, false, [&](TRequest& rq, auto& c) {
        lines.clear();
        TReadTimeout timeout(c, kLogTimeoutMs);
        const auto answer = Ktp(rq, c, svcLogContents, LogPartRequest(logNumber, 1));
        if (!answer) return false;
        const std::size_t whole = answer->size() / recordLength * recordLength;
        lines = HexLines(std::span(*answer).first(whole), recordLength);
        return true;
      });
      if (!read) return {};
    }
    // Later positions decode from the records already read, without the device.
    std::string out;
    while (true) {
      // pos counts bytes, so the record index is pos / recordLength; past the list pos goes back
      // to 0 and err marks the end.
      const std::size_t record = static_cast<std::size_t>(pos) / recordLength;
      if (record >= lines.size()) {
        pos = 0;
        SetOut(err, le::errTransmissionFinishedTcp);
        break;
      }
      out += le::DecodeLogRecord(layout, HexLineBytes(lines[record]));
      pos += static_cast<std::int32_t>(recordLength);
      // Stops once one more record at three characters per byte could reach kLogResultChars; with
      // 24-byte records the loop stops when the text reaches 952 characters.
      if (out.size() + 3 * recordLength >= kLogResultChars) break;
    }
    return out;
  });
}

const char* GetDeviceLogDataBlock_KTP_New(const char* host, std::int32_t port, std::int32_t logNumber,
                                          std::int32_t bytesPerLine, std::int32_t* err) {
  return TextExport(err, [&]() -> std::string {
    SetOut(err, 0);
    auto& table = Connections();
    // A running read gets one 500 ms wait; if it is still unfinished the call returns empty with
    // err 0 and has to be repeated.
    if (auto* thread = table.CommThread()) {
      if (!thread->Finished()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (!thread->Finished()) return {};
      }
      std::string lines;
      for (const auto& line : thread->Lines()) lines += line;
      // Ending the thread after collecting its lines lets the next call start a new read.
      table.EndCommThread();
      SetOut(err, le::errTransmissionFinishedTcp);
      return lines;
    }
    auto* connector = table.Find(host != nullptr ? host : "");
    // Runs outside TRequest: the connection must already be open and alive, and this export never
    // opens one.
    if (connector == nullptr || !table.IsOpened(host != nullptr ? host : "", port)) {
      SetOut(err, le::errNoConnection);
      return {};
    }
    // The read runs in the background and this call returns empty; bytesPerLine of 0 or below uses
    // 16.
    table.StartCommThread(*connector, logNumber, bytesPerLine > 0 ? static_cast<std::size_t>(bytesPerLine) : 16u);
    return {};
  });
}

std::int32_t EraseDeviceLog_KTP(const char* host, std::int32_t port, std::int32_t logNumber, std::int32_t* err) {
  return Guarded<std::int32_t>(err, le::errNoConnection, 0, [&] {
    return UnderRule<std::int32_t>("EraseDeviceLog_KTP", host, port, err, 0, [&](TRequest& rq, auto& c) {
      Bytes request;
      PutU16(request, 1);
      PutU16(request, static_cast<std::uint32_t>(logNumber));
      const auto answer = Ktp(rq, c, svcEraseLogs, request);
      if (!answer) return 0;
      // Success needs more than 5 answer bytes and 0 at offset 4.
      if (answer->size() > 5 && U16At(*answer, 4) == 0) return 1;
      rq.SetError(le::errInvalidFileIdTcp);
      return 0;
    });
  });
}

std::int32_t EraseDeviceLogs_KTP(const char* host, std::int32_t port, std::int32_t count, const char* logNumbers,
                                 std::int32_t* err) {
  return Guarded<std::int32_t>(err, le::errNoConnection, 0, [&]() -> std::int32_t {
    const std::string text = le::TrimCopy(logNumbers != nullptr ? logNumbers : "");
    // Refused before connecting, but without RefuseRequest, so no trace is written.
    if (count <= 0 || text.empty() || count > static_cast<std::int32_t>(kMaxListValues)) {
      SetOut(err, le::errInvalidParamTcp);
      return 0;
    }
    return UnderRule<std::int32_t>("EraseDeviceLogs_KTP", host, port, err, 0, [&](TRequest& rq, auto& c) {
      const auto items = le::CallerItems(text);
      Bytes request;
      PutU16(request, static_cast<std::uint32_t>(count));
      // Exactly count numbers are sent, taken by position from the items.
      for (std::int32_t i = 0; i < count; ++i)
        PutU16(request, static_cast<std::uint32_t>(le::ItemNumber(items, static_cast<std::size_t>(i))));
      const auto answer = Ktp(rq, c, svcEraseLogs, request);
      if (!answer) return 0;
      if (answer->size() < 6) {
        rq.SetError(le::errInvalidFileIdTcp);
        return 0;
      }
      std::uint32_t sum = 0;
      // Every 16-bit value from offset 4 must be 0; a trailing odd byte is not read.
      for (std::size_t i = 4; i + 1 < answer->size(); i += 2) sum += U16At(*answer, i);
      if (sum == 0) return 1;
      rq.SetError(le::errInvalidFileIdTcp);
      return 0;
    });
  });
}

// ---- RM6000 behind the gateway ----

const char* GetRM6000_Settings_KTP(const char* host, std::int32_t port, std::int32_t busAddress, std::int32_t* err) {
  return TextExport(err, [&] {
    // Checked before any connection, so a bad address never opens one.
    if (!IsGatewayAddressCharacter(busAddress)) {
      RefuseRequest("GetRM6000_Settings_KTP", host, err, le::errInvalidBusAddress);
      return std::string();
    }
    return UnderRule<std::string>("GetRM6000_Settings_KTP", host, port, err, {}, [&](TRequest& rq, auto& c) {
      const auto answer = PassQlxFrame(rq, c, busAddress, linkcommon::params::cmdRm6000Settings, Bytes{0, 0});
      return answer ? linkcommon::params::FormatRm6000Settings(*answer) : std::string();
    });
  });
}

std::int32_t SetRM6000_Settings_KTP(const char* host, std::int32_t port, std::int32_t busAddress,
                                    const char* settings, std::int32_t* err) {
  return Guarded<std::int32_t>(err, le::errNoConnection, 0, [&] {
    if (!IsGatewayAddressCharacter(busAddress)) {
      RefuseRequest("SetRM6000_Settings_KTP", host, err, le::errInvalidBusAddress);
      return 0;
    }
    return UnderRule<std::int32_t>("SetRM6000_Settings_KTP", host, port, err, 0, [&](TRequest& rq, auto& c) {
      namespace pa = linkcommon::params;
      const auto request = pa::Rm6000WriteRequest(pa::ParseRm6000Settings(settings != nullptr ? settings : ""));
      const auto answer = PassQlxFrame(rq, c, busAddress, pa::cmdRm6000Settings, request);
      // Success needs a first answer byte of 0 and no error set during the exchange.
      return answer && !answer->empty() && (*answer)[0] == 0 && rq.Error() == 0 ? 1 : 0;
    });
  });
}

std::int32_t ResetRM6000_PartCounter_KTP(const char* host, std::int32_t port, std::int32_t busAddress,
                                         std::int32_t* err) {
  return Guarded<std::int32_t>(err, le::errNoConnection, 0, [&] {
    if (!IsGatewayAddressCharacter(busAddress)) {
      RefuseRequest("ResetRM6000_PartCounter_KTP", host, err, le::errInvalidBusAddress);
      return 0;
    }
    return UnderRule<std::int32_t>("ResetRM6000_PartCounter_KTP", host, port, err, 0, [&](TRequest& rq, auto& c) {
      const auto answer = PassQlxFrame(rq, c, busAddress, 0x6C, {});
      return answer && !answer->empty() && (*answer)[0] == 0 && rq.Error() == 0 ? 1 : 0;
    });
  });
}

// ---- Raw text exchanges ----

const char* Transmit_ASCII(const char* host, std::int32_t port, const char* text, std::int32_t* err) {
  return TextExport(err, [&] {
    // Transmit_ASCII keeps a connection it opened, so later raw exchanges can reuse it; it is the
    // only raw export that does.
    return TextExchangeExport("Transmit_ASCII", host, port, text, err, 0, true, false, false);
  });
}

const char* Transmit_TimeOut_ASCII(const char* host, std::int32_t port, std::int32_t timeoutMs, const char* text,
                                   std::int32_t* err) {
  return TextExport(err, [&] {
    // A time-out of 0 or below keeps the connector's current read time-out.
    return TextExchangeExport("Transmit_TimeOut_ASCII", host, port, text, err, timeoutMs, false, false, false);
  });
}

const char* TransmitText(const char* host, std::int32_t port, const char* text, std::int32_t* err) {
  return TextExport(err, [&] {
    // Logs command and answer and uses a 5000 ms read time-out.
    return TextExchangeExport("TransmitText", host, port, text, err, 5000, false, true, false);
  });
}

const char* TransmitHTTPText(const char* host, std::int32_t port, const char* text, std::int32_t* err) {
  return TextExport(err, [&] {
    return TextExchangeExport("TransmitHTTPText", host, port, text, err, kDefaultReadTimeoutMs, false, true, true);
  });
}

const char* GetLastLogText(void) {
  // Copies the whole transmit log into the result buffer; the log itself is left as it is.
  return TextExport(nullptr, [] { return Connections().TransmitLog(); });
}

}  // extern "C"
