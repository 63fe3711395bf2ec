#include "tests/support/SmallDisk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace quorta::testsupport {
namespace {

constexpr long kTmpfsMagic = 0x01021994;
constexpr const char* kFillerName = ".filler";

std::string Failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool IsTmpfs(const std::string& folder) {
  struct statfs info {};
  return ::statfs(folder.c_str(), &info) == 0 && info.f_type == kTmpfsMagic;
}

}  // namespace

SmallDisk::SmallDisk(std::string folder, std::size_t kilobytes) : folder_(std::move(folder)) {
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error) {
    reason_ = "cannot make " + folder_ + ": " + error.message();
    return;
  }
  // A mount namespace of this process alone; private, so the mount does not
  // travel back to the namespace the process came from.
  if (::unshare(CLONE_NEWNS) != 0) {
    reason_ = Failed("a mount namespace of its own is not allowed here (unshare)");
    return;
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    reason_ = Failed("making the mounts private failed");
    return;
  }
  const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0777";
  if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    reason_ = Failed("mounting a tmpfs is not allowed here");
    return;
  }
  mounted_ = true;
  // Threads started before the namespace was made keep the old one; threads
  // started from here on must see the disk, or the test means nothing.
  bool seenByThreads = false;
  std::thread([&] { seenByThreads = IsTmpfs(folder_); }).join();
  if (!seenByThreads) reason_ = "a new thread does not see the small disk";
  mounted_ = seenByThreads;
}

SmallDisk::~SmallDisk() {
  if (!mounted_) return;
  ::umount2(folder_.c_str(), MNT_DETACH);
}

std::size_t SmallDisk::FreeBytes() const {
  struct statvfs info {};
  if (::statvfs(folder_.c_str(), &info) != 0) return 0;
  return static_cast<std::size_t>(info.f_bavail) * info.f_frsize;
}

void SmallDisk::Fill(std::size_t leaveBytes) {
  const int fd = ::open(File(kFillerName).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::vector<char> block(4096, 'x');
  while (FreeBytes() > leaveBytes + block.size() - 1) {
    if (::write(fd, block.data(), block.size()) <= 0) break;
  }
  ::close(fd);
}

void SmallDisk::Release() { ::unlink(File(kFillerName).c_str()); }

}  // namespace quorta::testsupport
