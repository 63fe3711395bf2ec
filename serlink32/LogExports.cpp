// The device log exports: directory, header and data of a sensor's stored logs
// read in blocks, erasing, and sending a file to a device. The bytes of a
// block transfer are formatted by linkcommon's log codec, so that the texts are
// those the network library gives for the same log.

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "linkcommon/LinkErrors.h"
#include "linkcommon/LinkText.h"
#include "linkcommon/LogCodec.h"
#include "linkcommon/QlxFrame.h"
#include "serlink32/ExportFrame.h"
#include "serlink32/PortTable.h"
#include "serlink32/serlink32.h"

namespace {

using namespace serlink;
namespace le = linkcommon;
using Decoder = le::TLogBlockDecoder;

// Command bytes of the QLX log and file requests sent through call.Exchange.
enum : std::uint8_t {
  cmdInfoBlock = 2,
  cmdLogCount = 4,
  cmdLogDirectoryBlock = 5,
  cmdOpenLogPart = 6,
  cmdLogPartBlock = 7,
  cmdEraseLog = 8,
  cmdFileTransfer = 20,
  cmdFilePart = 21,
};

// Byte time-out for header and data block transfers. The exports that use it set the connector
// back to the default afterwards.
constexpr int kLogByteTimeoutMs = 10000;
constexpr int kFileTransferTimeoutMs = 2000;
constexpr int kWholeMemoryEraseTimeoutMs = 60000;
// Devices need this rest between the requests of a log transfer.
constexpr auto kBlockPause = std::chrono::milliseconds(100);
// Bit in the second byte of the info-block answer that DirectoryCount requires before it asks for
// the log count.
constexpr std::uint8_t kLogsFeature = 0x08;
// The log number with which a DK7700 unit erases its whole memory.
constexpr std::uint16_t kWholeMemory = 0xFFFF;
// The file name takes exactly this many request bytes: longer names are cut and shorter ones are
// padded with 0.
constexpr std::size_t kFileNameBytes = 32;

std::uint8_t AddressByte(std::int32_t address) { return static_cast<std::uint8_t>(address & 0xFF); }

// Appends the low `size` bytes in little-endian order: 0x0102 with size 2 gives 02 01. Bits above
// 8 * size are dropped.
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A view over the first answerLength bytes of the call's answer buffer; it is valid only while
// that buffer is.
std::span<const std::uint8_t> Received(TExportCall& call, const ExchangeResult& result) {
  return std::span<const std::uint8_t>(call.Answer().data(), static_cast<std::size_t>(result.answerLength));
}

// The number of directory entries, with the device's log features checked first.
std::int32_t DirectoryCount(TExportCall& call, std::uint8_t address) {
  const std::array<std::uint8_t, 4> featuresRequest{16, 0, 0, 0};
  const auto features = call.Exchange(cmdInfoBlock, featuresRequest, address);
  std::this_thread::sleep_for(kBlockPause);
  if (features.code != excOk || features.answerLength < 2) {
    // A failed exchange that still delivered two bytes reports its own code. A failure with fewer
    // bytes, or a success with a too-short answer, reports errReceive.
    call.SetError(features.code != excOk && features.answerLength >= 2 ? features.code : le::errReceive);
    return 0;
  }
  const std::uint8_t multipacketSize = call.Answer()[0];
  const std::uint8_t supported = call.Answer()[1];
  // The logs feature is checked before the multipacket size, so a device lacking both reports
  // errNoLogsSupported.
  if ((supported & kLogsFeature) == 0) {
    call.SetError(le::errNoLogsSupported);
    return 0;
  }
  if (multipacketSize == 0) {
    call.SetError(le::errMultipacketNotSupported);
    return 0;
  }
  const std::array<std::uint8_t, 4> countRequest{1, 0, 0, 0};
  const auto count = call.Exchange(cmdLogCount, countRequest, address);
  if (count.code != excOk || count.answerLength < 1) {
    call.SetError(le::errReceive);
    return 0;
  }
  // The count is the single first answer byte, so it ranges from 0 to 255.
  return call.Answer()[0];
}

// Sends the log number and the part as two little-endian 16-bit values; the callers use part 0 for
// the header and part 1 for the data. Receive errors and short answers become errReceive, other
// failure codes pass through, and a non-zero status byte becomes errInvalidFileId.
bool OpenLogPart(TExportCall& call, std::uint8_t address, std::int32_t logNumber, std::uint16_t part) {
  std::vector<std::uint8_t> request;
  PutLe(request, static_cast<std::uint32_t>(logNumber), 2);
  PutLe(request, part, 2);
  const auto result = call.Exchange(cmdOpenLogPart, request, address);
  if (result.code != excOk || result.answerLength < 1) {
    call.SetError(result.code != excOk && result.code != excReceiveError ? result.code : le::errReceive);
    return false;
  }
  if (call.Answer()[0] != 0) {
    call.SetError(le::errInvalidFileId);
    return false;
  }
  return true;
}

// One block of the transfer at *position; `open` starts the transfer at position 0.
std::string LogBlock(TExportCall& call, std::uint8_t address, std::int32_t* position, std::uint8_t blockCommand,
                     const auto& open) {
  // Without a position pointer, a scratch value of 0 is used, so every such call reopens the
  // transfer and reads only the first block.
  std::int32_t unused = 0;
  std::int32_t& pos = position != nullptr ? *position : unused;
  // Any position of 0 or less, negative included, restarts the transfer: open resets the decoder
  // and prepares the device before the first block is requested.
  if (pos <= 0) {
    pos = 0;
    if (!open()) return {};
  }
  // The pause comes before every block request, including the first one right after opening.
  std::this_thread::sleep_for(kBlockPause);
  std::vector<std::uint8_t> request;
  PutLe(request, static_cast<std::uint32_t>(pos), 4);
  const auto result = call.Exchange(blockCommand, request, address);
  if (result.code != excOk) {
    call.SetError(result.code);
    return {};
  }
  auto& transfer = Ports().LogTransfer();
  // An empty answer ends the transfer. The decoder's last text is returned together with
  // errTransmissionFinished, because these exports do not swap error texts in.
  if (result.answerLength == 0) {
    call.SetError(le::errTransmissionFinished);
    return transfer.Finish();
  }
  // The position advances by the bytes received: 0 becomes 200 after a 200-byte block, and the
  // caller passes that value back to get the next block.
  pos += result.answerLength;
  return transfer.Feed(Received(call, result));
}

}  // namespace

