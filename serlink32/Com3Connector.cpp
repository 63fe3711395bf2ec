/*
 * Runs request-and-answer exchanges with a device over a TByteLine, either a serial port opened
 * through TV24Port or a line handed in by AttachLine. It has four framings: QLX frames (STX, LEN,
 * destination, command, data, inverted sum, ETX), Kodra frames (doubled length header, sequence
 * byte, plain sum), the boot loader's connect/send/receive, and escaped data blocks. Every
 * received byte passes through TryReadByte under a per-byte deadline, and WriteByte and ReadByte
 * both add to the shared running sum checksum_, which the frame code restarts with ResetChecksum
 * at each frame's start. A failed write throws TTransmitFailed and a missing expected byte throws
 * TExchangeAborted from WaitFor; the exchange methods catch these, drain the line with Clear and
 * return an exc code. A line must be opened or attached first: without one, writes throw and reads
 * time out at once.
 */
#include "serlink32/Com3Connector.h"

#include <chrono>
#include <thread>

#include "linkcommon/KodraFrame.h"
#include "linkcommon/LinkText.h"
#include "linkcommon/QlxFrame.h"
#include "serlink32/V24Port.h"

namespace serlink {
namespace {

using Clock = std::chrono::steady_clock;
// Counts of bytes WaitFor reads before giving up, each read allowed up to byteTimeoutMs_;
// longWait_ picks the larger count.
constexpr int kWaitTries = 3;
constexpr int kLongWaitTries = 60;
// The boot identity is exactly this many bytes, followed by CR LF.
constexpr std::size_t kBootIdentityLength = 14;
constexpr std::uint8_t kBootConnect = ' ';
constexpr std::uint8_t kBootSendLetter = 'S';
constexpr std::uint8_t kBootReceiveLetter = 'R';
constexpr std::uint8_t kBootSendMarker = 'C';
constexpr std::uint8_t kBootReceiveMarker = 'S';
constexpr std::uint8_t kEscape = 0;
constexpr std::uint8_t kHighBit = 0x80;

// Drops writes past the caller's buffer, so a long answer is still read in full and the stream
// stays in step with the frame.
void Store(std::span<std::uint8_t> buffer, std::size_t index, std::uint8_t value) {
  if (index < buffer.size()) buffer[index] = value;
}

}  // namespace

TCom3Connector::~TCom3Connector() { ClosePort(); }

void TCom3Connector::Trace(std::string line) {
  if (trace_ != nullptr) trace_->Add(std::move(line));
}

// Any earlier line is dropped before the new port opens, so on failure line_ stays empty and later
// exchanges fail at once. The trace numbers ports from 1, so index 2 shows as COM 3.
bool TCom3Connector::OpenPort(int portIndex, const std::string& devicePath, int baud) {
  portIndex_ = portIndex;
  baud_ = baud;
  hungUp_ = false;
  Trace(" OPEN PORT: COM " + std::to_string(portIndex + 1) + ", " + std::to_string(baud));
  line_.reset();
  auto port = std::make_unique<TV24Port>();
  if (!port->Open(devicePath, kInputQueueSize, kOutputQueueSize)) {
    Trace("Did not open com port");
    Trace(port->LastError());
    return false;
  }
  if (!port->Configure(baud, 0)) {
    Trace("Did not init com port");
    Trace(port->LastError());
    return false;
  }
  line_ = std::move(port);
  return true;
}

// Puts any TByteLine, such as an in-memory one, under the same exchange code without opening or
// configuring it.
void TCom3Connector::AttachLine(int portIndex, std::unique_ptr<TByteLine> line, int baud) {
  portIndex_ = portIndex;
  baud_ = baud;
  hungUp_ = false;
  line_ = std::move(line);
}

void TCom3Connector::ClosePort() {
  if (line_ == nullptr || !line_->IsOpen()) return;
  Trace(" CLOSE PORT " + std::to_string(portIndex_ + 1));
  line_->Close();
  line_.reset();
}

// The written byte goes into checksum_ so frame writers can emit the sum, or its inverse, right
// after the data.
void TCom3Connector::WriteByte(std::uint8_t value) {
  if (!line_ || !line_->Write(&value, 1, std::chrono::milliseconds(byteTimeoutMs_))) throw TTransmitFailed("write failed");
  Trace(linkcommon::HexByte(value));
  checksum_ = static_cast<std::uint8_t>(checksum_ + value);
}

// The deadline covers the whole byte, so repeated waits or empty reads can never stretch past
// byteTimeoutMs_. Once the deadline has passed, the wait is clamped to zero rather than given a
// negative span.
std::optional<std::uint8_t> TCom3Connector::TryReadByte() {
  const auto deadline = Clock::now() + std::chrono::milliseconds(byteTimeoutMs_);
  // A hung-up line (device gone) delivers nothing more: time out at once
  // instead of waiting for bytes that cannot come.
  while (!hungUp_ && line_) {
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const auto wait = line_->WaitReadable(std::max(remaining, std::chrono::milliseconds(0)));
    if (wait == WaitResult::HungUp) {
      hungUp_ = true;
      break;
    }
    if (wait == WaitResult::Timeout) break;
    std::uint8_t value = 0;
    if (line_->Read(&value, 1) == 1) {
      Trace(linkcommon::HexByte(value));
      return value;
    }
    if (Clock::now() >= deadline) break;
  }
  return std::nullopt;
}

// A timeout reads as 0, which adds nothing to the sum, so ReadByte never throws. Missing bytes
// show up later as a failed WaitFor or a checksum mismatch.
std::uint8_t TCom3Connector::ReadByte() {
  const std::uint8_t value = TryReadByte().value_or(0);
  checksum_ = static_cast<std::uint8_t>(checksum_ + value);
  return value;
}

// Stops at the first timeout and leaves checksum_ untouched.
std::size_t TCom3Connector::ReceiveBytes(std::span<std::uint8_t> into) {
  std::size_t count = 0;
  while (count < into.size()) {
    const auto value = TryReadByte();
    if (!value) break;
    into[count++] = *value;
  }
  return count;
}

// Discards and sums bytes until the wanted one comes. Because a timeout reads as 0, WaitFor(0)
// also succeeds when nothing arrives.
void TCom3Connector::WaitFor(std::uint8_t value) {
  const int tries = longWait_ ? kLongWaitTries : kWaitTries;
  for (int i = 0; i < tries; ++i) {
    if (ReadByte() == value) return;
  }
  throw TExchangeAborted("expected byte " + linkcommon::HexByte(value) + " did not arrive");
}

void TCom3Connector::Pause(int byteCount) const {
  const int ms = TransferMs(byteCount, baud_);
  // Sleeps only when the transfer time computed by TransferMs exceeds 1 ms.
  if (ms > 1) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Reads and traces everything still arriving, but keeps none of it. It stops when the line goes
// quiet, hangs up, or byteTimeoutMs_ has passed since the call began.
void TCom3Connector::Clear() {
  Trace("Clear");
  const auto deadline = Clock::now() + std::chrono::milliseconds(byteTimeoutMs_);
  std::uint8_t buffer[256];
  while (!hungUp_ && line_) {
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0) break;
    const auto wait = line_->WaitReadable(remaining);
    if (wait == WaitResult::HungUp) {
      hungUp_ = true;
      break;
    }
    if (wait == WaitResult::Timeout) break;
    const std::size_t n = line_->Read(buffer, sizeof buffer);
    for (std::size_t i = 0; i < n; ++i) Trace(linkcommon::HexByte(buffer[i]));
  }
}

void TCom3Connector::WriteQlxFrame(std::uint8_t destination, std::uint8_t command,
                                   std::span<const std::uint8_t> data) {
  namespace qlx = linkcommon::qlx;
  // STX is written before the sum restarts, so the sum covers only LEN through the data. For
  // example, with data {05}, destination 10 and command 20, LEN is 3, the sum is 0x38, and the
  // check byte is 0xC7.
  WriteByte(qlx::kStx);
  ResetChecksum();
  WriteByte(static_cast<std::uint8_t>(data.size() + 2));
  WriteByte(destination);
  WriteByte(command);
  for (std::uint8_t value : data) WriteByte(value);
  WriteByte(static_cast<std::uint8_t>(~checksum_));
  WriteByte(qlx::kEtx);
}

// Reads STX, LEN and the first body byte, then compares that byte with marker. On a mismatch the
// frame is taken as our echoed request: the LEN-1 body bytes left plus the check byte and ETX
// (LEN+1 bytes) are skipped. Then the real answer's head is read, with its marker byte left
// unchecked. The returned LEN and the marker are already part of the sum.
int TCom3Connector::ReadAnswerHead(std::uint8_t marker, bool traceEcho) {
  namespace qlx = linkcommon::qlx;
  WaitFor(qlx::kStx);
  ResetChecksum();
  int len = ReadByte();
  Pause(len + 3);
  if (ReadByte() != marker) {
    // The interface returned our own request first: skip it, the answer follows.
    if (traceEcho) Trace("----- ECHO -----");
    for (int i = 0; i < len + 1; ++i) ReadByte();
    WaitFor(qlx::kStx);
    ResetChecksum();
    len = ReadByte();
    Pause(len + 1);
    if (traceEcho) Trace("----- ANSWER -----");
    ReadByte();
  }
  return len;
}

ExchangeResult TCom3Connector::Exchange(std::uint8_t command, std::span<const std::uint8_t> data,
                                        std::uint8_t destination, std::span<std::uint8_t> answer) {
  namespace qlx = linkcommon::qlx;
  ExchangeResult result;
  // Requests longer than kMaxData are cut, not refused.
  const std::size_t dataCount = std::min(data.size(), qlx::kMaxData);
  Trace("\r\n\t\tTx");
  try {
    WriteQlxFrame(destination, command, data.first(dataCount));
  } catch (const TTransmitFailed&) {
    Clear();
    result.code = excTransmitError;
  }

  if (result.code == excOk) {
    Pause(10);
    Trace("\r\n\t\tRx");
    try {
      const int len = ReadAnswerHead(qlx::kMasterAddress, false);
      WaitFor(command);
      // LEN counts the marker and command bytes, so LEN 5 leaves 3 data bytes; data beyond
      // answer.size() is read but not stored.
      const int dataLength = std::max(len - 2, 0);
      for (int i = 0; i < dataLength; ++i) {
        const std::uint8_t value = ReadByte();
        if (static_cast<std::size_t>(i) < answer.size()) answer[static_cast<std::size_t>(i)] = value;
      }
      ReadByte();  // check byte, already part of the running sum
      // The check byte was the inverse of the sender's sum, so a good frame brings the running sum
      // to exactly 0xFF.
      if (checksum_ != 0xFF) result.code = excInvalidChecksum;
      ReadByte();  // ETX
      result.answerLength = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(dataLength), answer.size()));
    } catch (const TExchangeAborted&) {
      Clear();
      result.code = excReceiveError;
      result.answerLength = 0;
    }
  }

  // The rest pause follows every exchange, failed or not.
  std::this_thread::sleep_for(restAfterExchange_);
  if (result.code != excOk) ClearPortErrors();
  return result;
}

