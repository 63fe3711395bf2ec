// The QLXTCP exports: the serial QLX requests written unchanged on a TCP
// connection to a gateway, which passes them to its sensor bus. Each export
// decodes its answer as its serial twin does; exchange failures report 32.

#include <sys/resource.h>

#include <algorithm>

#include "tcplink32/AnswerDecoders.h"
#include "linkcommon/DeviceParams.h"
#include "linkcommon/LogCodec.h"
#include "tcplink32/ExportFrame.h"
#include "linkcommon/LinkText.h"
#include "linkcommon/QlxFrame.h"
#include "linkcommon/QlxInfoBlock.h"
#include "linkcommon/QlxMeasuringValues.h"
#include "tcplink32/tcplink32.h"

namespace {

using namespace tcplink;
namespace le = linkcommon;
namespace qlx = linkcommon::qlx;
namespace pa = linkcommon::params;
using Bytes = std::vector<std::uint8_t>;

// Read time-out for the slow exchanges: full info, log blocks and the data list.
constexpr int kLongTimeoutMs = 10000;
constexpr int kEraseTimeoutMs = 25000;
// Tries for the exchanges that are repeated when no usable answer comes back.
constexpr int kAttempts = 3;
// Bus address of the gateway itself, used by the Ethernet exports in place of a sensor address.
constexpr std::uint8_t kGatewayAddress = '+';
// The Ethernet settings block: 1, 0, then IP address, net mask and default
// gateway of four numbers each, 14 data bytes in all.
constexpr std::size_t kGwa5SettingsValues = 12;

// Some commands serve both directions: bus address and throughput mode are read without data and
// set with one data byte.
enum Command : std::uint8_t {
  cmdIdentity = 0,
  cmdState = 1,
  cmdInfoBlock = 2,
  cmdMeasuringValues = 3,
  cmdLogCount = 4,
  cmdLogDirectory = 5,
  cmdOpenLog = 6,
  cmdLogBlock = 7,
  cmdEraseLog = 8,
  cmdDeviceText = 10,
  cmdElementList = 11,
  cmdOptionList = 12,
  cmdDataList = 13,
  cmdWriteDataList = 14,
  cmdBusAddress = 18,
  cmdThroughput = 19,
  cmdRm6000PartCounter = 0x6C,
  cmdRmNovaBootloader = 0x6D,
  cmdRm6000Settings = 0x72,
  cmdUserParaWrite = 0x80,
  cmdUserParaRead = 0x81,
  cmdMatNoSerNo = 0x8C,
  cmdEthernet = 0xA0,
  cmdFactorySettings = 0xAA,
  cmdAnalogCalib = 0xAE,
  cmdGwd9BootloaderId = 0xE2,
  cmdGwd9BootloaderUpdate = 0xE3,
  cmdGwd9FirmwareUpdate = 0xE4,
};

// One exchange with the address cut to its low byte. A failed exchange sets 32 on the request and
// returns nothing. An empty answer is passed on as a success, and each caller judges it.
std::optional<Bytes> Qlx(TRequest& rq, TQlxTpConnector& connector, std::uint8_t command, std::int32_t address,
                         const Bytes& data = {}) {
  auto answer = connector.QlxExchange(command, static_cast<std::uint8_t>(address & 0xFF), data);
  if (!answer) rq.SetError(le::errNoConnection);
  return answer;
}

// Two-byte info block offset, low byte first: 112 gives [112, 0], and 300 gives [44, 1].
Bytes Offset(int offset) { return {static_cast<std::uint8_t>(offset & 0xFF), static_cast<std::uint8_t>(offset >> 8)}; }

// The log position as the four bytes PutU32 writes.
Bytes U32Bytes(std::uint32_t value) {
  Bytes bytes;
  PutU32(bytes, value);
  return bytes;
}

// High process priority for the duration of a call, normal afterwards (best-effort).
class THighPriority {
 public:
  // Lowering the nice value to -10 is usually refused for an unprivileged process; the result is
  // ignored. The destructor sets 0 rather than the value that was in place before.
  THighPriority() { (void)::setpriority(PRIO_PROCESS, 0, -10); }
  ~THighPriority() { (void)::setpriority(PRIO_PROCESS, 0, 0); }
  THighPriority(const THighPriority&) = delete;
  THighPriority& operator=(const THighPriority&) = delete;
};

// Sets the connector's read time-out for a scope. With restore false the time-out stays after the
// scope ends instead of going back to kDefaultReadTimeoutMs.
class TTimeout {
 public:
  TTimeout(TQlxTpConnector& connector, int milliseconds, bool restore = true)
      : connector_(connector), restore_(restore) {
    connector_.SetReadTimeout(milliseconds);
  }
  ~TTimeout() {
    if (restore_) connector_.SetReadTimeout(kDefaultReadTimeoutMs);
  }
  TTimeout(const TTimeout&) = delete;
  TTimeout& operator=(const TTimeout&) = delete;

