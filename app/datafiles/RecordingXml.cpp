/*
 * Reads a sensor log recording: a title, an XML header ending with the root's closing tag, a
 * Ctrl-Z byte, then binary blocks. ReadRecordingHeader checks that layout, parses the XML with
 * pugixml, walks its elements in document order, and fills the header and its channel
 * descriptions. ReadRecordingRows reads the header again, works out each block's offset from the
 * announced record count, keeps only the records that are present in full, and turns stamps and
 * raw integers into times and scaled values. Element and attribute names are found by
 * case-insensitive substring, so the first name that contains the wanted one is taken.
 */
#include "datafiles/RecordingXml.h"

#include "linkcommon/Cp1252.h"
#include "linkcommon/LinkText.h"
#include "platform/NumberText.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace quorta::inline core {
namespace {

// The identification record holds at most 32 channels; with the sub-time
// channel a header may announce one more.
constexpr int kMaxAnnouncedChannels = 33;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The wanted name occurs in the actual one, without regard to case.
bool NameMatches(std::string_view wanted, std::string_view actual) {
  if (wanted.size() > actual.size()) return false;
  // Tries each start position in `actual`; an empty wanted name matches any name.
  for (std::size_t at = 0; at + wanted.size() <= actual.size(); ++at) {
    bool same = true;
    for (std::size_t i = 0; i < wanted.size() && same; ++i) same = LowerAscii(wanted[i]) == LowerAscii(actual[at + i]);
    if (same) return true;
  }
  return false;
}

// The attribute readers of one element.
class TElement {
 public:
  explicit TElement(pugi::xml_node node) : node_(node) {}
  std::string_view Name() const { return node_.name(); }

  std::string_view Text(std::string_view name) const {
    for (const pugi::xml_attribute attribute : node_.attributes()) {
      // The first attribute whose name contains `name` wins, so asking for "LoRange" can also hit
      // "DeviceLoRange" if that attribute comes first.
      if (NameMatches(name, attribute.name())) return attribute.value();
    }
    return {};
  }
  std::string Utf8(std::string_view name) const { return linkcommon::AnyTextToUtf8(Text(name)); }
  int Int(std::string_view name) const {
    const auto value = ParseIntegerText(linkcommon::Trim(Text(name)));
    // A missing attribute, text that is not an integer and a value outside 32 bits all read as 0.
    if (!value || *value < INT32_MIN || *value > INT32_MAX) return 0;
    return static_cast<int>(*value);
  }
  // Only the value 1 counts as true; "true" or 2 read as false.
  bool Bool(std::string_view name) const { return Int(name) == 1; }
  // -1 when not a number.
  double Float(std::string_view name) const { return ReadNumberText(linkcommon::Trim(Text(name))); }

 private:
  pugi::xml_node node_;
};

// Every element of the document in the order its opening tags stand.
void CollectElements(pugi::xml_node node, std::vector<pugi::xml_node>& out) {
  // Depth first, each parent before its children; text, comments and other non-element nodes are
  // skipped.
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    out.push_back(child);
    CollectElements(child, out);
  }
}

// Carried between elements during the walk. The announced channel count decides whether later
// elements are read at all, and Sensors has one slot per announced channel so that gaps can be
// found at the end.
struct THeaderState {
  int Announced = 0;  // ChannelCount of GeneralParameters
  int SubTimeChannels = 0;
  bool SubTimeSeen = false;
  std::vector<std::optional<TRecordingChannel>> Sensors;  // by SensorNumber
};

void ReadGeneralParameters(const TElement& element, TRecordingHeader& header, THeaderState& state,
                           std::string& candidate) {
  // RecordCount is taken from every GeneralParameters element, but the flags and the interval only
  // when both counts are positive.
  header.RecordCount = element.Int("RecordCount");
  const int n = element.Int("ChannelCount");
  if (n > 0 && header.RecordCount > 0) {
    const std::string trimmed = linkcommon::TrimCopy(candidate);
    // The root's RecordingVersion, read earlier in document order, becomes the candidate id; an
    // empty one falls back to the default.
    candidate = trimmed.empty() ? std::string(kRecordingDefaultSensorId) : trimmed;
    state.Announced = n;
    header.HasMinMaxValues = element.Bool("HasMinMaxValues");
    header.HasStates = element.Bool("HasStates");
    header.HasTimeStamps = element.Bool("HasTimeStamps");
    header.HasSubTimes = element.Bool("HasSubTimes");
    header.Interval = SampleRateToInterval(element.Int("SampleRate"));
  }
  const std::string sensorId = linkcommon::TrimCopy(element.Utf8("SensorId"));
  // A SensorId of more than four characters replaces either of them.
  if (sensorId.size() > 4) candidate = sensorId;
}

