#pragma once
// A file a command writes beside its target (`<target>.~part`) and renames
// onto the target once complete: a failure (a full disk, a bad row) leaves an
// earlier file of that name as it was, and the part is removed.

#include <string>

namespace quorta::cli {

class TOutputFile {
 public:
  explicit TOutputFile(std::string target);
  // Removes the part unless it was committed.
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Where to write.
  const std::string& PartPath() const { return part_; }
  // Puts the written part in the target's place; throws TCliFailure (with
  // the system's reason) when it cannot.
  void Commit();

 private:
  std::string target_;
  std::string part_;
  bool committed_ = false;
};

}  // namespace quorta::cli
