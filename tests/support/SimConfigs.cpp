/*
 * Builds simulator configuration JSON by joining raw string literals and numbers into one text,
 * with no parsing or checks, so each fragment must fit its neighbours exactly. Sensor builders
 * return one complete object that starts with its address. The DeviceFields helpers return bare
 * members without braces, so one description can be used as a bus sensor after an address or,
 * wrapped in braces, as a gateway's own device. BusJson and BusesConfig join the pieces with
 * commas into the arrays that the system configurations nest.
 */
#include "tests/support/SimConfigs.h"

namespace quorta::testsupport {
namespace {

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  // A comma goes in only once text is non-empty, so the first item has none; an empty list yields
  // an empty string.
  for (const auto& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

// What a logging sensor is, without its bus address (a gateway's own device has none).
std::string LoggingDeviceFields(int blockSize) {
  // The block size is the only variable part; it is spliced in as a bare JSON number between two
  // literal pieces.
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

// The dialog device without its bus address.
std::string DialogDeviceFields() {
  // The custom json delimiter means only the sequence )json" ends the literal, so the quotes and
  // brackets inside need no escaping.
  return R"json("identity":"QX4 SET 1.10",
   "header":{"deviceType":44,"materialNumber":3460010,"serialNumber":4711,"serialAddition":"QX","supportedFeatures":2},
   "channels":[{"name":"Conc","unit":"mg/l","lower":0,"upper":10000,"decimals":1,"dataSize":2,
                "generator":{"kind":"constant","value":12.5}}],
   "texts":{"1":["Sensor settings","Sensoreinstellungen"],"2":["Measuring","Messung"],"3":["Device","Gerät"],
            "32773":["Uptime check {n}","Laufzeitprüfung {n}"],
            "10":["Name","Name"],"11":["Interval, s","Intervall, s"],"12":["Offset","Versatz"],
            "13":["Alarm on","Alarm ein"],"14":["Unit","Einheit"],"15":"mg/l","16":"ppm","17":"%",
            "18":["Save","Speichern"],"20":["Interval above 102.3 s refused","Intervall über 102,3 s abgelehnt"],
            "30":["Serial number","Seriennummer"],"31":["Operating hours","Betriebsstunden"],"32":["Back","Zurück"]},
   "elementLists":{"0":[1,0,0,1, 2,0,1,1, 3,0,1,2, 5,128,0,0],
                   "1":[10,0,3,11, 11,0,9,1, 12,0,5,0, 13,0,13,0, 14,0,14,3, 15,0,15,0, 16,0,15,0, 17,0,15,0, 18,0,16,0],
                   "2":[30,0,3,9, 31,0,10,0, 0,0,17,10, 32,0,1,0],
                   "9":[3,0,255]},
   "optionLists":{"0":[0,0],"1":[64,0,0,0],"2":[0,3]},
   "dataLists":{"0":[],"1":[72,101,108,108,111,0,0,0,0,0,0, 244,1, 251, 1, 2],
                "2":[81,88,45,52,55,49,49,0,0, 210,4,0,0]},
   "writeRules":[{"list":1,"byte":12,"max":3,"text":20}],
   "blocks":[{"read":114,"bytes":[1,1,5,0,1]}])json";
}

// A complete channel object, spliced into the channels arrays of both RM sensors.
std::string PartsChannel() {
  return R"json({"name":"Parts","unit":"","lower":0,"upper":1000000,"decimals":0,"dataSize":4,
                 "generator":{"kind":"parts"}})json";
}

}  // namespace

std::string DialogSensor(char address) {
  // The quote after the address closes its string value, and the comma separates it from the bare
  // device members that follow.
  return std::string(R"({"address":")") + address + "\"," + DialogDeviceFields() + "}";
}

std::string Rm6000Sensor(char address) {
  // The address is a single character spliced between two literal quotes, so the result is always
  // a one-letter string.
  return std::string(R"({"address":")") + address + R"json(","identity":"RM6 000 1.31",
   "header":{"deviceType":60,"materialNumber":3600001,"serialNumber":600,"serialAddition":"RM","supportedFeatures":2},
   "channels":[)json" + PartsChannel() + R"json(],
   "rm6000":[0,1,20,10],
   "blocks":[{"read":161,"bytes":[60,0]},{"read":119,"write":118,"bytes":[1,2,3]}]})json";
}