void ReadSensor(const TElement& element, const TRecordingHeader& header, THeaderState& state) {
  const int k = element.Int("SensorNumber");
  // Sensor numbers outside the announced range are ignored.
  if (k < 0 || k >= state.Announced) return;
  if (header.HasSubTimes && k == 0) {
    // The sub-times are described by sensor 0; it counts once however often
    // it is listed.
    if (!state.SubTimeSeen) ++state.SubTimeChannels;
    state.SubTimeSeen = true;
    return;
  }
  TRecordingChannel channel;
  // Decimals outside 0..9 are clamped, so 12 becomes 9.
  channel.Decimals = std::clamp(element.Int("Decimals"), 0, 9);
  channel.DataSize = element.Bool("Has32BitSize") ? 4 : 2;
  channel.LowerRange = element.Float("DeviceLoRange");
  channel.UpperRange = element.Float("DeviceHiRange");
  channel.Unit = element.Utf8("MeasureUnit");
  std::string name = element.Utf8("CustomName");
  if (name.empty()) name = element.Utf8("DeviceName");
  // The name ends before its first comma and is trimmed; an empty result falls back to "Channel "
  // plus the number.
  name = linkcommon::TrimCopy(std::string_view(name).substr(0, name.find(',')));
  if (name.empty()) name = "Channel " + std::to_string(k);
  channel.Name = std::move(name);
  // A sensor listed twice keeps its last description.
  state.Sensors[static_cast<std::size_t>(k)] = std::move(channel);
}

// Little-endian reads. Signed16 sign-extends the low 16 bits, so a raw 0xFFFF becomes -1.
std::uint32_t Read16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t Read32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t Signed16(std::uint32_t raw) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(raw)); }
std::int32_t Signed32(std::uint32_t raw) { return static_cast<std::int32_t>(raw); }

}  // namespace

double SampleRateToInterval(int code) {
  // Codes index this table: code 5 gives 5 and code 17 gives 60000, and any code outside 0..17
  // gives 1000.
  static constexpr std::array<double, 18> kIntervals = {0.1, 0.2, 0.5, 1,   2,   5,    10,   20,    50,
                                                        100, 200, 500, 1000, 2000, 6000, 12000, 30000, 60000};
  // Code 12 is not a rate of its own: it reads as the default.
  if (code < 0 || code >= static_cast<int>(kIntervals.size()) || code == 12) return 1000;
  return kIntervals[static_cast<std::size_t>(code)];
}

TDateTime RecordingDateTime(std::string_view value) {
  value = linkcommon::Trim(value);
  // The fields sit at fixed places (year at 0, month at 5, day at 8, hour at 11, minute at 14,
  // second at 17). More than 20 characters are required, so at least two characters must follow
  // the seconds.
  if (value.size() <= 20) return 0;
  if (value[4] != '-' || value[7] != '-' || value[13] != ':' || value[16] != ':' ||
      (value[10] != 'T' && value[10] != 't'))
    return 0;
  const auto part = [&](std::size_t from, std::size_t count) {
    const auto number = ParseIntegerText(value.substr(from, count));
    // A field that is not a number reads as 0, and a date that cannot be encoded gives 0.
    return number && *number >= 0 && *number <= 9999 ? static_cast<int>(*number) : 0;
  };
  TDateTimeParts parts;
  parts.year = part(0, 4);
  parts.month = part(5, 2);
  parts.day = part(8, 2);
  parts.hour = part(11, 2);
  parts.minute = part(14, 2);
  parts.second = part(17, 2);
  return TryEncodeDateTime(parts).value_or(0);
}

