// The QLX exports: ports, versions, error texts, identification and measuring.
// Every device export follows one pattern (TExportCall): reset err, result and
// trace; open the port when it was closed; run its exchanges; map codes; log
// the trace; close the port again when it opened it. No exception leaves.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "linkcommon/LinkErrors.h"
#include "linkcommon/LinkText.h"
#include "serlink32/ExportFrame.h"
#include "serlink32/PortTable.h"
#include "linkcommon/QlxFrame.h"
#include "linkcommon/QlxInfoBlock.h"
#include "linkcommon/QlxMeasuringValues.h"
#include "serlink32/serlink32.h"

namespace {

using namespace serlink;
using linkcommon::AppendField;
using linkcommon::Trim;
namespace qlx = linkcommon::qlx;
namespace le = linkcommon;

constexpr double kVersion = 1.86;
constexpr const char* kVersionText = "V01.86";
constexpr const char* kVersionDate = " 20.09.2024";
// Byte time-out for the identification reads in CheckDevice_QLX and GetDeviceFullInfo_QLX, in
// place of TExportCall's 1000 ms default.
constexpr int kIdentificationTimeoutMs = 2000;
// Tries per read in the retry loops below; err keeps the code of the last try.
constexpr int kAttempts = 3;
// SearchBusDevice_QLX treats a successful answer whose trimmed identity is shorter than this as no
// device.
constexpr std::size_t kMinIdentityLength = 6;

// Keeps only the low byte: address 0x105 is sent as 0x05.
std::uint8_t AddressByte(std::int32_t address) { return static_cast<std::uint8_t>(address & 0xFF); }

// Little-endian info-block offset: 300 becomes {0x2C, 0x01}.
std::array<std::uint8_t, 2> OffsetBytes(int offset) {
  return {static_cast<std::uint8_t>(offset & 0xFF), static_cast<std::uint8_t>((offset >> 8) & 0xFF)};
}

// Identification calls report a silent or garbled device as "device not found".
int IdentificationCode(int code) {
  return code == le::errReceive || code == le::errInvalidChecksum ? le::errDeviceNotFound : code;
}

// Two devices answering at once garble the checksum.
int CollisionCode(int code) { return code == le::errInvalidChecksum ? le::errTooMuchDevices : code; }

std::string BytesUpToZero(std::span<const std::uint8_t> bytes) {
  return qlx::FixedText(bytes, bytes.size());
}

// Span over the shared answer buffer, of the length the exchange reported; the next exchange
// overwrites it.
std::span<const std::uint8_t> Received(TExportCall& call, const ExchangeResult& result) {
  return std::span<const std::uint8_t>(call.Answer().data(), static_cast<std::size_t>(result.answerLength));
}

// State answer: byte 0 state, bytes 1-2 signed 16-bit code, then text up to a zero byte.
bool ReadState(TExportCall& call, std::uint8_t address, std::int32_t* state, std::int32_t* code, std::string& text) {
  const auto result = call.Exchange(qlx::cmdState, {}, address);
  if (result.code != excOk) {
    call.SetError(result.code);
    return false;
  }
  const auto answer = Received(call, result);
  // An answer shorter than 3 bytes returns false without setting err and without touching the
  // outputs.
  if (answer.size() < 3) return false;
  SetOut(state, answer[0]);
  // Bytes 1 and 2 are read unsigned and then cast to signed, so 0xFFFF reaches the caller as -1.
  SetOut(code, static_cast<std::int16_t>(qlx::ReadU16(answer, 1)));
  // Appends rather than replaces, so the measuring export gets the state text after its values.
  text += BytesUpToZero(answer.subspan(3));
  return true;
}

// Reads the info block at offset 16 up to three times and takes answer byte 2 as the count. A
// failed try does not set err, so callers set it themselves.
std::optional<int> ReadChannelCount(TExportCall& call, std::uint8_t address) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const auto offset = OffsetBytes(16);
    const auto result = call.Exchange(qlx::cmdInfoBlock, offset, address);
    // At least 3 answer bytes are needed for byte 2 to be part of the answer.
    if (result.code == excOk && result.answerLength >= 3) return call.Answer()[2];
  }
  return std::nullopt;
}

// Empty input gives just the separator.
std::string TrimmedWithSeparator(std::string_view text) {
  std::string out(Trim(text));
  out.push_back(le::kFieldSeparator);
  return out;
}

}  // namespace