 private:
  TQlxTpConnector& connector_;
  bool restore_;
};

// Hands the whole span and its full length to FixedText. Callers pass only the bytes after any
// fixed header.
std::string UpToZero(std::span<const std::uint8_t> bytes) { return qlx::FixedText(bytes, bytes.size()); }

// Text exports: UnderRule gives the body the request and connector, with an empty text as
// fallback, and TextExport returns the result to the C caller.
template <typename Body>
const char* QlxText(const char* name, const char* host, std::int32_t port, std::int32_t* err, Body&& body) {
  return TextExport(err, [&] { return UnderRule<std::string>(name, host, port, err, {}, body); });
}

// Number exports: as QlxText, but Guarded is also given 32 and the fallback value.
template <typename Body>
std::int32_t QlxNumber(const char* name, const char* host, std::int32_t port, std::int32_t* err,
                       std::int32_t fallback, Body&& body) {
  return Guarded<std::int32_t>(err, le::errNoConnection, fallback,
                               [&] { return UnderRule<std::int32_t>(name, host, port, err, fallback, body); });
}

// The bytes of a caller's decimal list, each cut to its low 8 bits; an empty item ends the list.
Bytes ValueBytes(const char* text, std::size_t limit) { return pa::DataListBytes(text != nullptr ? text : "", limit); }

// The channel count is byte 2 of the info piece at offset 16. An answer shorter than three bytes
// counts like a failed one. Success clears any earlier error; three failures set 32.
std::optional<int> ChannelCount(TRequest& rq, TQlxTpConnector& c, std::int32_t address) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const auto answer = c.QlxExchange(cmdInfoBlock, static_cast<std::uint8_t>(address), Offset(16));
    if (answer && answer->size() >= 3) {
      rq.SetError(0);
      return (*answer)[2];
    }
  }
  rq.SetError(le::errNoConnection);
  return std::nullopt;
}

// The log block transfer shared by the three block exports.
le::TLogBlockDecoder& LogDecoder() {
  // One decoder for the whole process. A transfer started by one export call is continued by later
  // calls with a position above 0, and position 0 starts it over.
  static le::TLogBlockDecoder decoder;
  return decoder;
}

// Checks the info piece at offset 16 before asking for the log count with [1, 0, 0, 0].
std::int32_t LogDirectoryCount(TRequest& rq, TQlxTpConnector& c, std::int32_t address) {
  const auto info = c.QlxExchange(cmdInfoBlock, static_cast<std::uint8_t>(address), Bytes{16, 0, 0, 0});
  if (!info || info->size() < 2) {
    rq.SetError(le::errNoConnection);
    return 0;
  }
  // Bit 0x08 of byte 1 marks log support: 0x0C passes and 0x04 fails.
  if (((*info)[1] & 0x08) == 0) {
    rq.SetError(le::errNoLogsSupportedTcp);
    return 0;
  }
  // A zero byte 0 is reported as multipacket not supported.
  if ((*info)[0] == 0) {
    rq.SetError(le::errMultipacketNotSupportedTcp);
    return 0;
  }
  const auto count = Qlx(rq, c, cmdLogCount, address, Bytes{1, 0, 0, 0});
  // Only the first answer byte counts, so the count is at most 255. An empty answer gives 0 with
  // no error set here.
  return count && !count->empty() ? (*count)[0] : 0;
}

// One block of a log transfer at *position; the transfer is opened at position 0.
std::string LogBlock(TRequest& rq, TQlxTpConnector& c, std::int32_t address, std::int32_t* position,
                     std::uint8_t blockCommand, const auto& open) {
  // High priority and the 10 s time-out both last for this one block, set before any exchange.
  THighPriority priority;
  TTimeout timeout(c, kLongTimeoutMs);
  std::int32_t dummy = 0;
  // A null position uses a local 0, so every such call opens a new transfer.
  std::int32_t& pos = position != nullptr ? *position : dummy;
  // A position of 0 or below starts over. The opener restarts the decoder and opens the transfer
  // on the device. A refusal returns empty text and keeps the opener's error.
  if (pos <= 0) {
    pos = 0;
    if (!open()) return {};
  }
  // The position is the byte offset sent to the device: after two blocks of 200 bytes, the third
  // asks from 400.
  const auto answer = Qlx(rq, c, blockCommand, address, U32Bytes(static_cast<std::uint32_t>(pos)));
  if (!answer) return {};
  // An empty answer ends the transfer. The end is signalled through errTransmissionFinishedTcp,
  // and the decoder's remaining text is returned.
  if (answer->empty()) {
    rq.SetError(le::errTransmissionFinishedTcp);
    return LogDecoder().Finish();
  }
  // The position grows by the raw bytes received, not by the length of the decoded text.
  pos += static_cast<std::int32_t>(answer->size());
  return LogDecoder().Feed(*answer);
}

