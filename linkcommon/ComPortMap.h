#pragma once
// COM port numbers (1..255) on Linux.
//
// A number maps to a device file in this order:
//  1. an entry `COMn=/dev/...` in section [Ports] of comports.ini;
//  2. the automatic numbering of present serial ports found in /sys/class/tty,
//     in fixed blocks so that a number never moves when another adapter is
//     plugged in:
//        ttyS<k>   -> COM(1 + k)     k = 0..31   (only UARTs the kernel detected)
//        ttyUSB<k> -> COM(33 + k)    k = 0..63
//        ttyACM<k> -> COM(97 + k)    k = 0..63
//     A device already named in comports.ini is not numbered a second time.

#include <optional>
#include <string>
#include <vector>

namespace linkcommon {

inline constexpr int kMaxComPort = 255;

struct ComPortEntry {
  int number = 0;
  std::string devicePath;
  std::string driver;     // kernel driver of the tty ("cp210x", "ftdi_sio", ...), empty when unknown
  bool present = false;   // the device file exists and is a character device (a tty)
  // What the path names when it exists but is no serial port ("a folder",
  // "a regular file", ...); empty otherwise. Such a port is not present.
  std::string notAPort;
  bool fromIniFile = false;
};

class ComPortMap {
 public:
  // Reads comports.ini (a missing file is an empty map) and the ttys below sysClassTty.
  static ComPortMap Load(const std::string& iniPath, const std::string& sysClassTty = "/sys/class/tty");

  const ComPortEntry* Find(int number) const;
  const std::vector<ComPortEntry>& Entries() const { return entries_; }

  // USB-serial bridges of the CP210x family run their QLX interfaces at 460800 baud.
  static bool IsFastBridgeDriver(const std::string& driver);

 private:
  std::vector<ComPortEntry> entries_;  // sorted by number
};

// Where comports.ini is looked for: $QUORTA_COMPORTS_INI when set, otherwise
// comports.ini in the given INIFiles folder, or in $XDG_DATA_HOME/quorta/INIFiles
// (default ~/.local/share/quorta/INIFiles) when that folder is not writable.
std::string ComPortsIniPath(const std::string& iniFilesDir);

// The folder of the shared object or executable that contains this code.
std::string ThisModuleDir();

}  // namespace linkcommon
