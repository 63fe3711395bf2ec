/*
 * Turns the simulator's JSON configuration into a SimConfig and rejects anything it cannot use,
 * including misspelt keys. Each JSON object is read through an ObjectReader, which records every
 * key asked for; Finish then throws for any other key that does not start with '_'. Every error is
 * a ConfigError that carries a dotted, indexed path such as buses[0].sensors[2].address.
 * ParseConfig reads gateways first and buses second, each bus reads its sensors and KODRA
 * counters, and each sensor reads its channels before its header, because the header's defaults
 * are derived from the channels. LoadConfig adds the file path in front of every message.
 */
#include "sim/SimConfig.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "linkcommon/Cp1252.h"
#include "linkcommon/DeviceParams.h"
#include "linkcommon/QlxFrame.h"

namespace quorta::sim {
namespace {

using nlohmann::json;
namespace qlx = linkcommon::qlx;

// Bytes of answer data that the fixed parts of an answer leave for a text.
constexpr std::size_t kMaxIdentityBytes = qlx::kMaxData - 1;   // the closing zero byte
constexpr std::size_t kMaxStateTextBytes = qlx::kMaxData - 4;  // state, code, closing zero

// One JSON object being read, with its place in the file for messages. Keys
// that are never asked for are reported as errors (a misspelt key would
// otherwise be silently ignored); keys starting with '_' are comments.
class ObjectReader {
 public:
  // Holds only a reference to the JSON value, which must outlive the reader. A value that is not
  // an object is rejected at construction.
  ObjectReader(const json& value, std::string path) : value_(value), path_(std::move(path)) {
    if (!value_.is_object()) Fail(path_, "expected an object");
  }

  // The top-level object has an empty path, and its messages start with "configuration" instead.
  [[noreturn]] static void Fail(const std::string& path, const std::string& reason) {
    throw ConfigError((path.empty() ? std::string("configuration") : path) + ": " + reason);
  }

  // Builds child paths: for example, "buses[0]" and "com" give "buses[0].com", while at the top
  // level the key stands alone.
  std::string PathOf(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }

  // A key counts as known as soon as it is asked for, whether or not it is present, so optional
  // keys never trip Finish.
  const json* Find(const std::string& key) {
    used_.insert(key);
    const auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
  }

  const json& Require(const std::string& key) {
    const json* found = Find(key);
    if (!found) Fail(PathOf(key), "missing");
    return *found;
  }

  // The fallback is returned as given and is not checked against smallest and largest.
  std::int64_t Integer(const std::string& key, std::int64_t fallback, std::int64_t smallest, std::int64_t largest) {
    const json* found = Find(key);
    return found ? IntegerValue(*found, PathOf(key), smallest, largest) : fallback;
  }

  std::int64_t RequiredInteger(const std::string& key, std::int64_t smallest, std::int64_t largest) {
    return IntegerValue(Require(key), PathOf(key), smallest, largest);
  }

  // Any JSON number is accepted, including a whole number such as 5.
  double Number(const std::string& key, double fallback) {
    const json* found = Find(key);
    if (!found) return fallback;
    if (!found->is_number()) Fail(PathOf(key), "expected a number, got " + found->dump());
    return found->get<double>();
  }

  bool Boolean(const std::string& key, bool fallback) {
    const json* found = Find(key);
    if (!found) return fallback;
    if (!found->is_boolean()) Fail(PathOf(key), "expected true or false, got " + found->dump());
    return found->get<bool>();
  }

  // A text converted to Windows-1252 and at most maxBytes long there.
  std::string WireText(const std::string& key, const std::string& fallback, std::size_t maxBytes) {
    const json* found = Find(key);
    if (!found) return fallback;
    return WireTextValue(*found, PathOf(key), maxBytes);
  }

  // The byte limit applies to the Windows-1252 form. For example, Grüße is 7 bytes in UTF-8 but
  // only 5 on the wire.
  static std::string WireTextValue(const json& value, const std::string& path, std::size_t maxBytes) {
    if (!value.is_string()) Fail(path, "expected a text, got " + value.dump());
    const auto converted = linkcommon::Utf8ToCp1252Exact(value.get<std::string>());
    if (!converted) Fail(path, "holds a character that Windows-1252 cannot show");
    if (converted->size() > maxBytes)
      Fail(path, "\"" + value.get<std::string>() + "\" is " + std::to_string(converted->size()) +
                     " bytes on the wire; at most " + std::to_string(maxBytes) + " fit");
    return *converted;
  }

  static std::int64_t IntegerValue(const json& value, const std::string& path, std::int64_t smallest,
                                   std::int64_t largest) {
    const auto outOfRange = [&] {
      Fail(path, value.dump() + " is outside " + std::to_string(smallest) + ".." + std::to_string(largest));
    };
    // Unsigned JSON numbers are handled separately, so a value above the int64 range is compared
    // as unsigned and reported rather than read as a negative number.
    if (value.is_number_unsigned()) {
      const auto number = value.get<std::uint64_t>();
      if (number > static_cast<std::uint64_t>(largest)) outOfRange();
      const auto signedNumber = static_cast<std::int64_t>(number);
      if (signedNumber < smallest) outOfRange();
      return signedNumber;
    }
    // Fractions such as 2.5 and non-numbers fail here; whole numbers that are unsigned in JSON
    // were already handled above.
    if (!value.is_number_integer()) Fail(path, "expected a whole number, got " + value.dump());
    const auto number = value.get<std::int64_t>();
    if (number < smallest || number > largest) outOfRange();
    return number;
  }