extern "C" {

// The TProcessPriorityRaise object lives for the whole export, around the port's exchanges.
std::int32_t RequestDeviceLogDirectory_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return Exported<std::int32_t>(err, 0, [&] {
    TProcessPriorityRaise priority;
    std::int32_t count = 0;
    TExportCall call("RequestDeviceLogDirectory_QLX", port, err, TCom3Connector::kDefaultTimeoutMs,
                     TExportCall::PortOpening::mustBeOpen);
    RunCall(call, [&] { count = DirectoryCount(call, AddressByte(address)); });
    return count;
  });
}

const char* GetDeviceLogDirectoryBlock_QLX(std::int32_t port, std::int32_t address, std::int32_t* position,
                                           std::int32_t* err) {
  return ExportedText(err, [&] {
    TProcessPriorityRaise priority;
    std::string text;
    TExportCall call("GetDeviceLogDirectoryBlock_QLX", port, err);
    RunCall(call, [&] {
      const auto addr = AddressByte(address);
      // Opening starts the directory decoder before counting. When there are no entries,
      // errNoLogsFound is set and no block is requested.
      text = LogBlock(call, addr, position, cmdLogDirectoryBlock, [&] {
        Ports().LogTransfer().Start(Decoder::Kind::directory);
        const auto count = DirectoryCount(call, addr);
        if (call.Error() != le::errNone) return false;
        if (count <= 0) {
          call.SetError(le::errNoLogsFound);
          return false;
        }
        return true;
      });
    });
    return text;
  });
}

const char* GetDeviceLogHeaderBlock_QLX(std::int32_t port, std::int32_t address, std::int32_t logNumber,
                                        std::int32_t* position, std::int32_t* err) {
  return ExportedText(err, [&] {
    TProcessPriorityRaise priority;
    std::string text;
    TExportCall call("GetDeviceLogHeaderBlock_QLX", port, err, kLogByteTimeoutMs);
    RunCall(call, [&] {
      const auto addr = AddressByte(address);
      text = LogBlock(call, addr, position, cmdLogPartBlock, [&] {
        Ports().LogTransfer().Start(Decoder::Kind::header);
        return OpenLogPart(call, addr, logNumber, 0);
      });
    });
    // The connector keeps its byte time-out between calls, so it is set back to the default here
    // to keep the ten-second wait from carrying over into later exports.
    if (call.PortReady()) call.Connector().SetTimeout(TCom3Connector::kDefaultTimeoutMs);
    return text;
  });
}

const char* GetDeviceLogDataBlock_QLX(std::int32_t port, std::int32_t address, std::int32_t logNumber,
                                      const char* logLayout, std::int32_t* position, std::int32_t* err) {
  return ExportedText(err, [&] {
    constexpr const char* kName = "GetDeviceLogDataBlock_QLX";
    // The layout is parsed before any port is touched. An unreadable layout is refused with
    // errInvalidLogMask, and empty text is returned.
    const auto layout = le::ParseLogLayoutText(logLayout != nullptr ? logLayout : "");
    if (!layout) {
      RefuseCall(kName, port, err, le::errInvalidLogMask);
      return std::string();
    }
    TProcessPriorityRaise priority;
    std::string text;
    TExportCall call(kName, port, err, kLogByteTimeoutMs);
    RunCall(call, [&] {
      const auto addr = AddressByte(address);
      text = LogBlock(call, addr, position, cmdLogPartBlock, [&] {
        // The data decoder receives the parsed layout, and the device is asked for part 1 of the
        // log.
        Ports().LogTransfer().Start(Decoder::Kind::data, *layout);
        return OpenLogPart(call, addr, logNumber, 1);
      });
    });
    if (call.PortReady()) call.Connector().SetTimeout(TCom3Connector::kDefaultTimeoutMs);
    return text;
  });
}

