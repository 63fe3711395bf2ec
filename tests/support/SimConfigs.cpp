#include "tests/support/SimConfigs.h"

namespace quorta::testsupport {
namespace {

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

// What a logging sensor is, without its bus address (a gateway's own device has none).
std::string LoggingDeviceFields(int blockSize) {
  return R"json("identity":"WT2 LOG 2.20",
   "header":{"deviceType":20,"materialNumber":3390118,"serialNumber":5150,"serialAddition":"WL",
             "multipacketSize":8,"supportedFeatures":9},
   "logBlockSize":)json" + std::to_string(blockSize) + R"json(,
   "channels":[
     {"name":"Sat","unit":"%","lower":0,"upper":10000,"decimals":2,"dataSize":2,
      "generator":{"kind":"constant","value":40.0}},
     {"name":"Temp","unit":"°C","lower":-400,"upper":1500,"decimals":1,"dataSize":4,
      "generator":{"kind":"constant","value":21.0}}],
   "logs":[{"number":1,"name":"Tank A","records":30,"interval":600,"timeMode":1,"states":1,"minMax":1,"startTime":0},
           {"number":2,"name":"Run B","records":12,"interval":10,"timeMode":0,"states":0,"minMax":0}])json";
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

std::string LoggingSensor(char address, int blockSize) {
  return std::string(R"({"address":")") + address + "\"," + LoggingDeviceFields(blockSize) + "}";
}

std::string LoggingSystemConfig(int com, int ktpPort, int qlxTcpPort, int blockSize) {
  const std::string device = "{" + LoggingDeviceFields(blockSize) + "}";
  return R"({"buses":[)" + BusJson(com, {LoggingSensor('a', blockSize)}) + R"(],"gateways":[
    {"protocol":"ktp","listen":"127.0.0.1:)" + std::to_string(ktpPort) + R"(","device":)" + device + R"(},
    {"protocol":"qlxtcp","listen":"127.0.0.2:)" + std::to_string(qlxTcpPort) +
         R"(","device":{"identity":"GW-A-5 1.40","throughputPorts":4,"ethernet":[192,168,1,50,255,255,255,0,192,168,1,1,0,1]},"sensors":[)" + LoggingSensor('a', blockSize) + "]}]}";
}

std::string BusJson(int com, const std::vector<std::string>& sensors) {
  return R"({"com":)" + std::to_string(com) + R"(,"echo":false,"baud":0,"sensors":[)" + Joined(sensors) + "]}";
}

std::string BusesConfig(const std::vector<std::string>& buses) { return R"({"buses":[)" + Joined(buses) + "]}"; }

}  // namespace quorta::testsupport
