#pragma once
// The data of one page: column arrays of times, row numbers, per-channel
// values and comments, filled from a data file or from each measurement of a
// running recording; a second "shown" copy of them that computed channels and
// comment edits change; the page's data file; the measuring quantities that
// group channels on value axes; and the calls into the page's views.
//
// The views are interfaces that the window layer implements; a handler
// without views (command line, tests) keeps working on its data.
//
// Everything runs on the main thread, except LoadData and ExportLines, which
// the file threads run while the page keeps its hands off the arrays; Aborted
// and the progress may be touched from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/ColumnVector.h"
#include "datafiles/FileHandling.h"
#include "datafiles/FileLines.h"
#include "datafiles/MeasuringValue.h"
#include "datafiles/OwnRowsReader.h"
#include "settings/ColorText.h"

namespace quorta::inline devices {
class TDeviceList;
}  // namespace quorta::devices
namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline core {


// A column of values. Copies share their storage until one of them is
// written (the shown arrays are copies of the stored ones that computed
// channels change only here and there).
template <typename T>
class TSharedColumn {
 public:
  std::size_t Size() const { return values_ ? values_->size() : 0; }
  const T& Get(std::size_t index) const { return (*values_)[index]; }
  void Set(std::size_t index, T value) { Own()[index] = std::move(value); }
  // Writes into the storage as it is, for every copy that shares it: for a
  // new row of a recording, which no copy has changed yet.
  void SetShared(std::size_t index, T value) {
    if (!values_) values_ = std::make_shared<TColumnVector<T>>();
    (*values_)[index] = std::move(value);
  }
  // Fresh storage of `size` copies of `value`.
  void Assign(std::size_t size, const T& value) { values_ = std::make_shared<TColumnVector<T>>(size, value); }
  void Clear() { values_.reset(); }
  // Writable storage of this column alone.
  TColumnVector<T>& Own() {
    if (!values_) {
      values_ = std::make_shared<TColumnVector<T>>();
    } else if (values_.use_count() > 1) {
      values_ = std::make_shared<TColumnVector<T>>(*values_);
    }
    return *values_;
  }
  const TColumnVector<T>& Values() const {
    static const TColumnVector<T> kEmpty;
    return values_ ? *values_ : kEmpty;
  }
  bool SharesStorageWith(const TSharedColumn& other) const { return values_ && values_ == other.values_; }

 private:
  std::shared_ptr<TColumnVector<T>> values_;
};

using TChartValues = TSharedColumn<double>;
using TChartValuesArray = std::vector<TChartValues>;
using TCommentColumn = TSharedColumn<std::string>;

// How the device tree shows one device, as devices.txt keeps it.
struct TDeviceViewSetting {
  std::uint64_t ShownChannels = 0;  // bit i: channel i is shown
  std::vector<TColor> Colors;       // per channel
  bool Expanded = false;
};

// The line of devices.txt for a device: SensorID|serial|mask|colours|expanded|
// (colours as 8 hexadecimal digits, each followed by a blank).
std::string DeviceViewSettingLine(std::string_view sensorId, std::string_view serialText,
                                  const TDeviceViewSetting& setting);
// The '|'-separated fields of a devices.txt line, each trimmed.
std::vector<std::string> DeviceViewSettingFields(std::string_view line);
// Whether a devices.txt line is the device's: its first two fields equal
// SensorID and serial text, ignoring case and surrounding blanks.
bool IsDeviceViewSettingLineOf(std::string_view line, const TAbstractDevice& device);

enum class TDeviceStateMark { None, Good, Error };

class TDeviceTreeView {
 public:
  virtual ~TDeviceTreeView() = default;
  // settingLines: the lines of devices.txt; the view takes each device's
  // line from them, field by field.
  virtual void ShowDevices(const TDeviceList& devices, const std::vector<std::string>& settingLines,
                           bool showStates) = 0;
  virtual TDeviceViewSetting DeviceSetting(int deviceIndex) const = 0;
  virtual void ApplyDeviceSetting(int deviceIndex, const TDeviceViewSetting& setting) = 0;
  // An empty text with TDeviceStateMark::None clears the device's state.
  virtual void ShowDeviceState(int deviceIndex, const std::string& text, TDeviceStateMark mark) = 0;
  // The devices' channel values changed (a row was put into them).
  virtual void ShowDeviceValues() = 0;
};

class TDataView {
 public:
  virtual ~TDataView() = default;
  virtual void ClearValueAxes() = 0;
  virtual void AddValueAxis(const std::string& caption, double minimum, double maximum) = 0;
  virtual void RebuildGrid() = 0;
  virtual void RefreshGrid() = 0;
  virtual void SelectNextRow() = 0;
  virtual void RedrawGraph() = 0;
  // Percent of the view's own filling after a load.
  virtual int FillProgress() const = 0;
  // The grid lists the newest row first.
  virtual bool NewestFirst() const = 0;
  virtual void UpdateCommentCell(int gridRow) = 0;
  // The channels the grid shows as columns, in order.
  virtual std::vector<int> GridChannels() const = 0;
};

class TRecordInfoView {
 public:
  virtual ~TRecordInfoView() = default;
  virtual void ShowRecord(const TFileDataRec& rec, const TDeviceList& devices) = 0;
};

class TGraphSettingsView {
 public:
  virtual ~TGraphSettingsView() = default;
  // Called at the end of LoadData, which may run on a file thread.
  // Whole days between the first and the last row.
  virtual void SetDaySpan(int days) = 0;
};

class TLimitView {
 public:
  virtual ~TLimitView() = default;
  virtual void ShowDevices(const TDeviceList& devices) = 0;
};

// The page's views, owned by the handler; any of them may be missing.
struct TMeasDataViews {
  std::unique_ptr<TDeviceTreeView> Tree;
  std::unique_ptr<TLimitView> Limits;
  std::unique_ptr<TRecordInfoView> RecordInfo;
  std::unique_ptr<TGraphSettingsView> GraphSettings;
  std::unique_ptr<TDataView> Data;
};

inline constexpr int kRecordingRows = 65534;

class TMeasDataHandler {
 public:
  // The settings give texts, the product title, the hidden-channel filter
  // and the devices.txt path; they must outlive the handler.
  explicit TMeasDataHandler(TProgSettings& settings, TMeasDataViews views = {});
  ~TMeasDataHandler();
  TMeasDataHandler(const TMeasDataHandler&) = delete;
  TMeasDataHandler& operator=(const TMeasDataHandler&) = delete;

  // --- data -----------------------------------------------------------------
  void AllocateRows(int rows, int channels);
  int RowCount() const { return static_cast<int>(storedTimes_.Size()); }
  int ChannelCount() const { return static_cast<int>(storedValues_.size()); }

  // Makes `devices` (not owned) the page's list, shows them and the record,
  // rebuilds the measuring quantities, the value axes and the grid, and hands
  // the tree the devices' lines of devices.txt.
  void BindDevices(TDeviceList* devices, const TFileDataRec& rec, bool showStates);
  TDeviceList* Devices() const { return devices_; }

  // ReadHeader of the page's data file.
  int ReadFile(TFileDataRec& rec, TDeviceList& devices, TFileLines& lines);
  // Turns the data lines into the stored arrays (then CopyStoredToShown).
  // Returns 1 when aborted or when the kind of file cannot be read here.
  int LoadData(TFileDataRec& rec, const TDeviceList& devices, TFileLines& lines);
  // How LoadData splits an own file among threads.
  void SetLoadSplit(TLoadSplit split) { loadSplit_ = split; }
  void UpdateFileTimes(TFileDataRec& rec) const;
  // What the last LoadData has to say beyond success or failure: a sensor
  // log recording shorter than its header announces, or why one could not
  // be read. Empty when there is nothing to say.
  const std::string& LoadNote() const { return loadNote_; }
  // One measurement of a recording: rec.RecordCount is its number n (1 on),
  // rec.LastTime its time. Numbers outside 1..65534 are not stored.
  void AddMeasurement(const TDeviceList& devices, const TFileDataRec& rec);

  void CopyStoredToShown();
  // Moves the stored rows out; the handler is left without rows.
  void TakeStoredRows(TValueVector& times, TValueVector& indexes, std::vector<TValueVector>& values,
                      TColumnVector<std::string>& comments);
  void CommitShown();

  // The grid row is counted from the top, or from the bottom when the grid
  // lists the newest row first.
  void SetComment(int gridRow, const std::string& text, bool alsoStored);
  bool CommentsChanged() const { return commentsChanged_; }

  // Accessors: 0 (or empty) outside the arrays.
  double StoredTime(int row) const;
  double StoredIndex(int row) const;
  double StoredValue(int channel, int row) const;
  std::string StoredComment(int row) const;
  double ShownTime(int row) const;
  double ShownIndex(int row) const;
  double ShownValue(int channel, int row) const;
  std::string ShownComment(int row) const;
  void SetShownTime(int row, double value);
  void SetShownIndex(int row, double value);
  void SetShownValue(int channel, int row, double value);
  const TChartValuesArray& StoredValues() const { return storedValues_; }
  const TChartValuesArray& ShownValues() const { return shownValues_; }
  // The computed channels' values become the shown ones; ignored unless
  // they have the stored arrays' channels and rows.
  void SetShownValues(TChartValuesArray shown);
  // Some shown value is not the stored one (a computed channel changed it).
  bool ShownValuesConverted() const;

  // Puts a row's stored values into the devices' channels for the tree.
  void ShowRowInDevices(int row);
  // After a measurement: per device text 7008 with the error mark when its
  // state code or byte is below 0, else 7007 with the good mark; without
  // measuring data the marks are cleared.
  void UpdateDeviceStates(bool hasMeasuringData);

  // --- quantities -----------------------------------------------------------
  const std::vector<std::unique_ptr<TMeasuringValue>>& Quantities() const { return quantities_; }
  // Index of the quantity of a channel row; -1 outside.
  int ChannelQuantity(int channel) const;

  // --- the data file --------------------------------------------------------
  TQuorta_Datafile& DataFile();
  int CreateFile(TFileDataRec& rec);
  // Appends the devices' current values; when comments were edited since the
  // last write, the comment column is rewritten too.
  int AppendRecord(TFileDataRec& rec);
  // Rewrites, save-as and closes with rewrite ask the user (texts 5045 and
  // 5047, Yes/No) before they change a write-protected file.
  int RewriteFile(TFileDataRec& rec);
  int SaveFileAs(TFileDataRec& rec, const std::string& newName, TExistingTarget existing = TExistingTarget::Keep);
  int CloseFile(TFileDataRec& rec, bool rewrite);

  // One line per row (the first rec.RecordCount rows): date TAB time TAB (or
  // the 1-based row number TAB), each shown value
  // with two decimals and TAB, the shown comment and TAB. The values are
  // those of the grid's columns, or of every channel with allChannels.
  void ExportLines(std::vector<std::string>& lines, const TFileDataRec& rec, bool allChannels);
  // The same one row at a time, for writers that stream: the channels an
  // export writes, how many rows, and one row's line.
  std::vector<int> ExportChannels(bool allChannels) const;
  int ExportRowCount(const TFileDataRec& rec) const;
  void ExportLine(int row, const std::vector<int>& channels, const TFileDataRec& rec, std::string& line) const;

  // Writes the tree's view of every device into devices.txt (see the unit).
  // False when nothing was written.
  bool SaveDeviceViewSettings(const TDeviceList& devices);

  // --- long operations ------------------------------------------------------
  void SetAborted(bool aborted) { aborted_.store(aborted); }
  bool Aborted() const { return aborted_.load(); }
  // (data view fill progress / 10 + own progress) * 100 / 110; 100 when aborted.
  int LoadProgress() const;
  int OwnProgress() const { return ownProgress_.load(); }

  // --- hooks ----------------------------------------------------------------
  // A progress line (text, kind) for the page's progress list; may be called
  // from a file thread.
  std::function<void(const std::string& text, int kind)> OnProgressMessage;
  // Runs the computed channels of the page after each measurement
  // (datafiles/ComputedChannels); they begin with a copy of the stored
  // values. Without it the handler copies itself.
  std::function<void()> OnRunComputedChannels;
  // The grid selects each new row of a recording.
  bool GridFollowsNewRows = false;

  TMeasDataViews& Views() { return views_; }

 private:
  void RebuildQuantities(const TDeviceList& devices);
  // The shown arrays become copies of the stored ones.
  void ShareStoredAsShown();
  void LoadDeviceViewSettingLines();
  int LoadLines(TFileDataRec& rec, const TDeviceList& devices, TFileLines& lines);
  int LoadOwnLines(TFileDataRec& rec, const TDeviceList& devices, TFileLines& lines);
  int LoadRecording(TFileDataRec& rec, const TDeviceList& devices, const TFileLines& lines);
  std::string DevicesFileName() const;
  int DataRow(int gridRow) const;
  // Both comment columns as long as the rows, before a comment is set.
  void SizeComments();

  TProgSettings& settings_;
  TMeasDataViews views_;
  std::unique_ptr<TQuorta_Datafile> dataFile_;
  std::vector<std::unique_ptr<TMeasuringValue>> quantities_;
  std::vector<int> channelQuantity_;
  TDeviceList* devices_ = nullptr;

  std::atomic<bool> aborted_{false};
  std::atomic<int> ownProgress_{0};
  bool commentsChanged_ = false;
  bool savingDeviceSettings_ = false;

  TChartValues storedTimes_;
  TChartValues storedIndexes_;
  TChartValuesArray storedValues_;
  // A page loaded from a file without comments has no comment column, a
  // column shorter than the rows has none for the rows beyond it.
  TCommentColumn storedComments_;
  TChartValues shownTimes_;
  TChartValues shownIndexes_;
  TChartValuesArray shownValues_;
  TCommentColumn shownComments_;
  // The comments as the file holds them, taken when the first comment is
  // edited; empty until then.
  TCommentArray fileComments_;
  // The file line of each row of a loaded file (blank and short lines are
  // not rows); empty for a recording, whose rows are its lines in order.
  TRowLines rowLines_;
  std::vector<std::string> deviceSettingLines_;
  std::string loadNote_;
  TLoadSplit loadSplit_;
};

}  // namespace quorta::core