  // Reports keys that nobody asked for.
  void Finish() const {
    // Only keys present in the object are checked, so a key that was asked for but is absent has
    // no effect here.
    for (const auto& [key, unused] : value_.items()) {
      if (!key.empty() && key.front() == '_') continue;
      if (!used_.contains(key)) Fail(PathOf(key), "unknown key");
    }
  }

 private:
  const json& value_;
  std::string path_;
  // Every key passed to Find, Require or the typed getters, whether found or not.
  std::set<std::string> used_;
};

// The key is required and must hold an array; an empty array passes.
const json& RequireArray(ObjectReader& reader, const std::string& key) {
  const json& value = reader.Require(key);
  if (!value.is_array()) ObjectReader::Fail(reader.PathOf(key), "expected a list");
  return value;
}

std::string Indexed(const std::string& path, std::size_t index) { return path + "[" + std::to_string(index) + "]"; }

// A plain cast. Every caller first limits the value to the target type's range through the
// smallest and largest bounds of IntegerValue, so the value survives the cast unchanged.
template <typename T>
T Narrow(std::int64_t value) {
  return static_cast<T>(value);
}

GeneratorConfig ReadGenerator(const json& value, const std::string& path) {
  ObjectReader reader(value, path);
  const json& kindValue = reader.Require("kind");
  // A kind that is not a string becomes an empty name, matches no table entry, and ends in the
  // unknown-generator error, which shows the JSON as written.
  const std::string kindName = kindValue.is_string() ? kindValue.get<std::string>() : "";
  struct KindInfo {
    const char* name;
    GeneratorKind kind;
    const char* levelKey;
    std::optional<double> levelFallback;  // nothing: the key is required
  };
  // Each kind names the key that holds its level. Only saturation (30) and parts (0) have a
  // default level; the other kinds must give it.
  static const KindInfo kKinds[] = {
      {"constant", GeneratorKind::constant, "value", std::nullopt},
      {"particles", GeneratorKind::particles, "base", std::nullopt},
      {"temperature", GeneratorKind::temperature, "setPoint", std::nullopt},
      {"saturation", GeneratorKind::saturation, "start", 30.0},
      {"flow", GeneratorKind::flow, "setPoint", std::nullopt},
      {"parts", GeneratorKind::parts, "start", 0.0},
  };
  for (const auto& info : kKinds) {
    if (kindName != info.name) continue;
    GeneratorConfig generator;
    generator.kind = info.kind;
    // Presence is checked with Find first, because Number alone would quietly return the fallback.
    if (!info.levelFallback && !reader.Find(info.levelKey))
      ObjectReader::Fail(reader.PathOf(info.levelKey), "missing");
    // value_or(0.0) matters only for the kinds with a fallback; for a required key, the key is
    // present by now.
    generator.level = reader.Number(info.levelKey, info.levelFallback.value_or(0.0));
    generator.step = reader.Number("step", 0.0);
    if (generator.step < 0.0) ObjectReader::Fail(reader.PathOf("step"), "must not be negative");
    if (info.kind == GeneratorKind::particles && generator.level < 0.0)
      ObjectReader::Fail(reader.PathOf("base"), "a mean count must not be negative");
    // Unknown keys are reported only once the kind has matched, so an unknown kind is reported
    // first.
    reader.Finish();
    return generator;
  }
  ObjectReader::Fail(reader.PathOf("kind"),
                     "unknown generator " + kindValue.dump() + " (constant, particles, temperature, saturation, flow, parts)");
}

ChannelConfig ReadChannel(const json& value, const std::string& path) {
  ObjectReader reader(value, path);
  ChannelConfig channel;
  auto& d = channel.descriptor;
  {
    const json& name = reader.Require("name");
    // The name is required and limited to 10 wire bytes; the unit is optional and limited to 8.
    d.name = ObjectReader::WireTextValue(name, reader.PathOf("name"), 10);
  }
  d.unit = reader.WireText("unit", "", 8);
  constexpr auto kI32Min = std::numeric_limits<std::int32_t>::min();
  constexpr auto kI32Max = std::numeric_limits<std::int32_t>::max();
  d.lowerRange = Narrow<std::int32_t>(reader.Integer("lower", 0, kI32Min, kI32Max));
  d.upperRange = Narrow<std::int32_t>(reader.Integer("upper", 0, kI32Min, kI32Max));
  d.lowerRawRange = Narrow<std::int16_t>(reader.Integer("rawLower", 0, INT16_MIN, INT16_MAX));
  d.upperRawRange = Narrow<std::int16_t>(reader.Integer("rawUpper", 0, INT16_MIN, INT16_MAX));
  // Decimals are limited to 0..9; the data size defaults to 2 bytes.
  d.decimals = Narrow<std::uint8_t>(reader.Integer("decimals", 0, 0, 9));
  d.dataSize = Narrow<std::uint8_t>(reader.Integer("dataSize", 2, 0, 255));
  channel.active = reader.Boolean("active", true);
  channel.reportsMin = reader.Boolean("min", false);
  channel.reportsMax = reader.Boolean("max", false);
  if (const json* generator = reader.Find("generator"))
    channel.generator = ReadGenerator(*generator, reader.PathOf("generator"));
  reader.Finish();
  return channel;
}

// Sets bit i for each channel i whose flag is true. For example, channels that are active,
// inactive and active give 0b101, which is 5. Channel counts are limited to qlx::kMaxChannels when
// the channels are read.
std::uint32_t MaskOf(const std::vector<ChannelConfig>& channels, bool ChannelConfig::*flag) {
  std::uint32_t mask = 0;
  for (std::size_t i = 0; i < channels.size(); ++i)
    if (channels[i].*flag) mask |= 1u << i;
  return mask;
}

// The header as configured; masks and channel count not given come from the channels.
void ReadHeader(const json* value, const std::string& path, SensorConfig& sensor) {
  // Count and masks are filled from the channels before the null check, so a sensor without a
  // header still gets them. This needs sensor.channels to be read already.
  auto& h = sensor.header;
  const auto channelCount = sensor.channels.size();
  h.channelCount = static_cast<std::uint8_t>(channelCount);
  h.activityMask = MaskOf(sensor.channels, &ChannelConfig::active);
  h.minMask = MaskOf(sensor.channels, &ChannelConfig::reportsMin);
  h.maxMask = MaskOf(sensor.channels, &ChannelConfig::reportsMax);
  if (!value) return;

  ObjectReader reader(*value, path);
  const auto byteField = [&](const char* key, std::uint8_t fallback) {
    return Narrow<std::uint8_t>(reader.Integer(key, fallback, 0, 255));
  };
  // The device class defaults to qlx::kSmartSensorClass; the other byte fields default to 0.
  h.deviceClass = byteField("deviceClass", qlx::kSmartSensorClass);
  h.deviceType = byteField("deviceType", 0);
  h.dataVersion = byteField("dataVersion", 0);
  h.dataExtension = byteField("dataExtension", 0);
  h.materialNumber = Narrow<std::uint32_t>(reader.Integer("materialNumber", 0, 0, UINT32_MAX));
  h.serialNumber = Narrow<std::uint32_t>(reader.Integer("serialNumber", 0, 0, UINT32_MAX));
  const std::string addition = reader.WireText("serialAddition", "", 4);
  // Copies the converted bytes, at most 4, to the start of serialAddition and leaves the remaining
  // bytes as they were.
  std::copy(addition.begin(), addition.end(), h.serialAddition.begin());
  h.multipacketSize = byteField("multipacketSize", 0);
  h.supportedFeatures = byteField("supportedFeatures", 0);
  // The configured count may differ from the real number of channels; masks are still checked
  // against the real number.
  h.channelCount = byteField("channelCount", h.channelCount);
  h.supportedFeatures1 = byteField("supportedFeatures1", 0);
  // Allowed mask bits for the real channel count. For example, 3 channels give 0b111, which is 7,
  // so a mask of 8 is rejected; 32 or more channels allow all bits.
  const std::uint32_t configured = channelCount >= 32 ? UINT32_MAX : (1u << channelCount) - 1u;
  const auto maskField = [&](const char* key, std::uint32_t fallback) {
    const auto mask = Narrow<std::uint32_t>(reader.Integer(key, fallback, 0, UINT32_MAX));
    // A mask given in the header replaces the derived one, but it may only name channels that
    // exist.
    if (mask & ~configured)
      ObjectReader::Fail(reader.PathOf(key), "names a channel beyond the " + std::to_string(channelCount) +
                                                 " configured channels");
    return mask;
  };
  h.activityMask = maskField("activityMask", h.activityMask);
  h.minMask = maskField("minMask", h.minMask);
  h.maxMask = maskField("maxMask", h.maxMask);
  reader.Finish();
}

std::vector<std::uint8_t> ByteList(const json& value, const std::string& path, std::size_t maxBytes) {
  if (!value.is_array()) ObjectReader::Fail(path, "expected a list of byte values");
  // The length is checked before any element, so an overlong list is reported as a whole.
  if (value.size() > maxBytes)
    ObjectReader::Fail(path, std::to_string(value.size()) + " bytes; at most " + std::to_string(maxBytes) + " fit");
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < value.size(); ++i)
    bytes.push_back(Narrow<std::uint8_t>(ObjectReader::IntegerValue(value[i], Indexed(path, i), 0, 255)));
  return bytes;
}

// Accepts only decimal digits, at most five of them, so the sum cannot overflow an int. Leading
// zeros are allowed, so "0042" gives 42; "", "1a" and any number above largest are rejected.
int NumberKey(const std::string& key, const std::string& path, int largest) {
  int number = 0;
  if (key.empty() || key.size() > 5) ObjectReader::Fail(path, "\"" + key + "\" is not a number 0.." + std::to_string(largest));
  for (char c : key) {
    if (c < '0' || c > '9') ObjectReader::Fail(path, "\"" + key + "\" is not a number 0.." + std::to_string(largest));
    number = number * 10 + (c - '0');
  }
  if (number > largest) ObjectReader::Fail(path, "\"" + key + "\" is not a number 0.." + std::to_string(largest));
  return number;
}

std::map<int, std::vector<std::uint8_t>> ReadLists(const json& value, const std::string& path) {
  if (!value.is_object()) ObjectReader::Fail(path, "expected an object of lists by list number");
  std::map<int, std::vector<std::uint8_t>> lists;
  for (const auto& [key, list] : value.items())
    lists[NumberKey(key, path + "." + key, 255)] = ByteList(list, path + "." + key, qlx::kMaxData - 4);
  return lists;
}

LogConfig ReadLog(const json& value, const std::string& path) {
  ObjectReader reader(value, path);
  LogConfig log;
  log.number = Narrow<std::uint16_t>(reader.RequiredInteger("number", 0, 65535));
  // The name defaults to "Log " and the number, for example "Log 3".
  log.name = reader.WireText("name", "Log " + std::to_string(log.number), 32);
  log.records = Narrow<std::uint32_t>(reader.Integer("records", 10, 0, 100000));
  // The interval must be at least 1; a record count of 0 is allowed.
  log.interval = Narrow<std::uint32_t>(reader.Integer("interval", 10, 1, 864000));
  log.timeMode = Narrow<std::uint8_t>(reader.Integer("timeMode", 1, 0, 2));
  log.states = Narrow<std::uint8_t>(reader.Integer("states", 0, 0, 1));
  log.minMax = Narrow<std::uint8_t>(reader.Integer("minMax", 0, 0, 1));
  log.startTime = Narrow<std::uint32_t>(reader.Integer("startTime", 0, 0, UINT32_MAX));
  reader.Finish();
  return log;
}

void ReadOptionalParts(ObjectReader& reader, SensorConfig& sensor) {
  if (const json* logs = reader.Find("logs")) {
    if (!logs->is_array()) ObjectReader::Fail(reader.PathOf("logs"), "expected a list");
    // The optional is engaged even for an empty list, so "logs": [] stays different from having no
    // logs.
    sensor.logs.emplace();
    std::set<int> numbers;
    for (std::size_t i = 0; i < logs->size(); ++i) {
      sensor.logs->push_back(ReadLog((*logs)[i], Indexed(reader.PathOf("logs"), i)));
      // Duplicate log numbers are rejected by insertion into the set, with the path of the second
      // use.
      if (!numbers.insert(sensor.logs->back().number).second)
        ObjectReader::Fail(Indexed(reader.PathOf("logs"), i) + ".number", "used twice");
    }
  }
  if (const json* texts = reader.Find("texts")) {
    if (!texts->is_object()) ObjectReader::Fail(reader.PathOf("texts"), "expected an object of texts by number");
    sensor.texts.emplace();
    for (const auto& [key, text] : texts->items()) {
      const std::string path = reader.PathOf("texts") + "." + key;
      // A text number is 0..65535, and its entry holds one text for each array element, or just
      // one for a plain string.
      auto& languages = (*sensor.texts)[NumberKey(key, path, 65535)];
      if (text.is_array()) {
        if (text.empty()) ObjectReader::Fail(path, "expected at least one text");
        for (std::size_t i = 0; i < text.size(); ++i)
          languages.push_back(ObjectReader::WireTextValue(text[i], Indexed(path, i), qlx::kMaxData - 7));
      } else {
        // Each text may take at most qlx::kMaxData - 7 wire bytes.
        languages.push_back(ObjectReader::WireTextValue(text, path, qlx::kMaxData - 7));
      }
    }
  }
  if (const json* lists = reader.Find("elementLists")) sensor.elementLists = ReadLists(*lists, reader.PathOf("elementLists"));
  if (const json* lists = reader.Find("optionLists")) sensor.optionLists = ReadLists(*lists, reader.PathOf("optionLists"));
  if (const json* lists = reader.Find("dataLists")) sensor.dataLists = ReadLists(*lists, reader.PathOf("dataLists"));
  if (const json* rm = reader.Find("rm6000")) {
    const auto bytes = ByteList(*rm, reader.PathOf("rm6000"), 4);
    // ByteList caps the list at 4 values, and this check demands exactly 4, each 0..255, which are
    // widened to int16.
    if (bytes.size() != 4) ObjectReader::Fail(reader.PathOf("rm6000"), "expected four values: mode, level, pulses, save time");
    sensor.rm6000 = std::array<std::int16_t, 4>{bytes[0], bytes[1], bytes[2], bytes[3]};
  }
  // The Ethernet block holds up to 14 byte values, and fewer are accepted.
  if (const json* ethernet = reader.Find("ethernet")) sensor.ethernet = ByteList(*ethernet, reader.PathOf("ethernet"), 14);
  if (const json* nova = reader.Find("rmNova")) {
    const std::string path = reader.PathOf("rmNova");
    const auto fields = linkcommon::params::RmNovaFields();
    // One value is required for each field that RmNovaFields lists, no more and no fewer.
    if (!nova->is_array() || nova->size() != fields.size())
      ObjectReader::Fail(path, "expected the " + std::to_string(fields.size()) + " user parameter fields");
    std::string text;
    for (std::size_t i = 0; i < nova->size(); ++i) {
      // A field's largest value follows from its byte size; for example, 1 byte allows 255 and 2
      // bytes allow 65535.
      const std::int64_t largest = (std::int64_t{1} << (8 * fields[i].size)) - 1;
      // Each value becomes decimal text followed by a carriage return, and the joined text is
      // given to RmNovaBlock.
      text += std::to_string(ObjectReader::IntegerValue((*nova)[i], Indexed(path, i), 0, largest)) + "\r";
    }
    sensor.rmNova = linkcommon::params::RmNovaBlock(text);
  }
  if (const json* rules = reader.Find("writeRules")) {
    const std::string path = reader.PathOf("writeRules");
    if (!rules->is_array()) ObjectReader::Fail(path, "expected a list");
    for (std::size_t i = 0; i < rules->size(); ++i) {
      ObjectReader rule((*rules)[i], Indexed(path, i));
      WriteRule r;
      r.list = Narrow<int>(rule.RequiredInteger("list", 0, 255));
      // A rule's byte offset is 0..252, and its text number must be at least 1. When min and max
      // are left out, the range is the full 0..255.
      r.byte = Narrow<std::size_t>(rule.RequiredInteger("byte", 0, 252));
      r.min = Narrow<int>(rule.Integer("min", 0, 0, 255));
      r.max = Narrow<int>(rule.Integer("max", 255, 0, 255));
      r.text = Narrow<std::uint16_t>(rule.RequiredInteger("text", 1, 65535));
      rule.Finish();
      sensor.writeRules.push_back(r);
    }
  }
  if (const json* blocks = reader.Find("blocks")) {
    const std::string path = reader.PathOf("blocks");
    if (!blocks->is_array()) ObjectReader::Fail(path, "expected a list");
    for (std::size_t i = 0; i < blocks->size(); ++i) {
      ObjectReader block((*blocks)[i], Indexed(path, i));
      BlockConfig b;
      b.read = Narrow<std::uint8_t>(block.RequiredInteger("read", 0, 255));
      // The write number defaults to the read number.
      b.write = Narrow<std::uint8_t>(block.Integer("write", b.read, 0, 255));
      b.bytes = ByteList(block.Require("bytes"), block.PathOf("bytes"), qlx::kMaxData);
      block.Finish();
      sensor.blocks.push_back(std::move(b));
    }
  }
}

// A gateway's own device takes qlx::kAnyDevice and reads no "address" key, so an address given
// there fails as an unknown key.
SensorConfig ReadSensor(const json& value, const std::string& path, bool gatewayDevice = false) {
  ObjectReader reader(value, path);
  SensorConfig sensor;
  if (gatewayDevice) {
    sensor.address = qlx::kAnyDevice;
  } else {
  const json& address = reader.Require("address");
  std::optional<std::uint8_t> parsed;
  // A number and its text form are parsed the same way, so 5 and "5" give the same address;
  // letters can be given only as strings.
  if (address.is_string()) parsed = ParseBusAddress(address.get<std::string>());
  else if (address.is_number_integer()) parsed = ParseBusAddress(std::to_string(address.get<std::int64_t>()));
  if (!parsed)
    ObjectReader::Fail(reader.PathOf("address"),
                       address.dump() + " is not a bus address (a letter a..z or a number 1..255 except 42 and 43)");
  sensor.address = *parsed;
  }

  sensor.identity = ObjectReader::WireTextValue(reader.Require("identity"), reader.PathOf("identity"),
                                                kMaxIdentityBytes);
  if (const json* channels = reader.Find("channels")) {
    if (!channels->is_array()) ObjectReader::Fail(reader.PathOf("channels"), "expected a list");
    if (channels->size() > static_cast<std::size_t>(qlx::kMaxChannels))
      ObjectReader::Fail(reader.PathOf("channels"), std::to_string(channels->size()) + " channels; at most " +
                                                        std::to_string(qlx::kMaxChannels) + " are possible");
    for (std::size_t i = 0; i < channels->size(); ++i)
      sensor.channels.push_back(ReadChannel((*channels)[i], Indexed(reader.PathOf("channels"), i)));
  }
  // Must come after the channels, because ReadHeader derives its defaults from them.
  ReadHeader(reader.Find("header"), reader.PathOf("header"), sensor);

  if (const json* state = reader.Find("state")) {
    ObjectReader stateReader(*state, reader.PathOf("state"));
    sensor.state.stateByte = Narrow<std::uint8_t>(stateReader.Integer("byte", 0, 0, 255));
    sensor.state.code = Narrow<std::int16_t>(stateReader.Integer("code", 0, INT16_MIN, INT16_MAX));
    // The state text defaults to "OK" and is limited by kMaxStateTextBytes.
    sensor.state.text = stateReader.WireText("text", "OK", kMaxStateTextBytes);
    stateReader.Finish();
  }
  if (const json* fault = reader.Find("fault")) {
    const auto parsedFault = fault->is_string() ? ParseFault(fault->get<std::string>()) : std::nullopt;
    if (!parsedFault)
      ObjectReader::Fail(reader.PathOf("fault"),
                         fault->dump() + " is not a fault (none, silent, late, badchecksum, garbage, silentmidlog)");
    sensor.fault = *parsedFault;
  }
  // The late delay defaults to 1500 ms and is limited to 0..600000 ms.
  sensor.lateDelay = std::chrono::milliseconds(reader.Integer("lateMs", 1500, 0, 600000));
  if (reader.Find("throughputPorts"))
    sensor.throughputPorts = Narrow<std::uint8_t>(reader.RequiredInteger("throughputPorts", 0, 255));
  sensor.answerAllOffsets = reader.Boolean("answerAllOffsets", false);
  // Bus sensors need an update period of at least 10 ms; PXTCP sensors accept 1 ms.
  sensor.updatePeriod = std::chrono::milliseconds(reader.Integer("updateMs", 1000, 10, 3600000));
  sensor.logBlockSize = Narrow<std::uint8_t>(reader.Integer("logBlockSize", 253, 1, 253));
  ReadOptionalParts(reader, sensor);
  reader.Finish();
  return sensor;
}

KodraCounterConfig ReadKodraCounter(const json& value, const std::string& path, bool onBus) {
  ObjectReader reader(value, path);
  KodraCounterConfig counter;
  // 255 is the master's address in every KODRA frame.
  if (onBus) counter.address = Narrow<std::uint8_t>(reader.RequiredInteger("address", 0, 254));
  counter.identity = ObjectReader::WireTextValue(reader.Require("identity"), reader.PathOf("identity"),
                                                 kMaxIdentityBytes);
  if (const json* particles = reader.Find("particles")) {
    if (!particles->is_array() || particles->empty() || particles->size() > 32)
      ObjectReader::Fail(reader.PathOf("particles"), "expected a list of 1 to 32 mean counts");
    // A given list replaces the default means entirely and holds 1 to 32 non-negative numbers.
    counter.particles.clear();
    for (std::size_t i = 0; i < particles->size(); ++i) {
      const json& mean = (*particles)[i];
      if (!mean.is_number() || mean.get<double>() < 0)
        ObjectReader::Fail(Indexed(reader.PathOf("particles"), i), "expected a count of 0 or more");
      counter.particles.push_back(mean.get<double>());
    }
  }
  // The default temperature is the one the struct already holds.
  counter.temperature = reader.Number("temperature", counter.temperature);
  if (const json* ip = reader.Find("ip")) {
    // The list must have exactly as many bytes as the ip array holds.
    if (!ip->is_array() || ip->size() != counter.ip.size())
      ObjectReader::Fail(reader.PathOf("ip"), "expected 12 numbers: address, net mask, gateway");
    for (std::size_t i = 0; i < counter.ip.size(); ++i)
      counter.ip[i] = Narrow<std::uint8_t>(ObjectReader::IntegerValue((*ip)[i], Indexed(reader.PathOf("ip"), i), 0, 255));
  }
  reader.Finish();
  return counter;
}

BusConfig ReadBus(const json& value, const std::string& path) {
  ObjectReader reader(value, path);
  BusConfig bus;
  // COM numbers are 1..255; the baud rate defaults to 9600, and 0 is accepted.
  bus.com = static_cast<int>(reader.RequiredInteger("com", 1, 255));
  bus.echo = reader.Boolean("echo", false);
  bus.baud = static_cast<int>(reader.Integer("baud", 9600, 0, 4000000));
  const json& sensors = RequireArray(reader, "sensors");
  std::set<std::uint8_t> addresses;
  for (std::size_t i = 0; i < sensors.size(); ++i) {
    const std::string sensorPath = Indexed(reader.PathOf("sensors"), i);
    bus.sensors.push_back(ReadSensor(sensors[i], sensorPath));
    // Sensor addresses must be unique on one bus, checked in list order so the later duplicate is
    // named.
    if (!addresses.insert(bus.sensors.back().address).second)
      ObjectReader::Fail(sensorPath + ".address",
                         "address " + std::to_string(bus.sensors.back().address) + " is used twice on COM" +
                             std::to_string(bus.com));
  }
  if (const json* counters = reader.Find("kodra")) {
    if (!counters->is_array()) ObjectReader::Fail(reader.PathOf("kodra"), "expected a list");
    // KODRA addresses are checked in a set of their own, so a counter may share a number with a
    // QLX sensor.
    std::set<std::uint8_t> kodraAddresses;
    for (std::size_t i = 0; i < counters->size(); ++i) {
      const std::string counterPath = Indexed(reader.PathOf("kodra"), i);
      bus.kodra.push_back(ReadKodraCounter((*counters)[i], counterPath, true));
      if (!kodraAddresses.insert(bus.kodra.back().address).second)
        ObjectReader::Fail(counterPath + ".address", "address " + std::to_string(bus.kodra.back().address) +
                                                         " is used twice on COM" + std::to_string(bus.com));
    }
  }
  reader.Finish();
  return bus;
}

PxTcpSensorConfig ReadPxTcpSensor(const json& value, const std::string& path) {
  ObjectReader reader(value, path);
  PxTcpSensorConfig sensor;
  sensor.model = ObjectReader::WireTextValue(reader.Require("model"), reader.PathOf("model"), 40);
  sensor.series = reader.WireText("series", "", 40);
  sensor.version = ObjectReader::WireTextValue(reader.Require("version"), reader.PathOf("version"), 40);
  if (const json* parameters = reader.Find("parameters")) {
    if (!parameters->is_object()) ObjectReader::Fail(reader.PathOf("parameters"), "expected an object by parameter number");
    for (const auto& [key, parameter] : parameters->items()) {
      const std::string parameterPath = reader.PathOf("parameters") + "." + key;
      // Parameter numbers are 0..999. A string becomes a text parameter; anything else must be an
      // integer in the int32 range and is stored as decimal text.
      const int number = NumberKey(key, parameterPath, 999);
      if (parameter.is_string())
        sensor.parameters[number] = {true, ObjectReader::WireTextValue(parameter, parameterPath, 64)};
      else
        sensor.parameters[number] = {false, std::to_string(ObjectReader::IntegerValue(
                                                parameter, parameterPath, INT32_MIN, INT32_MAX))};
    }
  }
  const json& values = RequireArray(reader, "values");
  // A PXTCP sensor needs 1 to 10 values, each with its own generator and 0..6 decimals.
  if (values.empty() || values.size() > 10) ObjectReader::Fail(reader.PathOf("values"), "expected 1 to 10 values");
  for (std::size_t i = 0; i < values.size(); ++i) {
    ObjectReader valueReader(values[i], Indexed(reader.PathOf("values"), i));
    PxTcpValueConfig config;
    config.generator = ReadGenerator(valueReader.Require("generator"), valueReader.PathOf("generator"));
    config.decimals = static_cast<int>(valueReader.Integer("decimals", 0, 0, 6));
    valueReader.Finish();
    sensor.values.push_back(config);
  }
  if (const json* status = reader.Find("status")) {
    if (!status->is_array() || status->size() != 3)
      ObjectReader::Fail(reader.PathOf("status"), "expected the error word, the state word and the measuring word");
    for (std::size_t i = 0; i < 3; ++i)
      sensor.status[i] = ObjectReader::IntegerValue((*status)[i], Indexed(reader.PathOf("status"), i), 0, 65535);
  }
  sensor.updatePeriod = std::chrono::milliseconds(reader.Integer("updateMs", 1000, 1, 3600000));
  reader.Finish();
  return sensor;
}

// The fault is optional, and any value that is not one of the listed names is rejected,
// non-strings included.
void ReadGatewayFault(ObjectReader& reader, GatewayConfig& gateway) {
  if (const json* fault = reader.Find("fault")) {
    const auto parsed = fault->is_string() ? ParseNetFault(fault->get<std::string>()) : std::nullopt;
    if (!parsed)
      ObjectReader::Fail(reader.PathOf("fault"), fault->dump() + " is not a network fault (none, badcrc, wrongoffset, "
                                                                 "wrongservice, silent, reset, exception, garbage, cut)");
    gateway.fault = *parsed;
  }
}

GatewayConfig ReadGateway(const json& value, const std::string& path) {
  ObjectReader reader(value, path);
  GatewayConfig gateway;
  const json& protocol = reader.Require("protocol");
  // Comparing the JSON to a text is false for any value that is not a string, so such a protocol
  // fails here.
  if (protocol == "ktp") gateway.protocol = NetProtocol::ktp;
  else if (protocol == "qlxtcp") gateway.protocol = NetProtocol::qlxtcp;
  else if (protocol == "kodratcp") gateway.protocol = NetProtocol::kodratcp;
  else if (protocol == "gwa5") gateway.protocol = NetProtocol::gwa5;
  else if (protocol == "gwd9") gateway.protocol = NetProtocol::gwd9;
  else if (protocol == "pxtcp") gateway.protocol = NetProtocol::pxtcp;
  else
    ObjectReader::Fail(reader.PathOf("protocol"),
                       protocol.dump() + " is not a protocol (ktp, qlxtcp, kodratcp, gwa5, gwd9, pxtcp)");
  const json& listen = reader.Require("listen");
  const std::string text = listen.is_string() ? listen.get<std::string>() : "";
  const auto colon = text.rfind(':');
  const std::string host = colon == std::string::npos ? "" : text.substr(0, colon);
  int port = 0;
  if (colon != std::string::npos) {
    try {
      port = NumberKey(text.substr(colon + 1), reader.PathOf("listen"), 65535);
    } catch (const ConfigError&) {
      // A bad port text becomes 0, so the single loopback message below reports it.
      port = 0;
    }
  }
  // The simulator serves the local machine only.
  if (host.rfind("127.", 0) != 0 || std::count(host.begin(), host.end(), '.') != 3 || port < 1)
    ObjectReader::Fail(reader.PathOf("listen"), listen.dump() + " is not a loopback address with a port (127.0.0.1:10001)");
  gateway.host = host;
  gateway.port = port;
  // The protocol branches each read the fault, call Finish and return, so keys that belong to
  // other protocols count as unknown.
  if (gateway.protocol == NetProtocol::kodratcp) {
    gateway.counter = ReadKodraCounter(reader.Require("counter"), reader.PathOf("counter"), false);
    ReadGatewayFault(reader, gateway);
    reader.Finish();
    return gateway;
  }
  if (gateway.protocol == NetProtocol::pxtcp) {
    gateway.pxtcp = ReadPxTcpSensor(reader.Require("sensor"), reader.PathOf("sensor"));
    ReadGatewayFault(reader, gateway);
    reader.Finish();
    return gateway;
  }
  if (gateway.protocol == NetProtocol::gwa5 || gateway.protocol == NetProtocol::gwd9) {
    // gwa5 has two registers and gwd9 has one, each defaulting to 1; a given list must match that
    // count.
    const std::size_t count = gateway.protocol == NetProtocol::gwa5 ? 2 : 1;
    gateway.registers.assign(count, 1);
    if (const json* registers = reader.Find("registers")) {
      if (!registers->is_array() || registers->size() != count)
        ObjectReader::Fail(reader.PathOf("registers"), "expected " + std::to_string(count) + " register values");
      for (std::size_t i = 0; i < count; ++i)
        gateway.registers[i] = Narrow<std::uint16_t>(
            ObjectReader::IntegerValue((*registers)[i], Indexed(reader.PathOf("registers"), i), 0, 65535));
    }
    ReadGatewayFault(reader, gateway);
    reader.Finish();
    return gateway;
  }
  // The remaining protocols, ktp and qlxtcp, need a gateway device and may list sensors with
  // addresses unique behind this endpoint.
  gateway.device = ReadSensor(reader.Require("device"), reader.PathOf("device"), true);
  if (const json* sensors = reader.Find("sensors")) {
    if (!sensors->is_array()) ObjectReader::Fail(reader.PathOf("sensors"), "expected a list");
    std::set<std::uint8_t> addresses;
    for (std::size_t i = 0; i < sensors->size(); ++i) {
      const std::string sensorPath = Indexed(reader.PathOf("sensors"), i);
      gateway.sensors.push_back(ReadSensor((*sensors)[i], sensorPath));
      if (!addresses.insert(gateway.sensors.back().address).second)
        ObjectReader::Fail(sensorPath + ".address", "address " + std::to_string(gateway.sensors.back().address) +
                                                        " is used twice behind " + text);
    }
  }
  // The chunk size is 1..2000 and defaults to 2000.
  gateway.chunk = static_cast<int>(reader.Integer("chunk", 2000, 1, 2000));
  ReadGatewayFault(reader, gateway);
  reader.Finish();
  return gateway;
}

}  // namespace

