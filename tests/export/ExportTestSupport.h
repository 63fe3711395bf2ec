#pragma once
// What the export tests share: running the independent readers (Debian's
// Python with openpyxl, unrtf, xmllint) and taking their answers.

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorta::testing {

struct TCommandResult {
  int exitCode = -1;
  std::string output;
};

inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "'";
}

// Runs a program with arguments and returns its exit code and standard output.
inline TCommandResult RunProgram(const std::vector<std::string>& command) {
  std::string line;
  for (const auto& part : command) line += ShellQuoted(part) + " ";
  FILE* pipe = ::popen(line.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + line);
  TCommandResult result;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The file as the reader script sees it: {"sheets": [{"name", "rows", "count"}]}.
inline nlohmann::json ReadExport(const std::string& kind, const std::string& path, bool endsOnly = false) {
  std::vector<std::string> command = {"/usr/bin/python3", QUORTA_EXPORT_READER, kind, path};
  if (endsOnly) command.push_back("--ends");
  const TCommandResult result = RunProgram(command);
  if (result.exitCode != 0) throw std::runtime_error("the reader failed on " + path);
  return nlohmann::json::parse(result.output);
}

// xmllint's answer to an XPath expression (without its closing line break); exit code 0 only for a well-formed file.
inline TCommandResult XPath(const std::string& path, const std::string& expression) {
  TCommandResult result = RunProgram({"/usr/bin/xmllint", "--xpath", expression, path});
  if (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
  return result;
}

}  // namespace quorta::testing
