#pragma once
// The QLX frame carried over TCP: the serial request frame unchanged, and an
// answer reader that checks it byte by byte. Pure codec, no I/O.
//
// Answer: STX, L, 0x2A, command, L-2 data bytes, check, ETX. Valid when the
// first byte is STX, the third 0x2A, the fourth the command sent, and the
// 8-bit sum of L..check is 0xFF; the closing byte is read but not checked.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace linkcommon::qlxtcp {

inline constexpr std::uint8_t kAnswerMark = 0x2A;

std::vector<std::uint8_t> EncodeRequest(std::uint8_t address, std::uint8_t command,
                                        std::span<const std::uint8_t> data);

// The answer frame for a request (the simulator's side).
std::vector<std::uint8_t> EncodeAnswer(std::uint8_t command, std::span<const std::uint8_t> data);

class AnswerReader {
 public:
  enum class Status { needMore, complete, failed };
  explicit AnswerReader(std::uint8_t command) : command_(command) {}
  Status Feed(std::uint8_t byte);
  // The L-2 data bytes of a complete answer.
  const std::vector<std::uint8_t>& Data() const { return data_; }
  const std::string& Failure() const { return failure_; }

 private:
  Status Fail(std::string reason);
  std::uint8_t command_;
  std::size_t received_ = 0;
  std::uint8_t length_ = 0;
  unsigned sum_ = 0;
  std::vector<std::uint8_t> data_;
  std::string failure_;
};

}  // namespace linkcommon::qlxtcp
