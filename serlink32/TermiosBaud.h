#pragma once
// Any baud rate on Linux: the termios2 interface takes the rate as a number
// (BOTHER) instead of one of the fixed speed constants. Kept apart from the
// rest of the port because its kernel header clashes with <termios.h>.

#include <optional>
#include <string>

namespace serlink {

// Sets input and output rate of the open terminal to `baud` (> 0), keeping
// every other setting. False with the reason in `error` when the device
// refuses.
bool SetBaudRate(int fd, int baud, std::string& error);

// The output rate the device reports; nothing when it cannot be read.
std::optional<int> BaudRateOf(int fd);

}  // namespace serlink