int TCom3Connector::KodraExchange(std::uint8_t destination, std::uint8_t function, KodraFrameFields& fields,
                                  std::span<const std::uint8_t> payload, std::span<std::uint8_t> answer) {
  namespace kodra = linkcommon::kodra;
  int code = excOk;
  bool refused = false;
  // Only the low 8 bits go on the wire; sequence_ advances after every call, even a failed one.
  const auto sequence = static_cast<std::uint8_t>(sequence_ & 0xFF);
  const int requestLength = std::clamp(fields.length, 0, 0xFFFF);
  ResetChecksum();
  Trace("TIMEOUT: " + std::to_string(byteTimeoutMs_));
  Trace("START TRANSMIT");
  try {
    const auto low = static_cast<std::uint8_t>(requestLength & 0xFF);
    const auto high = static_cast<std::uint8_t>(requestLength >> 8);
    // Start byte, little-endian length sent twice, then the start byte again. The sum is restarted
    // afterwards, so this header is not part of the check byte.
    for (std::uint8_t value : {kodra::kFrameStart, low, high, low, high, kodra::kFrameStart}) WriteByte(value);
    ResetChecksum();
    Trace("START DATA");
    for (std::uint8_t value : {destination, kodra::kMasterAddress, function, fields.subCode, sequence, std::uint8_t{0}})
      WriteByte(value);
    // The length counts the six fixed bytes written above, so a length of 10 sends 4 payload
    // bytes, padded with zeros if payload is shorter.
    for (int i = 0; i + 6 < requestLength; ++i)
      WriteByte(static_cast<std::size_t>(i) < payload.size() ? payload[static_cast<std::size_t>(i)] : 0);
    Trace("END DATA");
    // Unlike QLX, the check byte is the plain sum, not its inverse.
    WriteByte(checksum_);
    WriteByte(kodra::kFrameEnd);
    Trace("END TRANSMIT");
  } catch (const TTransmitFailed&) {
    Clear();
    code = excTransmitError;
  }

  fields.length = 0;
  if (code == excOk) {
    try {
      Pause(10);
      Trace("--------------------");
      WaitFor(kodra::kFrameStart);
      int length = ReadByte();
      length |= ReadByte() << 8;
      // Skipping the repeated length relies on kWaitTries being at least 3: two length bytes, then
      // the start byte.
      WaitFor(kodra::kFrameStart);  // the repeated length goes by on the way
      ResetChecksum();
      Trace("START DATA");
      // The answer carries the addresses swapped: master first, then the destination we addressed.
      WaitFor(kodra::kMasterAddress);
      WaitFor(destination);
      refused = ReadByte() == kodra::kRefusedFunction;
      fields.subCode = ReadByte();
      WaitFor(sequence);
      WaitFor(0);
      // The length is checked before the payload read, so a corrupt length cannot drive an
      // arbitrarily long read.
      if (length > static_cast<int>(kodra::kMaxFrameLength))
        throw TExchangeAborted("answer length " + std::to_string(length) + " beyond any frame");
      Pause(length + 2);
      const int payloadLength = std::max(length - 6, 0);
      for (int i = 0; i < payloadLength; ++i) Store(answer, static_cast<std::size_t>(i), ReadByte());
      Trace("END DATA");
      // Taken before the check byte is read, because ReadByte would add that byte to checksum_.
      const std::uint8_t computed = checksum_;
      const std::uint8_t received = ReadByte();
      Trace("FCheckSum checked:   " + std::to_string(computed));
      Trace("FCheckSum received:  " + std::to_string(received));
      ReadByte();  // closing byte
      fields.length = std::min(payloadLength, static_cast<int>(answer.size()));
      Trace("END TRANSMIT");
      if (computed != received) code = excInvalidChecksum;
    } catch (const TExchangeAborted&) {
      Clear();
      code = excReceiveError;
      fields.length = 0;
    }
  }

  ++sequence_;
  std::this_thread::sleep_for(restAfterExchange_);
  // A refusal that still carries data overrides a checksum error. A receive error has already
  // zeroed fields.length, so it keeps its own code.
  if (refused && fields.length != 0) code = excInvalidMode;
  if (code != excOk) ClearPortErrors();
  return code;
}

