// Log download throughput over the serial bus against the wire limit: the
// data part of one log read block by block (GetDeviceLogDataBlock_QLX) from
// quorta-sim, whose bus paces every byte at the baud rate (10 bits a byte).
// Reported per baud rate: log bytes per second and their ratio to baud / 10.
//
//   log_throughput_bench [records] [baud...]     (default 2000 records; 9600 and 460800 baud)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "serlink32/serlink32.h"
#include "tests/support/SimConfigs.h"
#include "tests/support/SimProcess.h"

namespace {

constexpr int kCom = 9;
// Time stamps, states, min/max, sizes 2 and 4: 24 bytes a record.
constexpr const char* kLayout = "2\r1\r1\r1\r2\r4\r";
constexpr int kRecordBytes = 24;

std::string Config(int baud, int records) {
  const std::string sensor = R"json({"address":"a","identity":"WT2 LOG 2.20",
   "header":{"deviceType":20,"serialNumber":5150,"serialAddition":"WL","multipacketSize":8,"supportedFeatures":9},
   "channels":[
     {"name":"Sat","unit":"%","upper":10000,"decimals":2,"dataSize":2,"generator":{"kind":"constant","value":40.0}},
     {"name":"Temp","unit":"C","lower":-400,"upper":1500,"decimals":1,"dataSize":4,"generator":{"kind":"constant","value":21.0}}],
   "logs":[{"number":1,"name":"Bench","records":)json" +
                             std::to_string(records) +
                             R"json(,"interval":10,"timeMode":1,"states":1,"minMax":1}]})json";
  return R"({"buses":[{"com":)" + std::to_string(kCom) + R"(,"echo":false,"baud":)" + std::to_string(baud) +
         R"(,"sensors":[)" + sensor + "]}]}";
}

void Measure(int baud, int records) {
  quorta::testsupport::SimProcess sim(Config(baud, records));
  setenv("QUORTA_COMPORTS_INI", sim.ComportsIniPath().c_str(), 1);
  std::int32_t err = 0;
  OpenPortExt_QLX(kCom, baud, &err);
  std::int32_t position = 0;
  long long lines = 0;
  int blocks = 0;
  const auto start = std::chrono::steady_clock::now();
  for (err = 0; err == 0; ++blocks) {
    const std::string text = GetDeviceLogDataBlock_QLX(kCom, 'a', 1, kLayout, &position, &err);
    for (char c : text) lines += c == '\r';
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ClosePort_QLX(kCom, &err);
  const double bytes = static_cast<double>(records) * kRecordBytes;
  const double wireLimit = baud / 10.0;
  std::printf("%7d baud: %6d records (%7.0f bytes) in %3d block calls, %7.2f s: %9.1f bytes/s, wire %8.1f bytes/s, "
              "ratio %.3f%s\n",
              baud, records, bytes, blocks, seconds, bytes / seconds, wireLimit, bytes / seconds / wireLimit,
              lines == static_cast<long long>(records) * 8 ? "" : "  (records missing!)");
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 2000;
  std::vector<int> bauds;
  for (int i = 2; i < argc; ++i) bauds.push_back(std::atoi(argv[i]));
  if (bauds.empty()) bauds = {9600, 460800};
  for (int baud : bauds) Measure(baud, records);
  return 0;
}
