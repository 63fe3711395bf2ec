/*
 * Appends a trace list to the log file named by QUORTA_LINK_LOG, so each call's block follows the
 * blocks written before it.
 */
#include "linkcommon/LinkTrace.h"

#include <cstdlib>
#include <fstream>

namespace linkcommon {

// Nothing is written when the variable is unset or empty or the file cannot be opened. Lines()
// returns a copy made under the lock, so the lock is not held while writing.
void TraceList::Flush(const char* exportName, int err) const {
  const char* logPath = std::getenv("QUORTA_LINK_LOG");
  if (logPath == nullptr || *logPath == '\0') return;
  std::ofstream log(logPath, std::ios::app | std::ios::binary);
  if (!log) return;
  log << "== " << exportName << " err=" << err << '\n';
  for (const auto& line : Lines()) log << line << '\n';
}

}  // namespace linkcommon