bool ReadRecordingHeader(std::string_view bytes, TRecordingHeader& header, std::string& error) {
  // The header is reset first, so a failure leaves it only partly filled.
  header = TRecordingHeader{};
  // Either UTF-16 byte order mark is refused before the search for '<' could misread the text.
  if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
    error = "the file is UTF-16 text, not a sensor log recording";
    return false;
  }
  const std::size_t open = bytes.find('<');
  if (open == std::string_view::npos) {
    error = "the file holds no XML header";
    return false;
  }
  // The title stands before the header; a file that begins with its XML
  // has none.
  if (linkcommon::Trim(bytes.substr(0, open)).empty()) {
    error = "the file has no title line before its XML header";
    return false;
  }
  const std::string closing = "</" + std::string(kRecordingRootName) + ">";
  const std::size_t close = bytes.find(closing, open);
  if (close == std::string_view::npos) {
    error = "the XML header is not complete (no closing root tag)";
    return false;
  }
  const std::size_t headerEnd = close + closing.size();
  // The Ctrl-Z is searched for only after the header's end, so one inside the title or the XML
  // does not count; the data starts at the byte after it.
  const std::size_t marker = bytes.find('\x1A', headerEnd);
  if (marker == std::string_view::npos) {
    error = "the file has no data part (no Ctrl-Z after the XML header)";
    return false;
  }
  header.DataStart = marker + 1;

  const std::string_view xml = bytes.substr(open, headerEnd - open);
  // A zero byte inside the XML is taken as UTF-16 or binary content and refused.
  if (xml.find('\0') != std::string_view::npos) {
    error = "the XML header holds zero bytes (UTF-16 or binary data)";
    return false;
  }
  pugi::xml_document document;
  // Values as written: no entity decoding; line ends as they are.
  const unsigned flags = pugi::parse_default & ~pugi::parse_escapes & ~pugi::parse_eol;
  const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size(), flags, pugi::encoding_utf8);
  if (!parsed) {
    // The offset is counted from the file's start by adding the position of '<'.
    error = std::string("the XML header cannot be read: ") + parsed.description() + " at byte " +
            std::to_string(static_cast<long long>(open) + parsed.offset);
    return false;
  }

  std::vector<pugi::xml_node> elements;
  CollectElements(document, elements);
  std::string candidate;
  THeaderState state;
  // In document order, Descriptions, Time and Sensor elements count only after a GeneralParameters
  // element with a positive channel count; any that come earlier are skipped by the continue
  // below.
  for (const pugi::xml_node node : elements) {
    const TElement element(node);
    if (NameMatches(kRecordingRootName, element.Name())) candidate = element.Utf8("RecordingVersion");
    if (NameMatches("GeneralParameters", element.Name())) {
      ReadGeneralParameters(element, header, state, candidate);
      // Checked before the resize, so a very large announced count never sizes Sensors.
      if (state.Announced > kMaxAnnouncedChannels) {
        error = "the header announces " + std::to_string(state.Announced) + " channels; at most 32 are read";
        return false;
      }
      state.Sensors.resize(static_cast<std::size_t>(std::max(state.Announced, 0)));
    }
    if (state.Announced <= 0) continue;
    if (NameMatches("Descriptions", element.Name())) {
      header.Comment = element.Utf8("Comment");
      header.StartTime = RecordingDateTime(element.Text("StartTime"));
    }
    if (NameMatches("Time", element.Name())) {
      header.TimeStampHasDate = element.Bool("TimeStampHasDate");
      const int seconds = element.Int("LoRange");
      // Without dated stamps, a positive LoRange sets the start time and replaces a StartTime read
      // from an earlier Descriptions element.
      if (!header.TimeStampHasDate && seconds > 0) header.StartTime = DateTimeFromSecondsSince2000(seconds);
    }
    if (NameMatches("Sensor", element.Name())) ReadSensor(element, header, state);
  }
  if (state.Announced <= 0 || header.RecordCount <= 0) {
    error = "the header announces no records or no channels";
    return false;
  }
  header.SensorId = candidate;
  // With sub-times, sensor 0 was counted but not stored, so the value channels start at slot 1;
  // every slot from there on must have been described.
  const std::size_t first = static_cast<std::size_t>(state.SubTimeChannels);
  for (std::size_t k = first; k < state.Sensors.size(); ++k) {
    if (!state.Sensors[k]) {
      error = "channel " + std::to_string(k) + " is not described in the header";
      return false;
    }
    header.Channels.push_back(std::move(*state.Sensors[k]));
  }
  if (header.Channels.empty()) {
    error = "the header describes no value channel";
    return false;
  }
  return true;
}

