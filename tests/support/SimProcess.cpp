/*
 * Runs the simulator as a child process and talks to it line by line: commands go in over a Unix
 * socket on its stdin, replies come back over a pipe from its stdout, and stderr goes to a file
 * that error messages quote. The constructor starts the child and does not return until a READY
 * line has come; Send writes one line and reads one reply. Stop, WaitExit and the destructor each
 * collect the exit code at most once and keep it in exitCode_, so later calls neither wait nor
 * signal again. RunWith and its wrappers instead run a program to its end with stdin at end of
 * file and the outputs in files, and can signal it once its output matches.
 */
#include "tests/support/SimProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace quorta::testsupport {
namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// The child's stdin is a socket, so that writing to a child that has already
// ended fails with EPIPE (MSG_NOSIGNAL) instead of killing the test with SIGPIPE.
Pipe MakeInputChannel() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    throw std::system_error(errno, std::generic_category(), "socketpair");
  // A stream socket works both ways, so the two ends are named by use: read becomes the child's
  // stdin and write stays with the test.
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Returns false instead of throwing, for example on EPIPE once the child has gone; a send of zero
// bytes also counts as failure.
bool SendLine(int fd, const std::string& line) {
  const std::string withNewline = line + "\n";
  std::size_t sent = 0;
  while (sent < withNewline.size()) {
    const auto result = ::send(fd, withNewline.data() + sent, withNewline.size() - sent, MSG_NOSIGNAL);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) return false;
    sent += static_cast<std::size_t>(result);
  }
  return true;
}

Pipe MakePipe() {
  int fds[2];
  // Close-on-exec on both ends means the child keeps only what dup2 copies onto 0, 1 and 2,
  // because dup2 does not carry the flag to the new descriptor.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Starts the simulator with stdin, stdout and stderr on the given descriptors.
// The child gets SIGKILL when the test process dies.
pid_t Spawn(const std::string& executable, const std::vector<std::string>& args, int stdinFd, int stdoutFd,
            int stderrFd) {
  // The argument array is built before fork, so the child does nothing between fork and exec but
  // descriptor calls. The char pointers stay valid because argvStrings is not changed afterwards.
  std::vector<std::string> argvStrings{executable};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : argvStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the test process died before prctl took effect, the parent is no longer the one recorded
    // before fork, and the child ends instead of running on.
    if (::getppid() != parent) ::_exit(127);
    if (::dup2(stdinFd, STDIN_FILENO) < 0 || ::dup2(stdoutFd, STDOUT_FILENO) < 0 ||
        ::dup2(stderrFd, STDERR_FILENO) < 0)
      ::_exit(127);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

int DecodeStatus(int status) {
  // A signal turns into 128 plus its number, so a SIGKILL (9) gives 137; a status that is neither
  // gives -1.
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::optional<int> WaitChild(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    int status = 0;
    // Checks every 5 ms without blocking; an error other than EINTR, such as a child already
    // collected, gives -1.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return DecodeStatus(status);
    if (done < 0 && errno != EINTR) return -1;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(5ms);
  }
}

int EndByForce(pid_t pid) {
  ::kill(pid, SIGTERM);
  if (const auto code = WaitChild(pid, 3s)) return *code;
  ::kill(pid, SIGKILL);
  return WaitChild(pid, 10s).value_or(-1);
}

UniqueFd OpenForWriting(const std::string& path) {
  // Truncates, so each run's file starts empty.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd.IsOpen()) throw std::system_error(errno, std::generic_category(), "open " + path);
  return fd;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::string SimExecutablePath() {
  // The QUORTA_SIM environment variable takes precedence over the path built in.
  if (const char* overridden = std::getenv("QUORTA_SIM")) return overridden;
  return QUORTA_SIM_PATH;
}

SimProcess::SimProcess(const std::string& configJson, SimOptions options)
    : comportsIni_(dir_.File("comports.ini")), stderrPath_(dir_.File("stderr.txt")) {
  const std::string configPath = dir_.Write("config.json", configJson);
  if (options.initialComportsIni) dir_.Write("comports.ini", *options.initialComportsIni);

  Pipe input = MakeInputChannel();
  Pipe output = MakePipe();
  const UniqueFd errors = OpenForWriting(stderrPath_);
  std::vector<std::string> args;
  // A custom program gets no default arguments, only extraArgs.
  if (!options.program) args = {"--config", configPath, "--comports", comportsIni_};
  args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
  pid_ = Spawn(options.program.value_or(SimExecutablePath()), args, input.read.Get(), output.write.Get(),
               errors.Get());
  // Only the child keeps its ends, so its exit shows here as end of file.
  input.read.Reset();
  output.write.Reset();
  toChild_ = std::move(input.write);
  fromChild_ = std::move(output.read);

  // Anything but READY as the first line, or no line within readyTimeout, ends the child and
  // throws; EndChild fills exitCode_ first, so the message can show it.
  const auto line = ReadLine(options.readyTimeout);
  if (line == "READY") return;
  EndChild();
  throw std::runtime_error(options.program.value_or("quorta-sim") + " did not report READY (got " + (line ? "\"" + *line + "\"" : "nothing") +
                           ", exit code " + (exitCode_ ? std::to_string(*exitCode_) : "?") +
                           "); stderr: " + StderrText());
}

SimProcess::~SimProcess() { EndChild(); }

std::string SimProcess::PortPath(int com) const {
  // The file is read again on each call, so changes the simulator makes to it are seen. For the
  // line "COM3 = /dev/pts/5\r" the name trims to COM3 and the value to /dev/pts/5.
  const std::string text = ReadTextFile(comportsIni_);
  const std::string key = "COM" + std::to_string(com);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // On the last line end is the text size, so start moves past it and the loop ends.
    start = end + 1;
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string name = line.substr(0, equals);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name != key) continue;
    std::string value = Trimmed(line.substr(equals + 1));
    while (!value.empty() && value.front() == ' ') value.erase(value.begin());
    return value;
  }
  throw std::runtime_error(key + " is not in " + comportsIni_);
}

std::string SimProcess::Send(const std::string& line, std::chrono::milliseconds timeout) {
  if (!SendLine(toChild_.Get(), line))
    throw std::runtime_error("quorta-sim no longer reads its input; stderr: " + StderrText());
  // Exactly one line is taken as the reply; further lines stay in pendingOutput_ for the next
  // ReadLine.
  const auto reply = ReadLine(timeout);
  if (!reply) throw std::runtime_error("quorta-sim did not answer \"" + line + "\"; stderr: " + StderrText());
  return *reply;
}

std::optional<std::string> SimProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    // A line already buffered is returned without reading more.
    const auto end = pendingOutput_.find('\n');
    if (end != std::string::npos) {
      std::string line = Trimmed(pendingOutput_.substr(0, end));
      pendingOutput_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    // An empty result after a time-out goes round the loop once more, where the used-up time
    // returns nothing.
    const auto bytes = ReadAvailable(fromChild_.Get(), left);
    if (!bytes) return std::nullopt;  // the child closed its stdout
    pendingOutput_.append(bytes->begin(), bytes->end());
  }
}

