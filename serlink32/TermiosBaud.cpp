/*
 * Sets and reads a terminal's baud rate as a plain number through the termios2 ioctls; setting
 * reads the current settings first and writes them back with only the speed fields changed.
 */
#include "serlink32/TermiosBaud.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

#include <cerrno>
#include <cstring>

// <sys/ioctl.h> would bring the definitions of <termios.h> back.
extern "C" int ioctl(int fd, unsigned long request, ...);

namespace serlink {

bool SetBaudRate(int fd, int baud, std::string& error) {
  if (baud <= 0) {
    error = "baud rate " + std::to_string(baud) + " is not a rate";
    return false;
  }
  termios2 settings{};
  if (ioctl(fd, TCGETS2, &settings) != 0) {
    error = std::string("terminal settings refused: ") + std::strerror(errno);
    return false;
  }
  // Clears both the output speed field and the input one above IBSHIFT; otherwise BOTHER would be
  // ORed over an old speed constant.
  settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  settings.c_ispeed = static_cast<speed_t>(baud);
  settings.c_ospeed = static_cast<speed_t>(baud);
  if (ioctl(fd, TCSETS2, &settings) != 0) {
    error = "baud rate " + std::to_string(baud) + " refused: " + std::strerror(errno);
    return false;
  }
  return true;
}

std::optional<int> BaudRateOf(int fd) {
  termios2 settings{};
  if (ioctl(fd, TCGETS2, &settings) != 0) return std::nullopt;
  // Only the output rate is reported; the input rate is not read.
  return static_cast<int>(settings.c_ospeed);
}

}  // namespace serlink
