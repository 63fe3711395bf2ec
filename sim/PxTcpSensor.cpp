/*
 * Simulates a PXTCP device as a pure text transform: Answer splits a command with PxTokens, picks
 * a handler by the first token and the token count, and returns the reply text ending in CR LF.
 * Parameters start from the configuration and change only through write commands. Measured values
 * come from a SignalSet that is stepped once at construction and otherwise advanced by CatchUp,
 * one step per elapsed update period, only when values are asked for. The device clock is the host
 * clock plus an offset that the set-date-time command changes.
 */
#include "sim/PxTcpSensor.h"

#include <cstdio>
#include <ctime>

#include "linkcommon/LinkText.h"

namespace quorta::sim {
namespace {

// Caps the signal steps run in one catch-up, so a long idle gap costs at most this many steps.
constexpr std::int64_t kMaxCatchUpSteps = 10000;
// Measuring word reported after the "13" command; "14" reports kMeasuringOff instead.
constexpr std::int64_t kMeasuringOn = 10;
constexpr std::int64_t kMeasuringOff = 1;

std::vector<GeneratorConfig> Generators(const PxTcpSensorConfig& config) {
  std::vector<GeneratorConfig> generators;
  for (const auto& value : config.values) generators.push_back(value.generator);
  return generators;
}

std::optional<std::int64_t> Integer(std::string_view text) { return linkcommon::ParseInt64(text); }

bool IsQuoted(const std::string& token) { return token.size() >= 2 && token.front() == '"' && token.back() == '"'; }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// Bytes up to and including space, control bytes among them, only separate tokens. A quoted text
// is kept with its quotes, and an unclosed one runs to the end and gets a closing quote added. For
// example, 8 5 3 "ab cd" gives the tokens 8, 5, 3 and "ab cd".
std::vector<std::string> PxTokens(std::string_view command) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < command.size()) {
    const char c = command[i];
    if (static_cast<unsigned char>(c) <= ' ') {
      ++i;
    } else if (c == '"') {
      const auto end = command.find('"', i + 1);
      const std::size_t stop = end == std::string_view::npos ? command.size() : end + 1;
      std::string token(command.substr(i, stop - i));
      if (end == std::string_view::npos) token += '"';
      tokens.push_back(std::move(token));
      i = stop;
    } else {
      std::size_t stop = i;
      while (stop < command.size() && static_cast<unsigned char>(command[stop]) > ' ' && command[stop] != '"') ++stop;
      tokens.emplace_back(command.substr(i, stop - i));
      i = stop;
    }
  }
  return tokens;
}

PxTcpSensor::PxTcpSensor(const PxTcpSensorConfig& config, std::uint64_t seed, Clock::time_point start)
    : config_(config),
      parameters_(config.parameters),
      measuringWord_(config.status[2]),
      signals_(Generators(config), seed),
      lastStep_(start) {
  // One step up front, so a values request made before the first update period has a current set
  // to print.
  signals_.Step();
}

std::string PxTcpSensor::ParameterText(int number) const {
  const auto it = parameters_.find(number);
  // A parameter that was never configured or written reads as 0, not as an error.
  if (it == parameters_.end()) return "0";
  return it->second.text ? Quoted(it->second.value) : it->second.value;
}

// Each command is matched on both its code and its exact token count, so "11 5" falls through to
// the "?" answer.
std::string PxTcpSensor::Answer(std::string_view command, Clock::time_point now) {
  const auto tokens = PxTokens(command);
  if (tokens.empty()) return "? " + std::string(command);
  const std::string& code = tokens.front();
  if (code == "109" && tokens.size() == 1) return Identification();
  if (code == "9" && tokens.size() > 1) return Read(tokens);
  if (code == "8" && tokens.size() > 2) return Write(tokens);
  if (code == "11" && tokens.size() == 1) return Values(now);
  if (code == "16" && tokens.size() == 1) return Status();
  if (code == "13" && tokens.size() == 1) {
    measuringWord_ = kMeasuringOn;
    return Status();
  }
  if (code == "14" && tokens.size() == 1) {
    measuringWord_ = kMeasuringOff;
    return Status();
  }
  if (code == "10" && tokens.size() == 1) return DateTime();
  if (code == "7" && tokens.size() == 3) return SetDateTime(tokens);
  return "? " + std::string(command);
}

std::string PxTcpSensor::Identification() const {
  return "109 " + Quoted(config_.model) + " " + Quoted(config_.series) + " " + Quoted(config_.version) + "\r\n";
}

