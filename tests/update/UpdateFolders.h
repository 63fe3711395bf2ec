#pragma once
// Program folders and update archives on disk for the update tests: a fake
// program (a shell script that notes its version in started.txt when it
// runs), its INIFiles and data, packed with the system's tar.

#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace quorta::testing {

// Writes a runnable fake program `Quorta` of the version into folder (below dir).
inline void WriteFakeProgram(const testsupport::TempDir& dir, const std::string& folder, const std::string& version,
                             bool executable = true) {
  const std::string program = dir.Write(folder + "/Quorta", "#!/bin/sh\necho " + version + " >> started.txt\n");
  std::filesystem::permissions(program, executable ? std::filesystem::perms(0755) : std::filesystem::perms(0644));
  dir.Write(folder + "/INIFiles/version.txt", version + "\n");
}

// Packs the content of folder (below dir) into a .tar.gz; returns its path.
inline std::string PackFolder(const testsupport::TempDir& dir, const std::string& folder, const std::string& archive) {
  const std::string command = "tar -czf '" + dir.File(archive) + "' -C '" + dir.File(folder) + "' .";
  if (std::system(command.c_str()) != 0) return {};
  return dir.File(archive);
}

// Starts a program with arguments; returns its process id (0 on failure).
inline pid_t Spawn(std::initializer_list<const char*> arguments) {
  std::vector<char*> argv;
  for (const char* argument : arguments) argv.push_back(const_cast<char*>(argument));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
  return pid;
}

// The id of a process that has ended and been reaped.
inline pid_t EndedProcessId() {
  const pid_t pid = Spawn({"true"});
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

// Waits (at most `limit`) until the file exists; true when it does.
inline bool WaitForFile(const std::string& path, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace quorta::testing