extern "C" {

// ---- Ports, versions, error texts ----

void OpenPort_QLX(std::int32_t port, std::int32_t* err) {
  // Opens the port outside any TExportCall, so the port stays open after the call and the result
  // buffer is not reset. err gets Open's code, and the trace is flushed under this export's name.
  Exported<int>(err, 0, [&] {
    Ports().Trace().Clear();
    const int code = Ports().Open(port, std::nullopt);
    SetOut(err, code);
    Ports().Trace().Flush("OpenPort_QLX", code);
    return 0;
  });
}

void OpenPortExt_QLX(std::int32_t port, std::int32_t baud, std::int32_t* err) {
  Exported<int>(err, 0, [&] {
    Ports().Trace().Clear();
    // An explicit baud rate overrides the one the COM map would choose.
    const int code = Ports().Open(port, baud);
    SetOut(err, code);
    Ports().Trace().Flush("OpenPortExt_QLX", code);
    return 0;
  });
}

void ClosePort_QLX(std::int32_t port, std::int32_t* err) {
  Exported<int>(err, 0, [&] {
    // Reports no error even for a port that was not open or is out of range, since Close ignores
    // both.
    SetOut(err, le::errNone);
    Ports().Trace().Clear();
    Ports().Close(port);
    Ports().Trace().Flush("ClosePort_QLX", le::errNone);
    return 0;
  });
}

// Not wrapped in Exported; an invalid port number gives 0.
std::int32_t IsPortOpened_QLX(std::int32_t port) { return Ports().IsOpen(port) ? 1 : 0; }

void CloseAllPorts_QLX(void) {
  Exported<int>(nullptr, 0, [] {
    Ports().CloseAll();
    return 0;
  });
}

const char* GetErrorStateText_QLX(std::int32_t code) {
  return ExportedText(nullptr, [&] { return le::ErrorStateText(code); });
}

double GetDLLVersion_QLX(void) { return kVersion; }

const char* GetDLLVersionText_QLX(void) {
  return ExportedText(nullptr, [] { return std::string(kVersionText) + kVersionDate; });
}

// Integer form of kVersion: lround(1.86 * 100) gives 186.
std::int32_t GetDLLVersionInt_QLX(void) { return static_cast<std::int32_t>(std::lround(kVersion * 100)); }

std::int32_t testMe(void) {
  return Exported<std::int32_t>(nullptr, 1, [] {
    constexpr int kPort = 5;
    auto* connector = Ports().Connector(kPort);
    if (connector == nullptr || !connector->IsOpen()) return 1;
    connector->SetTimeout(5000);
    constexpr std::array<std::uint8_t, 8> kProbe{0x01, 0x04, 0x00, 0x00, 0x00, 0x08, 0xF1, 0xCC};
    for (std::uint8_t b : kProbe) connector->WriteByte(b);
    std::this_thread::sleep_for(std::chrono::milliseconds(TCom3Connector::TransferMs(20, connector->Baud())));
    std::string line = "|";
    for (int i = 0; i < 9; ++i) line += std::to_string(connector->ReadByte()) + "|";
    std::ofstream("!Hey.txt", std::ios::app) << line << '\n';
    return 1;
  });
}

// ---- Identification ----

const char* SearchBusDevice_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  // The nonzero bytes of whatever answer arrived are kept even when the exchange failed, and err
  // takes the exchange code. A receive or checksum error clears the identity and becomes
  // device-not-found, and so does a successful answer whose trimmed identity has fewer than 6
  // characters. Any other failure code is returned together with the bytes received.
  return ExportedText(err, [&] {
    std::string identity;
    TExportCall call("SearchBusDevice_QLX", port, err);
    RunCall(call, [&] {
      const auto result = call.Exchange(qlx::cmdIdentity, {}, AddressByte(address));
      for (std::uint8_t b : Received(call, result))
        if (b != 0) identity.push_back(static_cast<char>(b));
      call.SetError(result.code);
      if (result.code == le::errReceive || result.code == le::errInvalidChecksum ||
          (result.code == le::errNone && Trim(identity).size() < kMinIdentityLength)) {
        identity.clear();
        call.SetError(le::errDeviceNotFound);
      }
    });
    return std::string(Trim(identity));
  });
}

