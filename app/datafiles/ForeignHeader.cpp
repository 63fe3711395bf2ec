// Header readers of the foreign kinds of data file: the sibling program's
// files (keyword lines in several languages, then a column line starting with
// "Time") and the logging units' CSV files (one '*'-separated description
// line with the column header).
#include "datafiles/FileHandling.h"

#include "linkcommon/Cp1252.h"
#include "datafiles/DataLine.h"
#include "datafiles/HeaderRecord.h"
#include "platform/NumberText.h"
#include "devices/OldDevice.h"
#include "devices/DeviceList.h"
#include "devices/DmbDevice.h"
#include "devices/QlxDevice.h"
#include "linkcommon/LinkText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace quorta::inline core {
namespace {

// The keywords of the sibling program's header lines, each in its language
// variants; a keyword is present when a variant followed by ':' occurs.
const std::array<std::vector<std::string_view>, 9> kTembicKeywords = {{
    {"Modell", "Model", "Modèle", "ModellXXX"},
    {"Firmware", "FirmwareXXX"},
    {"SerNr", "SerNo", "N° série", "SerNrXXX"},
    {"SensNr", "SensNo", "N° cellule", "SensNrXXX"},
    {"Kaldatum", "Kalibrierdatum", "Calibration date", "date d'étalonnage", "calibration dateXXX"},
    {"Messstelle", "Measuring point", "point de mesure", "measuring pointXXX"},
    {"Start", "StartXXX"},
    {"Ende", "End", "Fin", "EndeXXX"},
    {"Kommentar", "Comment", "Commentaire", "KommentarXXX"},
}};

enum TTembicKeyword { tkModel, tkFirmware, tkSerial, tkSensor, tkCalibration, tkMeasPoint, tkStart, tkEnd, tkComment };

// Where a keyword variant was found in a line; Begin keeps npos until one is found, and ValueBegin
// is set only together with Begin.
struct TKeywordPlace {
  std::size_t Begin = std::string_view::npos;  // where the variant starts
  std::size_t ValueBegin = 0;                   // after its ':'
  bool Found() const { return Begin != std::string_view::npos; }
};

// Tries every language variant of the keyword and keeps the earliest match at or after `from`. For
// "Model: X  Firmware: 1.2" with tkModel the result is Begin 0 and ValueBegin 6, which is just
// past "Model:".
TKeywordPlace FindKeyword(std::string_view line, int keyword, std::size_t from = 0) {
  TKeywordPlace best;
  for (const std::string_view variant : kTembicKeywords[static_cast<std::size_t>(keyword)]) {
    const std::string pattern = std::string(variant) + ':';
    // The ':' is part of the pattern, so a keyword that appears inside a value without a colon
    // after it is not matched.
    const std::size_t at = line.find(pattern, from);
    if (at != std::string_view::npos && (!best.Found() || at < best.Begin)) {
      best.Begin = at;
      best.ValueBegin = at + pattern.size();
    }
  }
  return best;
}

// The text after the keyword up to the next TAB, trimmed.
std::string ValueUpToTab(std::string_view line, const TKeywordPlace& place) {
  // With no TAB in the value, find returns npos and substr keeps the whole rest of the line.
  std::string_view value = line.substr(place.ValueBegin);
  value = value.substr(0, value.find('\t'));
  return std::string(linkcommon::Trim(value));
}

// "date / time" (or "date/time") after the keyword.
TDateTime ReadTembicDateTime(std::string_view value) {
  value = linkcommon::Trim(value);
  // " / " is preferred. Only without it does the last single '/' split date from time, so a date
  // that has slashes of its own keeps them. For example "D / T" becomes "D T".
  std::size_t slash = value.find(" / ");
  std::size_t skip = 3;
  if (slash == std::string_view::npos) {
    slash = value.rfind('/');
    skip = 1;
  }
  // Text with no slash at all goes to the parser unchanged.
  if (slash == std::string_view::npos) return ParseDateTimeText(value);
  std::string text(linkcommon::Trim(value.substr(0, slash)));
  text += ' ';
  text += linkcommon::Trim(value.substr(slash + skip));
  return ParseDateTimeText(text);
}

// A channel row of the model table: name#unit#decimals#lower#upper#.
bool ReadOldDeviceRow(std::string_view row, THeaderChannel& channel) {
  // A row needs five '#'-terminated fields. If a '#' is missing, the row is rejected and the
  // caller falls back to the column header and the data range.
  std::array<std::string_view, 5> parts;
  for (auto& part : parts) {
    const std::size_t hash = row.find('#');
    if (hash == std::string_view::npos) return false;
    part = row.substr(0, hash);
    row.remove_prefix(hash + 1);
  }
  channel.Name = std::string(parts[0]);
  channel.Unit = std::string(parts[1]);
  channel.Decimals = static_cast<int>(ParseIntegerText(parts[2]).value_or(0));
  // Stored ranges are integers scaled by 10^Decimals, with the exponent clamped to 0..9. For
  // example, Decimals 2 and a lower field of "-500" give -5.00. MakeChannel multiplies by the same
  // factor again.
  const double divisor = std::pow(10.0, std::clamp(channel.Decimals, 0, 9));
  channel.Lower = ParseNumberText(parts[3]).value_or(0) / divisor;
  channel.Upper = ParseNumberText(parts[4]).value_or(0) / divisor;
  return true;
}

// The range of a column's readable values, widened by a tenth of each end's
// size so that the values lie inside it (also for negative values).
void RangeOfColumn(const TFileLines& lines, std::size_t firstLine, std::size_t column, double& lower,
                   double& upper) {
  // The sentinels start inverted, so if no line gives a value, minimum > maximum afterwards.
  double minimum = std::numeric_limits<double>::max();
  double maximum = std::numeric_limits<double>::lowest();
  for (std::size_t j = firstLine; j < lines.Count(); ++j) {
    TFieldCursor fields(lines.Line(j), '\t', '\t');
    std::string_view field;
    std::size_t taken = 0;
    // Reads fields up to and including index `column`. `taken` only passes `column` when the line
    // has that many fields.
    for (; taken <= column && !fields.AtEnd(); ++taken) field = fields.Next();
    if (taken <= column) continue;  // the line has no such column
    const double value = ReadValueField(field);
    // Fields that read as -1 are left out of the range.
    if (value == -1) continue;
    minimum = std::min(minimum, value);
    maximum = std::max(maximum, value);
  }
  // A column with no usable value gets the range 0..0.
  if (minimum > maximum) {
    lower = 0;
    upper = 0;
    return;
  }
  // For example, a minimum of -5 and a maximum of 20 give -5.5..22. An end at 0 stays at 0.
  lower = minimum - std::fabs(minimum) * 0.1;
  upper = maximum + std::fabs(maximum) * 0.1;
}

// Items are trimmed and converted to UTF-8.
std::vector<std::string> SplitList(std::string_view text, char separator) {
  std::vector<std::string> items;
  TFieldCursor cursor(text, separator, separator);
  while (!cursor.AtEnd()) items.push_back(linkcommon::AnyTextToUtf8(linkcommon::Trim(cursor.Next())));
  // Only the last item is dropped when it is empty, which handles a list that ends with its
  // separator. Empty items in the middle are kept, so the positions of parallel lists stay
  // matched.
  if (!items.empty() && items.back().empty()) items.pop_back();
  return items;
}

}  // namespace

