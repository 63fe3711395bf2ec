/*
 * Turns a device's full-info text into a QLX or fieldbus sensor record, grades it and writes it to
 * an INI section. The Parse functions run the chain. SplitFullInfo takes off the identity line,
 * the Read function walks the rest with a TFieldReader in a fixed field order, and the Check
 * function turns the reader's first defect and the channel contents into a TFullInfoCheck code.
 * The reader keeps its position and its first defect as it goes, so fields must be read in the
 * order the text holds them. Reading and writing cover only the channels that UsedQlxChannels or
 * UsedDmbChannels allow.
 */
#include "devices/SensorInfo.h"

#include "linkcommon/Cp1252.h"
#include "platform/IniFile.h"
#include "linkcommon/LinkText.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace quorta::inline devices {
namespace {

// Reads a full-info text field by field. Only the carriage return separates
// fields here: the byte 182 that request texts may use instead is a UTF-8
// continuation byte ("ö" is C3 B6) and must not split names.
class TFieldReader {
 public:
  // The view is not copied, so the text must outlive the reader.
  explicit TFieldReader(std::string_view text) : rest_(text) {}

  TInfoTextDefect Defect() const { return defect_; }

  // The next field, trimmed; a final field without a carriage return does not
  // count. Missing fields read as empty and mark the text truncated.
  std::string_view Next() {
    const auto end = rest_.find(linkcommon::kFieldSeparator);
    // A field ends at the next carriage return. Without one, the rest is a cut-off field and is
    // dropped with the rest of the text, so every later Next also returns empty.
    if (end == std::string_view::npos) {
      Note(TInfoTextDefect::Truncated);
      rest_ = {};
      return {};
    }
    const std::string_view field = linkcommon::Trim(rest_.substr(0, end));
    // Skips the separator as well, so the next search starts at the following field.
    rest_.remove_prefix(end + 1);
    return field;
  }

  // Drops one field without requiring it.
  void SkipOptional() {
    const auto end = rest_.find(linkcommon::kFieldSeparator);
    // Unlike Next, a missing separator just empties the rest and notes no defect.
    rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
  }

  // Turns Windows-1252 or UTF-8 input into UTF-8, so the record always holds UTF-8.
  std::string Text() { return linkcommon::AnyTextToUtf8(Next()); }

  std::int64_t Int64() {
    const std::string_view field = Next();
    const auto value = linkcommon::ParseInt64(field);
    // A missing field has already been noted as Truncated in Next, so NotANumber is kept only when
    // the field was there but unreadable.
    if (!value) Note(TInfoTextDefect::NotANumber);
    return value.value_or(0);
  }

  std::int32_t Int32() {
    const std::string_view field = Next();
    const auto value = linkcommon::ParseInt32(field);
    if (!value) Note(TInfoTextDefect::NotANumber);
    return value.value_or(0);
  }

  // Keeps the low 8 bits of the 64-bit reading: "258" gives 2 and "-1" gives 255.
  std::int32_t Byte() { return static_cast<std::uint8_t>(Int64() & 0xFF); }
  // Keeps the low 32 bits: "-1" gives 4294967295, so a mask sent as a signed number comes back as
  // the same bit set.
  std::uint32_t Low32() { return static_cast<std::uint32_t>(Int64() & 0xFFFFFFFF); }

  // A decimal fraction with '.' or ','; 0 when unreadable (not a defect:
  // fieldbus limits come from device parameters and may be empty).
  double Real() { return ParseNumberText(Next()).value_or(0.0); }

 private:
  // The first defect is the one reported (a missing field is truncation, not
  // a non-number).
  void Note(TInfoTextDefect defect) {
    if (defect_ == TInfoTextDefect::None) defect_ = defect;
  }

  std::string_view rest_;
  TInfoTextDefect defect_ = TInfoTextDefect::None;
};

std::size_t CountSeparators(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), linkcommon::kFieldSeparator));
}

// Fewer separators than this and the header cannot be there at all.
constexpr std::size_t kMinHeaderSeparators = 11;

