#pragma once
// What the exchange needs of a line: bytes out, bytes in, and a wait for the
// next byte. The serial port is the real line; tests and the fuzzer put a line
// from memory under the same exchange logic.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace serlink {

enum class WaitResult { Readable, Timeout, HungUp };

class TByteLine {
 public:
  virtual ~TByteLine() = default;
  virtual bool Write(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds writeTimeout) = 0;
  virtual std::size_t Read(std::uint8_t* buffer, std::size_t count) = 0;
  virtual WaitResult WaitReadable(std::chrono::milliseconds timeout) const = 0;
  // Bytes that have arrived and not been read yet.
  virtual int BytesWaiting() const = 0;
  // Resets the device's error state after a failed exchange.
  virtual void ClearErrors() = 0;
  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;
};

}  // namespace serlink
