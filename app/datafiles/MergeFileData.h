#pragma once
// One file of a merge, or the merge's result: its devices, its record, the
// open data file and its rows (times, row numbers, one value column per
// channel counted over all devices, comments).
//
// Rows are read by the page's own loader, so every readable kind merges by
// the rules it opens with: own files, the sibling program's files, the
// logging units' CSV files (by their own comma rule) and sensor log
// recordings.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datafiles/ColumnVector.h"
#include "datafiles/FileHandling.h"
#include "datafiles/FileLines.h"
#include "devices/DeviceList.h"
#include "platform/DateTime.h"

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline core {

class TMeasDataHandler;

class TMergeFileData {
 public:
  // The result of a merge has position 999.
  static constexpr std::int32_t kResultPosition = 999;

  // The settings give texts, the hidden-channel filter and the product
  // title; they must outlive the object.
  TMergeFileData(std::int32_t position, TProgSettings& settings);
  // Releases the data file (no rewrite).
  ~TMergeFileData();
  TMergeFileData(const TMergeFileData&) = delete;
  TMergeFileData& operator=(const TMergeFileData&) = delete;

  std::int32_t Position() const { return position_; }
  void SetPosition(std::int32_t position) { position_ = position; }
  // Load progress 0-100; any thread.
  int Progress() const;
  const std::string& FileName() const { return rec_.FileName; }
  const TFileDataRec& Rec() const { return rec_; }
  const TDeviceList& Devices() const { return devices_; }

  // ReadHeader of the file; the file stays open (and locked) until the
  // object goes. False when it cannot be read.
  bool OpenHeader(const std::string& fileName);
  // Reads every row. A recording whose stamps carry no date counts its days
  // from `previousEnd` when that is not earlier than its own start. False
  // when the rows cannot be read.
  bool LoadRows(TDateTime previousEnd);
  // Why the last LoadRows said what it said beyond success (a short
  // recording, an unreadable one); empty otherwise.
  const std::string& LoadNote() const { return loadNote_; }

  std::size_t RowCount() const { return times_.size(); }
  std::size_t ChannelCount() const { return values_.size(); }
  double Time(std::size_t row) const { return times_[row]; }
  double Index(std::size_t row) const { return indexes_[row]; }
  double Value(std::size_t channel, std::size_t row) const { return values_[channel][row]; }
  const std::string& Comment(std::size_t row) const { return comments_[row]; }

  // The first row's time, or StartTime without rows; the last row's likewise.
  TDateTime StartOfData() const;
  TDateTime EndOfData() const;

  // Room for `rows` rows of `channels` channels; the rows are appended.
  void SizeRows(std::size_t rows, std::size_t channels);
  // Appends the rows of a source: times and comments copied, row numbers
  // running on from the rows already here, and for each channel of this
  // object the source's channel sourceChannels[c].
  void AppendRows(const TMergeFileData& source, const std::vector<std::size_t>& sourceChannels);
  // Gives the rows' memory back (once they went into the result); the
  // start and end of the data stay as they were.
  void ReleaseRows();
  void AddDevice(std::unique_ptr<TAbstractDevice> device);
  // Takes the device out of this object's list (for the result).
  std::unique_ptr<TAbstractDevice> ExtractDevice(int index);

  // Writes the rows as an own data file named `target`, described by a copy
  // of `firstRec` with the comment text 2320 and the names of `mergedFiles`.
  // The file is written beside the target and renamed over it once it is
  // complete, so a failed write leaves an existing target as it was. False
  // when there are no rows or the file cannot be written.
  bool WriteMergedFile(const std::string& target, const TFileDataRec& firstRec,
                       const std::vector<std::string>& mergedFiles);

 private:
  std::int32_t position_;
  TProgSettings& settings_;
  std::atomic<int> progress_{0};
  // The page's loader reads the header and the rows; it is there from
  // OpenHeader on, its progress is this object's while it loads.
  std::unique_ptr<TMeasDataHandler> loader_;
  std::atomic<bool> loading_{false};
  TDeviceList devices_;
  TFileDataRec rec_;
  TFileLines lines_;
  std::string loadNote_;
  TValueVector times_;
  TValueVector indexes_;
  std::vector<TValueVector> values_;
  TColumnVector<std::string> comments_;
  TDateTime releasedStart_ = 0;
  TDateTime releasedEnd_ = 0;
  bool released_ = false;
};

// The comment of a merged file: text 2320, a blank, and the files' names
// without their folders, joined by ", ".
std::string MergedFileComment(const std::string& heading, const std::vector<std::string>& files);

}  // namespace quorta::core
