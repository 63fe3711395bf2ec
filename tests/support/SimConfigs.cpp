#include "tests/support/SimConfigs.h"

namespace quorta::testsupport {
namespace {

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

}  // namespace

std::string ParticleCounterSensor(char address, int serialNumber, bool minMax) {
  return std::string(R"({"address":")") + address + R"json(","identity":"PX52 ST 1.24",
   "header":{"deviceType":52,"materialNumber":3412004,"serialNumber":)json" +
         std::to_string(serialNumber) + R"json(,"serialAddition":"PX"},
   "channels":[
     {"name":"4µm(c)","unit":"","lower":0,"upper":20480000,"decimals":0,"dataSize":4,)json" +
         (minMax ? R"("max":true,)" : "") + R"json(
      "generator":{"kind":"constant","value":42000}},
     {"name":"Temp","unit":"°C","lower":-200,"upper":1200,"decimals":1,"dataSize":2,)json" +
         (minMax ? R"("min":true,"max":true,)" : "") + R"json(
      "generator":{"kind":"constant","value":23.5}}]})json";
}

std::string SaturationSensor(char address, bool minMaxAndTemp) {
  std::string json = std::string(R"({"address":")") + address + R"json(","identity":"WT2 0200 2.05",
   "header":{"deviceType":20,"materialNumber":3390117,"serialNumber":4711,"serialAddition":"WT"},
   "channels":[
     {"name":"SatLevel","unit":"%","lower":0,"upper":1000,"decimals":1,"dataSize":2,)json" +
                     (minMaxAndTemp ? R"("min":true,"max":true,)" : "") + R"json(
      "generator":{"kind":"constant","value":37.5}})json";
  if (minMaxAndTemp) {
    json += R"json(,
     {"name":"Temp","unit":"°C","lower":-400,"upper":1500,"decimals":1,"dataSize":2,
      "generator":{"kind":"constant","value":38.5}})json";
  }
  return json + "]}";
}

std::string BusJson(int com, const std::vector<std::string>& sensors) {
  return R"({"com":)" + std::to_string(com) + R"(,"echo":false,"baud":0,"sensors":[)" + Joined(sensors) + "]}";
}

std::string BusesConfig(const std::vector<std::string>& buses) { return R"({"buses":[)" + Joined(buses) + "]}"; }

}  // namespace quorta::testsupport
