// Wall time of the serial measuring round trip against its floor, on
// quorta-sim, whose bus paces every answer byte at the baud rate:
//  - 100 GetDeviceMeasuringValuesAndState_QLX calls to the demo bus's first
//    sensor (two exchanges a call: values and state) at each baud rate;
//  - the identification of 26 silent addresses (a to z on an empty bus).
// The floor of one exchange is what the frame exchange must spend: the pause
// after sending (10 bytes' transfer time, or the request's wire time when
// longer), the wire time of STX and LEN, the pause after LEN (or the wire time
// of the rest of the answer when longer) and the rest of 30 ms after every
// exchange. The simulator's pseudo-terminal does not pace the request, so its
// answer can start during the pause after sending: a ratio a little below 1
// is possible at low baud rates. A silent address costs the pause after sending, three byte
// time-outs while waiting for STX, one more for the drain, and the rest.
//
//   serial_roundtrip_bench [calls] [silent addresses] [baud...]
//   (default 100 calls, 26 addresses; 9600 and 460800 baud)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "linkcommon/QlxMeasuringValues.h"
#include "serlink32/serlink32.h"
#include "tests/support/SimProcess.h"

namespace {

constexpr int kDemoCom = 3;
constexpr int kSilentCom = 9;
constexpr double kRestMs = 30.0;
constexpr double kByteTimeoutMs = 1000.0;
constexpr int kFrameOverhead = 6;  // STX, LEN, address, command, check byte, ETX

double WireMs(int bytes, int baud) { return bytes * 10.0 * 1000.0 / baud; }

// The library's pause: n bytes' transfer time in whole milliseconds, slept
// only when above 1 ms.
double PauseMs(int bytes, int baud) {
  const int ms = bytes * 10000 / baud;
  return ms > 1 ? ms : 0;
}

// Floor of one exchange with `requestData` data bytes sent and `answerData`
// data bytes answered.
double ExchangeFloorMs(int requestData, int answerData, int baud) {
  const int len = answerData + 2;
  const int answerBytes = answerData + kFrameOverhead;
  return std::max(WireMs(requestData + kFrameOverhead, baud), PauseMs(10, baud)) + WireMs(2, baud) +
         std::max(PauseMs(len + 3, baud), WireMs(answerBytes - 2, baud)) + kRestMs;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string WithBaud(std::string config, int baud) {
  const std::string from = "\"baud\": 9600";
  const std::string to = "\"baud\": " + std::to_string(baud);
  for (auto at = config.find(from); at != std::string::npos; at = config.find(from, at + to.size())) {
    config.replace(at, from.size(), to);
  }
  return config;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> fields;
  std::string field;
  for (char c : text) {
    if (c == separator) {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  if (!field.empty()) fields.push_back(field);
  return fields;
}

// Data bytes of the measuring-values answer the channel-mask text asks for.
int ValuesAnswerBytes(const std::string& maskText) {
  const auto mask = linkcommon::qlx::ParseChannelMask(maskText);
  int bytes = 0;
  for (std::size_t c = 0; c < mask.dataSizes.size() && c < 32; ++c) {
    const int size = mask.dataSizes[c];
    if (((mask.activity >> c) & 1u) == 0 || (size != 1 && size != 2 && size != 4)) continue;
    bytes += size * (1 + static_cast<int>((mask.min >> c) & 1u) + static_cast<int>((mask.max >> c) & 1u));
  }
  return bytes;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void MeasuringCalls(const std::string& demoConfig, int calls, int baud) {
  quorta::testsupport::SimProcess sim(WithBaud(demoConfig, baud));
  setenv("QUORTA_COMPORTS_INI", sim.ComportsIniPath().c_str(), 1);
  std::int32_t err = 0;
  OpenPortExt_QLX(kDemoCom, baud, &err);
  const std::string mask = GetDeviceChannelsMask_QLX(kDemoCom, 'a', &err);
  if (err != 0) {
    std::printf("%7d baud: the channel mask could not be read (err %d)\n", baud, err);
    CloseAllPorts_QLX();
    return;
  }
  std::int32_t state = 0, code = 0, failures = 0;
  std::string text;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) {
    text = GetDeviceMeasuringValuesAndState_QLX(kDemoCom, 'a', mask.c_str(), &state, &code, &err);
    failures += err != 0;
  }
  const double wall = Since(start);
  CloseAllPorts_QLX();

  // The state answer: state byte, 16-bit code, the state text (the last line
  // of the result) and its closing zero.
  auto lines = Split(text, '\r');
  const int stateData = 3 + static_cast<int>(lines.empty() ? 0 : lines.back().size()) + 1;
  const int valuesData = ValuesAnswerBytes(mask);
  const double floor = calls * (ExchangeFloorMs(0, valuesData, baud) + ExchangeFloorMs(0, stateData, baud));
  std::printf("%7d baud: %d measuring calls (answers of %d + %d data bytes) %9.1f ms, floor %9.1f ms, "
              "ratio %.3f%s\n",
              baud, calls, valuesData, stateData, wall, floor, wall / floor,
              failures == 0 ? "" : "  (calls failed!)");
}

void SilentScan(int addresses, int baud) {
  const std::string config = R"({"buses":[{"com":)" + std::to_string(kSilentCom) +
                             R"(,"echo":false,"baud":)" + std::to_string(baud) + R"(,"sensors":[]}]})";
  quorta::testsupport::SimProcess sim(config);
  setenv("QUORTA_COMPORTS_INI", sim.ComportsIniPath().c_str(), 1);
  std::int32_t err = 0;
  OpenPortExt_QLX(kSilentCom, baud, &err);
  int unexpected = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < addresses; ++i) {
    SearchBusDevice_QLX(kSilentCom, 'a' + i % 26, &err);
    unexpected += err != 10;
  }
  const double wall = Since(start);
  CloseAllPorts_QLX();
  const double perAddress =
      std::max(WireMs(kFrameOverhead, baud), PauseMs(10, baud)) + 3 * kByteTimeoutMs + kByteTimeoutMs + kRestMs;
  const double floor = addresses * perAddress;
  std::printf("%7d baud: %d silent addresses %9.1f ms, floor %9.1f ms (%.0f ms each), ratio %.3f%s\n", baud,
              addresses, wall, floor, perAddress, wall / floor, unexpected == 0 ? "" : "  (an address answered!)");
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 100;
  const int addresses = argc > 2 ? std::max(std::atoi(argv[2]), 0) : 26;
  std::vector<int> bauds;
  for (int i = 3; i < argc; ++i) bauds.push_back(std::atoi(argv[i]));
  if (bauds.empty()) bauds = {9600, 460800};
  const std::string demoConfig = ReadFile(QUORTA_DEMO_CONFIG);
  for (int baud : bauds) MeasuringCalls(demoConfig, calls, baud);
  for (int baud : bauds) {
    if (addresses > 0) SilentScan(addresses, baud);
  }
  return 0;
}
