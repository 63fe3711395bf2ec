/*
 * Holds the page's measurement columns twice: times, indexes, comments and one value column per
 * channel. The stored columns are the data as loaded or measured, and the shown columns are what
 * the grid and the computed channels see. Assigning one to the other shares storage until a column
 * is changed. Loads fill the stored columns from own, foreign or XML recording files, and live
 * measurements write rows into preallocated storage. ShareStoredAsShown then makes the shown
 * columns match. ownProgress_ and aborted_ are atomics read and set across threads, and
 * LoadProgress combines them with the data view's fill progress. BindDevices must set devices_
 * before CreateFile, AppendRecord, RewriteFile or SaveFileAs can do anything but return 1.
 */
#include "datafiles/MeasDataHandler.h"

#include "datafiles/ComputedChannels.h"
#include "devices/AbstractDevice.h"
#include "linkcommon/LinkText.h"
#include "devices/Channel.h"
#include "linkcommon/Cp1252.h"
#include "datafiles/DataLine.h"
#include "datafiles/DataFileStream.h"
#include "datafiles/OwnRowsReader.h"
#include "datafiles/RecordingXml.h"
#include "platform/ArrayBlock.h"
#include "platform/HugePages.h"
#include "platform/NumberText.h"
#include "settings/ProgSettings.h"
#include "devices/DeviceList.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace quorta::inline core {
namespace {

// Rows between looks at the abort flag and progress updates.
constexpr std::size_t kRowStep = 4096;
// Rows a load allocates first, and the least it grows by.
constexpr std::size_t kFirstRows = 1024;

// An unreadable file gives no lines. Trailing empty lines are dropped, so a final CRLF does not
// add an empty setting line.
std::vector<std::string> ReadTextLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// `rows` elements in fresh storage of that size from the block, if one is
// given and has room, else on huge pages of their own where the system has
// them; numbers are left unwritten for the filling threads.
template <typename T>
void SizeForFill(TColumnVector<T>& storage, std::size_t rows, const std::shared_ptr<TArrayBlock>& block = nullptr) {
  // Swapping in a new vector bound to the block frees the old storage at once.
  TColumnVector<T>(TColumnAllocator<T>(block)).swap(storage);
  storage.reserve(rows);
  // The advice is given after reserve but before resize, so it covers the memory before the
  // filling threads first write to it. Storage that came from the block is left to the block.
  if (!block || !block->Holds(storage.data())) AdviseHugePages(storage.data(), rows * sizeof(T));
  storage.resize(rows);
}

// The block for `columns` arrays of `rows` doubles.
std::shared_ptr<TArrayBlock> BlockForColumns(std::size_t columns, std::size_t rows) {
  // Each column gets 64 spare bytes so it can start aligned. For example, 3 columns of 1000 rows
  // take 3 × (8000 + 64) = 24192 bytes.
  constexpr std::size_t kAlignment = 64;
  return std::make_shared<TArrayBlock>(columns * (rows * sizeof(double) + kAlignment));
}

// The first `rows` elements of storage sized for more; the memory goes back
// only when much of it is unused, as copying the rest costs more than a few
// spare rows.
template <typename T>
void TrimRows(TColumnVector<T>& storage, std::size_t rows) {
  const std::size_t spare = storage.size() - std::min(rows, storage.size());
  storage.resize(rows);
  // Memory is given back only when the spare part exceeds a sixteenth of the rows kept. For
  // example, with 1600 rows, 100 spare rows are kept and 101 are released.
  if (spare > rows / 16) storage.shrink_to_fit();
}

// Exactly `rows` elements in storage of exactly that size.
template <typename T>
void SetRowCount(TColumnVector<T>& storage, std::size_t rows) {
  // Growing reserves exactly `rows`, so the vector does not take its usual larger growth step.
  if (rows > storage.capacity()) storage.reserve(rows);
  storage.resize(rows);
  if (rows < storage.capacity()) storage.shrink_to_fit();
}

}  // namespace

std::string DeviceViewSettingLine(std::string_view sensorId, std::string_view serialText,
                                  const TDeviceViewSetting& setting) {
  std::string colors;
  // Each color is written as eight hex digits followed by a space, so the colors field keeps its
  // trailing space until it is read back and trimmed.
  for (const TColor color : setting.Colors) colors += fmt::format("{:08X} ", color);
  // The layout is sensor id, serial text, shown channels, colors and expanded flag, each ended by
  // '|'. DeviceViewSettingFields reads it back.
  return fmt::format("{}|{}|{}|{}|{}|", sensorId, serialText, setting.ShownChannels, colors,
                     setting.Expanded ? 1 : 0);
}

// Fields are split at '|' and trimmed. The trailing '|' yields a final empty field, so "A|B|"
// gives three fields.
std::vector<std::string> DeviceViewSettingFields(std::string_view line) {
  std::vector<std::string> fields;
  while (true) {
    const std::size_t bar = line.find('|');
    fields.emplace_back(linkcommon::Trim(line.substr(0, bar)));
    if (bar == std::string_view::npos) return fields;
    line.remove_prefix(bar + 1);
  }
}

