/*
 * Prepares an update install and hands it over to a script. The code reads the update source from
 * the ini file, derives the folder plan from the program paths, unpacks the archive with an
 * external tar and writes the shell script that later swaps the folders. The script itself checks
 * the new folder again and stops when the program is missing there. Every path the script gets is
 * single-quoted by ShellQuoted.
 */
#include "update/UpdateInstall.h"

#include "platform/IniFile.h"

#include <fmt/format.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quorta::inline core {

namespace fs = std::filesystem;

namespace {

// The loop keeps at least one character, so "/" stays "/" and "/opt/q//" becomes "/opt/q".
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The path after the swap: below the previous folder when it lay below the
// program folder, else unchanged.
std::string AfterSwap(const std::string& path, const TUpdateInstallPlan& plan) {
  // The trailing '/' keeps a sibling such as "/opt/q2" from matching "/opt/q"; for example,
  // "/opt/q/Update/log" becomes "/opt/q.previous/Update/log".
  const std::string prefix = plan.ProgramFolder + "/";
  if (path.starts_with(prefix)) return plan.PreviousFolder + "/" + path.substr(prefix.size());
  return path;
}

// Runs tar on the archive into the folder; true when it exits with 0.
bool RunTar(const std::string& archive, const std::string& folder) {
  // --no-same-owner makes the unpacked files belong to the user running tar.
  std::vector<std::string> arguments = {"tar", "-xzf", archive, "-C", folder, "--no-same-owner"};
  std::vector<char*> argv;
  // argv points into arguments, which must stay alive until posix_spawnp returns.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // tar gets /dev/null for all three standard streams, so it neither waits for input nor writes
  // into the program's output.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "tar", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  // waitpid is retried when a signal interrupts it; any other error counts as failure.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TUpdateSource ReadUpdateSource(const std::string& iniFile) {
  const TIniFile ini(iniFile);
  TUpdateSource source;
  source.ControlFileUrl = ini.ReadString("Update", "controlFileUrl", "");
  const int timeout = ini.ReadInteger("Update", "transferTimeout", source.TransferTimeoutSeconds);
  // A zero or negative timeout keeps the default.
  if (timeout > 0) source.TransferTimeoutSeconds = timeout;
  return source;
}

TUpdateInstallPlan MakeInstallPlan(const TProgramPaths& paths, const std::string& programFile, bool logging) {
  TUpdateInstallPlan plan;
  plan.ProgramFolder = WithoutTrailingSlash(paths.ProgramFolder());
  plan.ProgramFile = programFile;
  plan.NewFolder = plan.ProgramFolder + ".new";
  plan.PreviousFolder = plan.ProgramFolder + ".previous";
  plan.UpdateFolder = paths.UpdateFolder();
  if (logging) plan.LogFile = paths.UpdateLogFile();
  plan.ScriptFile = paths.RestartScript();
  // User files are carried over only when they live inside the program folder.
  plan.CarryUserFiles = !paths.UsesSeparateWritableRoot();
  return plan;
}

TUnpackResult UnpackUpdate(const std::string& archive, const TUpdateInstallPlan& plan) {
  std::error_code error;
  fs::remove_all(plan.NewFolder, error);
  // Any .new folder left from an earlier attempt is removed first; failing to remove or create it
  // stops before tar runs.
  if (error || !fs::create_directory(plan.NewFolder, error) || error) return TUnpackResult::CannotPrepare;
  TUnpackResult result = TUnpackResult::Ok;
  if (!RunTar(archive, plan.NewFolder)) {
    result = TUnpackResult::UnpackFailed;
  } else {
    const std::string program = plan.NewFolder + "/" + plan.ProgramFile;
    // The program name must be a bare file name; symlink_status makes a symbolic link count as
    // missing, and access checks the execute permission for this process.
    if (plan.ProgramFile.empty() || plan.ProgramFile.find('/') != std::string::npos ||
        !fs::is_regular_file(fs::symlink_status(program, error)) || access(program.c_str(), X_OK) != 0)
      result = TUnpackResult::ProgramMissing;
  }
  if (result != TUnpackResult::Ok) fs::remove_all(plan.NewFolder, error);
  return result;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // Each quote closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  for (const char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted.push_back(c);
  }
  return quoted + "'";
}

