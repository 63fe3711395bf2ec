#pragma once
// The per-call trace of a link library: every byte and step of an exchange as a
// line. Written to a file only when QUORTA_LINK_LOG names one (support cases).

#include <string>
#include <vector>

namespace linkcommon {

class TraceList {
 public:
  void Clear() { lines_.clear(); }
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  const std::vector<std::string>& Lines() const { return lines_; }

  // Appends the call's name, its error code and its lines to $QUORTA_LINK_LOG.
  void Flush(const char* exportName, int err) const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace linkcommon