// The request is the log number and the part as two PutU16 values; callers use part 0 for the
// header and 1 for the data.
bool OpenLogPart(TRequest& rq, TQlxTpConnector& c, std::int32_t address, std::int32_t logNumber, std::uint32_t part) {
  Bytes request;
  PutU16(request, static_cast<std::uint32_t>(logNumber));
  PutU16(request, part);
  const auto answer = Qlx(rq, c, cmdOpenLog, address, request);
  if (!answer) return false;
  // Only an answer whose first byte is 0 opens the part. An empty answer or any other byte sets
  // errInvalidFileIdTcp.
  if (answer->empty() || (*answer)[0] != 0) {
    rq.SetError(le::errInvalidFileIdTcp);
    return false;
  }
  return true;
}

// A device block read with [0, 0] and written with [1, 0, values...].
const char* GetBlock(const char* name, const char* host, std::int32_t port, std::int32_t address,
                     std::uint8_t command, std::int32_t* err) {
  return QlxText(name, host, port, err, [&](TRequest& rq, auto& c) {
    // [0, 0] is the read form. A failed exchange gives empty text with 32.
    const auto answer = Qlx(rq, c, command, address, Bytes{0, 0});
    return answer ? pa::ListLines(*answer) : std::string();
  });
}

std::int32_t SetBlock(const char* name, const char* host, std::int32_t port, std::int32_t address,
                      std::uint8_t command, const char* values, std::int32_t* err) {
  return QlxNumber(name, host, port, err, 0, [&](TRequest& rq, auto& c) {
    // The [1, 0] prefix plus at most kMaxData - 2 values keeps the request within kMaxData bytes.
    Bytes request{1, 0};
    const auto bytes = ValueBytes(values, qlx::kMaxData - 2);
    request.insert(request.end(), bytes.begin(), bytes.end());
    const auto answer = Qlx(rq, c, command, address, request);
    // Returns 1 only when the first answer byte is 0; an empty answer gives 0.
    return answer && !answer->empty() && (*answer)[0] == 0 ? 1 : 0;
  });
}

std::int32_t Command0(const char* name, const char* host, std::int32_t port, std::int32_t address,
                      std::uint8_t command, std::int32_t* err) {
  return QlxNumber(name, host, port, err, 0, [&](TRequest& rq, auto& c) {
    // Any answer, even an empty one, counts as success.
    return Qlx(rq, c, command, address) ? 1 : 0;
  });
}

const char* ListExport(const char* name, const char* host, std::int32_t port, std::int32_t address,
                       std::int32_t listNumber, std::uint8_t command, std::int32_t* err) {
  return QlxText(name, host, port, err, [&](TRequest& rq, auto& c) {
    // The data list is slow to gather; its longer time-out stays set.
    std::optional<TTimeout> timeout;
    // The time-out is set with restore false, so later exchanges on this connector keep 10 s.
    if (command == cmdDataList) timeout.emplace(c, kLongTimeoutMs, false);
    // The list number is cut to one byte, so 257 asks for list 1.
    const auto answer = Qlx(rq, c, command, address, Bytes{static_cast<std::uint8_t>(listNumber)});
    return answer ? pa::ListLines(*answer) : std::string();
  });
}

}  // namespace