bool IsDeviceViewSettingLineOf(std::string_view line, const TAbstractDevice& device) {
  const std::vector<std::string> fields = DeviceViewSettingFields(line);
  // A line belongs to a device when its first two fields match the device's sensor id and serial
  // text without regard to case. Lines with fewer than two fields match no device.
  return fields.size() >= 2 && linkcommon::EqualsIgnoringCase(fields[0], linkcommon::Trim(device.GetSensorID())) &&
         linkcommon::EqualsIgnoringCase(fields[1], linkcommon::Trim(device.GetSerialText()));
}

TMeasDataHandler::TMeasDataHandler(TProgSettings& settings, TMeasDataViews views)
    : settings_(settings), views_(std::move(views)) {}

TMeasDataHandler::~TMeasDataHandler() = default;

void TMeasDataHandler::AllocateRows(int rows, int channels) {
  // Negative counts are treated as zero.
  const auto rowCount = static_cast<std::size_t>(std::max(rows, 0));
  const auto channelCount = static_cast<std::size_t>(std::max(channels, 0));
  storedTimes_.Assign(rowCount, 0.0);
  storedIndexes_.Assign(rowCount, 0.0);
  storedComments_.Assign(rowCount, std::string());
  storedValues_.assign(channelCount, TChartValues());
  for (auto& column : storedValues_) column.Assign(rowCount, 0.0);
  // A new allocation forgets the file's comment snapshot, the row line numbers and any pending
  // comment change.
  fileComments_.clear();
  rowLines_ = {};
  commentsChanged_ = false;
  // The shown arrays start as copies (sharing storage until changed).
  shownTimes_ = storedTimes_;
  shownIndexes_ = storedIndexes_;
  shownComments_ = storedComments_;
  shownValues_ = storedValues_;
}

// Hands the stored columns to the caller and leaves the handler empty, with zero rows and zero
// channels.
void TMeasDataHandler::TakeStoredRows(TValueVector& times, TValueVector& indexes, std::vector<TValueVector>& values,
                                      TColumnVector<std::string>& comments) {
  // Without the shown copies the stored columns are unshared: Own() moves
  // their storage rather than copying it.
  shownTimes_.Clear();
  shownIndexes_.Clear();
  shownComments_.Clear();
  shownValues_.clear();
  times = std::move(storedTimes_.Own());
  indexes = std::move(storedIndexes_.Own());
  comments = std::move(storedComments_.Own());
  values.clear();
  // Own() is called once per column after the shown copies were cleared, so each column's storage
  // is moved out.
  for (auto& column : storedValues_) values.push_back(std::move(column.Own()));
  AllocateRows(0, 0);
}

void TMeasDataHandler::BindDevices(TDeviceList* devices, const TFileDataRec& rec, bool showStates) {
  devices_ = devices;
  // A null list only clears the pointer; the views keep what they last showed.
  if (!devices) return;
  // The setting lines are read before the tree shows the devices, so each device can find its
  // saved view.
  LoadDeviceViewSettingLines();
  if (views_.Tree) views_.Tree->ShowDevices(*devices, deviceSettingLines_, showStates);
  if (views_.Limits) views_.Limits->ShowDevices(*devices);
  if (views_.RecordInfo) views_.RecordInfo->ShowRecord(rec, *devices);
  // Quantities are rebuilt before the value axes, since each axis is made from one quantity.
  RebuildQuantities(*devices);
  if (views_.Data) {
    views_.Data->ClearValueAxes();
    for (const auto& quantity : quantities_) {
      views_.Data->AddValueAxis(quantity->Caption(), quantity->Minimum(), quantity->Maximum());
    }
    views_.Data->RebuildGrid();
  }
}

// Groups every channel of every device, in device order, by the quantity name and unit that the
// computed channels show. The name and unit are compared without regard to case. channelQuantity_
// gets one entry per channel, the index of its quantity.
void TMeasDataHandler::RebuildQuantities(const TDeviceList& devices) {
  quantities_.clear();
  channelQuantity_.clear();
  for (int d = 0; d < devices.Count(); ++d) {
    const TAbstractDevice& device = *devices.Get(d);
    for (int c = 0; c < device.GetChannelCount(); ++c) {
      // The definition as the computed channels show it (°F, classes).
      const TDeviceChannel& channel = *device.GetChannel(c);
      const std::string channelName = ShownChannelName(channel);
      const std::string unit = ShownChannelUnit(channel);
      const double lower = ShownLowerRange(channel);
      const double upper = ShownUpperRange(channel);
      const std::string name = QuantityName(channelName, unit, false, settings_);
      const auto found = std::find_if(quantities_.begin(), quantities_.end(), [&](const auto& quantity) {
        return linkcommon::EqualsIgnoringCase(quantity->Name(), name) && linkcommon::EqualsIgnoringCase(quantity->Unit(), unit);
      });
      if (found != quantities_.end()) {
        (*found)->Widen(lower, upper);
        channelQuantity_.push_back(static_cast<int>(found - quantities_.begin()));
      } else {
        // The caption is the long form of the name (last argument true), while matching uses the
        // short form.
        quantities_.push_back(std::make_unique<TMeasuringValue>(
            QuantityName(channelName, unit, true, settings_), lower, upper, unit, name));
        channelQuantity_.push_back(static_cast<int>(quantities_.size()) - 1);
      }
    }
  }
}

