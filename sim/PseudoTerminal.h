#pragma once
// One pseudo-terminal pair standing in for a serial line. The simulator keeps
// the master (its side of the wire) and also holds the slave open in raw mode:
// the line settings stay raw for every client, and a client closing its end
// never hangs up the master.

#include <string>

namespace quorta::sim {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  int Release();
  void Close();

 private:
  int fd_ = -1;
};

class PseudoTerminal {
 public:
  // Throws std::system_error when the system refuses a pseudo-terminal.
  static PseudoTerminal Open();

  int MasterFd() const { return master_.Get(); }
  const std::string& SlavePath() const { return slavePath_; }
  bool IsOpen() const { return master_.IsOpen(); }
  // Closes both ends: a client on the slave sees a hang-up.
  void Close();

 private:
  FileDescriptor master_;
  FileDescriptor slave_;
  std::string slavePath_;
};

}  // namespace quorta::sim