const char* SearchOneDevice_QLX(std::int32_t port, std::int32_t* err) {
  // Sends the identity request to qlx::kAnyDevice instead of a specific address.
  return SearchBusDevice_QLX(port, qlx::kAnyDevice, err);
}

std::int32_t CheckDevice_QLX(std::int32_t port, std::int32_t address, const char* model, const char* serial,
                             std::int32_t* err) {
  // Returns 1 only when identity and info-block header both read and the wanted texts match.
  // Failures of either exchange go through IdentificationCode.
  return Exported<std::int32_t>(err, 0, [&] {
    bool matches = false;
    TExportCall call("CheckDevice_QLX", port, err, kIdentificationTimeoutMs);
    RunCall(call, [&] {
      const auto addr = AddressByte(address);
      const auto identityResult = call.Exchange(qlx::cmdIdentity, {}, addr);
      if (identityResult.code != excOk) {
        call.SetError(IdentificationCode(identityResult.code));
        return;
      }
      const std::string identity = BytesUpToZero(Received(call, identityResult));
      if (identity.empty()) return;
      const auto offset = OffsetBytes(0);
      const auto headerResult = call.Exchange(qlx::cmdInfoBlock, offset, addr);
      if (headerResult.code != excOk) {
        call.SetError(IdentificationCode(headerResult.code));
        return;
      }
      const std::string deviceSerial = qlx::SerialText(call.Answer(), false);
      // Both sides are trimmed and passed through WithoutBlanks, and matching is by substring: the
      // wanted model must occur inside the device identity.
      const auto compact = [](std::string_view text) { return le::WithoutBlanks(Trim(text)); };
      const std::string wantedModel = compact(model != nullptr ? model : "");
      const std::string wantedSerial = compact(serial != nullptr ? serial : "");
      const std::string haveIdentity = compact(identity);
      const std::string haveSerial = compact(deviceSerial);
      // An empty wanted model never matches. The serial is compared only when both the wanted and
      // the device serial are non-empty. With model X, serial 123 and a device that reports no
      // serial, the model alone decides.
      if (!wantedModel.empty()) {
        const bool modelMatches = haveIdentity.find(wantedModel) != std::string::npos;
        if (!wantedSerial.empty() && !haveSerial.empty())
          matches = modelMatches && haveSerial.find(wantedSerial) != std::string::npos;
        else
          matches = modelMatches;
      }
      if (!matches) call.SetError(le::errInvalidDevice);
    });
    return matches ? 1 : 0;
  });
}

const char* GetDeviceFullInfo_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ExportedText(err, [&] {
    // Declared before call, so the raised priority also covers the TExportCall's logging and
    // closing.
    TProcessPriorityRaise priority;
    std::string text;
    TExportCall call("GetDeviceFullInfo_QLX", port, err, kIdentificationTimeoutMs);
    RunCall(call, [&] {
      const auto addr = AddressByte(address);
      const auto identityResult = call.Exchange(qlx::cmdIdentity, {}, addr);
      // err takes the identity code first; a piece error, the smart-sensor check and the final
      // mapping may replace it.
      call.SetError(identityResult.code);
      const std::string identity = BytesUpToZero(Received(call, identityResult));
      if (identityResult.code == excOk && !identity.empty()) {
        std::vector<std::uint8_t> block;
        int lastPiece = qlx::kMaxInfoPieces - 1;
        // Pieces are read in order, and a failed read or an empty answer stops the loop. After
        // piece 1, a nonzero block byte 18 narrows the last piece to 2 * n + 1, capped at
        // kMaxInfoPieces - 1. So n = 3 reads pieces 0 to 7 if the cap allows.
        for (int piece = 0; piece <= lastPiece; ++piece) {
          const auto offset = OffsetBytes(piece * static_cast<int>(qlx::kInfoPieceSize));
          const auto result = call.Exchange(qlx::cmdInfoBlock, offset, addr);
          if (result.code != excOk) {
            call.SetError(result.code);
            break;
          }
          if (result.answerLength == 0) break;
          // Copies a whole piece whatever answerLength was; the buffer was cleared before the
          // exchange, so a short answer is padded with zeros.
          block.insert(block.end(), call.Answer().begin(), call.Answer().begin() + qlx::kInfoPieceSize);
          if (piece == 1 && block[18] != 0) lastPiece = std::min(2 * block[18] + 1, qlx::kMaxInfoPieces - 1);
        }
        // Formatted even after a failed piece read, from the pieces gathered so far.
        text = qlx::FormatFullInfo(identity, block);
        // A missing block or a byte 0 other than the smart-sensor class replaces any earlier code
        // with errNoSmartSensor.
        if (block.empty() || block[0] != qlx::kSmartSensorClass) call.SetError(le::errNoSmartSensor);
      }
      // Applied last, so a receive or checksum error from any step ends as device-not-found.
      call.SetError(IdentificationCode(call.Error()));
    });
    // Restores the default byte time-out on a port that stays open, before the TExportCall ends.
    if (call.PortReady()) call.Connector().SetTimeout(TCom3Connector::kDefaultTimeoutMs);
    return text;
  });
}