int TMeasDataHandler::ChannelQuantity(int channel) const {
  // An index outside the channels gives -1.
  if (channel < 0 || channel >= static_cast<int>(channelQuantity_.size())) return -1;
  return channelQuantity_[static_cast<std::size_t>(channel)];
}

std::string TMeasDataHandler::DevicesFileName() const { return settings_.DevicesFileName(); }

void TMeasDataHandler::LoadDeviceViewSettingLines() {
  const std::string path = DevicesFileName();
  std::error_code error;
  deviceSettingLines_ = std::filesystem::is_regular_file(path, error) ? ReadTextLines(path)
                                                                      : std::vector<std::string>();
}

bool TMeasDataHandler::SaveDeviceViewSettings(const TDeviceList& devices) {
  const std::string path = DevicesFileName();
  std::error_code error;
  // A missing file is created: without it no choice of the user would ever
  // be kept. Anything else in its place (a folder, a device) is left alone.
  const bool exists = std::filesystem::exists(path, error);
  // savingDeviceSettings_ keeps a nested call from writing the file while a save is running.
  // Duplicate devices are refused, because each would match the same line.
  if (savingDeviceSettings_ || !views_.Tree || devices.Count() == 0 || devices.HasDuplicate() ||
      (exists && !std::filesystem::is_regular_file(path, error))) {
    return false;
  }
  savingDeviceSettings_ = true;
  // Lines of devices not in this list are kept as they were read.
  std::vector<std::string> lines = exists ? ReadTextLines(path) : std::vector<std::string>();
  for (int d = 0; d < devices.Count(); ++d) {
    const TAbstractDevice& device = *devices.Get(d);
    const std::string line =
        DeviceViewSettingLine(device.GetSensorID(), device.GetSerialText(), views_.Tree->DeviceSetting(d));
    const auto same = std::find_if(lines.begin(), lines.end(), [&](const std::string& existing) {
      return IsDeviceViewSettingLineOf(existing, device);
    });
    // The first line that matches the device is replaced; otherwise the new line is appended.
    if (same != lines.end()) {
      *same = line;
    } else {
      lines.push_back(line);
    }
  }
  std::string content;
  for (const auto& line : lines) content += line + "\r\n";
  const bool written = ReplaceFileContent(path, content);
  // The cached lines change only when the file was written.
  if (written) deviceSettingLines_ = std::move(lines);
  savingDeviceSettings_ = false;
  return written;
}

// Reads only the header. LoadData then reads the rows, using the record and devices this fills in.
int TMeasDataHandler::ReadFile(TFileDataRec& rec, TDeviceList& devices, TFileLines& lines) {
  return DataFile().ReadHeader(rec, devices, lines);
}

int TMeasDataHandler::LoadData(TFileDataRec& rec, const TDeviceList& devices, TFileLines& lines) {
  ownProgress_.store(0);
  // Each load starts with zero progress and a cleared abort flag, so an abort from an earlier load
  // does not stop this one.
  aborted_.store(false);
  if (OnProgressMessage) OnProgressMessage(settings_.GetText(5082), 0);
  loadNote_.clear();
  const int result = rec.IsXmlFile ? LoadRecording(rec, devices, lines) : LoadLines(rec, devices, lines);
  if (result != 0) return result;
  if (rec.HasTimeStamps && views_.GraphSettings && RowCount() > 0) {
    const double span = StoredTime(RowCount() - 1) - StoredTime(0);
    // The span is the difference between the last and first stored times, made positive and
    // rounded down to a whole number.
    views_.GraphSettings->SetDaySpan(static_cast<int>(std::floor(std::fabs(span))));
  }
  // CopyStoredToShown shares the stored columns with the shown ones only when their shapes already
  // match.
  CopyStoredToShown();
  return 0;
}

int TMeasDataHandler::LoadRecording(TFileDataRec& rec, const TDeviceList& devices, const TFileLines& lines) {
  TRecordingRows rows;
  std::string error;
  // The callback reports progress and returns false once an abort is requested, which ends the
  // read.
  const bool read = ReadRecordingRows(lines.Text(), rec.StartTime, rows, error, [this](int percent) {
    ownProgress_.store(percent);
    return !aborted_.load();
  });
  if (!read) {
    loadNote_ = error;
    return 1;
  }
  // The recording must hold exactly one value column per device channel; otherwise the load fails
  // without a note.
  if (static_cast<int>(rows.Values.size()) != devices.TotalChannelCount()) return 1;
  const std::size_t count = rows.Count();
  // A recording with fewer rows than it announced is still loaded, with a note giving rows read
  // and rows announced.
  if (!rows.Complete()) {
    loadNote_ = settings_.GetText(5110) + " " + std::to_string(count) + " / " + std::to_string(rows.Announced);
    if (OnProgressMessage) OnProgressMessage(loadNote_, 1);
  }
  AllocateRows(0, static_cast<int>(rows.Values.size()));
  TValueVector& indexes = storedIndexes_.Own();
  indexes.resize(count);
  // Indexes are 1-based record numbers.
  for (std::size_t i = 0; i < count; ++i) indexes[i] = static_cast<double>(i + 1);
  storedTimes_.Own() = std::move(rows.Times);
  for (std::size_t c = 0; c < rows.Values.size(); ++c) storedValues_[c].Own() = std::move(rows.Values[c]);
  rec.RecordCount = static_cast<std::int32_t>(count);
  // Loaded, the sub-time channel is gone: a header written from this page
  // hides no value channel for it.
  rec.HasSubTimes = false;
  ShareStoredAsShown();
  ownProgress_.store(100);
  return 0;
}