// Gives repeated names (ignoring case) "_1", "_2", ... in channel order.
// Empty names stay empty so that the checker still refuses them.
template <std::size_t N>
void MakeNamesUnique(std::array<TChannelInfoRec, N>& channels, int count) {
  // Marks channels whose group has been handled, so each group of equal names is renamed once,
  // starting from its first member.
  std::vector<bool> done(static_cast<std::size_t>(count), false);
  for (int i = 0; i < count; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    if (done[ui] || channels[ui].chName.empty()) continue;
    std::vector<std::size_t> same;
    // Starts at i, so the channel itself is the first of its group and gets "_1".
    for (int j = i; j < count; ++j) {
      const auto uj = static_cast<std::size_t>(j);
      if (!done[uj] && linkcommon::EqualsIgnoringCase(channels[uj].chName, channels[ui].chName)) same.push_back(uj);
    }
    for (std::size_t k = 0; k < same.size(); ++k) {
      done[same[k]] = true;
      // Only groups of two or more get suffixes. For example, "Temp", "Flow", "temp" become
      // "Temp_1", "Flow", "temp_2", and each name keeps its own case.
      if (same.size() >= 2) channels[same[k]].chName += "_" + std::to_string(k + 1);
    }
  }
}

void CopyDefinitionToEdits(TChannelInfoRec& channel) {
  // The editable copy starts equal to what the text defined for the channel.
  channel.EditName = channel.chName;
  channel.EditUnit = channel.chUnit;
  channel.EditLowerRange = channel.LowerRange;
  channel.EditUpperRange = channel.UpperRange;
}

void WriteChannel(TIniFile& ini, std::string_view section, int n, const TChannelInfoRec& channel) {
  // Channel keys carry the channel index from 0, so the first channel's name is stored as
  // "chName0".
  const std::string suffix = std::to_string(n);
  ini.WriteFloat(section, "LowerRange" + suffix, channel.LowerRange);
  ini.WriteFloat(section, "UpperRange" + suffix, channel.UpperRange);
  ini.WriteFloat(section, "LowerRawRange" + suffix, channel.LowerRawRange);
  ini.WriteFloat(section, "UpperRawRange" + suffix, channel.UpperRawRange);
  ini.WriteString(section, "chName" + suffix, channel.chName);
  ini.WriteString(section, "chUnit" + suffix, channel.chUnit);
  ini.WriteInteger(section, "Decimals" + suffix, channel.Decimals);
  ini.WriteInteger(section, "DataSize" + suffix, channel.DataSize);
}

}  // namespace

TFullInfoParts SplitFullInfo(std::string_view fullInfo) {
  const auto end = fullInfo.find(linkcommon::kFieldSeparator);
  // Without any carriage return the whole text is the identity and the rest is empty, which the
  // readers then report as Truncated.
  const std::string_view first = end == std::string_view::npos ? fullInfo : fullInfo.substr(0, end);
  const std::string_view rest = end == std::string_view::npos ? std::string_view{} : fullInfo.substr(end + 1);
  return {linkcommon::AnyTextToUtf8(linkcommon::Trim(first)), std::string(rest)};
}

int UsedQlxChannels(const TQLXSensorInfoRec& header) {
  // Outside 1..32 no channel is read or written; a count above 32 is refused by CheckQLXFullInfo
  // as fiBadChannelCount.
  return header.ChannelCount >= 1 && header.ChannelCount <= kMaxQlxChannels ? header.ChannelCount : 0;
}

int UsedDmbChannels(const TDMBSensorInfoRec& header) {
  return header.ChannelCount >= 1 && header.ChannelCount <= kMaxDmbChannels ? header.ChannelCount : 0;
}

TQLXGeneralSensorInfoRec ReadQLXFullInfo(std::string_view text) {
  TQLXGeneralSensorInfoRec rec;
  // A text with fewer than eleven separators returns the default record marked Truncated without
  // reading further. A longer text that still ends inside the header or a channel is caught by the
  // reader.
  if (CountSeparators(text) < kMinHeaderSeparators) {
    rec.Defect = TInfoTextDefect::Truncated;
    return rec;
  }
  TFieldReader fields(text);
  TQLXSensorInfoRec& h = rec.Header;
  // Each call consumes one field, so this order is the order of the text and cannot be rearranged.
  h.DeviceClass = fields.Byte();
  h.DeviceType = fields.Byte();
  h.DataVersion = fields.Byte();
  h.DataExtension = fields.Byte();
  h.MaterialNumber = fields.Low32();
  h.SerialNumber = fields.Low32();
  h.SerialAddition = fields.Text();
  h.MultipacketSize = fields.Byte();
  h.SupportedFeatures = fields.Byte();
  // Read as a byte, the count lands in 0..255 and is never negative.
  h.ChannelCount = fields.Byte();
  h.SupportedFeatures1 = fields.Byte();
  h.ActivityMask = fields.Low32();
  h.MinMask = fields.Low32();
  h.MaxMask = fields.Low32();

  const int count = UsedQlxChannels(h);
  for (int i = 0; i < count; ++i) {
    TChannelInfoRec& channel = rec.Channels[static_cast<std::size_t>(i)];
    channel.LowerRange = fields.Int32();
    channel.UpperRange = fields.Int32();
    // Raw ranges keep only 16 bits, so 70000 becomes 4464.
    channel.LowerRawRange = static_cast<std::int16_t>(fields.Int32());
    channel.UpperRawRange = static_cast<std::int16_t>(fields.Int32());
    channel.chName = fields.Text();
    channel.chUnit = fields.Text();
    channel.Decimals = fields.Byte();
    channel.DataSize = fields.Byte();
  }
  // Renaming runs after all channels are read so that later duplicates are seen, and before the
  // edit copies so that those carry the unique names.
  MakeNamesUnique(rec.Channels, count);
  for (int i = 0; i < count; ++i) CopyDefinitionToEdits(rec.Channels[static_cast<std::size_t>(i)]);
  // Taken last, so truncation inside the channel list is reported too.
  rec.Defect = fields.Defect();
  return rec;
}

