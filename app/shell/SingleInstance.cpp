#include "shell/SingleInstance.h"

#include <QCryptographicHash>
#include <QLockFile>
#include <QString>

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace quorta::inline gui {

namespace {

std::string ProgramOfProcess(qint64 pid) {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (!error) return exe.string();
  return "(process " + std::to_string(pid) + ")";
}

}  // namespace

TSingleInstance::TSingleInstance(const std::string& folder)
    : lockFileName_((std::filesystem::path(folder) / kLockFileName).string()) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  lock_ = std::make_unique<QLockFile>(QString::fromStdString(lockFileName_));
  // A running copy never goes stale: only a lock whose process is gone may be
  // taken over, which QLockFile decides from the process id it holds.
  lock_->setStaleLockTime(0);
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::Acquire() {
  if (held_) return true;
  otherProgram_.clear();
  held_ = lock_->tryLock(0);
  if (held_) return true;
  qint64 pid = 0;
  QString host;
  QString application;
  if (lock_->error() == QLockFile::LockFailedError && lock_->getLockInfo(&pid, &host, &application))
    otherProgram_ = ProgramOfProcess(pid);
  else
    otherProgram_ = lockFileName_;  // the lock cannot be read or written: name what is in the way
  return false;
}

std::string TSingleInstance::HandOverName() const {
  const QByteArray hash =
      QCryptographicHash::hash(QByteArray::fromStdString(lockFileName_), QCryptographicHash::Sha256).toHex().left(16);
  return "quorta-" + std::to_string(::getuid()) + "-" + hash.toStdString();
}

std::string TSingleInstance::AlreadyStartedText() const { return "Quorta already started:\r\n" + otherProgram_; }

}  // namespace quorta::gui
