#pragma once
// The KODRA frame behind a 12-byte TCP header, and the Modbus TCP (MBAP)
// frame. Pure codecs, no I/O.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "linkcommon/KodraFrame.h"

namespace linkcommon::kodratcp {

inline constexpr std::size_t kTcpHeaderSize = 12;

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, not reflected, no final XOR.
std::uint16_t Crc16CcittFalse(std::span<const std::uint8_t> bytes);

// len counts the six data-header bytes plus the payload (len - 6 payload bytes
// are taken, missing ones as 0); the frame is len + 20 bytes long.
std::vector<std::uint8_t> EncodeRequest(std::uint8_t command, std::uint8_t subCode, std::uint8_t extraHeaderByte,
                                        std::uint16_t len, std::span<const std::uint8_t> payload);

// An answer as a device sends it: the TCP header of a request for the same
// length, then the serial KODRA answer frame.
std::vector<std::uint8_t> EncodeAnswer(const kodra::Frame& frame);

// Requests out of a byte stream (for the simulator): a TCP header with 0x0C,
// a right CRC-16 and a sane length, then one serial KODRA frame. A broken
// header is skipped byte by byte; a frame that does not decode is dropped.
class RequestDecoder {
 public:
  std::vector<kodra::Frame> Feed(std::span<const std::uint8_t> bytes);

 private:
  std::vector<std::uint8_t> pending_;
};

// Answer: 0x0C, 7 header bytes, the CRC-16 of the first 8 (little-endian), 2
// bytes, 0x68, L (16-bit LE, 6..kodra::kMaxFrameLength), 3 bytes, 6 data-header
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
  std::uint8_t header_[10] = {};  // up to the CRC-16
  std::vector<std::uint8_t> payload_;
  std::string failure_;
};

}  // namespace linkcommon::kodratcp

namespace linkcommon::modbus {

// MBAP header (transaction id, protocol 0, length, unit id) and the PDU, big-endian.
std::vector<std::uint8_t> EncodeRequest(std::uint16_t transactionId, std::uint8_t unitId,
                                        std::span<const std::uint8_t> pdu);

// An answer has the layout of a request: MBAP header and PDU.
inline std::vector<std::uint8_t> EncodeAnswer(std::uint16_t transactionId, std::uint8_t unitId,
                                              std::span<const std::uint8_t> pdu) {
  return EncodeRequest(transactionId, unitId, pdu);
}

// The largest PDU a Modbus TCP frame carries (function code and data).
inline constexpr std::size_t kMaxPdu = 253;

struct Adu {
  std::uint16_t transactionId = 0;
  std::uint16_t protocolId = 0;
  std::uint8_t unitId = 0;
  std::vector<std::uint8_t> pdu;
};

// Whole frames out of a byte stream (for the simulator). A length of 0 or
// beyond kMaxPdu + 1 cannot be framed: the decoder then reports it broken.
class AduDecoder {
 public:
  std::vector<Adu> Feed(std::span<const std::uint8_t> bytes);
  bool Broken() const { return broken_; }

 private:
  std::vector<std::uint8_t> pending_;
  bool broken_ = false;
};

// Answer to one request: the transaction id and unit id must be the request's
// and the protocol id 0; the 16-bit length counts the unit id and 1..253 PDU
// bytes. The PDU (function code and data) is what the caller gets.
class AnswerReader {
 public:
  enum class Status { needMore, complete, failed };
  AnswerReader(std::uint16_t transactionId, std::uint8_t unitId) : transactionId_(transactionId), unitId_(unitId) {}
  Status Feed(std::uint8_t byte);
  const std::vector<std::uint8_t>& Pdu() const { return pdu_; }
  const std::string& Failure() const { return failure_; }

 private:
  Status Fail(std::string reason);
  std::uint16_t transactionId_;
  std::uint8_t unitId_;
  std::size_t received_ = 0;
  std::size_t length_ = 0;
  std::uint16_t field_ = 0;
  std::string failure_;
  std::vector<std::uint8_t> pdu_;
};

}  // namespace linkcommon::modbus
