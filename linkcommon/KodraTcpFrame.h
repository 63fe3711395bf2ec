#pragma once
// The KODRA frame behind a 12-byte TCP header, and the Modbus TCP (MBAP)
// frame. Pure codecs, no I/O.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace linkcommon::kodratcp {

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, not reflected, no final XOR.
std::uint16_t Crc16CcittFalse(std::span<const std::uint8_t> bytes);

// len counts the six data-header bytes plus the payload (len - 6 payload bytes
// are taken, missing ones as 0); the frame is len + 20 bytes long.
std::vector<std::uint8_t> EncodeRequest(std::uint8_t command, std::uint8_t subCode, std::uint8_t extraHeaderByte,
                                        std::uint16_t len, std::span<const std::uint8_t> payload);

// Answer: 0x0C, 11 header bytes, 0x68, L (16-bit LE), 3 bytes, 6 data-header
// bytes, L-6 payload bytes, checksum (8-bit sum of the L bytes from the first
// data-header byte), closing byte.
class AnswerReader {
 public:
  enum class Status { needMore, complete, failed };
  Status Feed(std::uint8_t byte);
  const std::vector<std::uint8_t>& Payload() const { return payload_; }
  const std::string& Failure() const { return failure_; }

 private:
  Status Fail(std::string reason);
  std::size_t received_ = 0;
  std::size_t length_ = 0;
  unsigned sum_ = 0;
  std::vector<std::uint8_t> payload_;
  std::string failure_;
};

}  // namespace linkcommon::kodratcp

namespace linkcommon::modbus {

// MBAP header (transaction id, protocol 0, length, unit id) and the PDU, big-endian.
std::vector<std::uint8_t> EncodeRequest(std::uint16_t transactionId, std::uint8_t unitId,
                                        std::span<const std::uint8_t> pdu);

// Answer: 4 bytes not checked, 16-bit length, unit id, then length - 1 bytes
// (function code and data), which are what the caller gets.
class AnswerReader {
 public:
  enum class Status { needMore, complete, failed };
  Status Feed(std::uint8_t byte);
  const std::vector<std::uint8_t>& Pdu() const { return pdu_; }
  std::uint8_t UnitId() const { return unitId_; }

 private:
  std::size_t received_ = 0;
  std::size_t length_ = 0;
  std::uint8_t unitId_ = 0;
  bool failed_ = false;
  std::vector<std::uint8_t> pdu_;
};

}  // namespace linkcommon::modbus
