// The PXTCP exports: particle sensors and measuring units that speak their own
// text command protocol on a TCP connection. Every request is one or more text
// exchanges (a command of decimal numbers, the answer read until the device
// falls silent); the channels come from the model table, not from the device.
// A request that had to open its connection closes it again at its end.

#include <algorithm>
#include <climits>
#include <optional>

#include "linkcommon/LinkText.h"
#include "tcplink32/ExportFrame.h"
#include "tcplink32/PxTcpProtocol.h"
#include "tcplink32/PxTcpSession.h"
#include "tcplink32/tcplink32.h"

namespace {

using namespace tcplink;
namespace px = tcplink::pxtcp;

// The description of the device behind the session, from its "109" answer,
// with the additional channels it reports. `identifyFailure` is the code when
// the identification fails; the description's own codes (12, 14, 16) and the
// discovery's exchange codes come back as they are.
int DescribeByIdentity(TPxSession& session, int option, int identifyFailure, px::TDevice& device) {
  // The "109" answer must hold three quoted fields; Describe reads the first as the model and the
  // third as the version text.
  const auto identity = session.Send("109");
  const auto fields = px::QuotedTriple(identity.text);
  // A failed exchange and an answer without three quoted fields both give `identifyFailure`.
  if (!identity.Ok() || !fields) return identifyFailure;
  const int code = px::Describe((*fields)[0], (*fields)[2], option, device);
  if (code != px::kOk) return code;
  // Discovery runs only for a described device, and its code becomes the result, so kOk means both
  // steps succeeded.
  return session.DiscoverAdditional(device);
}

// The values lines of the device's "11" answer; sets 35 or 32 and gives nothing when it fails.
std::optional<std::string> ReadValues(TRequest& request, TPxSession& session, const px::TDevice& device, int option) {
  // The answer needs at least one blank per channel, one before each value after the leading word;
  // with five channels, "x 1 2 3 4 5" has five blanks and passes.
  const auto answer = session.Send("11");
  if (!answer.Ok() || answer.text.empty() ||
      std::count(answer.text.begin(), answer.text.end(), ' ') < device.channelCount) {
    request.SetError(px::kMalformed);
    return std::nullopt;
  }
  std::string rest = answer.text;
  // The leading word is dropped; the remaining words are the values in channel order.
  px::TakeWord(rest);
  auto values = px::ConvertValues(device, rest, option);
  // An empty conversion is treated like a failed one.
  if (!values || values->empty()) {
    request.SetError(px::kNoConnection);
    return std::nullopt;
  }
  return values;
}

// The bus address of a "9 33" answer: two words, then the address. An answer
// without it (garbled, or cut short) gives nothing, so the caller reports it
// instead of passing off a made-up address.
std::optional<std::int32_t> BusAddressOf(const std::string& answer) {
  // With fewer than two blanks the third word cannot exist.
  if (std::count(answer.begin(), answer.end(), ' ') < 2) return std::nullopt;
  std::string rest = answer;
  px::TakeWord(rest);
  px::TakeWord(rest);
  const auto address = px::ReadInteger(rest);
  // The range check keeps the narrowing cast below from changing the value.
  if (!address || *address < INT32_MIN || *address > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(*address);
}

// The address the device reports, or 1 with 32 (no exchange) or 35 (no address in the answer).
std::int32_t ReadBusAddress(TRequest& request, TPxSession& session) {
  const auto answer = session.Send("9 33");
  if (!answer.Ok()) {
    request.SetError(px::kNoConnection);
    // 1 matches the fallback the bus-address exports pass to PxNumber, so callers must look at
    // err, not at the value.
    return 1;
  }
  const auto address = BusAddressOf(answer.text);
  if (!address) {
    request.SetError(px::kMalformed);
    return 1;
  }
  return *address;
}

// Runs a text-returning body: TextExport turns the string into the exported pointer, and UnderRule
// supplies the request and connector for host and port, with an empty string as fallback; each
// call builds its own session over that connector.
template <typename Body>
const char* PxText(const char* name, const char* host, std::int32_t port, std::int32_t* err, Body&& body) {
  return TextExport(err, [&] {
    return UnderRule<std::string>(name, host, port, err, {}, [&](TRequest& request, TQlxTpMasterConnector& connector) {
      TPxSession session(request, connector);
      return body(request, session);
    });
  });
}

// The numeric counterpart of PxText, additionally wrapped in Guarded, which is given kNoConnection
// and the same fallback that UnderRule gets.
template <typename Body>
std::int32_t PxNumber(const char* name, const char* host, std::int32_t port, std::int32_t* err, std::int32_t fallback,
                      Body&& body) {
  return Guarded<std::int32_t>(err, px::kNoConnection, fallback, [&] {
    return UnderRule<std::int32_t>(name, host, port, err, fallback,
                                   [&](TRequest& request, TQlxTpMasterConnector& connector) {
                                     TPxSession session(request, connector);
                                     return body(request, session);
                                   });
  });
}

}  // namespace

extern "C" {

// Builds the full description as a sequence of fields: the blank-free model with its version, the
// three identity fields, three parameter fields, an empty field, then the log flag, channel count,
// additional flag, a zero, and the lines of each channel.
const char* GetDeviceFullInfo_PXTCP(const char* host, std::int32_t port, std::int32_t option, std::int32_t* err) {
  return PxText("GetDeviceFullInfo_PXTCP", host, port, err, [&](TRequest& request, TPxSession& session) {
    const auto identity = session.Send("109");
    const auto fields = px::QuotedTriple(identity.text);
    // An identity failure gives empty text; every later failure returns the fields gathered so
    // far, with an error set.
    if (!identity.Ok() || !fields) {
      request.SetError(px::kMalformed);
      return std::string();
    }
    const auto& [model, series, version] = *fields;
    std::string text;
    linkcommon::AppendField(text, linkcommon::WithoutBlanks(model) + " " + version);
    for (const auto* field : {&model, &series, &version}) linkcommon::AppendField(text, *field);
    const auto parameters = session.Send("9 5 6 7");
    const auto values = px::QuotedTriple(parameters.text);
    if (!parameters.Ok() || !values) {
      request.SetError(px::kNoConnection);
      return text;
    }
    // The answers to parameters 5, 6 and 7 are appended in the order 5, 7, 6.
    for (const auto* field : {&(*values)[0], &(*values)[2], &(*values)[1]}) linkcommon::AppendField(text, *field);
    linkcommon::AppendField(text, "");
    px::TDevice device;
    int code = px::Describe(model, version, static_cast<int>(option), device);
    // Discovery runs only after a successful description, and either failure code is passed on as
    // it is.
    if (code == px::kOk) code = session.DiscoverAdditional(device);
    if (code != px::kOk) {
      request.SetError(code);
      return text;
    }
    linkcommon::AppendField(text, device.logs ? "1" : "0");
    linkcommon::AppendField(text, device.channelCount);
    // Additional channels are reported as "2", not "1".
    linkcommon::AppendField(text, device.additionalChannels ? "2" : "0");
    linkcommon::AppendField(text, "0");
    for (std::int32_t i = 0; i < device.channelCount; ++i)
      text += px::ChannelLines(device.channels[static_cast<std::size_t>(i)]);
    return text;
  });
}

const char* GetDeviceMeasuringValuesAndState_PXTCP(const char* host, std::int32_t port, std::int32_t option,
                                                   const char* requestText, std::int32_t* stateCode,
                                                   std::uint32_t* stateNumber, std::int32_t* err) {
  return PxText("GetDeviceMeasuringValuesAndState_PXTCP", host, port, err, [&](TRequest& request, TPxSession& session) {
    // The request text with separators normalised, trimmed and ended by a carriage return; with
    // more than two carriage returns in total it describes the device itself, so no identification
    // exchange is needed.
    const std::string mask =
        linkcommon::TrimCopy(linkcommon::NormaliseSeparators(requestText != nullptr ? requestText : "")) + "\r";
    px::TDevice device;
    const int code = px::RequestDescribesDevice(mask)
                         ? px::DescribeFromRequest(mask, static_cast<int>(option), device)
                         : DescribeByIdentity(session, static_cast<int>(option), px::kNoModel, device);
    // Every description failure, and a device with no channels, is reported as kNoConnection
    // whatever the code was.
    if (code != px::kOk || device.channelCount <= 0) {
      request.SetError(px::kNoConnection);
      return std::string();
    }
    auto values = ReadValues(request, session, device, static_cast<int>(option));
    if (!values) return std::string();
    const auto status = session.Send("16");
    // A failed state exchange still returns the values, with the exchange's own code as the error.
    if (!status.Ok()) {
      request.SetError(status.code);
      return *values;
    }
    const auto state = px::StateOfAnswer(status.text);
    linkcommon::SetIfGiven(stateCode, state.code);
    linkcommon::SetIfGiven(stateNumber, state.number);
    // The state is appended as one field "number: text", for example "3: " followed by PxText(3).
    linkcommon::AppendField(*values, std::to_string(state.number) + ": " +
                                         std::string(px::PxText(static_cast<int>(state.number))));
    return *values;
  });
}

const char* GetDeviceMeasuringValues_PXTCP(const char* host, std::int32_t port, std::int32_t option,
                                           std::int32_t* err) {
  return PxText("GetDeviceMeasuringValues_PXTCP", host, port, err, [&](TRequest& request, TPxSession& session) {
    px::TDevice device;
    // Always identifies the device over the connection, unlike the values-and-state export, which
    // may take the description from the request text.
    const int code = DescribeByIdentity(session, static_cast<int>(option), px::kNoModel, device);
    if (code != px::kOk || device.channelCount <= 0) {
      request.SetError(px::kNoConnection);
      return std::string();
    }
    return ReadValues(request, session, device, static_cast<int>(option)).value_or(std::string());
  });
}

std::int32_t GetDeviceState_PXTCP(const char* host, std::int32_t port, std::int32_t* err) {
  return PxNumber("GetDeviceState_PXTCP", host, port, err, 0, [&](TRequest& request, TPxSession& session) {
    const auto status = session.Send("16");
    if (!status.Ok()) {
      request.SetError(px::kNoConnection);
      return 0;
    }
    // Only the state number is returned; the state code is dropped.
    return static_cast<std::int32_t>(px::StateOfAnswer(status.text).number);
  });
}

const char* SetMeasuringState_PXTCP(const char* host, std::int32_t port, std::int32_t mode, std::int32_t* err) {
  return TextExport(err, [&] {
    // A mode outside 0..2 is refused before any connection is opened.
    if (mode < 0 || mode > 2) {
      RefuseRequest("SetMeasuringState_PXTCP", host, err, px::kBadMode);
      return std::string();
    }
    return UnderRule<std::string>("SetMeasuringState_PXTCP", host, port, err, {}, [&](TRequest& request,
                                                                                      TQlxTpMasterConnector& c) {
      TPxSession session(request, c);
      auto last = session.Send("16");
      if (!last.Ok()) {
        request.SetError(px::kNoConnection);
        return std::string();
      }
      // The third word of the "16" answer is the measuring word; the appended blank lets TakeWord
      // take it as the last word, and a missing or unreadable word counts as 0.
      std::string words = last.text + " ";
      px::TakeWord(words);
      px::TakeWord(words);
      const std::int64_t measuring = px::ReadInteger(px::TakeWord(words)).value_or(0);
      const char* command = nullptr;
      // Mode 0 sends "14" unless the measuring word is positive and not a multiple of 10, mode 1
      // sends "13" unless it is positive and a multiple of 10, and mode 2 sends nothing; a word of
      // 20 gives "14" in mode 0 and no command in mode 1.
      if (mode == 0 && (measuring <= 0 || measuring % 10 == 0)) command = "14";
      if (mode == 1 && (measuring <= 0 || measuring % 10 != 0)) command = "13";
      if (command != nullptr) {
        last = session.Send(command);
        if (!last.Ok()) {
          request.SetError(px::kNoConnection);
          return std::string();
        }
      }
      // The result is the last answer (the "16" answer when no command was sent) without its first
      // two words.
      std::string rest = last.text + " ";
      px::TakeWord(rest);
      px::TakeWord(rest);
      return linkcommon::TrimCopy(rest);
    });
  });
}

std::int32_t GetBusAddress_PXTCP(const char* host, std::int32_t port, std::int32_t* err) {
  return PxNumber("GetBusAddress_PXTCP", host, port, err, 1,
                  [&](TRequest& request, TPxSession& session) { return ReadBusAddress(request, session); });
}

std::int32_t SetBusAddress_PXTCP(const char* host, std::int32_t port, std::int32_t newAddress, std::int32_t* err) {
  // The range check sits inside the same guard as the exchange.
  return Guarded<std::int32_t>(err, px::kNoConnection, 1, [&] {
    // Addresses outside 1..31 are refused without a connection.
    if (newAddress < 1 || newAddress > 31) {
      RefuseRequest("SetBusAddress_PXTCP", host, err, px::kBadBusAddress);
      return 1;
    }
    return PxNumber("SetBusAddress_PXTCP", host, port, err, 1, [&](TRequest& request, TPxSession& session) {
      // The write is confirmed by reading the address back.
      if (!session.Send("8 33 " + std::to_string(newAddress)).Ok()) {
        request.SetError(px::kNoConnection);
        return 1;
      }
      const std::int32_t address = ReadBusAddress(request, session);
      // A read-back that succeeded but differs from the requested address is reported as
      // kNoConnection; the address read is still returned.
      if (request.Error() == px::kOk && address != newAddress) request.SetError(px::kNoConnection);
      return address;
    });
  });
}

const char* GetDeviceChannelInfo_PXTCP(const char* host, std::int32_t port, std::int32_t channelIndex,
                                       std::int32_t option, std::int32_t* err) {
  return PxText("GetDeviceChannelInfo_PXTCP", host, port, err, [&](TRequest& request, TPxSession& session) {
    px::TDevice device;
    // Here an identity failure is reported as kMalformed, not kNoModel.
    const int code = DescribeByIdentity(session, static_cast<int>(option), px::kMalformed, device);
    if (code != px::kOk) {
      request.SetError(code);
      return std::string();
    }
    // The index is checked against the channel count after discovery, so additional channels can
    // be asked for too.
    if (channelIndex < 0 || channelIndex >= device.channelCount) {
      request.SetError(px::kBadChannel);
      return std::string();
    }
    return px::ChannelLines(device.channels[static_cast<std::size_t>(channelIndex)]);
  });
}

std::int32_t GetDeviceChannelCount_PXTCP(const char* host, std::int32_t port, std::int32_t option,
                                         std::int32_t* err) {
  return PxNumber("GetDeviceChannelCount_PXTCP", host, port, err, 0, [&](TRequest& request, TPxSession& session) {
    px::TDevice device;
    const int code = DescribeByIdentity(session, static_cast<int>(option), px::kMalformed, device);
    if (code != px::kOk) {
      request.SetError(code);
      return 0;
    }
    return device.channelCount;
  });
}

const char* GetDeviceSerialNumber_PXTCP(const char* host, std::int32_t port, std::int32_t* err) {
  return PxText("GetDeviceSerialNumber_PXTCP", host, port, err, [&](TRequest& request, TPxSession& session) {
    // The serial number is the first quoted field of the "9 5 6 7" answer.
    const auto answer = session.Send("9 5 6 7");
    const auto values = px::QuotedTriple(answer.text);
    if (!answer.Ok() || !values) {
      request.SetError(px::kMalformed);
      return std::string();
    }
    return (*values)[0];
  });
}

const char* SearchOneDevice_PXTCP(const char* host, std::int32_t port, std::int32_t* err) {
  return PxText("SearchOneDevice_PXTCP", host, port, err, [&](TRequest& request, TPxSession& session) {
    const auto answer = session.Send("109");
    const auto fields = px::QuotedTriple(answer.text);
    if (!answer.Ok() || !fields) {
      request.SetError(px::kMalformed);
      return std::string();
    }
    // The blank-free model, a blank, then the version field.
    std::string identity = linkcommon::WithoutBlanks((*fields)[0]) + " " + (*fields)[2];
    // An identity shorter than three characters is still returned, but with kShortIdentity set.
    if (identity.size() < 3) request.SetError(px::kShortIdentity);
    return identity;
  });
}

const char* GetErrorStateText_PXTCP(std::int32_t code) {
  // Opens no connection and is given no error pointer; only maps the code to its text.
  return TextExport(nullptr, [&] { return px::PxErrorStateText(code); });
}

}  // extern "C"
