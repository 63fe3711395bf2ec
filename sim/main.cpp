// quorta-sim: virtual QLX sensor buses on pseudo-terminals and network gateways on loopback TCP ports.
//
//   quorta-sim --config FILE.json --comports PATH/comports.ini [--seed N] [--ignore-stdin]
//
// Prints READY once every bus is up, then reads control lines on stdin (see
// ControlCommand.h) and answers each with OK or ERR <reason>. Stops on quit,
// end of stdin, SIGINT or SIGTERM, removing its comports.ini entries.

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "sim/PseudoTerminal.h"
#include "sim/SimConfig.h"
#include "sim/Simulator.h"

namespace {

using quorta::sim::FileDescriptor;
using quorta::sim::Simulator;

constexpr int kExitFailure = 1;
constexpr int kExitBadConfig = 2;

struct Options {
  std::string configPath;
  std::string comportsPath;
  std::uint64_t seed = 1;
  bool ignoreStdin = false;
};

// SIGINT and SIGTERM arrive as readable data on a descriptor, so the control
// loop waits for them and for stdin in one poll().
FileDescriptor BlockStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return FileDescriptor();
  return FileDescriptor(::signalfd(-1, &signals, SFD_CLOEXEC));
}

void Reply(const std::string& line) { std::cout << line << std::endl; }

// Runs the control loop until quit, end of input or a stop signal.
void ControlLoop(Simulator& simulator, int signalFd, bool readStdin) {
  std::string pending;
  while (true) {
    std::array<pollfd, 2> fds{{{signalFd, POLLIN, 0}, {readStdin ? STDIN_FILENO : -1, POLLIN, 0}}};
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      std::cerr << "quorta-sim: poll failed: " << std::strerror(errno) << '\n';
      return;
    }
    if (fds[0].revents & POLLIN) return;
    if (!(fds[1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[1024];
    const auto count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    pending.append(buffer, static_cast<std::size_t>(count));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto reply = simulator.Execute(line);
      Reply(reply.text);
      if (reply.quit) return;
    }
  }
}

int Run(const Options& options) {
  quorta::sim::SimConfig config;
  try {
    config = quorta::sim::LoadConfig(options.configPath);
  } catch (const quorta::sim::ConfigError& error) {
    std::cerr << "quorta-sim: bad configuration: " << error.what() << '\n';
    return kExitBadConfig;
  }

  ::signal(SIGPIPE, SIG_IGN);
  const FileDescriptor signalFd = BlockStopSignals();
  if (!signalFd.IsOpen()) {
    std::cerr << "quorta-sim: cannot watch for stop signals: " << std::strerror(errno) << '\n';
    return kExitFailure;
  }
  try {
    Simulator simulator(config, options.seed, options.comportsPath);
    simulator.Start();
    Reply("READY");
    ControlLoop(simulator, signalFd.Get(), !options.ignoreStdin);
    simulator.Shutdown();
  } catch (const std::exception& error) {
    std::cerr << "quorta-sim: " << error.what() << '\n';
    return kExitFailure;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Virtual QLX sensor buses on pseudo-terminals and network gateways on loopback ports", "quorta-sim"};
  Options options;
  app.add_option("--config", options.configPath, "JSON file describing the buses and their sensors")->required();
  app.add_option("--comports", options.comportsPath, "comports.ini to write the COMn=/dev/pts/X entries into")
      ->required();
  app.add_option("--seed", options.seed, "seed of the value generators (the same seed replays the same values)");
  app.add_flag("--ignore-stdin", options.ignoreStdin,
               "do not read control lines; run until SIGINT or SIGTERM (for running in the background)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : kExitBadConfig;
  }
  return Run(options);
}
