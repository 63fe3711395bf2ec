#pragma once
// The per-call trace of a link library: every byte and step of an exchange as a
// line. Written to a file only when QUORTA_LINK_LOG names one (support cases).

#include <mutex>
#include <string>
#include <vector>

namespace linkcommon {

// Locked: a library's background work (a log read on its own thread) traces
// into the same list as the calls that run meanwhile.
class TraceList {
 public:
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }
  void Add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  // Appends the call's name, its error code and its lines to $QUORTA_LINK_LOG.
  void Flush(const char* exportName, int err) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace linkcommon