extern "C" {

const char* SearchOneDevice_QLXTCP(const char* host, std::int32_t port, std::int32_t address, std::int32_t* err) {
  return QlxText("SearchOneDevice_QLXTCP", host, port, err, [&](TRequest& rq, auto& c) {
    const auto answer = Qlx(rq, c, cmdIdentity, address);
    // A failed exchange gives empty text with 32 set by Qlx.
    return answer ? le::TrimCopy(UpToZero(*answer)) : std::string();
  });
}

const char* GetDeviceFullInfo_QLXTCP(const char* host, std::int32_t port, std::int32_t address, std::int32_t* err) {
  return QlxText("GetDeviceFullInfo_QLXTCP", host, port, err, [&](TRequest& rq, auto& c) {
    // The longer time-out covers the identity and up to kMaxInfoPieces info exchanges.
    TTimeout timeout(c, kLongTimeoutMs);
    const auto identity = Qlx(rq, c, cmdIdentity, address);
    if (!identity) return std::string();
    const std::string text = UpToZero(*identity);
    // A blank identity ends the call with empty text and no error of its own.
    if (le::Trim(text).empty()) return std::string();
    Bytes block;
    int blocks = qlx::kMaxInfoPieces;
    // The loop starts with kMaxInfoPieces pieces. A failed or empty piece stops it and keeps what
    // was gathered.
    for (int piece = 0; piece < blocks && piece < qlx::kMaxInfoPieces; ++piece) {
      const auto answer = Qlx(rq, c, cmdInfoBlock, address, Offset(16 * piece));
      if (!answer || answer->empty()) break;
      // Each piece is cut or zero-padded to kInfoPieceSize, so offsets in the joined block stay
      // fixed.
      Bytes part(qlx::kInfoPieceSize, 0);
      std::copy_n(answer->begin(), std::min(answer->size(), part.size()), part.begin());
      block.insert(block.end(), part.begin(), part.end());
      // After the second piece, byte 18 of the joined block sets the piece count: 3 gives 2 + 2 *
      // 3 = 8. The loop still stops at kMaxInfoPieces.
      if (piece == 1 && block[18] > 0) blocks = 2 + 2 * block[18];
    }
    // When the block is missing or of another class, the trimmed identity and a separator are
    // returned. errNoSmartDevice is set only if no error is set yet, so a 32 from a broken-off
    // piece is kept.
    if (block.empty() || block[0] != qlx::kSmartSensorClass) {
      if (rq.Error() == 0) rq.SetError(le::errNoSmartDevice);
      return le::TrimCopy(text) + le::kFieldSeparator;
    }
    return qlx::FormatFullInfo(text, block);
  });
}

const char* GetDeviceState_QLXTCP(const char* host, std::int32_t port, std::int32_t address, std::int32_t* state,
                                  std::int32_t* code, std::int32_t* err) {
  // The outputs are zeroed first, so any failure leaves 0 in them.
  SetOut(state, 0);
  SetOut(code, 0);
  return QlxText("GetDeviceState_QLXTCP", host, port, err, [&](TRequest& rq, auto& c) {
    const auto answer = Qlx(rq, c, cmdState, address);
    // Byte 0 is the state and bytes 1 and 2 the code. An answer shorter than three bytes gives
    // empty text.
    if (!answer || answer->size() < 3) return std::string();
    SetOut(state, (*answer)[0]);
    // The code is read as signed 16 bits, so 0xFFFF gives -1.
    SetOut(code, static_cast<std::int16_t>(U16At(*answer, 1)));
    return UpToZero(std::span(*answer).subspan(3));
  });
}

const char* GetDeviceMeasuringValues_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                            const char* channelsMask, std::int32_t* err) {
  return QlxText("GetDeviceMeasuringValues_QLXTCP", host, port, err, [&](TRequest& rq, auto& c) {
    const auto mask = qlx::ParseChannelMask(channelsMask != nullptr ? channelsMask : "");
    // The mask needs at least four carriage returns and one channel.
    if (mask.carriageReturns < 4 || mask.count < 1) {
      rq.SetError(le::errInvalidChannelMaskTcp);
      return std::string();
    }
    // Only failed exchanges are retried. Success clears earlier errors, and an empty answer
    // returns empty text.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const auto answer = c.QlxExchange(cmdMeasuringValues, static_cast<std::uint8_t>(address), {});
      if (!answer) continue;
      rq.SetError(0);
      std::string text;
      // A non-empty answer the mask cannot decode is reported as errDllInternal.
      if (!answer->empty() && !qlx::DecodeMeasuringValues(mask, *answer, text)) {
        rq.SetError(le::errDllInternal);
        return std::string();
      }
      return text;
    }
    rq.SetError(le::errNoConnection);
    return std::string();
  });
}

const char* GetDeviceMeasuringValuesAndState_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                                    const char* channelsMask, std::int32_t* state,
                                                    std::int32_t* code, std::int32_t* err) {
  return QlxText("GetDeviceMeasuringValuesAndState_QLXTCP", host, port, err, [&](TRequest& rq, auto& c) {
    const auto mask = qlx::ParseChannelMask(channelsMask != nullptr ? channelsMask : "");
    // A mask with channels needs more than four carriage returns, so exactly four is refused here.
    // A mask without channels passes and asks only for the state.
    if (mask.carriageReturns <= 4 && mask.count != 0) {
      rq.SetError(le::errInvalidChannelMaskTcp);
      return std::string();
    }
    THighPriority priority;
    std::string text;
    bool valuesRead = false;
    if (mask.count > 0) {
      const auto answer = Qlx(rq, c, cmdMeasuringValues, address);
      // An answer without data is not walked: the state is then not asked for either.
      if (answer && !answer->empty()) {
        if (!qlx::DecodeMeasuringValues(mask, *answer, text)) {
          rq.SetError(le::errInvalidChannelMaskTcp);
          return std::string();
        }
        valuesRead = true;
      }
    }
    // The state is asked for only after decoded values or with a channelless mask. A failed or
    // empty values answer skips it, and the text still gets its separator.
    if (valuesRead || mask.count <= 0) {
      const auto answer = Qlx(rq, c, cmdState, address);
      if (answer && answer->size() >= 3) {
        SetOut(state, (*answer)[0]);
        SetOut(code, static_cast<std::int16_t>(U16At(*answer, 1)));
        text += UpToZero(std::span(*answer).subspan(3));
      }
    }
    return le::TrimCopy(text) + le::kFieldSeparator;
  });
}

