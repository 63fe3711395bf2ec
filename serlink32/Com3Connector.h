#pragma once
// The object behind one entry of the port table: owns the serial device, reads
// and writes single bytes with a per-byte time-out, keeps the running 8-bit
// checksum and runs the QLX request/answer exchange. Retries belong to the
// callers. Every byte and step is written to the library's trace list.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "linkcommon/LinkTrace.h"
#include "serlink32/ByteLine.h"

namespace serlink {

// Codes an exchange returns.
enum ExchangeCode : int {
  excOk = 0,
  excTransmitError = 1,
  excReceiveError = 2,
  excInvalidChecksum = 7,
  excInvalidMode = 45,
};

struct ExchangeResult {
  int code = excOk;
  int answerLength = 0;
};

// An expected byte never came: aborts the current exchange.
class TExchangeAborted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The device refused a byte.
class TTransmitFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TCom3Connector {
 public:
  static constexpr int kDefaultTimeoutMs = 1000;
  static constexpr int kCreationTimeoutMs = 2000;
  static constexpr int kInputQueueSize = 16384;
  static constexpr int kOutputQueueSize = 1024;

  TCom3Connector() = default;
  TCom3Connector(const TCom3Connector&) = delete;
  TCom3Connector& operator=(const TCom3Connector&) = delete;
  ~TCom3Connector();

  void SetTrace(linkcommon::TraceList* trace) { trace_ = trace; }
  void SetTimeout(int milliseconds) { byteTimeoutMs_ = milliseconds; }
  int Timeout() const { return byteTimeoutMs_; }
  void SetLongWait(bool longWait) { longWait_ = longWait; }

  // Opens and configures the serial device (port index = COM number - 1).
  bool OpenPort(int portIndex, const std::string& devicePath, int baud);
  // Runs the exchanges over another line (a line from memory in tests).
  void AttachLine(int portIndex, std::unique_ptr<TByteLine> line, int baud);
  void ClosePort();
  // A line that hung up (device or adapter gone) counts as closed: the next
  // call opens the device anew instead of talking into the dead line.
  bool IsOpen() const { return line_ != nullptr && line_->IsOpen() && !hungUp_; }
  int PortIndex() const { return portIndex_; }
  int Baud() const { return baud_; }
  // Keeps consecutive frames apart on the bus.
  void SetRestAfterExchange(std::chrono::milliseconds rest) { restAfterExchange_ = rest; }

  void WriteByte(std::uint8_t value);
  // A byte within the byte time-out; 0 when none came (0 is added to the checksum too).
  std::uint8_t ReadByte();
  // The same, with nothing when no byte came (the checksum is left alone).
  std::optional<std::uint8_t> TryReadByte();
  // Bytes as they come, each within the byte time-out, until `into` is full or
  // none comes in time; the count read. No frame, no checksum.
  std::size_t ReceiveBytes(std::span<std::uint8_t> into);
  // Reads until the value arrives; throws TExchangeAborted after 3 reads (60 with long wait).
  void WaitFor(std::uint8_t value);
  // Sleeps for the transfer time of byteCount bytes at the port's baud rate.
  void Pause(int byteCount) const;
  // Reads and traces whatever arrives during one byte time-out.
  void Clear();

  void ResetChecksum() { checksum_ = 0; }
  std::uint8_t Checksum() const { return checksum_; }
  void ClearPortErrors() {
    if (line_) line_->ClearErrors();
  }
  void Trace(std::string line);

  // One QLX request/answer exchange. The answer buffer receives the answer's
  // data (at most its size; a frame cannot carry more than 253 bytes).
  ExchangeResult Exchange(std::uint8_t command, std::span<const std::uint8_t> data, std::uint8_t destination,
                          std::span<std::uint8_t> answer);

  // One KODRA request/answer exchange. subCode and length go out with the
  // request and come back with the answer's (length = its payload count). The
  // answer buffer receives at most its size; an answer of more than
  // the longest frame taken (linkcommon) is not read to its end: receive error.
  struct KodraFrameFields {
    std::uint8_t subCode = 1;
    int length = 6;  // request: six header bytes plus the payload
  };
  int KodraExchange(std::uint8_t destination, std::uint8_t function, KodraFrameFields& fields,
                    std::span<const std::uint8_t> payload, std::span<std::uint8_t> answer);
  std::uint32_t SequenceCounter() const { return sequence_; }

  // The bootloader: its 14-character identity ("ID-Error " in front when it is
  // garbled), a command with a one-byte answer, a read, and an escaped data block.
  std::string BootConnect();
  struct BootResult {
    int code = excOk;
    int answerByte = -1;  // BootSend: the device's answer byte, -1 after a failure
    int answerLength = 0;  // BootReceive
  };
  BootResult BootSend(std::uint8_t address, std::span<const std::uint8_t> data);
  BootResult BootReceive(std::uint8_t address, std::span<const std::uint8_t> data, std::span<std::uint8_t> answer);
  int TransmitDataBlock(bool escaped, std::span<const std::uint8_t> data, std::span<std::uint8_t> answer);

  // Transfer time of byteCount bytes in milliseconds (10 bits per byte).
  static constexpr int TransferMs(int byteCount, int baud) {
    return baud > 0 ? static_cast<int>(static_cast<long long>(byteCount) * 10000 / baud) : 0;
  }

 private:
  std::unique_ptr<TByteLine> line_;
  std::chrono::milliseconds restAfterExchange_{30};
  std::uint8_t checksum_ = 0;
  linkcommon::TraceList* trace_ = nullptr;
  // STX, LEN, the two address bytes, data, check byte, ETX (throws TTransmitFailed).
  void WriteQlxFrame(std::uint8_t destination, std::uint8_t command, std::span<const std::uint8_t> data);
  // Waits for STX and reads LEN and the byte after it; when that is not
  // `marker` the echo of the request is skipped and the answer's are read.
  // Returns the answer's LEN.
  int ReadAnswerHead(std::uint8_t marker, bool traceEcho);
  // Writes a bootloader frame and reads its reply (marker 'C' or 'S').
  BootResult BootExchange(std::uint8_t letter, std::uint8_t marker, std::uint8_t address,
                          std::span<const std::uint8_t> data, std::span<std::uint8_t> answer, bool oneByte);
  void WriteEscaped(bool escaped, std::uint8_t value);
  std::uint8_t ReadEscaped(bool escaped);

  std::uint32_t sequence_ = 0;
  int portIndex_ = -1;
  int baud_ = 9600;
  int byteTimeoutMs_ = kCreationTimeoutMs;
  bool longWait_ = false;
  bool hungUp_ = false;
};

}  // namespace serlink