int TMeasDataHandler::LoadLines(TFileDataRec& rec, const TDeviceList& devices, TFileLines& lines) {
  // Only the sibling program's files and the logging units' files are parsed here. All other line
  // files go to LoadOwnLines.
  if (!rec.IsTembicFile && !rec.IsDudFile) return LoadOwnLines(rec, devices, lines);
  const bool dud = rec.IsDudFile;
  TColumnPlan plan = MakeColumnPlan(devices);
  const int channels = plan.ChannelCount;
  const std::size_t first = static_cast<std::size_t>(std::max(rec.FirstDataLine, 0));
  const std::size_t total = lines.Count();

  // Logging units write a few unsettled lines at start; they are dropped
  // until the first line that is kept.
  const auto qualifies = [&](std::string_view line, bool& keptOne) {
    // The sibling program's lines are checked only against the channel count. For logging units,
    // startup noise is dropped only before the first kept line.
    if (!dud) return TembicLineQualifies(line, channels);
    if (!DudLineQualifies(line)) return false;
    if (!keptOne && DudLineIsStartupNoise(line)) return false;
    keptOne = true;
    return true;
  };

  // One pass. The rows grow as lines qualify rather than being allocated for
  // every line after the header: a file padded with blank or short lines must
  // not cost a row of every channel per line. When the rows run out, the
  // share of the data bytes read so far projects the rows of the whole file,
  // so that a usual file grows once, to about its size.
  const std::size_t upper = total > first ? total - first : 0;
  // Row numbers and counts are stored as 32-bit integers, so a file with more lines than that is
  // refused.
  if (upper > static_cast<std::size_t>(INT32_MAX)) return 1;
  AllocateRows(0, channels);
  // The shown arrays share the stored ones again once these are filled;
  // until then the stored arrays alone hold the storage, so that filling
  // them copies nothing.
  shownTimes_.Clear();
  shownIndexes_.Clear();
  shownComments_.Clear();
  for (auto& column : shownValues_) column.Clear();
  ownProgress_.store(50);

  std::vector<double*> columns(storedValues_.size());
  double* times = nullptr;
  double* indexes = nullptr;
  std::size_t capacity = 0;
  // Resizes every column, times and indexes to exactly `rows`. It then reloads the raw pointers,
  // because a resize can move the storage.
  const auto resizeRows = [&](std::size_t rows) {
    for (std::size_t c = 0; c < storedValues_.size(); ++c) {
      auto& storage = storedValues_[c].Own();
      SetRowCount(storage, rows);
      columns[c] = storage.data();
    }
    SetRowCount(storedTimes_.Own(), rows);
    SetRowCount(storedIndexes_.Own(), rows);
    times = storedTimes_.Own().data();
    indexes = storedIndexes_.Own().data();
    if (rows > rowLines_.capacity()) rowLines_.reserve(rows);
    capacity = rows;
  };
  const char* text = lines.Text().data();
  const std::size_t dataBegin = first < total ? static_cast<std::size_t>(lines.Line(first).data() - text) : 0;
  const std::size_t dataBytes = lines.Text().size() - std::min(dataBegin, lines.Text().size());
  const auto grow = [&](std::size_t row, std::size_t readUpTo) {
    // Capacity grows by at least half or by kFirstRows, whichever is more.
    std::size_t rows = capacity + std::max(capacity / 2, kFirstRows);
    const std::size_t read = readUpTo - dataBegin;
    if (read > 0) {
      // Projects rows from the bytes read so far. For example, 1000 rows after 1 MB of 10 MB gives
      // 10000, plus a sixteenth, so 10625 rows. The total is never more than the lines after the
      // header.
      const double projected = static_cast<double>(row) * static_cast<double>(dataBytes) / static_cast<double>(read);
      rows = std::max(rows, static_cast<std::size_t>(projected * (1.0 + 1.0 / 16)));
    }
    resizeRows(std::min(rows, upper));
  };

  std::vector<double> values(static_cast<std::size_t>(channels));
  TDateTimeFieldReader dates(CurrentYear());
  std::size_t row = 0;
  bool keptOne = false;
  for (std::size_t j = first; j < total; ++j) {
    // kRowStep is a power of two, so the mask marks every 4096th line. That is when the abort flag
    // is checked, progress moves through 50..100, and lines already read are released.
    if (((j - first) & (kRowStep - 1)) == 0) {
      if (aborted_.load()) return 1;
      // upper is at least 1 inside the loop, because the loop runs only while lines remain after
      // the header.
      ownProgress_.store(50 + static_cast<int>(50 * (j - first) / upper));
      lines.ReleaseBefore(j);
    }
    const std::string_view line = lines.Line(j);
    if (!qualifies(line, keptOne)) continue;
    const auto number = static_cast<std::int32_t>(row + 1);
    TDateTime time = 0;
    if (dud) {
      ParseDudLine(line, plan, rec.HasTimeStamps, number, dates, time, values);
    } else {
      ParseTembicLine(line, time, values);
    }
    // The row is grown after parsing but before anything is written. The current line's offset is
    // the count of bytes read.
    if (row == capacity) grow(row, static_cast<std::size_t>(line.data() - text));
    times[row] = time;
    indexes[row] = number;
    for (std::size_t c = 0; c < values.size(); ++c) columns[c][row] = values[c];
    // rowLines_ keeps each row's source line, so the file can be rewritten line by line.
    rowLines_.push_back(static_cast<std::int32_t>(j));
    ++row;
  }
  // A projection that overshot gives its rows back.
  if (row < capacity) resizeRows(row);
  if (rowLines_.size() < rowLines_.capacity()) rowLines_.shrink_to_fit();
  rec.RecordCount = static_cast<std::int32_t>(row);
  ShareStoredAsShown();
  ownProgress_.store(100);
  return 0;
}

