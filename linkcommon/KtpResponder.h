#pragma once
// The answering side of a KTP transaction, as a device or gateway runs it:
// collects the request chunks, asks a handler for the answer once the request
// is complete, and answers every request frame with the answer chunk that the
// frame's r asks for. Pure logic, no I/O; the caller encodes and sends.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "linkcommon/KtpFrame.h"

namespace linkcommon::ktp {

struct AnswerChunk {
  ControlCodes codes;
  std::vector<std::uint8_t> data;
};

class Responder {
 public:
  using Handler = std::function<std::vector<std::uint8_t>(std::int32_t service, std::span<const std::uint8_t> request)>;

  // chunkLimit: the largest answer chunk this side sends (also offered as its e).
  explicit Responder(std::int32_t chunkLimit = kMaxChunk) : chunkLimit_(chunkLimit > 0 ? chunkLimit : 1) {}

  AnswerChunk OnRequest(const DecodedFrame& request, const Handler& handler);

  // Request bytes collected in the current transaction.
  const std::vector<std::uint8_t>& Request() const { return request_; }

 private:
  std::int32_t chunkLimit_;
  std::vector<std::uint8_t> request_;
  std::vector<std::uint8_t> answer_;
  bool answered_ = false;
  std::int32_t service_ = -1;
};

}  // namespace linkcommon::ktp