std::string RmNovaSensor(char address) {
  return std::string(R"({"address":")") + address + R"json(","identity":"RM6 06 1.40",
   "header":{"deviceType":61,"materialNumber":3600006,"serialNumber":606,"serialAddition":"RN"},
   "channels":[)json" + PartsChannel() + R"json(],
   "rmNova":[1,2,1,0,7,60,0,99,192,168,0,30,255,255,255,0,192,168,0,1,
             5,10,5,3,20,3,100,0,1,19200,1,2,0,1]})json";
}

std::string SettingsSystemConfig(int com, int ktpPort, int qlxTcpPort) {
  // One bus carries three sensors at 'a', 'b' and 'c'. The QLXTCP gateway lists its own copies at
  // 'a' and 'b', so 'b' is the RM6000 on the bus but the RMNova behind the gateway.
  return R"({"buses":[)" + BusJson(com, {DialogSensor('a'), Rm6000Sensor('b'), RmNovaSensor('c')}) +
         R"(],"gateways":[
    {"protocol":"ktp","listen":")" + std::string(kSettingsKtpHost) + ":" + std::to_string(ktpPort) +
         R"(","device":{)" + DialogDeviceFields() + R"(}},
    {"protocol":"qlxtcp","listen":")" + std::string(kSettingsQlxTcpHost) + ":" + std::to_string(qlxTcpPort) +
         R"(","device":{"identity":"GW-A-5 1.40","throughputPorts":4,
                       "ethernet":[192,168,1,50,255,255,255,0,192,168,1,1,0,1]},
       "sensors":[)" + DialogSensor('a') + "," + RmNovaSensor('b') + "]}]}";
}

std::string ParticleCounterSensor(char address, int serialNumber, bool minMax) {
  // The serial number is inserted as a bare JSON number.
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
  // The Temp channel is added only together with the minimum and maximum flags, never on its own.
  if (minMaxAndTemp) {
    json += R"json(,
     {"name":"Temp","unit":"°C","lower":-400,"upper":1500,"decimals":1,"dataSize":2,
      "generator":{"kind":"constant","value":38.5}})json";
  }
  // Closes the channels array and the sensor object that the first literal opened.
  return json + "]}";
}

std::string LoggingSensor(char address, int blockSize) {
  return std::string(R"({"address":")") + address + "\"," + LoggingDeviceFields(blockSize) + "}";
}

std::string LoggingSystemConfig(int com, int ktpPort, int qlxTcpPort, int blockSize) {
  // Braces are added here because the gateway's device carries no address.
  const std::string device = "{" + LoggingDeviceFields(blockSize) + "}";
  return R"({"buses":[)" + BusJson(com, {LoggingSensor('a', blockSize)}) + R"(],"gateways":[
    {"protocol":"ktp","listen":"127.0.0.1:)" + std::to_string(ktpPort) + R"(","device":)" + device + R"(},
    {"protocol":"qlxtcp","listen":"127.0.0.2:)" + std::to_string(qlxTcpPort) +
         R"(","device":{"identity":"GW-A-5 1.40","throughputPorts":4,"ethernet":[192,168,1,50,255,255,255,0,192,168,1,1,0,1]},"sensors":[)" + LoggingSensor('a', blockSize) + "]}]}";
}

std::string BusJson(int com, const std::vector<std::string>& sensors) {
  // Echo off and baud 0 are fixed for every bus built here; only the COM number and the sensors
  // vary.
  return R"({"com":)" + std::to_string(com) + R"(,"echo":false,"baud":0,"sensors":[)" + Joined(sensors) + "]}";
}

// Each element is expected to be a complete bus object, such as one from BusJson.
std::string BusesConfig(const std::vector<std::string>& buses) { return R"({"buses":[)" + Joined(buses) + "]}"; }

}  // namespace quorta::testsupport
