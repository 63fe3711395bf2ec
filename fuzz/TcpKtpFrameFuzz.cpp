// Arbitrary characters as a KTP answer stream: the frame scanner collects a
// frame, the body decoder checks and decodes it, and the answering side of a
// transaction takes the decoded frame as a request.

#include <cstdint>
#include <cstddef>

#include "linkcommon/KtpFrame.h"
#include "linkcommon/KtpResponder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ktp = linkcommon::ktp;
  ktp::FrameScanner scanner;
  for (std::size_t i = 0; i < size; ++i) {
    const auto status = scanner.Feed(static_cast<char>(data[i]));
    if (status == ktp::FrameScanner::Status::needMore) continue;
    if (status == ktp::FrameScanner::Status::complete) {
      const auto result = ktp::DecodeBody(scanner.Body());
      if (result.frame) {
        ktp::Responder responder(1000);
        const auto chunk = responder.OnRequest(*result.frame, [](std::int32_t, std::span<const std::uint8_t> request) {
          return std::vector<std::uint8_t>(request.begin(), request.end());
        });
        (void)ktp::EncodeFrame(chunk.codes, chunk.data);
      }
    }
    scanner.Reset();
  }
  return 0;
}