int TMeasDataHandler::LoadOwnLines(TFileDataRec& rec, const TDeviceList& devices, TFileLines& lines) {
  TColumnPlan plan = MakeColumnPlan(devices);
  // Only ';' and TAB are separators; any other value in the record means TAB.
  plan.Separator = rec.Separator == ';' ? ';' : '\t';
  const std::size_t first = static_cast<std::size_t>(std::max(rec.FirstDataLine, 0));
  TOwnRowsReader reader(lines, first, plan, rec.HasTimeStamps, CurrentYear(), loadSplit_);
  const std::size_t lineCount = reader.LineCount();
  if (lineCount > static_cast<std::size_t>(INT32_MAX)) return 1;
  AllocateRows(0, plan.ChannelCount);
  ownProgress_.store(50);
  // Progress runs through 50..100 by lines done. max(…, 1) keeps an empty file from dividing by
  // zero.
  const auto progress = [this, lineCount](std::size_t linesDone) {
    ownProgress_.store(50 + static_cast<int>(50 * linesDone / std::max<std::size_t>(lineCount, 1)));
    return !aborted_.load();
  };
  if (aborted_.load()) return 1;

  // The columns are allocated once, for every line long enough to be a row,
  // all in one block; the threads that parse into them are the first to
  // touch them. The shown arrays share them once they are filled.
  const std::size_t capacity = reader.RowCapacity();
  // One block holds every value column plus two more, for times and indexes.
  const auto block = BlockForColumns(storedValues_.size() + 2, capacity);
  SizeForFill(storedTimes_.Own(), capacity, block);
  SizeForFill(storedIndexes_.Own(), capacity, block);
  std::vector<double*> columns(storedValues_.size());
  for (std::size_t c = 0; c < storedValues_.size(); ++c) {
    auto& storage = storedValues_[c].Own();
    SizeForFill(storage, capacity, block);
    columns[c] = storage.data();
  }
  // Not from the block: most files need no line numbers once read, and
  // their memory then goes back at once.
  SizeForFill(rowLines_, capacity);
  TOwnRowsTarget target;
  target.Times = storedTimes_.Own().data();
  target.Indexes = storedIndexes_.Own().data();
  target.Values = columns;
  target.LineNumbers = rowLines_.data();
  // The reader fills the raw pointers in target directly, so the columns must not be resized until
  // it returns.
  if (!reader.ReadRows(target, progress)) {
    // Partly filled columns are nobody's rows.
    AllocateRows(0, plan.ChannelCount);
    return 1;
  }
  const std::size_t rows = reader.RowCount();
  TrimRows(storedTimes_.Own(), rows);
  TrimRows(storedIndexes_.Own(), rows);
  for (auto& column : storedValues_) TrimRows(column.Own(), rows);
  // Row i on line first + i for every row: the rows need no line numbers.
  if (rows == lineCount) {
    rowLines_ = {};
  } else {
    TrimRows(rowLines_, rows);
  }
  // A file without comments has no comment column (see SizeComments).
  std::vector<TRowComment> comments = reader.TakeComments();
  if (!comments.empty()) {
    TCommentArray& stored = storedComments_.Own();
    stored.resize(rows);
    // comment.Row indexes the rows kept, which are fewer than or equal to `rows`.
    for (TRowComment& comment : comments) stored[comment.Row] = std::move(comment.Text);
  }

  rec.RecordCount = static_cast<std::int32_t>(rows);
  // A negative announced count means the file announced none, and no note is given.
  if (rec.AnnouncedRecordCount >= 0 && rec.AnnouncedRecordCount != rec.RecordCount) {
    loadNote_ = settings_.GetText(5111) + " " + std::to_string(rec.RecordCount) + " / " +
                std::to_string(rec.AnnouncedRecordCount);
    if (OnProgressMessage) OnProgressMessage(loadNote_, 1);
  }
  ShareStoredAsShown();
  ownProgress_.store(100);
  return 0;
}

