#pragma once
// A serial line from memory for the fuzz targets: reads deliver the given
// bytes, then the line hangs up; writes are accepted and dropped. Nothing waits.

#include <algorithm>
#include <span>
#include <vector>

#include "serlink32/ByteLine.h"

namespace fuzzing {

class TMemoryLine final : public serlink::TByteLine {
 public:
  explicit TMemoryLine(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

  bool Write(const std::uint8_t*, std::size_t, std::chrono::milliseconds) override { return open_; }
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    const std::size_t n = std::min(count, bytes_.size() - pos_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buffer);
    pos_ += n;
    return n;
  }
  serlink::WaitResult WaitReadable(std::chrono::milliseconds) const override {
    return pos_ < bytes_.size() ? serlink::WaitResult::Readable : serlink::WaitResult::HungUp;
  }
  int BytesWaiting() const override { return static_cast<int>(bytes_.size() - pos_); }
  void ClearErrors() override {}
  bool IsOpen() const override { return open_; }
  void Close() override { open_ = false; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool open_ = true;
};

}  // namespace fuzzing
