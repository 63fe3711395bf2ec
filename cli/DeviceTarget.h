#pragma once
// How the device commands name one device and talk to it: a bus address
// option, the link target of a serial port or a network gateway, the device
// answering there, and a worker thread run to its end on the command line.

#include <cstdint>
#include <memory>
#include <string>

#include "acquisition/LinkDispatch.h"
#include "cli/CliSession.h"
#include "devices/AbstractDevice.h"
#include "devicetasks/DeviceThreads.h"

namespace quorta::cli {

// "a".."z" or "+" as its character code; anything else is a usage error.
std::uint32_t AddressByte(const std::string& text);

// A device named on the command line: a COM port and a bus address, or a
// gateway's host with its protocol (and the TCP port and bus address behind it).
struct TDeviceChoice {
  int port = 0;          // COM number, or the TCP port with a host (0: the protocol's)
  std::string address;   // bus address letter
  std::string host;
  std::string protocol;  // "ktp" or "qlxtcp"
};
// The link target of the choice; usage errors for an incomplete one.
TLinkTarget TargetOf(const TDeviceChoice& choice);
// "COM4:a" or "127.0.0.2:10002 (a)".
std::string WhereText(const TLinkTarget& target);

// A device asked for its full info at the target; nullptr when nobody answers.
std::unique_ptr<TAbstractDevice> DeviceAt(const TLinkTarget& target);

// Runs the thread to its end, with its progress on stderr when a label is
// given; Ctrl+C stops it.
void RunThread(TCliSession& session, TAbstractDeviceThread& thread, const std::string& progressLabel);

}  // namespace quorta::cli