void TMeasDataHandler::ShareStoredAsShown() {
  shownIndexes_ = storedIndexes_;
  shownTimes_ = storedTimes_;
  shownComments_ = storedComments_;
  shownValues_ = storedValues_;
}

void TMeasDataHandler::UpdateFileTimes(TFileDataRec& rec) const {
  const int rows = RowCount();
  if (!rec.HasTimeStamps || rows < 1) return;
  rec.StartTime = StoredTime(0);
  rec.EndTime = StoredTime(rows - 1);
  // An interval that rounds to 0 is derived from the data. For example, 10 rows over 9000 ms give
  // 9000 / 10 = 900.
  if (std::lround(rec.Interval) == 0) {
    rec.Interval = static_cast<double>(MilliSecondsBetween(rec.EndTime, rec.StartTime)) / rows;
  }
}

void TMeasDataHandler::AddMeasurement(const TDeviceList& devices, const TFileDataRec& rec) {
  const int n = rec.RecordCount;
  // n is the 1-based record number of the new measurement and must fit the recording rows.
  if (n < 1 || n > kRecordingRows) return;
  const int channels = devices.TotalChannelCount();
  // The first record, or a change of shape, allocates all kRecordingRows rows at once. Later
  // records fill their row in place.
  if (n == 1 || RowCount() != kRecordingRows || ChannelCount() != channels) AllocateRows(kRecordingRows, channels);
  const auto row = static_cast<std::size_t>(n - 1);
  // The new row goes into the storage the shown copies may still share, so
  // that a measurement does not copy whole columns.
  storedTimes_.SetShared(row, rec.LastTime);
  storedIndexes_.SetShared(row, n);
  std::size_t channel = 0;
  for (int d = 0; d < devices.Count(); ++d) {
    const TAbstractDevice& device = *devices.Get(d);
    for (int c = 0; c < device.GetChannelCount(); ++c) {
      // Channel values are taken in device order, so column k is the k-th channel across all
      // devices.
      storedValues_[channel++].SetShared(row, device.GetChannelValue(c));
    }
  }
  // The computed channels start from a copy of the stored values; without
  // them the shown values are that copy.
  if (OnRunComputedChannels) {
    OnRunComputedChannels();
  } else {
    CopyStoredToShown();
  }
  if (views_.Data) {
    views_.Data->RefreshGrid();
    if (GridFollowsNewRows) views_.Data->SelectNextRow();
    views_.Data->RedrawGraph();
  }
}

void TMeasDataHandler::CopyStoredToShown() {
  // The stored columns are shared only when the shown ones have the same channel count and time
  // rows. Otherwise the shown columns stay as they are.
  if (shownValues_.size() != storedValues_.size() || shownTimes_.Size() != storedTimes_.Size()) return;
  ShareStoredAsShown();
}

void TMeasDataHandler::SetShownValues(TChartValuesArray shown) {
  // Values of another shape are ignored.
  if (shown.size() != storedValues_.size()) return;
  for (std::size_t c = 0; c < shown.size(); ++c) {
    if (shown[c].Size() != storedValues_[c].Size()) return;
  }
  shownValues_ = std::move(shown);
}

bool TMeasDataHandler::ShownValuesConverted() const {
  if (shownValues_.size() != storedValues_.size()) return false;
  for (std::size_t c = 0; c < shownValues_.size(); ++c) {
    // A non-empty shown column that no longer shares storage with its stored column means the
    // shown values were changed.
    if (storedValues_[c].Size() > 0 && !shownValues_[c].SharesStorageWith(storedValues_[c])) return true;
  }
  return false;
}

// Makes the shown values and comments the stored ones; times and indexes stay as stored.
void TMeasDataHandler::CommitShown() {
  storedValues_ = shownValues_;
  storedComments_ = shownComments_;
}

int TMeasDataHandler::DataRow(int gridRow) const {
  const bool newestFirst = views_.Data && views_.Data->NewestFirst();
  // With newest-first order, grid row 0 is the last data row. For example, with 10 rows, grid row
  // 2 is data row 7.
  return newestFirst ? RowCount() - 1 - gridRow : gridRow;
}

// Comment columns only grow. A file without comments has none until the first edit.
void TMeasDataHandler::SizeComments() {
  const auto rows = static_cast<std::size_t>(RowCount());
  if (storedComments_.Size() < rows) storedComments_.Own().resize(rows);
  if (shownComments_.Size() < rows) shownComments_.Own().resize(rows);
}