TDMBGeneralSensorInfoRec ReadDMBFullInfo(std::string_view text) {
  TDMBGeneralSensorInfoRec rec;
  if (CountSeparators(text) < kMinHeaderSeparators) {
    rec.Defect = TInfoTextDefect::Truncated;
    return rec;
  }
  TFieldReader fields(text);
  TDMBSensorInfoRec& h = rec.Header;
  h.Model = fields.Text();
  h.Serie = fields.Text();
  h.Firmware = fields.Text();
  h.SerialNumber = fields.Text();
  h.CalibrateDate = fields.Text();
  h.Text6 = fields.Text();
  h.Text7 = fields.Text();
  h.LogsSupported = fields.Int32();
  // A plain Int32 here, so the count may be negative or above 10. UsedDmbChannels then reads no
  // channels, and CheckDMBFullInfo returns fiBadChannelCount.
  h.ChannelCount = fields.Int32();
  h.AnalogChannelCount = fields.Int32();
  h.Reserved = fields.Int32();

  const int count = UsedDmbChannels(h);
  for (int i = 0; i < count; ++i) {
    TChannelInfoRec& channel = rec.Channels[static_cast<std::size_t>(i)];
    channel.chName = fields.Text();
    channel.chUnit = fields.Text();
    channel.Decimals = fields.Byte();
    // Ranges are fractions. An unreadable one becomes 0 without a defect.
    channel.LowerRange = fields.Real();
    channel.UpperRange = fields.Real();
    // Each channel ends with a filler line; the last one may be cut off.
    fields.SkipOptional();
  }
  MakeNamesUnique(rec.Channels, count);
  for (int i = 0; i < count; ++i) CopyDefinitionToEdits(rec.Channels[static_cast<std::size_t>(i)]);
  rec.Defect = fields.Defect();
  return rec;
}

namespace {
template <std::size_t N>
int CheckChannels(const std::array<TChannelInfoRec, N>& channels, int count) {
  // All names are checked before any range, so a nameless channel is reported even when an earlier
  // channel has an inverted range.
  for (int i = 0; i < count; ++i) {
    if (channels[static_cast<std::size_t>(i)].chName.empty()) return fiNamelessChannel;
  }
  for (int i = 0; i < count; ++i) {
    const TChannelInfoRec& channel = channels[static_cast<std::size_t>(i)];
    if (channel.LowerRange > channel.UpperRange) return fiInvertedRange;
  }
  return fiValid;
}

int DefectCode(TInfoTextDefect defect) {
  switch (defect) {
    case TInfoTextDefect::Truncated: return fiTruncated;
    case TInfoTextDefect::NotANumber: return fiNotANumber;
    case TInfoTextDefect::None: break;
  }
  return fiValid;
}
}  // namespace

int CheckQLXFullInfo(const TQLXGeneralSensorInfoRec& rec) {
  const TQLXSensorInfoRec& h = rec.Header;
  // Checked first because CheckChannels indexes the array up to ChannelCount, which must therefore
  // be within 32 beforehand.
  if (h.ChannelCount < 0 || h.ChannelCount > kMaxQlxChannels) return fiBadChannelCount;
  // Text defects come before channel contents, and the device class comes last: a truncated text
  // whose DeviceClass is not 2 reports fiTruncated, not fiNoSmartSensor.
  if (const int code = DefectCode(rec.Defect); code != fiValid) return code;
  if (const int code = CheckChannels(rec.Channels, h.ChannelCount); code != fiValid) return code;
  if (h.DeviceClass != 2) return fiNoSmartSensor;
  return fiValid;
}