// Sends a blank and expects 14 identity bytes and then CR LF. A timeout reads as 0 and so marks
// the result bad. Non-printable bytes are flagged and left out of the identity, and any fault
// returns the printable part prefixed with "ID-Error ".
std::string TCom3Connector::BootConnect() {
  Trace("TIMEOUT: " + std::to_string(byteTimeoutMs_));
  Trace("START CONNECT");
  std::string identity;
  bool bad = false;
  try {
    WriteByte(kBootConnect);
    Trace("END DATA");
    std::size_t left = kBootIdentityLength;
    std::uint8_t value = ReadByte();
    if (value == kBootConnect) value = ReadByte();  // our own blank came back first
    while (true) {
      if (value < 32 || value > 127) bad = true;
      else identity.push_back(static_cast<char>(value));
      if (--left == 0) break;
      value = ReadByte();
    }
    if (ReadByte() != '\r' || ReadByte() != '\n') bad = true;
  } catch (const TTransmitFailed&) {
    Clear();
    bad = true;
  }
  Trace("END CONNECT");
  return bad ? "ID-Error " + identity : identity;
}

TCom3Connector::BootResult TCom3Connector::BootSend(std::uint8_t address, std::span<const std::uint8_t> data) {
  return BootExchange(kBootSendLetter, kBootSendMarker, address, data, {}, true);
}