bool ReadRecordingRows(std::string_view bytes, TDateTime dateBase, TRecordingRows& rows, std::string& error,
                       const TRecordingProgress& progress) {
  rows = TRecordingRows{};
  TRecordingHeader header;
  if (!ReadRecordingHeader(bytes, header, error)) return false;
  rows.Announced = header.RecordCount;
  const auto announced = static_cast<std::uint64_t>(header.RecordCount);
  // DataStart is at most bytes.size(), because the Ctrl-Z lies inside bytes.
  const std::uint64_t available = bytes.size() - header.DataStart;

  // Offsets of the blocks as the header announces them.
  std::uint64_t offset = 0;
  // The blocks follow one another: stamps at 4 bytes a record, states at 2, sub-times at 2 (only
  // with stamps), then each channel, three times its size per record when min/max values are
  // present.
  std::uint64_t stampsAt = 0, subTimesAt = 0;
  if (header.HasTimeStamps) {
    stampsAt = offset;
    offset += announced * 4;
  }
  if (header.HasStates) offset += announced * 2;
  const bool subTimes = header.HasTimeStamps && header.HasSubTimes;
  if (subTimes) {
    subTimesAt = offset;
    offset += announced * 2;
  }
  std::vector<std::uint64_t> channelAt;
  std::uint64_t lastAt = 0, lastSize = 2;
  for (const auto& channel : header.Channels) {
    const auto size = static_cast<std::uint64_t>(channel.DataSize);
    channelAt.push_back(offset);
    lastAt = offset;
    lastSize = size;
    offset += announced * size * (header.HasMinMaxValues ? 3 : 1);
  }
  // lastAt then points at the third part of the last channel's block.
  if (header.HasMinMaxValues) lastAt += announced * lastSize * 2;
  // A record is complete when its number in the last block is there; every
  // earlier block then holds it too.
  std::uint64_t complete = 0;
  // Example: 100 announced records, one 2-byte channel and nothing else, and 150 data bytes give
  // lastAt 0 and 75 complete records. Less data than lastAt gives no rows.
  if (available >= lastAt) complete = std::min(announced, (available - lastAt) / lastSize);

  const auto count = static_cast<std::size_t>(complete);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data() + header.DataStart);
  rows.Times.resize(count);
  rows.Values.assign(header.Channels.size(), TValueVector(count));
  // Progress is asked about every 2% of the records, but no more often than every 1024 records.
  const std::size_t step = std::max<std::size_t>(count / 50, 1024);
  // The times take one progress share and each channel one more; with two channels, channel 0 half
  // done reports 50.
  const std::size_t blocks = header.Channels.size() + 1;

  const double dayBase = std::floor(dateBase);
  std::uint32_t previousSecondOfDay = 0;
  double day = dayBase;
  for (std::size_t i = 0; i < count; ++i) {
    // A false answer stops the read, with rows partly filled.
    if (progress && i % step == 0 && !progress(static_cast<int>(100 * i / count / blocks))) return false;
    if (!header.HasTimeStamps) {
      rows.Times[i] = static_cast<double>(i + 1);
      continue;
    }
    const std::uint32_t stamp = Read32(data + stampsAt + i * 4);
    double time = 0;
    if (header.TimeStampHasDate) {
      time = DateTimeFromSecondsSince2000(stamp);
    } else {
      // Stamps without a date are seconds of a day added to dateBase's day. A second of day below
      // the previous one, say 5 after 86399, starts the next day.
      const std::uint32_t secondOfDay = stamp % 86400;
      if (i > 0 && secondOfDay < previousSecondOfDay) day += 1;
      previousSecondOfDay = secondOfDay;
      time = day + secondOfDay / 86400.0;
    }
    // Sub-times are signed thousandths of a second added to the time.
    if (subTimes) time += Signed16(Read16(data + subTimesAt + i * 2)) / 86400000.0;
    rows.Times[i] = time;
  }
  for (std::size_t c = 0; c < header.Channels.size(); ++c) {
    const TRecordingChannel& channel = header.Channels[c];
    // Raw integers are divided by ten to the power of the decimals, so 1234 with 2 decimals
    // becomes 12.34.
    const double scale = channel.Decimals > 0 ? std::pow(10.0, channel.Decimals) : 1.0;
    TValueVector& values = rows.Values[c];
    const unsigned char* block = data + channelAt[c];
    for (std::size_t i = 0; i < count; ++i) {
      if (progress && i % step == 0 && !progress(static_cast<int>(100 * ((c + 1) * count + i) / count / blocks)))
        return false;
      const double raw = channel.DataSize == 4 ? Signed32(Read32(block + i * 4)) : Signed16(Read16(block + i * 2));
      values[i] = channel.Decimals > 0 ? raw / scale : raw;
    }
  }
  // The final 100 is reported whatever the callback answers; with no complete records this is the
  // only report.
  if (progress) progress(100);
  return true;
}

}  // namespace quorta::core