void SimProcess::Signal(int signalNumber) {
  // No signal goes out once the exit has been collected, since the pid may then belong to another
  // process.
  if (!exitCode_) ::kill(pid_, signalNumber);
}

std::optional<int> SimProcess::WaitExit(std::chrono::milliseconds timeout) {
  // A time-out leaves exitCode_ empty, so a later call waits again.
  if (!exitCode_) exitCode_ = WaitChild(pid_, timeout);
  return exitCode_;
}

int SimProcess::Stop(std::chrono::milliseconds timeout) {
  if (!exitCode_) {
    // If quit cannot be sent, the wait below usually runs out and the child is ended by force.
    SendLine(toChild_.Get(), "quit");
    if (!WaitExit(timeout)) exitCode_ = EndByForce(pid_);
  }
  return *exitCode_;
}

void SimProcess::EndChild() {
  // Does nothing when no child was started or its exit is already known.
  if (pid_ < 0 || exitCode_) return;
  toChild_.Reset();  // end of stdin stops the simulator
  if (!WaitExit(10s)) exitCode_ = EndByForce(pid_);
}

std::string SimProcess::StderrText() const { return ReadTextFile(stderrPath_); }

namespace {

// Runs the program with stdin at end of file; `whileRunning` is called with
// its pid and the path of its standard output and returns how long is left
// to wait for the end.
template <typename WhileRunning>
ProcessRun RunWith(const std::string& executable, const std::vector<std::string>& args,
                   WhileRunning&& whileRunning) {
  // The inner block closes the descriptors the test holds before the output files are read.
  TempDir dir;
  const std::string outPath = dir.File("stdout.txt");
  const std::string errPath = dir.File("stderr.txt");
  ProcessRun run;
  {
    Pipe input = MakePipe();
    const UniqueFd out = OpenForWriting(outPath);
    const UniqueFd err = OpenForWriting(errPath);
    const pid_t pid = Spawn(executable, args, input.read.Get(), out.Get(), err.Get());
    input.write.Reset();  // stdin at end of file
    const std::chrono::milliseconds left = whileRunning(pid, outPath);
    const auto code = WaitChild(pid, left);
    // When the wait runs out, the program is ended by force and that result becomes the exit code.
    run.exitCode = code ? *code : EndByForce(pid);
  }
  run.stdoutText = ReadTextFile(outPath);
  run.stderrText = ReadTextFile(errPath);
  return run;
}

}  // namespace

ProcessRun RunToExit(const std::string& executable, const std::vector<std::string>& args,
                     std::chrono::milliseconds timeout) {
  return RunWith(executable, args, [timeout](pid_t, const std::string&) { return timeout; });
}

ProcessRun RunAndSignalWhen(const std::string& executable, const std::vector<std::string>& args,
                            const std::function<bool(const std::string& stdoutText)>& condition, int signal,
                            std::chrono::milliseconds timeout) {
  // Reads the stdout file every 50 ms and sends the signal at most once, when the condition first
  // holds.
  return RunWith(executable, args, [&](pid_t pid, const std::string& outPath) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      if (condition(ReadTextFile(outPath))) {
        ::kill(pid, signal);
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
    // The program gets at least 10 s more to end: with a 5 s timeout and the signal sent after 1
    // s, the later wait is 10 s, not 4 s.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(deadline - Clock::now(), Clock::duration(std::chrono::seconds(10))));
  });
}

ProcessRun RunAndSignalAfterOutput(const std::string& executable, const std::vector<std::string>& args,
                                   const std::string& marker, int signal, std::chrono::milliseconds timeout) {
  // The condition holds as soon as the marker appears anywhere in the output so far.
  return RunAndSignalWhen(
      executable, args, [&marker](const std::string& out) { return out.find(marker) != std::string::npos; }, signal,
      timeout);
}

SimRun RunSimToExit(const std::vector<std::string>& args, std::chrono::milliseconds timeout) {
  // Runs the simulator resolved by SimExecutablePath with the given arguments only.
  return RunToExit(SimExecutablePath(), args, timeout);
}

}  // namespace quorta::testsupport