std::int32_t GetDeviceChannelCount_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                          std::int32_t* err) {
  return QlxNumber("GetDeviceChannelCount_QLXTCP", host, port, err, -1, [&](TRequest& rq, auto& c) {
    // -1 when all three tries fail.
    return ChannelCount(rq, c, address).value_or(-1);
  });
}

const char* GetDeviceChannelInfo_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                        std::int32_t channelIndex, std::int32_t* err) {
  return QlxText("GetDeviceChannelInfo_QLXTCP", host, port, err, [&](TRequest& rq, auto& c) {
    const auto count = ChannelCount(rq, c, address);
    if (!count) {
      rq.SetError(le::errInvalidChannelNumber);  // an empty channel text always reports 38
      return std::string();
    }
    // The index is 0-based and must be below the device's channel count.
    if (channelIndex < 0 || channelIndex >= *count) {
      rq.SetError(le::errInvalidChannelNumber);
      return std::string();
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      // A descriptor comes from two pieces, at 32 + 32i and 48 + 32i: channel 2 reads 96 and 112.
      const auto first = c.QlxExchange(cmdInfoBlock, static_cast<std::uint8_t>(address), Offset(32 + 32 * channelIndex));
      const auto second = first ? c.QlxExchange(cmdInfoBlock, static_cast<std::uint8_t>(address),
                                                Offset(48 + 32 * channelIndex))
                                : std::nullopt;
      // A second piece shorter than 16 bytes forces a retry. A short first piece is zero-padded.
      if (!first || !second || second->size() < 16) continue;
      std::array<std::uint8_t, qlx::kChannelDescriptorSize> bytes{};
      std::copy_n(first->begin(), std::min<std::size_t>(first->size(), 16), bytes.begin());
      std::copy_n(second->begin(), 16, bytes.begin() + 16);
      const auto channel = qlx::DecodeChannel(bytes);
      std::string out;
      le::AppendField(out, le::TrimCopy(channel.name));
      le::AppendField(out, le::TrimCopy(channel.unit));
      le::AppendField(out, static_cast<std::int64_t>(channel.decimals));
      le::AppendField(out, static_cast<std::int64_t>(channel.lowerRange));
      le::AppendField(out, static_cast<std::int64_t>(channel.upperRange));
      rq.SetError(0);
      return out;
    }
    // Three failed tries report 38 rather than 32.
    rq.SetError(le::errInvalidChannelNumber);
    return std::string();
  });
}

const char* GetDeviceChannelsMask_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                         std::int32_t* err) {
  return QlxText("GetDeviceChannelsMask_QLXTCP", host, port, err, [&](TRequest& rq, auto& c) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const auto header = c.QlxExchange(cmdInfoBlock, static_cast<std::uint8_t>(address), Offset(16));
      if (!header || header->size() < 16) continue;
      std::string out;
      // Byte 2 is capped at kMaxChannels for the loop, but the uncapped byte is written as the
      // first field.
      const int count = std::min<int>((*header)[2], qlx::kMaxChannels);
      le::AppendField(out, static_cast<std::int64_t>((*header)[2]));
      for (std::size_t offset : {4u, 8u, 12u})
        le::AppendField(out, static_cast<std::int64_t>(static_cast<std::uint32_t>(S32At(*header, offset))));
      bool complete = true;
      for (int j = 0; j < count && complete; ++j) {
        // One field per channel: byte 15 of the piece at 48 + 32j.
        const auto descriptor = c.QlxExchange(cmdInfoBlock, static_cast<std::uint8_t>(address), Offset(48 + 32 * j));
        complete = descriptor && descriptor->size() >= 16;
        if (complete) le::AppendField(out, static_cast<std::int64_t>((*descriptor)[15]));
      }
      // Any short descriptor restarts the attempt from the header and drops the partial text.
      if (!complete) continue;
      rq.SetError(0);
      return out;
    }
    rq.SetError(le::errNoConnection);
    return std::string();
  });
}

const char* GetDeviceSerialNumber_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                         std::int32_t* err) {
  return QlxText("GetDeviceSerialNumber_QLXTCP", host, port, err, [&](TRequest& rq, auto& c) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const auto answer = c.QlxExchange(cmdInfoBlock, static_cast<std::uint8_t>(address), Offset(0));
      if (!answer) continue;
      Bytes piece(qlx::kInfoPieceSize, 0);
      // The serial piece is cut or zero-padded to kInfoPieceSize before SerialText reads it.
      std::copy_n(answer->begin(), std::min(answer->size(), piece.size()), piece.begin());
      rq.SetError(0);
      return le::TrimCopy(qlx::SerialText(piece, true));
    }
    rq.SetError(le::errNoConnection);
    return std::string();
  });
}

const char* GetDeviceText_QLXTCP(const char* host, std::int32_t port, std::int32_t address, std::int32_t textIndex,
                                 std::int32_t language, std::int32_t* err) {
  return QlxText("GetDeviceText_QLXTCP", host, port, err, [&](TRequest& rq, auto& c) {
    // The language is cut to one byte.
    const auto request = pa::DeviceTextRequest(textIndex, static_cast<std::uint8_t>(language));
    const auto answer = Qlx(rq, c, cmdDeviceText, address, Bytes(request.begin(), request.end()));
    return answer ? pa::DeviceTextOf(*answer) : std::string();
  });
}