// Names match exactly, in lower case, and are the inverse of NetFaultName.
std::optional<NetFault> ParseNetFault(std::string_view name) {
  if (name == "none") return NetFault::none;
  if (name == "badcrc") return NetFault::badCrc;
  if (name == "wrongoffset") return NetFault::wrongOffset;
  if (name == "wrongservice") return NetFault::wrongService;
  if (name == "silent") return NetFault::silent;
  if (name == "reset") return NetFault::reset;
  if (name == "exception") return NetFault::exception;
  if (name == "garbage") return NetFault::garbage;
  if (name == "cut") return NetFault::cut;
  return std::nullopt;
}

const char* NetFaultName(NetFault fault) {
  switch (fault) {
    case NetFault::none: return "none";
    case NetFault::badCrc: return "badcrc";
    case NetFault::wrongOffset: return "wrongoffset";
    case NetFault::wrongService: return "wrongservice";
    case NetFault::silent: return "silent";
    case NetFault::reset: return "reset";
    case NetFault::exception: return "exception";
    case NetFault::garbage: return "garbage";
    case NetFault::cut: return "cut";
  }
  // Reached only for a value outside the listed enumerators.
  return "none";
}

std::optional<Fault> ParseFault(std::string_view name) {
  if (name == "none") return Fault::none;
  if (name == "silent") return Fault::silent;
  if (name == "late") return Fault::late;
  if (name == "badchecksum") return Fault::badChecksum;
  if (name == "garbage") return Fault::garbage;
  if (name == "silentmidlog") return Fault::silentMidLog;
  return std::nullopt;
}

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::none: return "none";
    case Fault::silent: return "silent";
    case Fault::late: return "late";
    case Fault::badChecksum: return "badchecksum";
    case Fault::garbage: return "garbage";
    case Fault::silentMidLog: return "silentmidlog";
  }
  return "none";
}

