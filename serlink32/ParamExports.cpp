// The parameter-list exports (device texts, element, option and data lists, a
// data-list write) and the parameter blocks the program uses (RM6000 settings
// and part counter, RMNova user parameters). Lists and blocks pass through
// linkcommon's parameter codec, so the texts equal the network library's.

#include <algorithm>

#include "linkcommon/DeviceParams.h"
#include "linkcommon/LinkErrors.h"
#include "linkcommon/LinkText.h"
#include "serlink32/ExportFrame.h"
#include "serlink32/ParamCall.h"
#include "serlink32/serlink32.h"

namespace serlink {

namespace le = linkcommon;

// Sends one command to the low byte of the address, so 0x1FE goes to 0xFE. On any code other than
// excOk it stores that code in err and gives nothing. On success the span covers answerLength
// bytes of the shared answer buffer, so it stays valid only until the next exchange clears and
// refills that buffer.
std::optional<std::span<const std::uint8_t>> ParamExchange(TExportCall& call, std::uint8_t command,
                                                           std::span<const std::uint8_t> data, std::int32_t address) {
  const auto result = call.Exchange(command, data, static_cast<std::uint8_t>(address & 0xFF));
  if (result.code != excOk) {
    call.SetError(result.code);
    return std::nullopt;
  }
  return std::span<const std::uint8_t>(call.Answer().data(), static_cast<std::size_t>(result.answerLength));
}

// decode runs only after a successful exchange. A failed one leaves the text empty, so the caller
// gets an empty string and reads the cause from err. The text is trimmed before the TExportCall
// leaves scope, so its destructor logs the trace and closes a port it opened only after decoding.
const char* ReadBlockExport(const char* name, std::int32_t port, std::int32_t address, std::int32_t* err,
                            std::uint8_t command, std::span<const std::uint8_t> request,
                            std::string (*decode)(std::span<const std::uint8_t>)) {
  return ExportedText(err, [&] {
    std::string text;
    TExportCall call(name, port, err);
    RunCall(call, [&] {
      if (const auto answer = ParamExchange(call, command, request, address)) text = decode(*answer);
    });
    return le::TrimCopy(text);
  });
}

// Returns 1 or 0. A failed exchange or an answer with no bytes gives 0 in both modes. With
// answerHasData any other answer gives 1; with firstByteZero an answer starting 0x00 gives 1 and
// one starting 0x03 gives 0.
std::int32_t CommandExport(const char* name, std::int32_t port, std::int32_t address, std::int32_t* err,
                           std::uint8_t command, const std::vector<std::uint8_t>& request, WriteSuccess success) {
  return Exported<std::int32_t>(err, 0, [&] {
    std::int32_t done = 0;
    TExportCall call(name, port, err);
    RunCall(call, [&] {
      const auto answer = ParamExchange(call, command, request, address);
      if (!answer || answer->empty()) return;
      done = success == WriteSuccess::answerHasData || (*answer)[0] == 0 ? 1 : 0;
    });
    return done;
  });
}

}  // namespace serlink

namespace {

using namespace serlink;
namespace le = linkcommon;
namespace pa = linkcommon::params;

// Byte time-out for the data-list read, passed to TExportCall in place of its 1000 ms default.
constexpr int kDataListTimeoutMs = 2000;

// The element and option lists share one request shape, a single byte holding the list number, and
// one decoder, pa::ListLines.
const char* ListExport(const char* name, std::int32_t port, std::int32_t address, std::uint8_t listNumber,
                       std::uint8_t command, std::int32_t* err) {
  const std::array<std::uint8_t, 1> request{listNumber};
  return ReadBlockExport(name, port, address, err, command, request, pa::ListLines);
}

}  // namespace