TCom3Connector::BootResult TCom3Connector::BootReceive(std::uint8_t address, std::span<const std::uint8_t> data,
                                                       std::span<std::uint8_t> answer) {
  return BootExchange(kBootReceiveLetter, kBootReceiveMarker, address, data, answer, false);
}

// The letter goes where a QLX frame has its destination and the address where it has its command.
// So the answer head is checked against marker, and WaitFor(address) consumes the command
// position. In send mode exactly one answer byte is read, whatever LEN says. A transmit failure
// returns at once, with no pause and no port error reset.
TCom3Connector::BootResult TCom3Connector::BootExchange(std::uint8_t letter, std::uint8_t marker,
                                                        std::uint8_t address, std::span<const std::uint8_t> data,
                                                        std::span<std::uint8_t> answer, bool oneByte) {
  namespace qlx = linkcommon::qlx;
  BootResult result;
  const char* step = oneByte ? "SENDING" : "RECEIVE";
  const std::size_t dataCount = std::min(data.size(), qlx::kMaxData);
  Trace("TIMEOUT: " + std::to_string(byteTimeoutMs_));
  Trace(std::string("START ") + step);
  try {
    WriteQlxFrame(letter, address, data.first(dataCount));
  } catch (const TTransmitFailed&) {
    Clear();
    result.code = excTransmitError;
    return result;
  }
  Pause(10);
  Trace("--------------------");
  try {
    const int len = ReadAnswerHead(marker, true);
    WaitFor(address);
    const int count = oneByte ? 1 : std::max(len - 2, 0);
    for (int i = 0; i < count; ++i) {
      const std::uint8_t value = ReadByte();
      if (oneByte) result.answerByte = value;
      else Store(answer, static_cast<std::size_t>(i), value);
    }
    const std::uint8_t received = ReadByte();
    Trace("FCheckSum received:  " + std::to_string(received));
    Trace("FCheckSum checked:   " + std::to_string(checksum_));
    // Bootloaders differ in whether LEN belongs to the checked sum: take either.
    const bool withLength = checksum_ == 0xFF;
    // Accepts the sum with LEN removed: with LEN 3, a running sum of 0x02 gives 0x02-3 = 0xFF.
    const bool withoutLength = static_cast<std::uint8_t>(checksum_ - len) == 0xFF;
    if (!withLength && !withoutLength) result.code = excInvalidChecksum;
    WaitFor(qlx::kEtx);
    result.answerLength = oneByte ? 0 : std::min(count, static_cast<int>(answer.size()));
  } catch (const TExchangeAborted&) {
    Clear();
    result.code = excReceiveError;
    result.answerLength = 0;
  }
  // answerByte is -1 after any failure, whatever was read.
  if (result.code != excOk) result.answerByte = -1;
  Trace(std::string("END ") + step);
  return result;
}