void TMeasDataHandler::SetComment(int gridRow, const std::string& text, bool alsoStored) {
  const int row = DataRow(gridRow);
  if (row < 0 || row >= RowCount()) return;
  const auto at = static_cast<std::size_t>(row);
  const std::string clean = CleanComment(text);
  SizeComments();
  shownComments_.Set(at, clean);
  if (alsoStored) {
    // The file's comments are what was stored before the first edit.
    const TCommentArray& stored = storedComments_.Values();
    // Before the first stored edit, fileComments_ copies every stored comment. Later edits add
    // only rows that came since, so the snapshot keeps what the file held.
    for (std::size_t i = fileComments_.size(); i < stored.size(); ++i) fileComments_.push_back(stored[i]);
    storedComments_.Set(at, clean);
    // A pending change makes AppendRecord rewrite the whole file.
    commentsChanged_ = true;
  }
  if (views_.Data) views_.Data->UpdateCommentCell(gridRow);
}

// Every getter gives 0, or an empty comment, for a row or channel out of range.
double TMeasDataHandler::StoredTime(int row) const {
  return row >= 0 && row < RowCount() ? storedTimes_.Get(static_cast<std::size_t>(row)) : 0;
}
double TMeasDataHandler::StoredIndex(int row) const {
  return row >= 0 && static_cast<std::size_t>(row) < storedIndexes_.Size()
             ? storedIndexes_.Get(static_cast<std::size_t>(row))
             : 0;
}
double TMeasDataHandler::StoredValue(int channel, int row) const {
  if (channel < 0 || channel >= ChannelCount() || row < 0) return 0;
  const TChartValues& column = storedValues_[static_cast<std::size_t>(channel)];
  return static_cast<std::size_t>(row) < column.Size() ? column.Get(static_cast<std::size_t>(row)) : 0;
}
std::string TMeasDataHandler::StoredComment(int row) const {
  return row >= 0 && static_cast<std::size_t>(row) < storedComments_.Size()
             ? storedComments_.Get(static_cast<std::size_t>(row))
             : std::string();
}
double TMeasDataHandler::ShownTime(int row) const {
  return row >= 0 && static_cast<std::size_t>(row) < shownTimes_.Size() ? shownTimes_.Get(static_cast<std::size_t>(row))
                                                                         : 0;
}
double TMeasDataHandler::ShownIndex(int row) const {
  return row >= 0 && static_cast<std::size_t>(row) < shownIndexes_.Size()
             ? shownIndexes_.Get(static_cast<std::size_t>(row))
             : 0;
}
double TMeasDataHandler::ShownValue(int channel, int row) const {
  if (channel < 0 || channel >= static_cast<int>(shownValues_.size()) || row < 0) return 0;
  const TChartValues& column = shownValues_[static_cast<std::size_t>(channel)];
  return static_cast<std::size_t>(row) < column.Size() ? column.Get(static_cast<std::size_t>(row)) : 0;
}
std::string TMeasDataHandler::ShownComment(int row) const {
  return row >= 0 && static_cast<std::size_t>(row) < shownComments_.Size()
             ? shownComments_.Get(static_cast<std::size_t>(row))
             : std::string();
}
void TMeasDataHandler::SetShownTime(int row, double value) {
  if (row >= 0 && static_cast<std::size_t>(row) < shownTimes_.Size()) shownTimes_.Set(static_cast<std::size_t>(row), value);
}
void TMeasDataHandler::SetShownIndex(int row, double value) {
  if (row >= 0 && static_cast<std::size_t>(row) < shownIndexes_.Size()) {
    shownIndexes_.Set(static_cast<std::size_t>(row), value);
  }
}
void TMeasDataHandler::SetShownValue(int channel, int row, double value) {
  if (channel < 0 || channel >= static_cast<int>(shownValues_.size()) || row < 0) return;
  TChartValues& column = shownValues_[static_cast<std::size_t>(channel)];
  if (static_cast<std::size_t>(row) < column.Size()) column.Set(static_cast<std::size_t>(row), value);
}

void TMeasDataHandler::ShowRowInDevices(int row) {
  if (!devices_) return;
  int channel = 0;
  for (int d = 0; d < devices_->Count(); ++d) {
    TAbstractDevice& device = *devices_->Get(d);
    // channel runs across all devices, in the same order that AddMeasurement uses.
    for (int c = 0; c < device.GetChannelCount(); ++c) device.SetChannelValue(c, StoredValue(channel++, row));
  }
  if (views_.Tree) views_.Tree->ShowDeviceValues();
}

void TMeasDataHandler::UpdateDeviceStates(bool hasMeasuringData) {
  if (!devices_ || !views_.Tree) return;
  for (int d = 0; d < devices_->Count(); ++d) {
    const TAbstractDevice& device = *devices_->Get(d);
    if (!hasMeasuringData) {
      views_.Tree->ShowDeviceState(d, std::string(), TDeviceStateMark::None);
    } else if (device.GetStateCode() < 0 || device.GetStateByte() < 0) {
      views_.Tree->ShowDeviceState(d, settings_.GetText(7008), TDeviceStateMark::Error);
    } else {
      views_.Tree->ShowDeviceState(d, settings_.GetText(7007), TDeviceStateMark::Good);
    }
  }
}

