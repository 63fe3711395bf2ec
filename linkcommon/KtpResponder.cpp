/*
 * Keeps one KTP transaction's state across request frames. Each frame's data is written into the
 * request buffer at its offset o. Once a frame reaches the total t, the handler is called once and
 * its answer is kept. Every frame after that gets the answer chunk that starts at its r, sized by
 * the smaller of its e and this side's limit.
 */
#include "linkcommon/KtpResponder.h"

#include <algorithm>

namespace linkcommon::ktp {

namespace {
// A request larger than this is refused: the requester's buffers hold 1 MiB.
constexpr std::int32_t kMaxRequest = 1048576;
}  // namespace

AnswerChunk Responder::OnRequest(const DecodedFrame& request, const Handler& handler) {
  const auto& in = request.codes;
  // A frame with both o and r at 0, or one for another service, begins a new transaction and drops
  // the collected request and answer.
  const bool starts = in.o == 0 && in.r == 0;
  if (starts || in.m != service_) {
    request_.clear();
    answer_.clear();
    answered_ = false;
    service_ = in.m;
  }
  // t is clamped to 0..1 MiB. Data past the total is cut off, and a frame whose offset lies beyond
  // the total stores nothing.
  const std::int32_t total = std::clamp(in.t, 0, kMaxRequest);
  if (in.o >= 0 && in.o <= total) {
    const auto end = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(in.o) +
                                                                          static_cast<std::int64_t>(request.data.size()),
                                                                      total));
    if (request_.size() < end) request_.resize(end, 0);
    std::copy_n(request.data.begin(), end - static_cast<std::size_t>(in.o), request_.begin() + in.o);
  }
  AnswerChunk chunk;
  chunk.codes.m = in.m;
  chunk.codes.e = chunkLimit_;
  chunk.codes.o = in.r;
  // The sum is taken in 64 bits so that a large o plus c cannot overflow. Example: o 1500, c 500
  // and t 2000 give 2000 >= 2000, so this frame completes the request.
  const bool complete = static_cast<std::int64_t>(in.o) + in.c >= total;
  if (complete && !answered_) {
    answer_ = handler(in.m, std::span(request_).first(std::min<std::size_t>(request_.size(), static_cast<std::size_t>(total))));
    answered_ = true;
  }
  if (!answered_) return chunk;  // t 0, no data: the requester goes on sending
  chunk.codes.t = static_cast<std::int32_t>(answer_.size());
  // Example: a 5000-byte answer, r 4000, e 0 and a limit of 2000 give from 4000 and count
  // min(1000, 2000) = 1000. An r at or past the end gives count 0.
  const std::int32_t from = std::clamp(in.r, 0, chunk.codes.t);
  const std::int32_t wanted = in.e > 0 ? std::min(in.e, chunkLimit_) : chunkLimit_;
  const std::int32_t count = std::min(chunk.codes.t - from, wanted);
  chunk.codes.o = from;
  chunk.codes.c = count;
  chunk.data.assign(answer_.begin() + from, answer_.begin() + from + count);
  return chunk;
}

}  // namespace linkcommon::ktp