const char* GetDeviceSerialNumber_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ExportedText(err, [&] {
    std::string serial;
    TExportCall call("GetDeviceSerialNumber_QLX", port, err);
    RunCall(call, [&] {
      // The first successful read ends the loop; otherwise err keeps the third try's code.
      for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const auto offset = OffsetBytes(0);
        const auto result = call.Exchange(qlx::cmdInfoBlock, offset, AddressByte(address));
        call.SetError(result.code);
        if (result.code == excOk) {
          serial = Trim(qlx::SerialText(call.Answer(), true));
          break;
        }
      }
    });
    return serial;
  });
}

std::int32_t GetDeviceChannelCount_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  // Returns -1 when the count cannot be read. The error is set after RunCall but before the
  // TExportCall is destroyed, so the trace and log get that final code.
  return Exported<std::int32_t>(err, -1, [&] {
    std::optional<int> count;
    TExportCall call("GetDeviceChannelCount_QLX", port, err);
    RunCall(call, [&] { count = ReadChannelCount(call, AddressByte(address)); });
    // Whatever the cause, a count that could not be read is a receive error.
    call.SetError(count ? le::errNone : le::errReceive);
    return count.value_or(-1);
  });
}

const char* GetDeviceChannelsMask_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ExportedText(err, [&] {
    std::string text;
    TExportCall call("GetDeviceChannelsMask_QLX", port, err);
    RunCall(call, [&] {
      const auto addr = AddressByte(address);
      // Each attempt clears the text and restarts from the header, and any failed read retries the
      // whole attempt. After the third failure the text keeps the fields the last attempt
      // gathered.
      for (int attempt = 0; attempt < kAttempts; ++attempt) {
        text.clear();
        const auto headerOffset = OffsetBytes(16);
        const auto header = call.Exchange(qlx::cmdInfoBlock, headerOffset, addr);
        call.SetError(header.code);
        if (header.code != excOk) continue;
        const auto& a = call.Answer();
        // Fields: channel count from answer byte 2, three 32-bit values at answer offsets 4, 8 and
        // 12, then byte 15 of each channel's second descriptor half.
        const int count = a[2];
        AppendField(text, count);
        AppendField(text, qlx::ReadU32(a, 4));
        AppendField(text, qlx::ReadU32(a, 8));
        AppendField(text, qlx::ReadU32(a, 12));
        bool complete = true;
        for (int j = 0; j < std::min(count, qlx::kMaxChannels); ++j) {
          // Channel j's second half sits at 48 + 32 * j, so channel 2 reads offset 112; at most
          // kMaxChannels channels are read.
          const auto offset = OffsetBytes(48 + 32 * j);
          const auto descriptor = call.Exchange(qlx::cmdInfoBlock, offset, addr);
          call.SetError(descriptor.code);
          if (descriptor.code != excOk) {
            complete = false;
            break;
          }
          AppendField(text, call.Answer()[15]);
        }
        if (complete) break;
      }
    });
    return text;
  });
}

