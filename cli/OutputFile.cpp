/*
 * TOutputFile writes to target plus ".~part". Commit renames that part onto the target and marks
 * it committed, and otherwise the destructor removes the part, ignoring errors.
 */
#include "cli/OutputFile.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "cli/CliCommon.h"

namespace quorta::cli {

TOutputFile::TOutputFile(std::string target) : target_(std::move(target)), part_(target_ + ".~part") {}

TOutputFile::~TOutputFile() {
  if (committed_) return;
  std::error_code ignored;
  std::filesystem::remove(part_, ignored);
}

void TOutputFile::Commit() {
  std::error_code error;
  std::filesystem::rename(part_, target_, error);
  if (error) throw TCliFailure("cannot write " + target_ + ": " + error.message());
  committed_ = true;
}

}  // namespace quorta::cli
