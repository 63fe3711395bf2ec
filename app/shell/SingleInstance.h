#pragma once
// Makes sure only one copy of the program runs for a program folder: a lock
// file in the folder of its writable INI files, held while the program runs.
// A lock left by a copy that ended without removing it is taken over.

#include <memory>
#include <string>

class QLockFile;

namespace quorta::inline gui {

class TSingleInstance {
 public:
  // The lock file lives in `folder` (created when missing).
  explicit TSingleInstance(const std::string& folder);
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // True when this copy now holds the lock (or already held it).
  bool Acquire();
  bool Held() const { return held_; }

  // After a refused Acquire: the program file of the copy that holds the lock
  // (its process id in brackets when the file cannot be told).
  const std::string& OtherProgram() const { return otherProgram_; }
  // The text of the "already started" box: "Quorta already started:\r\n" and that path.
  std::string AlreadyStartedText() const;

  const std::string& LockFileName() const { return lockFileName_; }
  // The local socket over which a second start hands its files to the copy
  // that holds the lock (FileHandOver): one name per lock file and user.
  std::string HandOverName() const;

  static constexpr const char* kLockFileName = "Quorta.lock";

 private:
  std::string lockFileName_;
  std::unique_ptr<QLockFile> lock_;
  bool held_ = false;
  std::string otherProgram_;
};

}  // namespace quorta::gui