const char* GetDeviceChannelInfo_QLX(std::int32_t port, std::int32_t address, std::int32_t channelIndex,
                                     std::int32_t* err) {
  return ExportedText(err, [&] {
    std::string text;
    TExportCall call("GetDeviceChannelInfo_QLX", port, err);
    RunCall(call, [&] {
      const auto addr = AddressByte(address);
      const auto count = ReadChannelCount(call, addr);
      // A count that cannot be read or is not positive is a receive error; an index outside 0 to
      // count - 1 is refused.
      if (!count || *count <= 0) {
        call.SetError(le::errReceive);
        return;
      }
      if (channelIndex < 0 || channelIndex >= *count) {
        call.SetError(le::errInvalidChannelIndex);
        return;
      }
      // The descriptor's two 16-byte halves come from offsets 32 + 32 * i and 48 + 32 * i, which
      // is 64 and 80 for channel 1. Any failed read retries both halves.
      for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::array<std::uint8_t, qlx::kChannelDescriptorSize> descriptor{};
        const auto firstOffset = OffsetBytes(32 + 32 * channelIndex);
        const auto first = call.Exchange(qlx::cmdInfoBlock, firstOffset, addr);
        call.SetError(first.code);
        if (first.code != excOk) continue;
        std::copy_n(call.Answer().begin(), 16, descriptor.begin());
        const auto secondOffset = OffsetBytes(48 + 32 * channelIndex);
        const auto second = call.Exchange(qlx::cmdInfoBlock, secondOffset, addr);
        call.SetError(second.code);
        if (second.code != excOk) continue;
        // Only the second half's length is checked; a short first half leaves zeros from the
        // cleared buffer.
        if (second.answerLength < 16) {
          call.SetError(le::errReceive);
          continue;
        }
        std::copy_n(call.Answer().begin(), 16, descriptor.begin() + 16);
        const auto channel = qlx::DecodeChannel(descriptor);
        text.clear();
        AppendField(text, Trim(channel.name));
        AppendField(text, Trim(channel.unit));
        AppendField(text, channel.decimals);
        AppendField(text, channel.lowerRange);
        AppendField(text, channel.upperRange);
        break;
      }
    });
    return text;
  });
}

// ---- Measuring ----

const char* GetDeviceMeasuringValuesAndState_QLX(std::int32_t port, std::int32_t address, const char* channelsMask,
                                                 std::int32_t* state, std::int32_t* code, std::int32_t* err) {
  return ExportedText(err, [&] {
    constexpr const char* kName = "GetDeviceMeasuringValuesAndState_QLX";
    const auto mask = qlx::ParseChannelMask(channelsMask != nullptr ? channelsMask : "");
    // A mask with channels is refused unless it has more than 4 carriage returns. A mask with no
    // channels passes, and then only the state is read.
    if (mask.carriageReturns <= 4 && mask.count != 0) {
      RefuseCall(kName, port, err, le::errInvalidChannelsMask);
      return std::string();
    }
    TProcessPriorityRaise priority;
    std::string text;
    TExportCall call(kName, port, err);
    RunCall(call, [&] {
      const auto addr = AddressByte(address);
      bool valuesRead = false;
      bool decoded = true;
      // If the value exchange fails, valuesRead stays false while decoded stays true, so the state
      // is skipped and err keeps the exchange code. A decoding failure reports an invalid mask and
      // also skips the state.
      if (mask.count > 0) {
        const auto result = call.Exchange(qlx::cmdMeasuringValues, {}, addr);
        call.SetError(result.code);
        if (result.code == excOk && result.answerLength > 0) {
          decoded = qlx::DecodeMeasuringValues(mask, Received(call, result), text);
          valuesRead = decoded;
        }
      }
      if (!decoded)
        call.SetError(le::errInvalidChannelsMask);
      else if (valuesRead || mask.count <= 0)
        ReadState(call, addr, state, code, text);
      // Runs after failures too, so the result always ends with a separator.
      text = TrimmedWithSeparator(text);
    });
    return text;
  });
}

const char* GetDeviceMeasuringValues_QLX(std::int32_t port, std::int32_t address, const char* channelsMask,
                                         std::int32_t* err) {
  return ExportedText(err, [&] {
    constexpr const char* kName = "GetDeviceMeasuringValues_QLX";
    const auto mask = qlx::ParseChannelMask(channelsMask != nullptr ? channelsMask : "");
    // This export needs at least 4 carriage returns and one channel, and reports a bad mask as
    // errInvalidLogMask.
    if (mask.carriageReturns < 4 || mask.count < 1) {
      RefuseCall(kName, port, err, le::errInvalidLogMask);
      return std::string();
    }
    std::string text;
    TExportCall call(kName, port, err);
    RunCall(call, [&] {
      // Only a failed exchange is retried; a decoding failure ends the loop after reporting an
      // invalid mask.
      for (int attempt = 0; attempt < kAttempts; ++attempt) {
        text.clear();
        const auto result = call.Exchange(qlx::cmdMeasuringValues, {}, AddressByte(address));
        call.SetError(result.code);
        if (result.code != excOk) continue;
        // An answer without data is walked as in the call with state: not at all.
        if (result.answerLength > 0 && !qlx::DecodeMeasuringValues(mask, Received(call, result), text))
          call.SetError(le::errInvalidChannelsMask);
        break;
      }
      text = TrimmedWithSeparator(text);
    });
    return text;
  });
}

