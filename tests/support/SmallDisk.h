#pragma once
// A disk of a few hundred KB for full-disk tests: a tmpfs mounted on a folder
// in a mount namespace that only this test process (and the threads and
// programs it starts afterwards) sees. Needs the right to unshare a mount
// namespace (root); where that is refused, Mounted() is false and Reason()
// says why, for the test's skip message.

#include <cstddef>
#include <string>

namespace quorta::testsupport {

class SmallDisk {
 public:
  // Makes `folder` (if missing) and mounts the disk of `kilobytes` on it.
  SmallDisk(std::string folder, std::size_t kilobytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }
  const std::string& Folder() const { return folder_; }
  std::string File(const std::string& name) const { return folder_ + "/" + name; }

  // Bytes a new file may still take.
  std::size_t FreeBytes() const;
  // Takes the free space with a filler file, leaving at least `leaveBytes`
  // and less than a page more; Release() gives it back.
  void Fill(std::size_t leaveBytes = 0);
  void Release();

 private:
  std::string folder_;
  std::string reason_;
  bool mounted_ = false;
};

}  // namespace quorta::testsupport
