#include "linkcommon/KodraTcpFrame.h"

#include <algorithm>

namespace linkcommon::kodratcp {
namespace {
constexpr std::uint8_t kTcpMark = 0x0C;
constexpr std::uint8_t kStart = 0x68;
constexpr std::uint8_t kEnd = 0x16;
constexpr std::size_t kTcpHeader = 12;
constexpr std::size_t kDataHeader = 6;
}  // namespace

std::uint16_t Crc16CcittFalse(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t byte : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

std::vector<std::uint8_t> EncodeRequest(std::uint8_t command, std::uint8_t subCode, std::uint8_t extraHeaderByte,
                                        std::uint16_t len, std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> frame{kTcpMark, 0x00, 0xE7, 0x1A};
  const std::uint32_t following = static_cast<std::uint32_t>(len) + 8u;
  for (int k = 0; k < 4; ++k) frame.push_back(static_cast<std::uint8_t>(following >> (8 * k)));
  const std::uint16_t crc = Crc16CcittFalse(frame);
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  frame.push_back(0x00);
  frame.push_back(0x00);
  frame.push_back(kStart);
  for (int k = 0; k < 2; ++k) {
    frame.push_back(static_cast<std::uint8_t>(len & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(len >> 8));
  }
  frame.push_back(kStart);
  const std::size_t dataStart = frame.size();
  frame.insert(frame.end(), {0x14, 0xFF, command, subCode, extraHeaderByte, 0x00});
  const std::size_t payloadCount = len >= kDataHeader ? len - kDataHeader : 0;
  for (std::size_t i = 0; i < payloadCount; ++i) frame.push_back(i < payload.size() ? payload[i] : 0);
  unsigned sum = 0;
  for (std::size_t i = dataStart; i < frame.size(); ++i) sum += frame[i];
  frame.push_back(static_cast<std::uint8_t>(sum & 0xFF));
  frame.push_back(kEnd);
  return frame;
}

AnswerReader::Status AnswerReader::Fail(std::string reason) {
  failure_ = std::move(reason);
  return Status::failed;
}

AnswerReader::Status AnswerReader::Feed(std::uint8_t byte) {
  if (!failure_.empty()) return Status::failed;
  const std::size_t index = received_++;
  if (index == 0) return byte == kTcpMark ? Status::needMore : Fail("answer does not start with 0x0C");
  if (index < kTcpHeader) return Status::needMore;
  if (index == kTcpHeader) return byte == kStart ? Status::needMore : Fail("answer lacks 0x68 after the TCP header");
  if (index == kTcpHeader + 1) {
    length_ = byte;
    return Status::needMore;
  }
  if (index == kTcpHeader + 2) {
    length_ |= static_cast<std::size_t>(byte) << 8;
    return length_ >= kDataHeader ? Status::needMore : Fail("answer length below 6");
  }
  const std::size_t dataStart = kTcpHeader + 6;  // 0x68, L (2), 3 bytes
  if (index < dataStart) return Status::needMore;
  const std::size_t checkIndex = dataStart + length_;
  if (index < checkIndex) {
    sum_ += byte;
    if (index >= dataStart + kDataHeader) payload_.push_back(byte);
    return Status::needMore;
  }
  if (index == checkIndex) return byte == (sum_ & 0xFFu) ? Status::needMore : Fail("answer checksum wrong");
  return Status::complete;
}

}  // namespace linkcommon::kodratcp

namespace linkcommon::modbus {

std::vector<std::uint8_t> EncodeRequest(std::uint16_t transactionId, std::uint8_t unitId,
                                        std::span<const std::uint8_t> pdu) {
  const auto length = static_cast<std::uint16_t>(pdu.size() + 1);
  // Sized once and filled in place (growing an initialised vector by insert
  // trips a false array-bounds warning of g++ 12 at -O2).
  std::vector<std::uint8_t> frame(7 + pdu.size());
  frame[0] = static_cast<std::uint8_t>(transactionId >> 8);
  frame[1] = static_cast<std::uint8_t>(transactionId & 0xFF);
  frame[4] = static_cast<std::uint8_t>(length >> 8);
  frame[5] = static_cast<std::uint8_t>(length & 0xFF);
  frame[6] = unitId;
  std::copy(pdu.begin(), pdu.end(), frame.begin() + 7);
  return frame;
}

AnswerReader::Status AnswerReader::Feed(std::uint8_t byte) {
  if (failed_) return Status::failed;
  const std::size_t index = received_++;
  if (index < 4) return Status::needMore;
  if (index == 4) {
    length_ = static_cast<std::size_t>(byte) << 8;
    return Status::needMore;
  }
  if (index == 5) {
    length_ |= byte;
    if (length_ == 0) {
      failed_ = true;
      return Status::failed;
    }
    return Status::needMore;
  }
  if (index == 6) {
    unitId_ = byte;
    return length_ == 1 ? Status::complete : Status::needMore;
  }
  pdu_.push_back(byte);
  return pdu_.size() + 1 == length_ ? Status::complete : Status::needMore;
}

}  // namespace linkcommon::modbus
