/*
 * Sets up a CLI session: the program settings bound to the console user interface, with languages
 * loaded. It also installs SIGINT and SIGTERM handlers that only raise a flag, which jobs poll
 * through StopRequested. The destructor restores the default handling.
 */
#include "cli/CliSession.h"

#include <csignal>

#include "devices/AbstractDevice.h"

namespace quorta::cli {
namespace {

// Set from the signal handler, hence volatile sig_atomic_t. Nothing clears it, so once set it
// stays set.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int) { stopSignal = 1; }

}  // namespace

TCliSession::TCliSession() : settings_(GetProgSettings()) {
  settings_.SetUserInterface(userInterface_);
  settings_.LoadLanguages();
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

TCliSession::~TCliSession() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

bool TCliSession::StopRequested() { return stopSignal != 0; }

// For example, QLX on port 3 at address "a" gives "COM3:a". Any protocol other than QLX and DMB
// puts the address first, as "host:port".
std::string DeviceAddressText(int protocol, int port, const std::string& addressText) {
  switch (protocol & kProtocolMask) {
    case pnQLX: return "COM" + std::to_string(port) + ":" + addressText;
    case pnDMB: return "COM" + std::to_string(port) + ":" + addressText + " (DIN-Messbus)";
    default: return addressText + ":" + std::to_string(port);
  }
}

}  // namespace quorta::cli
