#pragma once
// Where the program finds its files. Everything is relative to the folder of
// the running executable, never to the working directory:
//
//   <program folder>/INIFiles/   shipped files: languages, profiles, help texts, link libraries
//   <program folder>/Data/       default data folder
//   <program folder>/Export/     default export folder
//
// When the program folder cannot be written (a system-wide install), the
// writable files (Quorta.ini, scan.ini, history.txt, devices.txt,
// comports.ini, the update folder, Data/, Export/) live in the same layout
// under $XDG_DATA_HOME/quorta (default ~/.local/share/quorta). Shipped
// copies of the writable INIFiles files seed that tree the first time.

#include <functional>
#include <string>

namespace quorta::inline platform {

class TProgramPaths {
 public:
  // Paths for the running executable (/proc/self/exe), with the XDG fallback
  // decided and the fallback tree seeded.
  static TProgramPaths ForRunningProgram();

  // The same decision for a given program folder: the folder itself when it
  // (and its INIFiles folder, if present) can be written, else the XDG
  // location, seeded. Without any XDG location the program folder is used.
  // isWritable decides whether a folder can be written (FolderIsWritable by
  // default).
  static TProgramPaths ForProgramFolder(const std::string& programFolder,
                                        const std::function<bool(const std::string&)>& isWritable = {});

  // Paths below the given program folder; writable files go below
  // writableRoot (by default the program folder itself). Nothing is created.
  explicit TProgramPaths(std::string programFolder, std::string writableRoot = {});

  // The XDG location for writable files: $XDG_DATA_HOME/quorta when that
  // variable holds an absolute path, else $HOME/.local/share/quorta; empty
  // when neither is known.
  static std::string XdgWritableRoot();

  // Creates the writable folders below the writable root and copies each
  // shipped writable file that is missing there. False when a folder cannot be
  // created. Does nothing when the writable root is the program folder.
  bool SeedWritableTree() const;

  // Creates the default data and export folders when they are missing, so
  // that file dialogs can start in them. False when one cannot be created.
  bool CreateDefaultFolders() const;

  bool UsesSeparateWritableRoot() const { return writableRoot_ != programFolder_; }

  const std::string& ProgramFolder() const { return programFolder_; }
  const std::string& WritableRoot() const { return writableRoot_; }

  // Shipped files (program folder).
  std::string IniFilesFolder() const;
  std::string LanguagesFile() const;
  std::string ProfileFolder() const;
  // The start page of the help: INIFiles/help/de/index.html when
  // languageName is "Deutsch" (any case), else INIFiles/help/en/index.html.
  std::string HelpFile(const std::string& languageName) const;
  std::string PxHelpFile() const;
  std::string LuHelpFile() const;

  // Writable files and folders.
  std::string WritableIniFilesFolder() const;
  std::string IniFile() const;  // Quorta.ini
  std::string HistoryFile() const;
  std::string DevicesFile() const;
  std::string ScanSettingsFile() const;
  std::string ComPortsFile() const;
  std::string UpdateFolder() const;
  std::string UpdateLogFile() const;
  std::string RestartScript() const;
  std::string DefaultDataFolder() const;
  std::string DefaultExportFolder() const;

  // The files of the writable set, by name, as shipped in INIFiles/.
  static const char* const kWritableIniFiles[];

 private:
  std::string programFolder_;
  std::string writableRoot_;
};

// The folder that holds the running executable; empty when it cannot be found.
std::string ExecutableFolder();

// True when the path names an existing folder.
bool FolderExists(const std::string& path);
// True when the path names an existing regular file.
bool FileExists(const std::string& path);
// True when both name the same file as the file system sees it (links and
// relative paths resolved); paths of files that do not exist compare after
// normalising. Letter case counts, as it does on this file system.
bool SamePath(const std::string& a, const std::string& b);

// True when the folder exists and this process may create files in it.
bool FolderIsWritable(const std::string& path);

}  // namespace quorta::platform