std::optional<std::uint8_t> ParseBusAddress(std::string_view text) {
  // A single lower-case letter stands for its own character code and is checked before the digit
  // rules.
  if (text.size() == 1 && text[0] >= 'a' && text[0] <= 'z') return static_cast<std::uint8_t>(text[0]);
  // Up to three digits keep the sum small. For example, "7" gives 7, while "0", "256" and "0x1"
  // are rejected.
  if (text.empty() || text.size() > 3) return std::nullopt;
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  // The master address and the any-device address are refused even within 1..255.
  if (number < 1 || number > 255 || number == linkcommon::qlx::kMasterAddress ||
      number == linkcommon::qlx::kAnyDevice)
    return std::nullopt;
  return static_cast<std::uint8_t>(number);
}

SimConfig ParseConfig(const std::string& jsonText) {
  json document;
  try {
    document = json::parse(jsonText);
  } catch (const json::parse_error& error) {
    // Parse errors become ConfigError, so callers catch one type.
    throw ConfigError(std::string("not valid JSON: ") + error.what());
  }
  ObjectReader reader(document, "");
  SimConfig config;
  // Network gateways alone are a complete configuration; without them a bus is needed.
  const json* gateways = reader.Find("gateways");
  if (gateways) {
    if (!gateways->is_array()) ObjectReader::Fail("gateways", "expected a list");
    // A gateway's endpoint is its host and port, which must be unique across all gateways.
    std::set<std::pair<std::string, int>> endpoints;
    for (std::size_t i = 0; i < gateways->size(); ++i) {
      config.gateways.push_back(ReadGateway((*gateways)[i], Indexed("gateways", i)));
      if (!endpoints.insert({config.gateways.back().host, config.gateways.back().port}).second)
        ObjectReader::Fail(Indexed("gateways", i) + ".listen", "the address is configured twice");
    }
  }
  static const json kNoBuses = json::array();
  // Buses may be left out only when a gateways key is present; otherwise RequireArray demands them
  // and marks the key as used.
  const json& buses = gateways && !document.contains("buses") ? kNoBuses : RequireArray(reader, "buses");
  // Example: "gateways": [] with no buses gives two empty lists and fails here, naming buses.
  if (buses.empty() && config.gateways.empty())
    ObjectReader::Fail("buses", "the list is empty; configure at least one bus");
  std::set<int> comPorts;
  for (std::size_t i = 0; i < buses.size(); ++i) {
    config.buses.push_back(ReadBus(buses[i], Indexed("buses", i)));
    // Each COM number may be configured only once across all buses.
    if (!comPorts.insert(config.buses.back().com).second)
      ObjectReader::Fail(Indexed("buses", i) + ".com",
                         "COM" + std::to_string(config.buses.back().com) + " is configured twice");
  }
  reader.Finish();
  return config;
}

SimConfig LoadConfig(const std::string& path) {
  std::error_code ignored;
  // Checked before opening, because a folder may open as a stream. A failing status check is
  // ignored and left to the open attempt.
  if (std::filesystem::is_directory(path, ignored)) throw ConfigError(path + ": is a folder, not a file");
  std::ifstream file(path, std::ios::binary);
  if (!file) throw ConfigError(path + ": cannot be read");
  std::ostringstream text;
  text << file.rdbuf();
  // bad() reports a read failure after the copy; eof alone is the normal end.
  if (file.bad()) throw ConfigError(path + ": cannot be read");
  try {
    return ParseConfig(text.str());
  } catch (const ConfigError& error) {
    // Every message gets the file path in front, for example config.json: buses[0].com: COM1 is
    // configured twice.
    throw ConfigError(path + ": " + error.what());
  }
}

}  // namespace quorta::sim
