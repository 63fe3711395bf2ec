#pragma once
// The TCP client of a connector on POSIX sockets: connect with a time-out
// (non-blocking connect, poll()), single-byte reads with a per-read time-out
// (poll(), never spinning), writes of whole byte arrays, and a check whether
// the peer has gone.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tcplink {

class TTcpClient {
 public:
  TTcpClient() = default;
  ~TTcpClient();
  TTcpClient(const TTcpClient&) = delete;
  TTcpClient& operator=(const TTcpClient&) = delete;

  // Connects to host (dotted IPv4, read part by part as decimals, or a name)
  // and port within timeoutMs. False when it fails or takes longer.
  bool Connect(const std::string& host, int port, int timeoutMs);
  void Disconnect();
  bool Connected() const { return fd_ >= 0; }
  // Connected, and the peer has neither closed nor reset the connection.
  bool Alive();

  bool Write(std::span<const std::uint8_t> bytes);
  bool Write(std::string_view text);

  // The next byte, or nothing when none arrives within timeoutMs or the
  // connection has ended.
  std::optional<std::uint8_t> ReadByte(int timeoutMs);

  const std::string& Host() const { return host_; }
  int Port() const { return port_; }
  int ReadTimeoutMs() const { return readTimeoutMs_; }
  void SetReadTimeoutMs(int value) { readTimeoutMs_ = value; }
  int ConnectTimeoutMs() const { return connectTimeoutMs_; }
  void SetConnectTimeoutMs(int value) { connectTimeoutMs_ = value; }

 private:
  bool Fill(int timeoutMs);

  int fd_ = -1;
  std::string host_;
  int port_ = 0;
  int readTimeoutMs_ = 2000;
  int connectTimeoutMs_ = 10000;
  std::uint8_t buffer_[4096]{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace tcplink