int CheckDMBFullInfo(const TDMBGeneralSensorInfoRec& rec) {
  const TDMBSensorInfoRec& h = rec.Header;
  // Same order as for QLX, without the device class check.
  if (h.ChannelCount < 0 || h.ChannelCount > kMaxDmbChannels) return fiBadChannelCount;
  if (const int code = DefectCode(rec.Defect); code != fiValid) return code;
  return CheckChannels(rec.Channels, h.ChannelCount);
}

void WriteQLXSensorInfo(TIniFile& ini, std::string_view section, const TQLXGeneralSensorInfoRec& rec) {
  const TQLXSensorInfoRec& h = rec.Header;
  ini.WriteInteger(section, "DeviceClass", h.DeviceClass);
  ini.WriteInteger(section, "DeviceType", h.DeviceType);
  ini.WriteInteger(section, "DataVersion", h.DataVersion);
  ini.WriteInteger(section, "DataExtension", h.DataExtension);
  ini.WriteInteger(section, "MaterialNumber", h.MaterialNumber);
  ini.WriteInteger(section, "SerialNumber", h.SerialNumber);
  ini.WriteString(section, "SerialAddition", h.SerialAddition);
  ini.WriteInteger(section, "MultipacketSize", h.MultipacketSize);
  ini.WriteInteger(section, "SupportedFeatures", h.SupportedFeatures);
  ini.WriteInteger(section, "ChannelCount", h.ChannelCount);
  ini.WriteInteger(section, "SupportedFeatures1", h.SupportedFeatures1);
  // The masks are bit sets; stored as the signed 32-bit numbers they are on the wire.
  ini.WriteInteger(section, "ActivityMask", static_cast<std::int32_t>(h.ActivityMask));
  ini.WriteInteger(section, "MinMask", static_cast<std::int32_t>(h.MinMask));
  ini.WriteInteger(section, "MaxMask", static_cast<std::int32_t>(h.MaxMask));
  const int count = UsedQlxChannels(h);
  // Only the channels in use are written; later slots leave no keys.
  for (int n = 0; n < count; ++n) WriteChannel(ini, section, n, rec.Channels[static_cast<std::size_t>(n)]);
}

void WriteDMBSensorInfo(TIniFile& ini, std::string_view section, const TDMBGeneralSensorInfoRec& rec) {
  const TDMBSensorInfoRec& h = rec.Header;
  ini.WriteString(section, "Model", h.Model);
  ini.WriteString(section, "Serie", h.Serie);
  ini.WriteString(section, "Firmware", h.Firmware);
  ini.WriteString(section, "SerialNumber", h.SerialNumber);
  ini.WriteString(section, "CalibrateDate", h.CalibrateDate);
  ini.WriteInteger(section, "LogsSupported", h.LogsSupported);
  ini.WriteInteger(section, "ChannelCount", h.ChannelCount);
  ini.WriteInteger(section, "AnalogChannelCount", h.AnalogChannelCount);
  ini.WriteInteger(section, "Reserved", h.Reserved);
  const int count = UsedDmbChannels(h);
  for (int n = 0; n < count; ++n) WriteChannel(ini, section, n, rec.Channels[static_cast<std::size_t>(n)]);
}

}  // namespace quorta::devices

namespace quorta::inline devices {

TQLXFullInfo ParseQLXFullInfo(std::string_view fullInfo) {
  // The identity line is split off first; the record and its check come from the rest only.
  TFullInfoParts parts = SplitFullInfo(fullInfo);
  TQLXFullInfo info;
  info.SensorID = std::move(parts.SensorID);
  info.Record = ReadQLXFullInfo(parts.Rest);
  info.Check = CheckQLXFullInfo(info.Record);
  return info;
}

TDMBFullInfo ParseDMBFullInfo(std::string_view fullInfo) {
  TFullInfoParts parts = SplitFullInfo(fullInfo);
  TDMBFullInfo info;
  info.SensorID = std::move(parts.SensorID);
  info.Record = ReadDMBFullInfo(parts.Rest);
  info.Check = CheckDMBFullInfo(info.Record);
  return info;
}

}  // namespace quorta::devices