std::string PxTcpSensor::Read(const std::vector<std::string>& tokens) const {
  std::string answer = "9";
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    const auto number = Integer(tokens[i]);
    if (!number) return "? 9";
    answer += " " + tokens[i] + " " + ParameterText(static_cast<int>(*number));
  }
  return answer + "\r\n";
}

// "8" followed by parameters, each with a value, or with a length and a quoted text.
std::string PxTcpSensor::Write(const std::vector<std::string>& tokens) {
  std::size_t i = 1;
  while (i < tokens.size()) {
    const auto number = Integer(tokens[i]);
    if (!number || i + 1 >= tokens.size()) return "? 8";
    // The length-and-text form is taken only when the token after the number is an integer and the
    // one after that is quoted. Otherwise the pair is a plain number and value. Example: 8 12 5
    // "hello" 20 7 stores 12 as the text hello, then 20 as 7.
    if (i + 2 < tokens.size() && IsQuoted(tokens[i + 2]) && Integer(tokens[i + 1])) {
      // substr drops the surrounding quotes; the stored text is quoted again by ParameterText when
      // it is read.
      parameters_[static_cast<int>(*number)] = {true, tokens[i + 2].substr(1, tokens[i + 2].size() - 2)};
      i += 3;
    } else {
      const auto value = Integer(tokens[i + 1]);
      // Parameters written before a bad pair stay written, although the whole command is answered
      // with "? 8".
      if (!value) return "? 8";
      parameters_[static_cast<int>(*number)] = {false, std::to_string(*value)};
      i += 2;
    }
  }
  std::string answer = "8";
  // A successful write echoes every token after the code unchanged.
  for (std::size_t k = 1; k < tokens.size(); ++k) answer += " " + tokens[k];
  return answer + "\r\n";
}

void PxTcpSensor::CatchUp(Clock::time_point now) {
  if (now <= lastStep_) return;
  // Worked example: with a 1000 ms period, a lastStep_ of 0 s and a now of 3.5 s, due is 3. Three
  // steps run, lastStep_ moves to 3 s, and the remaining 0.5 s counts toward the next call.
  const std::int64_t due = (now - lastStep_) / config_.updatePeriod;
  for (std::int64_t i = 0; i < std::min(due, kMaxCatchUpSteps); ++i) signals_.Step();
  // The step time advances by all due periods even when fewer steps ran because of the cap.
  lastStep_ += due * config_.updatePeriod;
}

std::string PxTcpSensor::Values(Clock::time_point now) {
  CatchUp(now);
  std::string answer = "11";
  const auto& values = signals_.Values();
  // Prints only as many values as both the signals and the configuration have, each with its
  // configured decimals.
  for (std::size_t i = 0; i < values.size() && i < config_.values.size(); ++i) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", config_.values[i].decimals, values[i]);
    answer += " ";
    answer += text;
  }
  return answer + "\r\n";
}

std::string PxTcpSensor::Status() const {
  return std::to_string(config_.status[0]) + " " + std::to_string(config_.status[1]) + " " +
         std::to_string(measuringWord_) + "\r\n";
}

std::string PxTcpSensor::DateTime() const {
  // Device time is the wall clock shifted by the offset from the last successful set.
  const std::time_t seconds = std::time(nullptr) + clockOffsetSeconds_;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[48];
  std::snprintf(text, sizeof text, "10 %02d.%02d.%04d %02d:%02d:%02d\r\n", local.tm_mday, local.tm_mon + 1,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// Takes day.month.year and hour:minute; seconds are not set, so they come from the
// zero-initialised tm.
std::string PxTcpSensor::SetDateTime(const std::vector<std::string>& tokens) {
  std::tm wanted{};
  int day = 0, month = 0, year = 0, hour = 0, minute = 0;
  if (std::sscanf(tokens[1].c_str(), "%d.%d.%d", &day, &month, &year) != 3 ||
      std::sscanf(tokens[2].c_str(), "%d:%d", &hour, &minute) != 2)
    return "? 7";
  wanted.tm_mday = day;
  wanted.tm_mon = month - 1;
  wanted.tm_year = year - 1900;
  wanted.tm_hour = hour;
  wanted.tm_min = minute;
  // Negative tm_isdst lets mktime decide daylight saving for the given local time.
  wanted.tm_isdst = -1;
  const std::time_t target = std::mktime(&wanted);
  if (target == static_cast<std::time_t>(-1)) return "? 7";
  // Only the difference to the host clock is kept, so the device clock keeps running from the set
  // time.
  clockOffsetSeconds_ = static_cast<std::int64_t>(target - std::time(nullptr));
  return "7 " + tokens[1] + " " + tokens[2] + "\r\n";
}

}  // namespace quorta::sim
