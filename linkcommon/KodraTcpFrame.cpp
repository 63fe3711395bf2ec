/*
 * Builds and reads frames for KODRA over TCP and for Modbus TCP. A KODRA TCP frame is a 12-byte
 * header followed by the serial KODRA frame. The header's first eight bytes end in a 32-bit
 * little-endian count of the bytes that follow, and a CRC-16 covers those eight bytes.
 * EncodeRequest and EncodeAnswer write such frames; RequestDecoder cuts requests out of a stream,
 * and AnswerReader checks an answer one byte at a time. The Modbus half mirrors this with the MBAP
 * header: an encoder, the stream AduDecoder, and an AnswerReader that each request constructs with
 * its own transaction and unit ids.
 */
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

// Works bitwise, most significant bit first: each byte enters the top of the register, and eight
// shifts fold in 0x1021.
std::uint16_t Crc16CcittFalse(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t byte : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

namespace {

// The 12-byte TCP header in front of a KODRA frame whose length field is len.
std::vector<std::uint8_t> TcpHeader(std::size_t len) {
  std::vector<std::uint8_t> frame{kTcpMark, 0x00, 0xE7, 0x1A};
  // The serial frame after the header is len + 8 bytes, the same overhead as a kodra frame, so len
  // 6 gives a count of 14.
  const auto following = static_cast<std::uint32_t>(len + 8u);
  for (int k = 0; k < 4; ++k) frame.push_back(static_cast<std::uint8_t>(following >> (8 * k)));
  const std::uint16_t crc = Crc16CcittFalse(frame);
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  frame.push_back(0x00);
  frame.push_back(0x00);
  return frame;
}

// The caller must pass at least ten bytes; the CRC is stored low byte first at indexes 8 and 9.
bool HeaderCrcRight(std::span<const std::uint8_t> header) {
  const std::uint16_t crc = Crc16CcittFalse(header.first(8));
  return header[8] == (crc & 0xFF) && header[9] == (crc >> 8);
}

}  // namespace

std::vector<std::uint8_t> EncodeRequest(std::uint8_t command, std::uint8_t subCode, std::uint8_t extraHeaderByte,
                                        std::uint16_t len, std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> frame = TcpHeader(len);
  frame.push_back(kStart);
  for (int k = 0; k < 2; ++k) {
    frame.push_back(static_cast<std::uint8_t>(len & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(len >> 8));
  }
  frame.push_back(kStart);
  // dataStart marks the first byte that the checksum counts.
  const std::size_t dataStart = frame.size();
  frame.insert(frame.end(), {0x14, 0xFF, command, subCode, extraHeaderByte, 0x00});
  const std::size_t payloadCount = len >= kDataHeader ? len - kDataHeader : 0;
  // Exactly len - 6 payload bytes go out: a longer payload is cut and a shorter one is padded with
  // zeros; a len below 6 gives none.
  for (std::size_t i = 0; i < payloadCount; ++i) frame.push_back(i < payload.size() ? payload[i] : 0);
  unsigned sum = 0;
  for (std::size_t i = dataStart; i < frame.size(); ++i) sum += frame[i];
  frame.push_back(static_cast<std::uint8_t>(sum & 0xFF));
  frame.push_back(kEnd);
  return frame;
}

std::vector<std::uint8_t> EncodeAnswer(const kodra::Frame& answer) {
  // The header's count is derived from the serial frame's own length field, 6 + payload size.
  std::vector<std::uint8_t> frame = TcpHeader(kDataHeader + answer.payload.size());
  const auto serial = kodra::EncodeFrame(answer);
  frame.insert(frame.end(), serial.begin(), serial.end());
  return frame;
}

std::vector<kodra::Frame> RequestDecoder::Feed(std::span<const std::uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::vector<kodra::Frame> frames;
  std::size_t start = 0;
  // start never passes pending_.size(), because it grows by one or by a whole frame already known
  // to be present, so the difference does not wrap.
  while (pending_.size() - start >= kTcpHeader) {
    const std::span<const std::uint8_t> rest(pending_.data() + start, pending_.size() - start);
    const std::size_t following = static_cast<std::size_t>(rest[4]) | (static_cast<std::size_t>(rest[5]) << 8) |
                                  (static_cast<std::size_t>(rest[6]) << 16) | (static_cast<std::size_t>(rest[7]) << 24);
    // A header is taken only with the mark, a right CRC and a count from 14 up to kMaxFrameLength
    // + 8; otherwise the scan moves on by one byte.
    if (rest[0] != kTcpMark || !HeaderCrcRight(rest) || following < kDataHeader + 8 ||
        following > kodra::kMaxFrameLength + 8) {
      ++start;
      continue;
    }
    if (rest.size() < kTcpHeader + following) break;
    // A frame that DecodeFrame refuses is dropped, but its bytes are still consumed, since a
    // header with a right CRC gave their count.
    if (auto frame = kodra::DecodeFrame(rest.subspan(kTcpHeader, following))) frames.push_back(std::move(*frame));
    start += kTcpHeader + following;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
  return frames;
}

AnswerReader::Status AnswerReader::Fail(std::string reason) {
  failure_ = std::move(reason);
  return Status::failed;
}

AnswerReader::Status AnswerReader::Feed(std::uint8_t byte) {
  if (!failure_.empty()) return Status::failed;
  const std::size_t index = received_++;
  if (index == 0 && byte != kTcpMark) return Fail("answer does not start with 0x0C");
  if (index < kTcpHeader) {
    if (index < sizeof header_) header_[index] = byte;
    // Header bytes are stored only up to the CRC; when index 9 arrives, the CRC over bytes 0..7 is
    // checked.
    if (index + 1 == sizeof header_ && !HeaderCrcRight(header_)) return Fail("answer header CRC-16 wrong");
    return Status::needMore;
  }
  if (index == kTcpHeader) return byte == kStart ? Status::needMore : Fail("answer lacks 0x68 after the TCP header");
  if (index == kTcpHeader + 1) {
    length_ = byte;
    return Status::needMore;
  }
  if (index == kTcpHeader + 2) {
    length_ |= static_cast<std::size_t>(byte) << 8;
    if (length_ < kDataHeader) return Fail("answer length below 6");
    return length_ <= kodra::kMaxFrameLength ? Status::needMore : Fail("answer length too large");
  }
  // Bytes 15..17 are counted but not stored; the data header begins at index 18.
  const std::size_t dataStart = kTcpHeader + 6;  // 0x68, L (2), 3 bytes
  if (index < dataStart) return Status::needMore;
  const std::size_t checkIndex = dataStart + length_;
  if (index < checkIndex) {
    sum_ += byte;
    // All L data bytes go into the sum, but only those after the six data-header bytes, from index
    // 24 on, are kept as payload.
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
  // The MBAP length counts the unit id plus the PDU.
  const auto length = static_cast<std::uint16_t>(pdu.size() + 1);
  // Sized once and filled in place (growing an initialised vector by insert
  // trips a false array-bounds warning of g++ 12 at -O2).
  std::vector<std::uint8_t> frame(7 + pdu.size());
  // Bytes 2 and 3, the protocol id, stay 0 from the vector's value initialisation.
  frame[0] = static_cast<std::uint8_t>(transactionId >> 8);
  frame[1] = static_cast<std::uint8_t>(transactionId & 0xFF);
  frame[4] = static_cast<std::uint8_t>(length >> 8);
  frame[5] = static_cast<std::uint8_t>(length & 0xFF);
  frame[6] = unitId;
  std::copy(pdu.begin(), pdu.end(), frame.begin() + 7);
  return frame;
}

namespace {
constexpr std::size_t kMbapSize = 7;  // transaction id, protocol id, length, unit id
}  // namespace

std::vector<Adu> AduDecoder::Feed(std::span<const std::uint8_t> bytes) {
  std::vector<Adu> adus;
  // Once broken is set, framing is lost, so later bytes are not taken at all.
  if (broken_) return adus;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::size_t start = 0;
  while (pending_.size() - start >= kMbapSize) {
    const std::uint8_t* at = pending_.data() + start;
    const std::size_t length = (static_cast<std::size_t>(at[4]) << 8) | at[5];
    if (length == 0 || length > kMaxPdu + 1) {
      broken_ = true;
      break;
    }
    // A whole frame is the six bytes before the unit id plus length.
    if (pending_.size() - start < 6 + length) break;
    Adu adu;
    adu.transactionId = static_cast<std::uint16_t>((at[0] << 8) | at[1]);
    // The protocol id is passed on as read; this decoder does not require it to be 0.
    adu.protocolId = static_cast<std::uint16_t>((at[2] << 8) | at[3]);
    adu.unitId = at[6];
    adu.pdu.assign(at + kMbapSize, at + 6 + length);
    adus.push_back(std::move(adu));
    start += 6 + length;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
  return adus;
}

AnswerReader::Status AnswerReader::Fail(std::string reason) {
  failure_ = std::move(reason);
  return Status::failed;
}

AnswerReader::Status AnswerReader::Feed(std::uint8_t byte) {
  if (!failure_.empty()) return Status::failed;
  const std::size_t index = received_++;
  if (index < 6) {
    // Each byte shifts into a 16-bit field, so after indexes 1, 3 and 5 it holds the transaction
    // id, the protocol id and the length, each big-endian.
    field_ = static_cast<std::uint16_t>((field_ << 8) | byte);
    if (index == 1 && field_ != transactionId_) return Fail("answer to another transaction");
    if (index == 3 && field_ != 0) return Fail("answer protocol id not 0");
    if (index == 5) {
      length_ = field_;
      if (length_ == 0 || length_ > kMaxPdu + 1) return Fail("answer length out of range");
    }
    return Status::needMore;
  }
  if (index == 6) {
    if (byte != unitId_) return Fail("answer from another unit");
    // A length of 1 means the unit id alone, which gives an empty PDU.
    return length_ == 1 ? Status::complete : Status::needMore;
  }
  pdu_.push_back(byte);
  // The answer is complete once the PDU plus the unit id reaches the length; for example, length 6
  // takes five PDU bytes.
  return pdu_.size() + 1 == length_ ? Status::complete : Status::needMore;
}

}  // namespace linkcommon::modbus