const char* GetElementList_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                  std::int32_t listNumber, std::int32_t* err) {
  return ListExport("GetElementList_QLXTCP", host, port, address, listNumber, cmdElementList, err);
}

const char* GetOptionList_QLXTCP(const char* host, std::int32_t port, std::int32_t address, std::int32_t listNumber,
                                 std::int32_t* err) {
  return ListExport("GetOptionList_QLXTCP", host, port, address, listNumber, cmdOptionList, err);
}

const char* GetDataList_QLXTCP(const char* host, std::int32_t port, std::int32_t address, std::int32_t listNumber,
                               std::int32_t* err) {
  return ListExport("GetDataList_QLXTCP", host, port, address, listNumber, cmdDataList, err);
}

std::int32_t SetDataList_QLXTCP(const char* host, std::int32_t port, std::int32_t address, std::int32_t listNumber,
                                const char* values, std::int32_t* err) {
  return QlxNumber("SetDataList_QLXTCP", host, port, err, 0, [&](TRequest& rq, auto& c) {
    Bytes request{static_cast<std::uint8_t>(listNumber)};
    // The list number byte plus at most kMaxData - 1 value bytes keeps the request within
    // kMaxData.
    const auto bytes = ValueBytes(values, qlx::kMaxData - 1);
    request.insert(request.end(), bytes.begin(), bytes.end());
    const auto answer = Qlx(rq, c, cmdWriteDataList, address, request);
    return answer ? pa::DataListWriteResult(*answer) : 0;
  });
}

std::int32_t GetBusAddress_QLXTCP(const char* host, std::int32_t port, std::int32_t address, std::int32_t* err) {
  return QlxNumber("GetBusAddress_QLXTCP", host, port, err, 0, [&](TRequest& rq, auto& c) {
    const auto answer = Qlx(rq, c, cmdBusAddress, address);
    return answer && !answer->empty() ? static_cast<std::int32_t>((*answer)[0]) : 0;
  });
}

std::int32_t SetBusAddress_QLXTCP(const char* host, std::int32_t port, std::int32_t address, std::int32_t newAddress,
                                  std::int32_t* err) {
  return QlxNumber("SetBusAddress_QLXTCP", host, port, err, 0, [&](TRequest& rq, auto& c) {
    const auto answer = Qlx(rq, c, cmdBusAddress, address, Bytes{static_cast<std::uint8_t>(newAddress)});
    if (!answer) return 0;
    // An empty answer returns the low byte of newAddress; otherwise the address the device reports
    // is returned.
    return answer->empty() ? newAddress & 0xFF : static_cast<std::int32_t>((*answer)[0]);
  });
}

std::int32_t GetPortCountInThroughputMode_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                                 std::int32_t* err) {
  return QlxNumber("GetPortCountInThroughputMode_QLXTCP", host, port, err, 0, [&](TRequest& rq, auto& c) {
    const auto answer = Qlx(rq, c, cmdThroughput, address);
    return answer && !answer->empty() ? static_cast<std::int32_t>((*answer)[0]) : 0;
  });
}

std::int32_t SetThroughputMode_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                      std::int32_t gatewayPort, std::int32_t* err) {
  constexpr const char* kName = "SetThroughputMode_QLXTCP";
  // Ports 0 to 32 and 129 to 160 pass; 0 is what DisableThroughputMode sends. Any other port is
  // refused with errInvalidPortNumber before any exchange.
  const bool valid = (gatewayPort >= 0 && gatewayPort <= 32) || (gatewayPort >= 129 && gatewayPort <= 160);
  if (!valid) {
    return Guarded<std::int32_t>(err, le::errNoConnection, 0, [&] {
      RefuseRequest(kName, host, err, le::errInvalidPortNumber);
      return 0;
    });
  }
  return QlxNumber(kName, host, port, err, 0, [&](TRequest& rq, auto& c) {
    const auto answer = Qlx(rq, c, cmdThroughput, address, Bytes{static_cast<std::uint8_t>(gatewayPort)});
    return answer && !answer->empty() ? static_cast<std::int32_t>((*answer)[0]) : 0;
  });
}

std::int32_t DisableThroughputMode_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                          std::int32_t* err) {
  // Port 0 switches throughput mode off.
  return SetThroughputMode_QLXTCP(host, port, address, 0, err);
}

std::int32_t RequestDeviceLogDirectory_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                              std::int32_t* err) {
  return QlxNumber("RequestDeviceLogDirectory_QLXTCP", host, port, err, 0, [&](TRequest& rq, auto& c) {
    THighPriority priority;
    return LogDirectoryCount(rq, c, address);
  });
}

