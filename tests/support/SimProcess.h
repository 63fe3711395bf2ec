#pragma once
// Runs quorta-sim as a child process for a test: the configuration and a
// comports.ini live in a private temporary folder; the constructor returns
// once the simulator printed READY. The destructor always ends the child
// (quit, then SIGTERM, then SIGKILL) and removes the folder, and the child
// dies with the test process too, so no simulator is ever left behind.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/FdIo.h"
#include "tests/support/TempDir.h"

namespace quorta::testsupport {

using namespace std::chrono_literals;

// The simulator built with the tests.
std::string SimExecutablePath();

struct SimOptions {
  std::vector<std::string> extraArgs;               // for example {"--seed", "7"}
  std::optional<std::string> initialComportsIni;    // written before the start
  std::chrono::milliseconds readyTimeout = 20s;
  // Another program that reports READY the same way (a peer server for a
  // test), run with extraArgs alone instead of the simulator.
  std::optional<std::string> program = std::nullopt;
};

class SimProcess {
 public:
  // Throws std::runtime_error (with the simulator's stderr) when it exits or
  // stays silent instead of reporting READY.
  explicit SimProcess(const std::string& configJson, SimOptions options = {});
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // The comports.ini the simulator writes; hand it to the code under test
  // (for example through QUORTA_COMPORTS_INI).
  const std::string& ComportsIniPath() const { return comportsIni_; }
  // The device of COM<com> as comports.ini names it; throws when missing.
  std::string PortPath(int com) const;

  // Sends one control line and returns the reply line ("OK" or "ERR ...").
  // Throws when no reply comes within the time-out.
  std::string Send(const std::string& line, std::chrono::milliseconds timeout = 10s);

  void Signal(int signalNumber);
  // Closes the simulator's stdin (end of file, which also stops it).
  void CloseInput() { toChild_.Reset(); }
  // Waits for the child to end: its exit code, or 128 + signal when killed;
  // nothing when it is still running after the time-out.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);
  // Sends quit and waits: the exit code (ends the child by force if needed).
  int Stop(std::chrono::milliseconds timeout = 10s);

  std::string StderrText() const;
  pid_t Pid() const { return pid_; }

 private:
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  void EndChild();

  TempDir dir_;
  std::string comportsIni_;
  std::string stderrPath_;
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
  UniqueFd toChild_;
  UniqueFd fromChild_;
  std::string pendingOutput_;
};

struct ProcessRun {
  int exitCode = -1;  // 128 + signal when killed
  std::string stdoutText;
  std::string stderrText;
};
using SimRun = ProcessRun;

// Runs a program with the given arguments and stdin at end of file and waits
// for it to end; after the time-out it is killed and the result says so (exit
// code 128 + SIGKILL). The child inherits this process's environment.
ProcessRun RunToExit(const std::string& executable, const std::vector<std::string>& args,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20));

// As RunToExit, but once the program's standard output holds `marker` it is
// sent `signal`; the result is how it ended after that.
ProcessRun RunAndSignalAfterOutput(const std::string& executable, const std::vector<std::string>& args,
                                   const std::string& marker, int signal, std::chrono::milliseconds timeout);

// As RunToExit, but once `condition` (given the standard output so far)
// holds the program is sent `signal`; the result is how it ended after that.
ProcessRun RunAndSignalWhen(const std::string& executable, const std::vector<std::string>& args,
                            const std::function<bool(const std::string& stdoutText)>& condition, int signal,
                            std::chrono::milliseconds timeout);

// Runs quorta-sim with the given arguments and stdin at end of file (so a
// good configuration stops at once) and waits for it to end; after the
// time-out it is killed and the result says so (exit code 128 + SIGKILL).
SimRun RunSimToExit(const std::vector<std::string>& args, std::chrono::milliseconds timeout = 20s);

}  // namespace quorta::testsupport
