/*
 * Reads a whole file with POSIX calls in 64 KB chunks, telling a missing path apart from every
 * other failure.
 */
#include "platform/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorta::inline platform {

TReadResult ReadWholeFile(const std::string& path, std::string& text) {
  if (path.empty()) return TReadResult::NotFound;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? TReadResult::NotFound : TReadResult::NoAccess;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  char buffer[65536];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    // A signal interruption retries the read; zero bytes means end of file, which ends the loop
    // with ok still true.
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok ? TReadResult::Ok : TReadResult::NoAccess;
}

}  // namespace quorta::platform