const char* GetDeviceState_QLX(std::int32_t port, std::int32_t address, std::int32_t* state, std::int32_t* code,
                               std::int32_t* err) {
  return ExportedText(err, [&] {
    // Zeroed first, so a failed read leaves state and code at 0.
    SetOut(state, 0);
    SetOut(code, 0);
    std::string text;
    TExportCall call("GetDeviceState_QLX", port, err);
    RunCall(call, [&] { ReadState(call, AddressByte(address), state, code, text); });
    return std::string(Trim(text));
  });
}

// ---- Bus address and throughput mode ----

std::int32_t GetBusAddress_QLX(std::int32_t port, std::int32_t* err) {
  return Exported<std::int32_t>(err, 0, [&] {
    std::int32_t busAddress = 0;
    TExportCall call("GetBusAddress_QLX", port, err);
    RunCall(call, [&] {
      // Sent to any device, and a checksum error is reported as too many devices. Byte 0 is taken
      // as the address whenever some answer arrived, even with an error code.
      const auto result = call.Exchange(qlx::cmdBusAddress, {}, qlx::kAnyDevice);
      call.SetError(CollisionCode(result.code));
      if (result.answerLength > 0) busAddress = call.Answer()[0];
    });
    return busAddress;
  });
}

std::int32_t SetBusAddress_QLX(std::int32_t port, std::int32_t currentAddress, std::int32_t newAddress,
                               std::int32_t* err) {
  // newAddress is both the fallback if the body throws and the value returned when no answer
  // arrives; otherwise the answer's byte 0 is returned.
  return Exported<std::int32_t>(err, newAddress, [&] {
    std::int32_t reported = newAddress;
    TExportCall call("SetBusAddress_QLX", port, err);
    RunCall(call, [&] {
      const std::array<std::uint8_t, 1> data{AddressByte(newAddress)};
      const auto result = call.Exchange(qlx::cmdBusAddress, data, AddressByte(currentAddress));
      call.SetError(result.code);
      if (result.answerLength > 0) reported = call.Answer()[0];
    });
    return reported;
  });
}

std::int32_t GetPortCountInThroughputMode_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return Exported<std::int32_t>(err, 0, [&] {
    std::int32_t count = 0;
    TExportCall call("GetPortCountInThroughputMode_QLX", port, err);
    RunCall(call, [&] {
      const auto result = call.Exchange(qlx::cmdThroughputMode, {}, AddressByte(address));
      // A checksum error is reported as too many devices; the count is byte 0 of a successful
      // answer with data.
      call.SetError(CollisionCode(result.code));
      if (result.code == excOk && result.answerLength > 0) count = call.Answer()[0];
    });
    return count;
  });
}

std::int32_t SetThroughputMode_QLX(std::int32_t port, std::int32_t /*address*/, std::int32_t mode,
                                   std::int32_t* err) {
  return Exported<std::int32_t>(err, 0, [&] {
    constexpr const char* kName = "SetThroughputMode_QLX";
    // Valid modes are 0 to 32 and 129 to 160; 33 or 128, for example, are refused through
    // RefuseCall without a TExportCall. The mode goes to qlx::kAnyDevice whatever address is
    // passed.
    const bool validMode = (mode >= 0 && mode <= 32) || (mode >= 129 && mode <= 160);
    if (!validMode) {
      RefuseCall(kName, port, err, le::errInvalidParam);
      return 0;
    }
    std::int32_t answer = 0;
    TExportCall call(kName, port, err);
    RunCall(call, [&] {
      const std::array<std::uint8_t, 1> data{static_cast<std::uint8_t>(mode)};
      const auto result = call.Exchange(qlx::cmdThroughputMode, data, qlx::kAnyDevice);
      call.SetError(result.code);
      if (result.code == excOk && result.answerLength > 0) answer = call.Answer()[0];
    });
    return answer;
  });
}

}  // extern "C"
