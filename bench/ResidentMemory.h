#pragma once
// The process's resident memory as the kernel counts it, for the benchmarks
// that state what a step keeps or touches.

#include <cstdlib>
#include <fstream>
#include <string>

namespace quorta::bench {

// A line of /proc/self/status in MiB ("VmHWM", "VmRSS"); -1 when missing.
inline double StatusMiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::strtod(line.c_str() + key.size() + 1, nullptr) / 1024.0;
  }
  return -1;
}

// The peak resident memory starts again from what is resident now.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace quorta::bench
