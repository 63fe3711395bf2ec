#include "datafiles/DataFileStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace quorta::inline core {
namespace {
constexpr std::size_t kFlushThreshold = std::size_t{64} << 10;

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool IsRegularFile(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

bool LockExclusive(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }

bool InGroup(gid_t group) {
  if (getegid() == group) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// The write bit that applies to this process; for root, whom the bits do not
// stop, any write bit: a file nobody may write is protected for root too.
bool ModeDeniesWriting(const struct stat& info) {
  const uid_t user = geteuid();
  if (user == 0) return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  if (info.st_uid == user) return (info.st_mode & S_IWUSR) == 0;
  if (InGroup(info.st_gid)) return (info.st_mode & S_IWGRP) == 0;
  return (info.st_mode & S_IWOTH) == 0;
}

std::string BesidePath(const std::string& path) { return path + ".~new"; }

// A new empty file at `beside` (one left there before is removed first);
// its descriptor (locked when `lock` is set), or -1.
int CreateBeside(const std::string& beside, mode_t mode, bool lock) {
  ::unlink(beside.c_str());
  const int fd = ::open(beside.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  if (lock && !LockExclusive(fd)) {
    ::close(fd);
    ::unlink(beside.c_str());
    return -1;
  }
  return fd;
}

// The content on the disk before the rename makes it the file of record:
// whoever looks after a crash finds either the old file or the whole new one.
bool SyncAndRename(int fd, const std::string& beside, const std::string& path) {
  return ::fsync(fd) == 0 && ::rename(beside.c_str(), path.c_str()) == 0;
}

// Writes the content to a new file beside `path` and renames it over `path`.
// Returns the new file's descriptor (locked when `lock` is set), or -1.
int WriteBesideAndRename(const std::string& path, std::string_view content, mode_t mode, bool lock) {
  const std::string beside = BesidePath(path);
  const int fd = CreateBeside(beside, mode, lock);
  if (fd < 0) return -1;
  const bool ok = WriteAll(fd, content) && SyncAndRename(fd, beside, path);
  if (!ok) {
    // The caller reports the failed step's reason, not the clean-up's.
    const int reason = errno;
    ::close(fd);
    ::unlink(beside.c_str());
    errno = reason;
    return -1;
  }
  return fd;
}
}  // namespace

TDataFileStream::~TDataFileStream() { Close(); }

std::unique_ptr<TDataFileStream> TDataFileStream::Create(const std::string& path) {
  if (path.empty()) return nullptr;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  if (!IsRegularFile(fd) || !LockExclusive(fd) || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<TDataFileStream>(new TDataFileStream(fd, path));
}

std::unique_ptr<TDataFileStream> TDataFileStream::Open(const std::string& path) {
  if (path.empty()) return nullptr;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  // A file the user may only read can still be looked at; writing it fails.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (!IsRegularFile(fd) || !LockExclusive(fd) || ::lseek(fd, 0, SEEK_END) < 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<TDataFileStream>(new TDataFileStream(fd, path));
}

std::unique_ptr<TDataFileStream> TDataFileStream::CreateReplacement(const std::string& path, mode_t mode) {
  if (path.empty()) return nullptr;
  std::string beside = BesidePath(path);
  const int fd = CreateBeside(beside, mode, true);
  if (fd < 0) return nullptr;
  return std::unique_ptr<TDataFileStream>(new TDataFileStream(fd, path, std::move(beside)));
}

bool TDataFileStream::CommitReplacement() {
  if (fd_ < 0 || !IsReplacement() || !Flush() || !SyncAndRename(fd_, besidePath_, path_)) return false;
  besidePath_.clear();
  return true;
}

bool TDataFileStream::Append(std::string_view bytes) {
  if (fd_ < 0 || failed_) return false;
  pending_.append(bytes);
  return pending_.size() < kFlushThreshold || Flush();
}

bool TDataFileStream::WriteProtected() const {
  struct stat info {};
  return fd_ >= 0 && fstat(fd_, &info) == 0 && ModeDeniesWriting(info);
}

bool TDataFileStream::Flush() {
  if (fd_ < 0) return false;
  if (pending_.empty()) return !failed_;
  const off_t end = MayChange() ? ::lseek(fd_, 0, SEEK_END) : -1;
  const bool ok = end >= 0 && WriteAll(fd_, pending_);
  if (!ok) lastError_ = end < 0 && !MayChange() ? EACCES : (errno != 0 ? errno : EIO);
  // A write cut short (a full disk) must not leave part of a line behind:
  // whatever comes after it, or a reader, would take it for a record.
  if (!ok && end >= 0 && ::ftruncate(fd_, end) != 0) ::lseek(fd_, end, SEEK_SET);
  pending_.clear();
  if (!ok) failed_ = true;
  return ok;
}

int TDataFileStream::LastError() const {
  if (lastError_ != 0) return lastError_;
  return fd_ >= 0 && !MayChange() ? EACCES : 0;
}

bool TDataFileStream::FlushToDisk() { return Flush() && ::fsync(fd_) == 0; }

bool TDataFileStream::ReadLines(TFileLines& lines) {
  if (!Flush()) return false;
  return lines.LoadFromDescriptor(fd_);
}

bool TDataFileStream::ReplaceContent(std::string_view content) {
  if (!Flush()) return false;
  if (!MayChange()) {
    lastError_ = EACCES;
    return false;
  }
  struct stat info {};
  const mode_t mode = fstat(fd_, &info) == 0 ? (info.st_mode & 0777) : 0644;
  const int fd = WriteBesideAndRename(path_, content, mode, true);
  if (fd < 0) {
    lastError_ = errno != 0 ? errno : EIO;
    return false;
  }
  ::close(fd_);
  fd_ = fd;
  failed_ = false;
  lastError_ = 0;
  return ::lseek(fd_, 0, SEEK_END) >= 0;
}

bool TDataFileStream::Close() {
  if (fd_ < 0) return true;
  const bool ok = Flush();
  // Closing the descriptor also ends the lock.
  ::close(fd_);
  fd_ = -1;
  if (IsReplacement()) {
    ::unlink(besidePath_.c_str());
    besidePath_.clear();
  }
  return ok;
}

bool ReplaceFileContent(const std::string& path, std::string_view content) {
  struct stat info {};
  const mode_t mode = ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0644;
  const int fd = WriteBesideAndRename(path, content, mode, false);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace quorta::core
