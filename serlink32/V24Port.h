#pragma once
// One open serial device on termios: raw 8N1, no flow control, non-blocking
// descriptor, waits through poll(). Held exclusively (flock) while open so that
// two programs never talk on one bus at the same time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "serlink32/ByteLine.h"

namespace serlink {

class TV24Port final : public TByteLine {
 public:
  // The modem-line ioctl calls of the port (request, argument); tests put a recorder here.
  using Ioctl = std::function<int(int fd, unsigned long request, int* argument)>;

  TV24Port();
  TV24Port(const TV24Port&) = delete;
  TV24Port& operator=(const TV24Port&) = delete;
  ~TV24Port() override;

  // Opens the device for reading and writing, exclusively. On failure
  // LastError() tells why (missing, held by another process, no permission...).
  bool Open(const std::string& devicePath, int inputQueueSize, int outputQueueSize);
  // Raw 8N1 at any baud rate above 0; handshake mode 2 switches on RTS/CTS.
  // DTR and RTS are lowered unless their handshake is on. False when the
  // device refuses the terminal settings or the rate.
  bool Configure(int baud, int handshakeMode);
  // Writes all bytes (waiting while the driver's output queue is full, at most
  // writeTimeout); false when the device refuses them.
  bool Write(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds writeTimeout) override;
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override;
  int BytesWaiting() const override;
  WaitResult WaitReadable(std::chrono::milliseconds timeout) const override;
  // Resets the device's error state after a failed exchange. termios keeps no
  // sticky error state (each read or write reports its own failure), so there
  // is nothing to reset on this platform; the exchange still calls it at the
  // point where the line is known to be in trouble.
  void ClearErrors() override {}
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  const std::string& LastError() const { return lastError_; }
  void SetIoctl(Ioctl ioctl) { ioctl_ = std::move(ioctl); }
  int InputQueueSize() const { return inputQueueSize_; }

  // The reason text for an errno of open(), with a hint for missing rights.
  static std::string OpenFailureReason(const std::string& devicePath, int errorNumber);

 private:
  int fd_ = -1;
  // A read found the device gone (end of file or an I/O error): every later
  // wait reports the hang-up, even where poll() keeps calling it readable.
  bool gone_ = false;
  int inputQueueSize_ = 0;
  bool rtsCts_ = false;
  bool dtrDsr_ = false;
  std::string lastError_;
  Ioctl ioctl_;
};

}  // namespace serlink
