#pragma once
// Installing a downloaded update. The archive, already verified by its
// SHA-256, is unpacked into a new folder beside the program folder and
// checked to hold the program. The restart script then waits until the
// running program has ended, swaps the folders by renaming (the installed
// folder becomes "<folder>.previous", the new one takes its name), carries the
// user's files over (Data/, Export/ and the writable INIFiles files, when they
// live in the program folder), starts the new program and removes itself.
// Until the swap nothing of the installed program is changed.

#include "platform/ProgramPaths.h"

#include <string>

namespace quorta::inline core {

// Where the update comes from: [Update] in Quorta.ini.
//   controlFileUrl   http(s) address of the control file (no default)
//   transferTimeout  seconds without any data after which a transfer fails (30)
struct TUpdateSource {
  std::string ControlFileUrl;
  int TransferTimeoutSeconds = 30;
};
TUpdateSource ReadUpdateSource(const std::string& iniFile);

struct TUpdateInstallPlan {
  std::string ProgramFolder;   // the installed program folder
  std::string ProgramFile;     // the program's file name inside it ("Quorta")
  std::string NewFolder;       // "<ProgramFolder>.new": the unpacked update
  std::string PreviousFolder;  // "<ProgramFolder>.previous": the installed folder after the swap
  std::string UpdateFolder;    // downloads and the update log
  std::string LogFile;         // empty: the script keeps no log
  std::string ScriptFile;      // restart.sh
  bool CarryUserFiles = true;  // the writable files live in the program folder
};

// The plan for the program paths (program folder without a trailing '/').
TUpdateInstallPlan MakeInstallPlan(const TProgramPaths& paths, const std::string& programFile, bool logging = true);

enum class TUnpackResult {
  Ok,
  CannotPrepare,   // the new folder could not be made beside the program folder
  UnpackFailed,    // tar failed: not a gzip'ed tar archive, or damaged
  ProgramMissing,  // the archive does not hold the program as an executable file
};

// Unpacks the (verified) .tar.gz archive into the plan's new folder, which is
// emptied first, and checks that it holds the program. On any failure the new
// folder is removed again. Blocks until tar has ended.
TUnpackResult UnpackUpdate(const std::string& archive, const TUpdateInstallPlan& plan);

// The text of restart.sh for the plan: it waits at most waitSeconds for the
// process programPid to end, then swaps and starts as described above.
std::string RestartScriptText(const TUpdateInstallPlan& plan, long programPid, int waitSeconds = 120);

// Writes the script (mode 0755, written beside and renamed over). False on failure.
bool WriteRestartScript(const TUpdateInstallPlan& plan, long programPid, int waitSeconds = 120);

// A text in single quotes for the shell, any byte but NUL kept as it is.
std::string ShellQuoted(const std::string& text);

}  // namespace quorta::core
