#include "serlink32/Com3Connector.h"

#include <chrono>
#include <thread>

#include "linkcommon/LinkText.h"
#include "linkcommon/QlxFrame.h"
#include "serlink32/V24Port.h"

namespace serlink {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWaitTries = 3;
constexpr int kLongWaitTries = 60;

}  // namespace

TCom3Connector::~TCom3Connector() { ClosePort(); }

void TCom3Connector::Trace(std::string line) {
  if (trace_ != nullptr) trace_->Add(std::move(line));
}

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

void TCom3Connector::AttachLine(int portIndex, std::unique_ptr<TByteLine> line, int baud) {
  portIndex_ = portIndex;
  baud_ = baud;
  hungUp_ = false;
  line_ = std::move(line);
}

void TCom3Connector::ClosePort() {
  if (!IsOpen()) return;
  Trace(" CLOSE PORT " + std::to_string(portIndex_ + 1));
  line_->Close();
  line_.reset();
}

void TCom3Connector::WriteByte(std::uint8_t value) {
  if (!line_ || !line_->Write(&value, 1, std::chrono::milliseconds(byteTimeoutMs_))) throw TTransmitFailed("write failed");
  Trace(linkcommon::HexByte(value));
  checksum_ = static_cast<std::uint8_t>(checksum_ + value);
}

std::uint8_t TCom3Connector::ReadByte() {
  std::uint8_t value = 0;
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
    if (line_->Read(&value, 1) == 1) {
      Trace(linkcommon::HexByte(value));
      break;
    }
    if (Clock::now() >= deadline) break;
  }
  checksum_ = static_cast<std::uint8_t>(checksum_ + value);
  return value;
}

void TCom3Connector::WaitFor(std::uint8_t value) {
  const int tries = longWait_ ? kLongWaitTries : kWaitTries;
  for (int i = 0; i < tries; ++i) {
    if (ReadByte() == value) return;
  }
  throw TExchangeAborted("expected byte " + linkcommon::HexByte(value) + " did not arrive");
}

void TCom3Connector::Pause(int byteCount) const {
  const int ms = TransferMs(byteCount, baud_);
  if (ms > 1) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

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

ExchangeResult TCom3Connector::Exchange(std::uint8_t command, std::span<const std::uint8_t> data,
                                        std::uint8_t destination, std::span<std::uint8_t> answer) {
  namespace qlx = linkcommon::qlx;
  ExchangeResult result;
  const std::size_t dataCount = std::min(data.size(), qlx::kMaxData);
  Trace("\r\n\t\tTx");
  try {
    WriteByte(qlx::kStx);
    ResetChecksum();
    WriteByte(static_cast<std::uint8_t>(dataCount + 2));
    WriteByte(destination);
    WriteByte(command);
    for (std::size_t i = 0; i < dataCount; ++i) WriteByte(data[i]);
    WriteByte(static_cast<std::uint8_t>(~checksum_));
    WriteByte(qlx::kEtx);
  } catch (const TTransmitFailed&) {
    Clear();
    result.code = excTransmitError;
  }

  if (result.code == excOk) {
    Pause(10);
    Trace("\r\n\t\tRx");
    try {
      WaitFor(qlx::kStx);
      ResetChecksum();
      int len = ReadByte();
      Pause(len + 3);
      if (ReadByte() != qlx::kMasterAddress) {
        // The interface returned our own request first: skip it, the answer follows.
        for (int i = 0; i < len + 1; ++i) ReadByte();
        WaitFor(qlx::kStx);
        ResetChecksum();
        len = ReadByte();
        Pause(len + 1);
        ReadByte();
      }
      WaitFor(command);
      const int dataLength = std::max(len - 2, 0);
      for (int i = 0; i < dataLength; ++i) {
        const std::uint8_t value = ReadByte();
        if (static_cast<std::size_t>(i) < answer.size()) answer[static_cast<std::size_t>(i)] = value;
      }
      ReadByte();  // check byte, already part of the running sum
      if (checksum_ != 0xFF) result.code = excInvalidChecksum;
      ReadByte();  // ETX
      result.answerLength = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(dataLength), answer.size()));
    } catch (const TExchangeAborted&) {
      Clear();
      result.code = excReceiveError;
      result.answerLength = 0;
    }
  }

  std::this_thread::sleep_for(restAfterExchange_);
  if (result.code != excOk) ClearPortErrors();
  return result;
}

}  // namespace serlink
