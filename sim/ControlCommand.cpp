/*
 * Splits one control line into whitespace-separated words and turns the verb and its arguments
 * into the matching command. When a word is wrong, the result is a BadCommand whose reason names
 * the word that failed. Verbs are case-sensitive, and every verb needs its exact number of
 * arguments.
 */
#include "sim/ControlCommand.h"

#include <sstream>
#include <vector>

namespace quorta::sim {
namespace {

std::vector<std::string> Words(std::string_view line) {
  std::istringstream stream{std::string(line)};
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

std::optional<int> ParseCom(std::string_view text) {
  // The prefix is stripped only from longer text in all upper or all lower case. "COM3" gives 3,
  // while "Com3" and a bare "COM" are refused by the checks that follow.
  if (text.size() > 3 && (text.substr(0, 3) == "COM" || text.substr(0, 3) == "com")) text.remove_prefix(3);
  if (text.empty() || text.size() > 3) return std::nullopt;
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  // Only one to three digits with a value from 1 to 255 pass, so "0" and "256" are refused.
  if (number < 1 || number > 255) return std::nullopt;
  return number;
}

std::optional<int> ParseTcpPort(const std::string& text) {
  int port = 0;
  // Any non-digit, or any digit after the value has passed 65535, sets 100000, which then stays
  // and fails the range check. The value never grows past 655359, so it cannot overflow. "70000"
  // builds to 70000 and is refused.
  for (char c : text) port = c >= '0' && c <= '9' && port <= 65535 ? port * 10 + (c - '0') : 100000;
  if (text.empty() || port < 1 || port > 65535) return std::nullopt;
  return port;
}

}  // namespace

ControlCommand ParseControlLine(std::string_view line) {
  const auto words = Words(line);
  // A blank or whitespace-only line gives no words.
  if (words.empty()) return BadCommand{"empty command"};
  const std::string& verb = words[0];
  if (verb == "quit") {
    if (words.size() != 1) return BadCommand{"usage: quit"};
    return QuitCommand{};
  }
  if (verb == "drop") {
    if (words.size() != 2) return BadCommand{"usage: drop <com>"};
    const auto com = ParseCom(words[1]);
    if (!com) return BadCommand{"not a COM port number: " + words[1]};
    return DropCommand{*com};
  }
  if (verb == "back") {
    if (words.size() != 2) return BadCommand{"usage: back <com>"};
    const auto com = ParseCom(words[1]);
    if (!com) return BadCommand{"not a COM port number: " + words[1]};
    return BackCommand{*com};
  }
  if (verb == "fault") {
    if (words.size() != 4)
      return BadCommand{"usage: fault <com> <address> <none|silent|late|badchecksum|garbage|silentmidlog>"};
    const auto com = ParseCom(words[1]);
    if (!com) return BadCommand{"not a COM port number: " + words[1]};
    const auto address = ParseBusAddress(words[2]);
    if (!address) return BadCommand{"not a bus address: " + words[2]};
    const auto fault = ParseFault(words[3]);
    if (!fault) return BadCommand{"unknown fault: " + words[3]};
    return FaultCommand{*com, *address, *fault};
  }
  if (verb == "netfault") {
    if (words.size() != 3)
      return BadCommand{"usage: netfault <tcp port> <none|badcrc|wrongoffset|wrongservice|silent|reset|exception>"};
    const auto port = ParseTcpPort(words[1]);
    if (!port) return BadCommand{"not a TCP port: " + words[1]};
    const auto fault = ParseNetFault(words[2]);
    if (!fault) return BadCommand{"unknown network fault: " + words[2]};
    return NetFaultCommand{*port, *fault};
  }
  if (verb == "throughput") {
    if (words.size() != 2) return BadCommand{"usage: throughput <tcp port>"};
    const auto port = ParseTcpPort(words[1]);
    if (!port) return BadCommand{"not a TCP port: " + words[1]};
    return ThroughputQuery{*port};
  }
  return BadCommand{"unknown command: " + verb};
}

}  // namespace quorta::sim
