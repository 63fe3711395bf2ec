#pragma once
// What every command of quorta-cli shares: exit codes, the failure type that
// carries a message to stderr, and how a command is registered.

#include <CLI/CLI.hpp>

#include <functional>
#include <stdexcept>
#include <string>

namespace quorta::cli {

enum TExitCode : int { exitSuccess = 0, exitFailure = 1, exitUsage = 2 };

// A command failed in a way the user should read: main prints the text to
// stderr and exits with the code.
class TCliFailure : public std::runtime_error {
 public:
  explicit TCliFailure(const std::string& message, int exitCode = exitFailure)
      : std::runtime_error(message), exitCode_(exitCode) {}
  int ExitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

// A subcommand's body: runs after parsing and returns the exit code.
using TCommandRunner = std::function<int()>;

// Each command unit adds its subcommand and hands back what runs it.
struct TCommandRegistration {
  CLI::App* command = nullptr;
  TCommandRunner run;
};

}  // namespace quorta::cli