std::string RestartScriptText(const TUpdateInstallPlan& plan, long programPid, int waitSeconds) {
  std::string userFiles;
  // Each name gets a leading space, so "for name in{userFiles}" reads "for name in A B" in the
  // script; the list ends at a null entry.
  for (const char* const* name = TProgramPaths::kWritableIniFiles; *name; ++name) userFiles += std::string(" ") + *name;
  // The log and the script may lie below the program folder and then move with it, so the script
  // also gets their paths after the swap.
  const std::string logAfterSwap = plan.LogFile.empty() ? std::string() : AfterSwap(plan.LogFile, plan);
  // Braces the shell needs are doubled for fmt; single braces mark the named arguments below.
  return fmt::format(R"script(#!/bin/sh
# Installs a downloaded update of the program: written by its web update,
# removed when it has run. Nothing of the installed program changes before
# the folders are swapped; a failed step before the swap leaves it as it was.
PROGRAM_FOLDER={folder}
NEW_FOLDER={newFolder}
PREVIOUS_FOLDER={previous}
PROGRAM={program}
PROGRAM_PID={pid}
LOG={log}
LOG_AFTER_SWAP={logAfterSwap}
SCRIPT={script}
SCRIPT_AFTER_SWAP={scriptAfterSwap}
CARRY_USER_FILES={carry}

log() {{
  [ -n "$LOG" ] || return 0
  echo "$(date '+%d.%m.%Y %H:%M:%S') : [$1] $2 (Status:0) (Error:0)" >> "$LOG" 2>/dev/null
}}

log 980 "Wait for close application"
ticks=0
while kill -0 "$PROGRAM_PID" 2>/dev/null; do
  if [ "$ticks" -ge {waitTicks} ]; then
    log 985 "Application did not close: update not installed"
    exit 1
  fi
  sleep 0.1
  ticks=$((ticks + 1))
done
log 981 "Application closed"

if [ ! -f "$NEW_FOLDER/$PROGRAM" ] || [ ! -x "$NEW_FOLDER/$PROGRAM" ]; then
  log 986 "The unpacked update holds no program: update not installed"
  exit 1
fi
rm -rf -- "$PREVIOUS_FOLDER"
if ! mv -- "$PROGRAM_FOLDER" "$PREVIOUS_FOLDER"; then
  log 986 "The installed program cannot be moved: update not installed"
  exit 1
fi
if ! mv -- "$NEW_FOLDER" "$PROGRAM_FOLDER"; then
  mv -- "$PREVIOUS_FOLDER" "$PROGRAM_FOLDER"
  log 986 "The update cannot take the program's place: update not installed"
  exit 1
fi
LOG="$LOG_AFTER_SWAP"
log 982 "Update application file: $PROGRAM"

if [ "$CARRY_USER_FILES" = 1 ]; then
  mkdir -p -- "$PROGRAM_FOLDER/INIFiles"
  for name in{userFiles}; do
    if [ -f "$PREVIOUS_FOLDER/INIFiles/$name" ]; then
      cp -p -- "$PREVIOUS_FOLDER/INIFiles/$name" "$PROGRAM_FOLDER/INIFiles/$name"
    fi
  done
  for name in Data Export; do
    if [ -d "$PREVIOUS_FOLDER/$name" ]; then
      rmdir -- "$PROGRAM_FOLDER/$name" 2>/dev/null
      [ -e "$PROGRAM_FOLDER/$name" ] || mv -- "$PREVIOUS_FOLDER/$name" "$PROGRAM_FOLDER/$name"
    fi
  done
fi

cd "$PROGRAM_FOLDER" || exit 1
log 984 "Restart application..."
"./$PROGRAM" </dev/null >/dev/null 2>&1 &
log 983 "Erase template files..."
rm -f -- "$SCRIPT" "$SCRIPT_AFTER_SWAP"
exit 0
)script",
                     fmt::arg("folder", ShellQuoted(plan.ProgramFolder)),
                     fmt::arg("newFolder", ShellQuoted(plan.NewFolder)),
                     fmt::arg("previous", ShellQuoted(plan.PreviousFolder)),
                     fmt::arg("program", ShellQuoted(plan.ProgramFile)), fmt::arg("pid", programPid),
                     fmt::arg("log", ShellQuoted(plan.LogFile)), fmt::arg("logAfterSwap", ShellQuoted(logAfterSwap)),
                     fmt::arg("script", ShellQuoted(plan.ScriptFile)),
                     fmt::arg("scriptAfterSwap", ShellQuoted(AfterSwap(plan.ScriptFile, plan))),
                     fmt::arg("carry", plan.CarryUserFiles ? 1 : 0), fmt::arg("waitTicks", waitSeconds * 10),
                     fmt::arg("userFiles", userFiles));
}

bool WriteRestartScript(const TUpdateInstallPlan& plan, long programPid, int waitSeconds) {
  // Writing beside the target and renaming means the script file holds either the old text or the
  // whole new one.
  const std::string temporary = plan.ScriptFile + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << RestartScriptText(plan, programPid, waitSeconds);
    out.flush();
    if (!out) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return false;
    }
  }
  // The stream closed at the end of the block above, before the mode is changed and the file
  // renamed.
  std::error_code error;
  fs::permissions(temporary, fs::perms(0755), error);
  // The rename runs only when the mode was set; on any error the temporary file is removed.
  if (!error) fs::rename(temporary, plan.ScriptFile, error);
  if (!error) return true;
  std::error_code ignored;
  fs::remove(temporary, ignored);
  return false;
}

}  // namespace quorta::core