const char* GetDeviceLogDirectoryBlock_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                              std::int32_t* position, std::int32_t* err) {
  return QlxText("GetDeviceLogDirectoryBlock_QLXTCP", host, port, err, [&](TRequest& rq, auto& c) {
    return LogBlock(rq, c, address, position, cmdLogDirectory, [&] {
      // The decoder is restarted before the count is asked, so a failed opening still discards a
      // transfer in progress.
      LogDecoder().Start(le::TLogBlockDecoder::Kind::directory);
      const auto count = LogDirectoryCount(rq, c, address);
      // An error from LogDirectoryCount stops the opening. A count of 0 without error becomes
      // errNoLogsFoundTcp.
      if (rq.Error() != 0) return false;
      if (count <= 0) {
        rq.SetError(le::errNoLogsFoundTcp);
        return false;
      }
      return true;
    });
  });
}

const char* GetDeviceLogHeaderBlock_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                           std::int32_t logNumber, std::int32_t* position, std::int32_t* err) {
  return QlxText("GetDeviceLogHeaderBlock_QLXTCP", host, port, err, [&](TRequest& rq, auto& c) {
    return LogBlock(rq, c, address, position, cmdLogBlock, [&] {
      LogDecoder().Start(le::TLogBlockDecoder::Kind::header);
      return OpenLogPart(rq, c, address, logNumber, 0);
    });
  });
}

const char* GetDeviceLogDataBlock_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                         std::int32_t logNumber, const char* logLayout, std::int32_t* position,
                                         std::int32_t* err) {
  return QlxText("GetDeviceLogDataBlock_QLXTCP", host, port, err, [&](TRequest& rq, auto& c) -> std::string {
    const auto parsed = le::ParseLogLayoutText(logLayout != nullptr ? logLayout : "");
    if (!parsed) {
      rq.SetError(le::errInvalidChannelMaskTcp);
      return {};
    }
    const auto& layout = *parsed;
    // A continued transfer must use a layout with the same record length as the one the decoder
    // was started with.
    if (position != nullptr && *position > 0 && LogDecoder().Layout().RecordLength() != layout.RecordLength()) {
      rq.SetError(le::errInvalidChannelMaskTcp);
      return {};
    }
    return LogBlock(rq, c, address, position, cmdLogBlock, [&] {
      // The parsed layout is handed to the decoder only when a transfer starts at position 0.
      LogDecoder().Start(le::TLogBlockDecoder::Kind::data, layout);
      return OpenLogPart(rq, c, address, logNumber, 1);
    });
  });
}

std::int32_t EraseDeviceLog_QLXTCP(const char* host, std::int32_t port, std::int32_t address, std::int32_t logNumber,
                                   std::int32_t* err) {
  // The log number is returned whether or not the erase succeeded; only err tells the outcome.
  return QlxNumber("EraseDeviceLog_QLXTCP", host, port, err, logNumber, [&](TRequest& rq, auto& c) {
    TTimeout timeout(c, kEraseTimeoutMs);
    Bytes request;
    PutU16(request, static_cast<std::uint32_t>(logNumber));
    const auto answer = Qlx(rq, c, cmdEraseLog, address, request);
    // A failed exchange keeps 32 from Qlx. An empty answer or a nonzero first byte sets
    // errInvalidFileIdTcp.
    if (answer && (answer->empty() || (*answer)[0] != 0)) rq.SetError(le::errInvalidFileIdTcp);
    return logNumber;
  });
}

const char* GetRM6000_Settings_QLXTCP(const char* host, std::int32_t port, std::int32_t address, std::int32_t* err) {
  return QlxText("GetRM6000_Settings_QLXTCP", host, port, err, [&](TRequest& rq, auto& c) {
    const auto answer = Qlx(rq, c, cmdRm6000Settings, address, Bytes{0, 0});
    return answer ? pa::FormatRm6000Settings(*answer) : std::string();
  });
}

std::int32_t SetRM6000_Settings_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                       const char* settings, std::int32_t* err) {
  return QlxNumber("SetRM6000_Settings_QLXTCP", host, port, err, 0, [&](TRequest& rq, auto& c) {
    const auto request = pa::Rm6000WriteRequest(pa::ParseRm6000Settings(settings != nullptr ? settings : ""));
    const auto answer = Qlx(rq, c, cmdRm6000Settings, address, request);
    // Any non-empty answer counts as written; its content is not checked.
    return answer && !answer->empty() ? 1 : 0;
  });
}

std::int32_t ResetRM6000_PartCounter_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                            std::int32_t* err) {
  return QlxNumber("ResetRM6000_PartCounter_QLXTCP", host, port, err, 0, [&](TRequest& rq, auto& c) {
    const auto answer = Qlx(rq, c, cmdRm6000PartCounter, address);
    // Only a first answer byte of 0 counts as a reset.
    return answer && !answer->empty() && (*answer)[0] == 0 ? 1 : 0;
  });
}