// Collects keyword values from the lines up to the column line that starts with "Time", then
// builds a single fieldbus device. Returns 0 on success and 1 if the name, the column count, the
// model lookup or the record check fails.
int TQuorta_Datafile::ReadTembicHeader(TFileDataRec& rec, TDeviceList& devices, const TFileLines& lines) const {
  // FileKind is the first two lines, trimmed and joined with a space.
  rec.FileKind = linkcommon::AnyTextToUtf8(linkcommon::Trim(lines.Line(0))) + " " + linkcommon::AnyTextToUtf8(linkcommon::Trim(lines.Line(1)));
  rec.HasTimeStamps = true;
  rec.HasStates = false;
  rec.HasMinMaxValues = false;
  rec.TimeStampHasDate = true;

  std::string model, firmware, name, serial, sensorNumber, calibration, measPoint;
  int columnCount = -1;
  std::vector<std::string_view> columnNames;
  for (std::size_t j = 0; j < lines.Count(); ++j) {
    const std::string_view raw = lines.Line(j);
    if (raw.starts_with("Time")) {
      // The number of TABs is the number of value columns after the Time column. That is why the
      // column names and data fields are later indexed with i + 1.
      columnCount = static_cast<int>(std::count(raw.begin(), raw.end(), '\t'));
      columnNames = SplitHeaderLine(raw);
      rec.FirstDataLine = static_cast<std::int32_t>(j + 1);
      // Every line after the column line counts as a record here. LoadLines later drops lines that
      // do not qualify.
      rec.RecordCount = static_cast<std::int32_t>(lines.Count() - (j + 1));
      break;
    }
    // Raw lines are converted to UTF-8 before matching, so keyword variants with accented letters
    // can match.
    const std::string line = linkcommon::AnyTextToUtf8(raw);
    // The keywords form an else-if chain, so each line gives at most one keyword, checked in table
    // order. A Model line is searched further only for Firmware, and a serial line only for the
    // sensor number.
    if (const TKeywordPlace place = FindKeyword(line, tkModel); place.Found()) {
      const TKeywordPlace firmwarePlace = FindKeyword(line, tkFirmware, place.ValueBegin);
      if (firmwarePlace.Found()) {
        model = std::string(linkcommon::Trim(std::string_view(line).substr(place.ValueBegin,
                                                                    firmwarePlace.Begin - place.ValueBegin)));
        firmware = std::string(linkcommon::Trim(std::string_view(line).substr(firmwarePlace.ValueBegin)));
      } else {
        model = std::string(linkcommon::Trim(std::string_view(line).substr(place.ValueBegin)));
        firmware.clear();
      }
      // A firmware text that starts with a digit gets a "V" prefix, so "1.2" becomes "V1.2".
      if (!firmware.empty() && firmware.front() >= '0' && firmware.front() <= '9') firmware = "V" + firmware;
      name = UpperAscii(model) + " " + firmware;
    } else if (const TKeywordPlace serialPlace = FindKeyword(line, tkSerial); serialPlace.Found()) {
      serial = ValueUpToTab(line, serialPlace);
      if (const TKeywordPlace sensorPlace = FindKeyword(line, tkSensor); sensorPlace.Found()) {
        sensorNumber = ValueUpToTab(line, sensorPlace);
      }
    } else if (const TKeywordPlace calibrationPlace = FindKeyword(line, tkCalibration); calibrationPlace.Found()) {
      calibration = ValueUpToTab(line, calibrationPlace);
    } else if (const TKeywordPlace pointPlace = FindKeyword(line, tkMeasPoint); pointPlace.Found()) {
      measPoint = ValueUpToTab(line, pointPlace);
    } else if (const TKeywordPlace startPlace = FindKeyword(line, tkStart); startPlace.Found()) {
      rec.StartTime = ReadTembicDateTime(std::string_view(line).substr(startPlace.ValueBegin));
    } else if (const TKeywordPlace endPlace = FindKeyword(line, tkEnd); endPlace.Found()) {
      rec.EndTime = ReadTembicDateTime(std::string_view(line).substr(endPlace.ValueBegin));
    } else if (const TKeywordPlace commentPlace = FindKeyword(line, tkComment); commentPlace.Found()) {
      rec.Comment = CleanComment(linkcommon::Trim(std::string_view(line).substr(commentPlace.ValueBegin)));
      rec.SavedComment = rec.Comment;
    }
  }
  // A missing "Time" line leaves columnCount at -1 and fails here, as does any count outside
  // 5..10. A name made only of the trailing space left by an empty firmware also counts as empty.
  if (linkcommon::Trim(name).empty() || columnCount < 5 || columnCount > 10) return 1;
  const TOldDeviceResult modelEntry = BuildOldDevice(omCounts, name);
  if (modelEntry.Error != odOk) return 1;

  std::vector<THeaderChannel> channels;
  for (int i = 0; i < columnCount; ++i) {
    THeaderChannel channel;
    // A channel takes name, unit, decimals and range from the model table when the table has a row
    // for it and the row parses. Otherwise the channel is built from the file itself.
    const bool fromModel = i < modelEntry.Device.ChannelCount &&
                           ReadOldDeviceRow(modelEntry.Device.Rows[static_cast<std::size_t>(i)], channel);
    if (!fromModel) {
      channel = THeaderChannel{};
      channel.Name = HeaderText(columnNames, static_cast<std::size_t>(i) + 1);
      // A column with no header text gets a 1-based default name, for example "Analog 3" for i =
      // 2.
      if (channel.Name.empty()) channel.Name = "Analog " + std::to_string(i + 1);
      RangeOfColumn(lines, static_cast<std::size_t>(rec.FirstDataLine), static_cast<std::size_t>(i) + 1,
                    channel.Lower, channel.Upper);
    }
    channels.push_back(std::move(channel));
  }
  TDMBGeneralSensorInfoRec record = MakeDmbRecord(serial, channels);
  record.Header.Model = model;
  record.Header.Firmware = firmware;
  record.Header.CalibrateDate = calibration;
  record.Header.Text6 = sensorNumber;
  // A record that CheckDMBFullInfo does not accept adds no device.
  if (CheckDMBFullInfo(record) != fiValid) return 1;
  auto device = std::make_unique<TDMBDevice>(0, record, name, 9600, 0);
  device->SetMeasPoint(measPoint);
  // MeasPoints is a TAB-terminated list with one entry per device, and this file has one device.
  rec.MeasPoints = measPoint + '\t';
  rec.SavedMeasPoints = rec.MeasPoints;
  devices.Add(std::move(device));
  return 0;
}

