/*
 * Builds QLX request and answer frames with EncodeFrame and checks an incoming answer one byte at
 * a time. An AnswerReader serves a single answer: received_ counts the bytes fed, and once Fail
 * stores a reason every later Feed returns failed.
 */
#include "linkcommon/QlxTcpFrame.h"

#include "linkcommon/QlxFrame.h"

namespace linkcommon::qlxtcp {

std::vector<std::uint8_t> EncodeRequest(std::uint8_t address, std::uint8_t command,
                                        std::span<const std::uint8_t> data) {
  return qlx::EncodeFrame(address, command, data);
}

std::vector<std::uint8_t> EncodeAnswer(std::uint8_t command, std::span<const std::uint8_t> data) {
  return qlx::EncodeFrame(kAnswerMark, command, data);
}

AnswerReader::Status AnswerReader::Fail(std::string reason) {
  failure_ = std::move(reason);
  return Status::failed;
}

AnswerReader::Status AnswerReader::Feed(std::uint8_t byte) {
  if (!failure_.empty()) return Status::failed;
  const std::size_t index = received_++;
  if (index == 0) return byte == qlx::kStx ? Status::needMore : Fail("answer does not start with STX");
  if (index == 1) {
    if (byte < 2) return Fail("answer length below 2");
    length_ = byte;
    sum_ = byte;
    return Status::needMore;
  }
  // Example: L = 3 puts the check at index 5, with the mark at 2, the command at 3, one data byte
  // at 4 and the closing byte at 6.
  const std::size_t checkIndex = 2u + length_;  // STX, L, then L bytes (mark, command, data), then check
  // The sum starts with L at index 1 and takes every byte through the check, so a valid answer
  // totals 0xFF.
  if (index <= checkIndex) sum_ += byte;
  if (index == 2) return byte == kAnswerMark ? Status::needMore : Fail("answer lacks the 0x2A mark");
  if (index == 3) return byte == command_ ? Status::needMore : Fail("answer to another command");
  if (index < checkIndex) {
    data_.push_back(byte);
    return Status::needMore;
  }
  if (index == checkIndex) return (sum_ & 0xFFu) == 0xFFu ? Status::needMore : Fail("answer checksum wrong");
  return Status::complete;  // the closing byte, not checked
}

}  // namespace linkcommon::qlxtcp