// Always returns 1; the outcome is carried only in err.
std::int32_t EraseDeviceLog_QLX(std::int32_t port, std::int32_t address, std::int32_t logNumber, std::int32_t* err) {
  return Exported<std::int32_t>(err, 1, [&] {
    TExportCall call("EraseDeviceLog_QLX", port, err, TCom3Connector::kDefaultTimeoutMs);
    RunCall(call, [&] {
      // Long wait lets the connector wait through more reads for the answer. It is switched off
      // again before the result is examined, so later exchanges are unaffected.
      call.Connector().SetLongWait(true);
      std::vector<std::uint8_t> request;
      PutLe(request, static_cast<std::uint32_t>(logNumber), 2);
      const auto result = call.Exchange(cmdEraseLog, request, AddressByte(address));
      call.Connector().SetLongWait(false);
      // Only transmit and checksum errors keep their code. A receive error, an empty answer or a
      // non-zero status byte all become errInvalidFileId.
      if (result.code == excTransmitError || result.code == excInvalidChecksum)
        call.SetError(result.code);
      else if (result.answerLength < 1 || call.Answer()[0] != 0)
        call.SetError(le::errInvalidFileId);
    });
    return 1;
  });
}

// Sends the log number 0xFFFF with a 60-second byte time-out. Any failed exchange reports its own
// code, and the export always returns 1.
std::int32_t EraseDK7700DeviceMemory_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return Exported<std::int32_t>(err, 1, [&] {
    TExportCall call("EraseDK7700DeviceMemory_QLX", port, err, kWholeMemoryEraseTimeoutMs);
    RunCall(call, [&] {
      std::vector<std::uint8_t> request;
      PutLe(request, kWholeMemory, 2);
      const auto result = call.Exchange(cmdEraseLog, request, AddressByte(address));
      if (result.code != excOk)
        call.SetError(result.code);
      else if (result.answerLength < 1 || call.Answer()[0] != 0)
        call.SetError(le::errInvalidFileId);
    });
    if (call.PortReady()) call.Connector().SetTimeout(TCom3Connector::kDefaultTimeoutMs);
    return 1;
  });
}

std::int32_t RequestFileTransfer_QLX(std::int32_t port, std::int32_t address, std::uint8_t fileType,
                                     const char* fileName, std::int32_t* err) {
  return Exported<std::int32_t>(err, 0, [&] {
    constexpr const char* kName = "RequestFileTransfer_QLX";
    const std::string name = fileName != nullptr ? fileName : "";
    // A null or empty name is refused with errInvalidParamTcp before any port is touched.
    if (name.empty()) {
      RefuseCall(kName, port, err, le::errInvalidParamTcp);
      return 0;
    }
    std::int32_t accepted = 0;
    TExportCall call(kName, port, err, kFileTransferTimeoutMs);
    RunCall(call, [&] {
      // The request is 48 bytes: two zero bytes, the file type, a zero byte, 32 name bytes and 12
      // trailing zero bytes.
      std::vector<std::uint8_t> request{0, 0, fileType, 0};
      for (std::size_t i = 0; i < kFileNameBytes; ++i)
        request.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
      request.resize(request.size() + 12, 0);
      const auto result = call.Exchange(cmdFileTransfer, request, AddressByte(address));
      // err receives the exchange code in every case, excOk included.
      call.SetError(result.code);
      // The transfer is accepted only when the exchange succeeded and the answer's first byte is
      // 0.
      accepted = result.code == excOk && result.answerLength > 0 && call.Answer()[0] == 0 ? 1 : 0;
    });
    if (call.PortReady()) call.Connector().SetTimeout(TCom3Connector::kDefaultTimeoutMs);
    return accepted;
  });
}

std::int32_t SendFilePart_QLX(std::int32_t port, std::int32_t address, const char* part, std::int32_t* err) {
  return Exported<std::int32_t>(err, 0, [&] {
    const std::string text = part != nullptr ? part : "";
    const auto items = le::CallerItems(text);
    // The number of bytes sent is taken from the separator count. Each byte is the low byte of the
    // corresponding item's number: 300 goes out as 44.
    const auto count = static_cast<std::size_t>(le::SeparatorCount(text));
    std::vector<std::uint8_t> request;
    for (std::size_t i = 0; i < count; ++i)
      request.push_back(static_cast<std::uint8_t>(le::ItemNumber(items, i) & 0xFF));
    std::int32_t accepted = 0;
    TExportCall call("SendFilePart_QLX", port, err);
    RunCall(call, [&] {
      // Text without separators is not refused; it sends a request with no data bytes.
      const auto result = call.Exchange(cmdFilePart, request, AddressByte(address));
      call.SetError(result.code);
      accepted = result.code == excOk && result.answerLength > 0 && call.Answer()[0] == 0 ? 1 : 0;
    });
    return accepted;
  });
}

}  // extern "C"