extern "C" {

const char* GetDeviceText_QLX(std::int32_t port, std::int32_t address, std::int32_t textNumber, std::uint8_t language,
                              std::int32_t* err) {
  // The codec packs text number and language into the request; the captureless lambda converts to
  // the function pointer ReadBlockExport takes.
  const auto request = pa::DeviceTextRequest(textNumber, language);
  return ReadBlockExport("GetDeviceText_QLX", port, address, err, pa::cmdDeviceText, request,
                         [](std::span<const std::uint8_t> answer) { return pa::DeviceTextOf(answer); });
}

const char* GetElementList_QLX(std::int32_t port, std::int32_t address, std::uint8_t listNumber, std::int32_t* err) {
  return ListExport("GetElementList_QLX", port, address, listNumber, pa::cmdElementList, err);
}

const char* GetOptionList_QLX(std::int32_t port, std::int32_t address, std::uint8_t listNumber, std::int32_t* err) {
  return ListExport("GetOptionList_QLX", port, address, listNumber, pa::cmdOptionList, err);
}

// Like the other list reads, but with the process priority raised and the 2000 ms byte time-out.
// priority is declared before call, so the TExportCall is destroyed first and the raise also
// covers its logging and closing.
const char* GetDataList_QLX(std::int32_t port, std::int32_t address, std::uint8_t listNumber, std::int32_t* err) {
  return ExportedText(err, [&] {
    TProcessPriorityRaise priority;
    std::string text;
    TExportCall call("GetDataList_QLX", port, err, kDataListTimeoutMs);
    RunCall(call, [&] {
      const std::array<std::uint8_t, 1> request{listNumber};
      if (const auto answer = ParamExchange(call, pa::cmdDataList, request, address)) text = pa::ListLines(*answer);
    });
    // Puts the port back on the default byte time-out before the TExportCall ends, so a port left
    // open does not keep the 2000 ms value. With no connector there is nothing to reset.
    if (call.PortReady()) call.Connector().SetTimeout(TCom3Connector::kDefaultTimeoutMs);
    return le::TrimCopy(text);
  });
}

std::int32_t SetDataList_QLX(std::int32_t port, std::int32_t address, std::uint8_t listNumber, const char* data,
                             std::int32_t* err) {
  return Exported<std::int32_t>(err, 0, [&] {
    // Request layout: list number first, then the bytes the codec builds from the trimmed text; a
    // null text counts as empty.
    std::vector<std::uint8_t> request{listNumber};
    const auto values = pa::DataListBytes(le::Trim(data != nullptr ? data : ""));
    request.insert(request.end(), values.begin(), values.end());
    std::int32_t result = 0;
    TExportCall call("SetDataList_QLX", port, err);
    RunCall(call, [&] {
      if (const auto answer = ParamExchange(call, pa::cmdWriteDataList, request, address))
        result = pa::DataListWriteResult(*answer);
    });
    return result;
  });
}

const char* GetRM6000_Settings_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  const std::array<std::uint8_t, 2> request{0, 0};
  return ReadBlockExport("GetRM6000_Settings_QLX", port, address, err, pa::cmdRm6000Settings, request,
                         pa::FormatRm6000Settings);
}

std::int32_t SetRM6000_Settings_QLX(std::int32_t port, std::int32_t address, const char* settings, std::int32_t* err) {
  return Exported<std::int32_t>(err, 0, [&] {
    // The write uses the same command as the read and differs only by its request, built from the
    // parsed text (null counts as empty). The outer Exported also covers the parsing, which runs
    // before CommandExport's own wrapper.
    const auto request = pa::Rm6000WriteRequest(pa::ParseRm6000Settings(settings != nullptr ? settings : ""));
    return CommandExport("SetRM6000_Settings_QLX", port, address, err, pa::cmdRm6000Settings, request,
                         WriteSuccess::answerHasData);
  });
}

std::int32_t ResetRM6000PartCounter_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  // Empty request; the reset counts as done only when the answer's first byte is 0.
  return CommandExport("ResetRM6000PartCounter_QLX", port, address, err, pa::cmdRm6000PartCounter, {},
                       WriteSuccess::firstByteZero);
}

const char* GetRMNova_UserPara_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadBlockExport("GetRMNova_UserPara_QLX", port, address, err, pa::cmdUserParaRead, {},
                         pa::FormatRmNovaUserPara);
}

std::int32_t SetRMNova_UserPara_QLX(std::int32_t port, std::int32_t address, const char* parameters,
                                    std::int32_t* err) {
  return Exported<std::int32_t>(err, 0, [&] {
    // A null parameter text becomes an empty one before RmNovaBlock builds the block; any answer
    // with data counts as success.
    const auto block = pa::RmNovaBlock(parameters != nullptr ? parameters : "");
    return CommandExport("SetRMNova_UserPara_QLX", port, address, err, pa::cmdUserParaWrite, block,
                         WriteSuccess::answerHasData);
  });
}

}  // extern "C"