// In escaped mode a byte below 0x80 goes out as 0 followed by the byte with the high bit set: 0x41
// becomes 00 C1 and 0x00 becomes 00 80. Higher bytes go out unchanged.
void TCom3Connector::WriteEscaped(bool escaped, std::uint8_t value) {
  if (escaped && value < kHighBit) {
    WriteByte(kEscape);
    WriteByte(static_cast<std::uint8_t>(value | kHighBit));
  } else {
    WriteByte(value);
  }
}

// Reverses WriteEscaped: a 0 in escaped mode means the next byte, with its high bit cleared, is
// the value.
std::uint8_t TCom3Connector::ReadEscaped(bool escaped) {
  const std::uint8_t value = ReadByte();
  if (!escaped || value != kEscape) return value;
  return static_cast<std::uint8_t>(ReadByte() & ~kHighBit);
}

// Sends the data and then its byte sum, both escaped, and expects the device to return that same
// sum. Only write failures are caught, because nothing here calls WaitFor; missing answer bytes
// read as 0 and end as a checksum mismatch.
int TCom3Connector::TransmitDataBlock(bool escaped, std::span<const std::uint8_t> data,
                                      std::span<std::uint8_t> answer) {
  int code = excOk;
  std::uint8_t sum = 0;
  for (std::uint8_t value : data) sum = static_cast<std::uint8_t>(sum + value);
  Trace("TIMEOUT: " + std::to_string(byteTimeoutMs_));
  Trace("START TRANSMIT DATABLOCK");
  try {
    for (std::uint8_t value : data) WriteEscaped(escaped, value);
    WriteEscaped(escaped, sum);
    Trace("END TRANSMIT");
    Pause(static_cast<int>(std::min<std::size_t>(data.size(), 1u << 20)));
    Trace("--------------------");
    ResetChecksum();
    // More than two waiting bytes are taken as the echo of the data plus its sum, and those
    // data.size()+1 bytes are copied into answer. The comparison below uses the local sum, not
    // checksum_.
    if (line_ && line_->BytesWaiting() > 2) {
      Trace("----- ECHO -----");
      for (std::size_t i = 0; i <= data.size(); ++i) Store(answer, i, ReadEscaped(escaped));
    }
    Trace("----- ANSWER -----");
    const std::uint8_t received = ReadEscaped(escaped);
    Trace("FCheckSum received:  " + std::to_string(received));
    Trace("FCheckSum checked:   " + std::to_string(sum));
    if (received != sum) code = excInvalidChecksum;
  } catch (const TTransmitFailed&) {
    Clear();
    code = excTransmitError;
  }
  Trace("END TRANSMIT DATABLOCK");
  std::this_thread::sleep_for(restAfterExchange_);
  return code;
}

}  // namespace serlink