std::int32_t ActivateRM6000NOVA_Bootloader_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                                  std::int32_t* err) {
  return Command0("ActivateRM6000NOVA_Bootloader_QLXTCP", host, port, address, cmdRmNovaBootloader, err);
}

const char* GetRMNova_UserPara_QLXTCP(const char* host, std::int32_t port, std::int32_t address, std::int32_t* err) {
  return QlxText("GetRMNova_UserPara_QLXTCP", host, port, err, [&](TRequest& rq, auto& c) {
    const auto answer = Qlx(rq, c, cmdUserParaRead, address);
    return answer ? pa::FormatRmNovaUserPara(*answer) : std::string();
  });
}

std::int32_t SetRMNova_UserPara_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                       const char* parameters, std::int32_t* err) {
  return QlxNumber("SetRMNova_UserPara_QLXTCP", host, port, err, 0, [&](TRequest& rq, auto& c) {
    const auto block = pa::RmNovaBlock(parameters != nullptr ? parameters : "");
    const auto answer = Qlx(rq, c, cmdUserParaWrite, address, block);
    // Any non-empty answer counts as written.
    return answer && !answer->empty() ? 1 : 0;
  });
}

const char* GetGWA5Ethernet_QLXTCP(const char* host, std::int32_t port, std::int32_t* err) {
  // Reads from the gateway's own address, not from a sensor.
  return GetBlock("GetGWA5Ethernet_QLXTCP", host, port, kGatewayAddress, cmdEthernet, err);
}

std::int32_t SetGWA5Ethernet_QLXTCP(const char* host, std::int32_t port, const char* settings, std::int32_t* err) {
  return QlxNumber("SetGWA5Ethernet_QLXTCP", host, port, err, 0, [&](TRequest& rq, auto& c) {
    Bytes values = ValueBytes(settings, kGwa5SettingsValues);
    // Fewer values are padded with zeros, so a short list writes 0 into the remaining address
    // fields.
    values.resize(kGwa5SettingsValues, 0);
    Bytes request{1, 0};
    request.insert(request.end(), values.begin(), values.end());
    const auto answer = Qlx(rq, c, cmdEthernet, kGatewayAddress, request);
    // Only a first answer byte of 0 counts as written.
    return answer && !answer->empty() && (*answer)[0] == 0 ? 1 : 0;
  });
}

const char* GetMatNoSerNoSerAdd_NewSensors_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                                  std::int32_t* err) {
  return GetBlock("GetMatNoSerNoSerAdd_NewSensors_QLXTCP", host, port, address, cmdMatNoSerNo, err);
}

std::int32_t SetMatNoSerNoSerAdd_NewSensors_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                                   const char* values, std::int32_t* err) {
  return SetBlock("SetMatNoSerNoSerAdd_NewSensors_QLXTCP", host, port, address, cmdMatNoSerNo, values, err);
}

const char* GetFactorySettings_QLXTCP(const char* host, std::int32_t port, std::int32_t address, std::int32_t* err) {
  return GetBlock("GetFactorySettings_QLXTCP", host, port, address, cmdFactorySettings, err);
}

std::int32_t SetFactorySettings_QLXTCP(const char* host, std::int32_t port, std::int32_t address, const char* values,
                                       std::int32_t* err) {
  return SetBlock("SetFactorySettings_QLXTCP", host, port, address, cmdFactorySettings, values, err);
}

const char* GetAnalogCalibSettings_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                          std::int32_t* err) {
  return GetBlock("GetAnalogCalibSettings_QLXTCP", host, port, address, cmdAnalogCalib, err);
}

std::int32_t SetAnalogCalibSettings_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                           const char* values, std::int32_t* err) {
  return SetBlock("SetAnalogCalibSettings_QLXTCP", host, port, address, cmdAnalogCalib, values, err);
}

const char* GetGWD9_BootloaderDeviceID_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                              std::int32_t* err) {
  return QlxText("GetGWD9_BootloaderDeviceID_QLXTCP", host, port, err, [&](TRequest& rq, auto& c) {
    const auto answer = Qlx(rq, c, cmdGwd9BootloaderId, address);
    // Without data the answer bytes are listed as they come; a failed exchange gives empty text.
    return answer ? pa::ListLines(*answer) : std::string();
  });
}

std::int32_t StartGWD9_BootloaderUpdate_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                               std::int32_t* err) {
  // Any answer counts as started.
  return Command0("StartGWD9_BootloaderUpdate_QLXTCP", host, port, address, cmdGwd9BootloaderUpdate, err);
}

std::int32_t StartGWD9_FirmwareUpdate_QLXTCP(const char* host, std::int32_t port, std::int32_t address,
                                             std::int32_t* err) {
  // Any answer counts as started.
  return Command0("StartGWD9_FirmwareUpdate_QLXTCP", host, port, address, cmdGwd9FirmwareUpdate, err);
}

}  // extern "C"