int TQuorta_Datafile::ReadDudHeader(TFileDataRec& rec, TDeviceList& devices, const TFileLines& lines) const {
  if (lines.Empty()) return 1;
  std::string first(lines.Line(0));
  constexpr std::string_view kColumns = "Record,Date,UTC Time,";
  if (const std::size_t at = first.find(kColumns); at != std::string::npos) {
    // The comma after "UTC Time" becomes a '*'. This puts the column header in a field of its own,
    // so the '*' fields after it keep their positions.
    first[at + kColumns.size() - 1] = '*';
  }
  // Ten separators give the eleven fields read below. With fewer, the header is rejected before
  // any field is used.
  if (std::count(first.begin(), first.end(), '*') < 10) return 1;
  std::array<std::string_view, 11> f;
  TFieldCursor cursor(first, '*', '*');
  for (auto& field : f) field = cursor.Next();

  // The device name is field 4, a space, then field 1. Each part is trimmed, and so is the result,
  // so two empty parts give an empty name.
  const std::string name = std::string(linkcommon::Trim(linkcommon::AnyTextToUtf8(linkcommon::Trim(f[4])) + " " +
                                                 linkcommon::AnyTextToUtf8(linkcommon::Trim(f[1]))));
  const std::string_view start = linkcommon::Trim(f[2]);
  const std::size_t comma = start.find(',');
  TDateTimeFieldReader dates(CurrentYear());
  // A start field of "date,time" is split at its first comma. Without a comma, the whole field is
  // read as the date with an empty time.
  rec.StartTime = comma == std::string_view::npos ? dates.ReadSlashed(start, "")
                                                  : dates.ReadSlashed(start.substr(0, comma), start.substr(comma + 1));
  // The interval field is in seconds and is stored in milliseconds. Negative values become 0, so
  // "0.5" gives 500.
  rec.Interval = std::max(ReadNumberText(linkcommon::Trim(f[3])), 0.0) * 1000.0;

  // Fields 7, 8 and 9 are parallel lists separated by ';': hidden flags, channel names and units.
  // The names list sets the number of channels.
  const std::vector<std::string> hiddenFlags = SplitList(f[7], ';');
  const std::vector<std::string> names = SplitList(f[8], ';');
  const std::vector<std::string> units = SplitList(f[9], ';');
  std::string mask;
  std::vector<THeaderChannel> channels;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool hidden = i < hiddenFlags.size() && hiddenFlags[i] == "1";
    // The mask gets one TAB-terminated flag for every named channel, hidden ones included. It is
    // given to the device as its settings text.
    mask += hidden ? "1\t" : "0\t";
    // A hidden channel is left out of the device's channel list.
    if (hidden) continue;
    THeaderChannel channel;
    channel.Name = names[i];
    channel.Unit = i < units.size() ? units[i] : std::string();
    // The header carries no ranges, so each shown channel gets 0..100.
    channel.Lower = 0;
    channel.Upper = 100;
    channels.push_back(std::move(channel));
  }
  if (name.empty()) return 1;
  const TQLXGeneralSensorInfoRec record = MakeQlxRecord(linkcommon::Trim(f[5]), channels);
  if (CheckQLXFullInfo(record) != fiValid) return 1;
  auto device = std::make_unique<TQLXDevice>(1, record, name, 9600, '+');
  const std::string measPoint = linkcommon::AnyTextToUtf8(linkcommon::Trim(f[6]));
  device->SetMeasPoint(measPoint);
  device->SetSettingsText(mask);
  rec.MeasPoints = measPoint + '\t';
  rec.SavedMeasPoints = rec.MeasPoints;
  rec.FirstDataLine = 1;
  // Every line after the description line counts as a record. LoadLines drops lines that do not
  // qualify.
  rec.RecordCount = static_cast<std::int32_t>(lines.Count() - 1);
  devices.Add(std::move(device));
  return 0;
}

}  // namespace quorta::core
