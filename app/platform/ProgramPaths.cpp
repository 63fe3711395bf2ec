/*
 * Decides where the shipped files and the writable files live. The shipped files are always below
 * the program folder. The writable files go below a root that ForProgramFolder sets either to the
 * program folder or, when that cannot be written, to an XDG data folder that it then seeds. Every
 * path getter only joins strings and touches nothing on disk. The folders are created only by
 * SeedWritableTree and CreateDefaultFolders.
 */
#include "platform/ProgramPaths.h"

#include "linkcommon/LinkText.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quorta::inline platform {
namespace fs = std::filesystem;

namespace {

std::string Join(const std::string& folder, const char* name) { return (fs::path(folder) / name).string(); }

}  // namespace

const char* const TProgramPaths::kWritableIniFiles[] = {"Quorta.ini", "scan.ini", "history.txt", "devices.txt",
                                                        "comports.ini", nullptr};

std::string ExecutableFolder() {
  std::error_code error;
  // The link names the running executable; its parent is the folder. An error such as a missing
  // /proc gives the empty string.
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return exe.parent_path().string();
}

bool FolderExists(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(path, error);
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::is_regular_file(path, error);
}

bool SamePath(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code error;
  // equivalent reports an error, not a match, when either file is missing, so missing files fall
  // through to comparing normalised absolute forms, where "a/../b" equals "b".
  if (fs::equivalent(a, b, error)) return true;
  return fs::absolute(a, error).lexically_normal() == fs::absolute(b, error).lexically_normal();
}

bool FolderIsWritable(const std::string& path) {
  // Creating a file in a folder needs both write and search permission on it, hence W_OK together
  // with X_OK.
  return FolderExists(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

// programFolder_ is declared before writableRoot_, so it is already set when an empty writableRoot
// falls back to it.
TProgramPaths::TProgramPaths(std::string programFolder, std::string writableRoot)
    : programFolder_(std::move(programFolder)),
      writableRoot_(writableRoot.empty() ? programFolder_ : std::move(writableRoot)) {}

std::string TProgramPaths::XdgWritableRoot() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored and HOME is tried next.
  if (dataHome && fs::path(dataHome).is_absolute()) return Join(dataHome, "quorta");
  const char* home = std::getenv("HOME");
  if (home && fs::path(home).is_absolute()) return (fs::path(home) / ".local" / "share" / "quorta").string();
  return {};
}

TProgramPaths TProgramPaths::ForRunningProgram() {
  std::string folder = ExecutableFolder();
  if (folder.empty()) {
    // Only when /proc is not mounted; the working directory is the last resort.
    std::error_code error;
    folder = fs::current_path(error).string();
  }
  return ForProgramFolder(folder);
}

TProgramPaths TProgramPaths::ForProgramFolder(const std::string& folder,
                                              const std::function<bool(const std::string&)>& isWritable) {
  const auto canWrite = [&isWritable](const std::string& path) {
    return isWritable ? isWritable(path) : FolderIsWritable(path);
  };
  const std::string iniFiles = Join(folder, "INIFiles");
  // A writable program folder is not enough: an existing but read-only INIFiles folder, for
  // example, also sends the writable files to the XDG root. A missing INIFiles folder does not
  // count against the program folder.
  const bool writable = canWrite(folder) && (!FolderExists(iniFiles) || canWrite(iniFiles));
  if (writable) return TProgramPaths(folder);
  const std::string xdg = XdgWritableRoot();
  // Without HOME or XDG_DATA_HOME the program folder is kept even though it cannot be written.
  if (xdg.empty()) return TProgramPaths(folder);
  TProgramPaths paths(folder, xdg);
  // The result is not checked; a failed seed still leaves the paths in place.
  paths.SeedWritableTree();
  return paths;
}

bool TProgramPaths::SeedWritableTree() const {
  if (!UsesSeparateWritableRoot()) return true;
  std::error_code error;
  // create_directories errors are ignored on purpose; FolderExists decides, so a folder that
  // already existed passes.
  for (const auto& folder : {WritableIniFilesFolder(), DefaultDataFolder(), DefaultExportFolder()}) {
    fs::create_directories(folder, error);
    if (!FolderExists(folder)) return false;
  }
  // The name table ends with nullptr, which stops the walk.
  for (const char* const* name = kWritableIniFiles; *name; ++name) {
    const fs::path shipped = fs::path(IniFilesFolder()) / *name;
    const fs::path target = fs::path(WritableIniFilesFolder()) / *name;
    // An existing target is never overwritten, so the user's edited settings survive later starts.
    if (fs::is_regular_file(shipped, error) && !fs::exists(target, error)) {
      fs::copy_file(shipped, target, error);  // a failed copy leaves defaults in force
    }
  }
  return true;
}

bool TProgramPaths::CreateDefaultFolders() const {
  bool created = true;
  for (const auto& folder : {DefaultDataFolder(), DefaultExportFolder()}) {
    std::error_code error;
    fs::create_directories(folder, error);
    created = created && FolderExists(folder);
  }
  return created;
}

std::string TProgramPaths::IniFilesFolder() const { return Join(programFolder_, "INIFiles"); }
std::string TProgramPaths::LanguagesFile() const { return Join(IniFilesFolder(), "languages.txt"); }
std::string TProgramPaths::ProfileFolder() const { return Join(IniFilesFolder(), "Profile"); }

std::string TProgramPaths::HelpFile(const std::string& languageName) const {
  // HTML help pages stand in for the compiled help files, one folder per language.
  const char* language = linkcommon::EqualsIgnoringCase(languageName, "Deutsch") ? "de" : "en";
  return (fs::path(IniFilesFolder()) / "help" / language / "index.html").string();
}

std::string TProgramPaths::PxHelpFile() const { return Join(IniFilesFolder(), "px_help.txt"); }
std::string TProgramPaths::LuHelpFile() const { return Join(IniFilesFolder(), "lu_help.txt"); }

std::string TProgramPaths::WritableIniFilesFolder() const { return Join(writableRoot_, "INIFiles"); }
std::string TProgramPaths::IniFile() const { return Join(WritableIniFilesFolder(), "Quorta.ini"); }
std::string TProgramPaths::HistoryFile() const { return Join(WritableIniFilesFolder(), "history.txt"); }
std::string TProgramPaths::DevicesFile() const { return Join(WritableIniFilesFolder(), "devices.txt"); }
std::string TProgramPaths::ScanSettingsFile() const { return Join(WritableIniFilesFolder(), "scan.ini"); }
std::string TProgramPaths::ComPortsFile() const { return Join(WritableIniFilesFolder(), "comports.ini"); }
std::string TProgramPaths::UpdateFolder() const { return Join(WritableIniFilesFolder(), "Update"); }
std::string TProgramPaths::UpdateLogFile() const { return Join(UpdateFolder(), "webupdate.log"); }
// The restart script sits at the writable root, not in INIFiles.
std::string TProgramPaths::RestartScript() const { return Join(writableRoot_, "restart.sh"); }
std::string TProgramPaths::DefaultDataFolder() const { return Join(writableRoot_, "Data"); }
std::string TProgramPaths::DefaultExportFolder() const { return Join(writableRoot_, "Export"); }

}  // namespace quorta::platform