TQuorta_Datafile& TMeasDataHandler::DataFile() {
  // Created on first use. The callbacks let it ask the settings which channels are hidden and ask
  // the user to confirm, by file name, before a file is replaced.
  if (!dataFile_) {
    dataFile_ = std::make_unique<TQuorta_Datafile>(
        [this](std::string_view sensorId, std::string_view column) {
          return settings_.IsChannelHidden(sensorId, column);
        },
        [this](const std::string& path) {
          const std::string name = std::filesystem::path(path).filename().string();
          const std::string question = settings_.GetText(5045) + " \"" + name + "\" " + settings_.GetText(5047);
          return settings_.MsgBoxText(question, mkConfirmation, mbYesNo) == mrYes;
        });
  }
  return *dataFile_;
}

int TMeasDataHandler::CreateFile(TFileDataRec& rec) {
  if (!devices_) return 1;
  return DataFile().CreateDataFile(rec, *devices_, settings_.ProductTitle());
}

int TMeasDataHandler::AppendRecord(TFileDataRec& rec) {
  if (!devices_) return 1;
  // Comments edited since the file was written are saved by a full rewrite after the append.
  if (DataFile().AppendRecord(rec, *devices_) != 0) return 1;
  if (!commentsChanged_) return 0;
  return RewriteFile(rec);
}

int TMeasDataHandler::RewriteFile(TFileDataRec& rec) {
  if (!devices_) return 1;
  const int result = DataFile().RewriteFile(rec, *devices_, fileComments_, storedComments_.Values(), rowLines_);
  if (result == 0) commentsChanged_ = false;
  return result;
}

int TMeasDataHandler::SaveFileAs(TFileDataRec& rec, const std::string& newName, TExistingTarget existing) {
  if (!devices_) return 1;
  const int result = DataFile().SaveDataFileAs(rec, *devices_, fileComments_, storedComments_.Values(),
                                               settings_.ProductTitle(), newName, rowLines_, existing);
  if (result == 0) commentsChanged_ = false;
  return result;
}

int TMeasDataHandler::CloseFile(TFileDataRec& rec, bool rewrite) {
  // A record with no open stream needs no closing and counts as success.
  if (!rec.Stream) return 0;
  // Without bound devices the file is closed with an empty device list.
  static const TDeviceList kNoDevices;
  const TDeviceList& devices = devices_ ? *devices_ : kNoDevices;
  return DataFile().CloseDataFile(rec, devices, fileComments_, storedComments_.Values(), rewrite, rowLines_);
}

std::vector<int> TMeasDataHandler::ExportChannels(bool allChannels) const {
  std::vector<int> channels;
  // The grid's channels are exported unless all are asked for or there is no data view.
  if (!allChannels && views_.Data) {
    channels = views_.Data->GridChannels();
  } else {
    for (int c = 0; c < static_cast<int>(shownValues_.size()); ++c) channels.push_back(c);
  }
  return channels;
}

int TMeasDataHandler::ExportRowCount(const TFileDataRec& rec) const {
  // A recording allocates more rows than it has filled: only its records count.
  return std::clamp(rec.RecordCount, 0, static_cast<int>(shownTimes_.Size()));
}

void TMeasDataHandler::ExportLine(int row, const std::vector<int>& channels, const TFileDataRec& rec,
                                  std::string& line) const {
  // The line is date TAB time, or the 1-based row number without time stamps. Each value and the
  // comment follow, each ended by a TAB.
  line.clear();
  if (rec.HasTimeStamps) {
    const double time = ShownTime(row);
    line += FormatDate(time);
    line.push_back('\t');
    line += FormatTime(time);
  } else {
    fmt::format_to(std::back_inserter(line), "{}", row + 1);
  }
  line.push_back('\t');
  for (const int channel : channels) {
    line += FormatFileNumber(ShownValue(channel, row));
    line.push_back('\t');
  }
  line += ShownComment(row);
  line.push_back('\t');
}

void TMeasDataHandler::ExportLines(std::vector<std::string>& lines, const TFileDataRec& rec, bool allChannels) {
  ownProgress_.store(0);
  const std::vector<int> channels = ExportChannels(allChannels);
  const int rows = ExportRowCount(rec);
  // Lines are appended to what the caller already holds.
  lines.reserve(lines.size() + static_cast<std::size_t>(rows));
  std::string line;
  for (int row = 0; row < rows; ++row) {
    if ((row & static_cast<int>(kRowStep - 1)) == 0) {
      if (aborted_.load()) return;
      // rows is at least 1 inside the loop. The 64-bit product keeps 100 × row from overflowing
      // int.
      ownProgress_.store(static_cast<int>(100LL * row / rows));
    }
    ExportLine(row, channels, rec, line);
    lines.push_back(line);
  }
  ownProgress_.store(100);
}

// An abort reports 100, so a waiting caller stops polling.
int TMeasDataHandler::LoadProgress() const {
  if (aborted_.load()) return 100;
  // Without a data view there is nothing to fill.
  const int fill = views_.Data ? views_.Data->FillProgress() : 100;
  // Fill progress counts a tenth as much as the load's own progress. For example, fill 50 and own
  // 100 give (5 + 100) × 100 / 110 = 95, and both at 100 give 100.
  return (fill / 10 + ownProgress_.load()) * 100 / 110;
}

}  // namespace quorta::core
