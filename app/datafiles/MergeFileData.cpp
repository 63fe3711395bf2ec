/*
 * Loads one merge source through the page's loader and holds its rows in column vectors, or
 * collects the merged rows and writes them as a new own data file. OpenHeader must come before
 * LoadRows, which needs the loader it creates. For the result object, SizeRows comes first, then
 * AppendRows per source, then WriteMergedFile. Progress may be read from other threads while
 * LoadRows runs.
 */
#include "datafiles/MergeFileData.h"

#include "datafiles/DataFileStream.h"
#include "datafiles/MeasDataHandler.h"
#include "settings/ProgSettings.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace quorta::inline core {
namespace {

// Makes the written bytes of a closed file durable before it replaces
// another one.
bool SyncFile(const std::string& path) {
  // The file is reopened by path after it was closed; false when it cannot be opened or fsync
  // fails, and the descriptor is closed either way.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

}  // namespace

// Heading "Merged" with "/a/x.dat" and "/b/y.dat" gives "Merged x.dat, y.dat"; with no files only
// the heading and a blank remain.
std::string MergedFileComment(const std::string& heading, const std::vector<std::string>& files) {
  std::string comment = heading + " ";
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i > 0) comment += ", ";
    comment += std::filesystem::path(files[i]).filename().string();
  }
  return comment;
}

TMergeFileData::TMergeFileData(std::int32_t position, TProgSettings& settings)
    : position_(position), settings_(settings) {}

TMergeFileData::~TMergeFileData() { TQuorta_Datafile::ReleaseFile(rec_); }

bool TMergeFileData::OpenHeader(const std::string& fileName) {
  // A second call first lets go of the file opened before, then starts with an empty record, no
  // devices and a fresh loader.
  TQuorta_Datafile::ReleaseFile(rec_);
  rec_.Reset();
  rec_.FileName = fileName;
  devices_.DeleteAll();
  loader_ = std::make_unique<TMeasDataHandler>(settings_);
  return loader_->ReadFile(rec_, devices_, lines_) == 0;
}

bool TMergeFileData::LoadRows(TDateTime previousEnd) {
  // Without a successful OpenHeader there is no loader, and no rows.
  if (!loader_) return false;
  try {
    progress_.store(0);
    // While loading_ is set, Progress reports the loader's own progress instead of progress_.
    loading_.store(true);
    // The rows of a recording whose stamps carry no date are placed on the
    // days after the previous file's end when that is later than its start.
    TFileDataRec rec = rec_;
    // The rows load into a copy, so rec_ keeps its own StartTime; only the record count and the
    // sub-times flag are copied back. For the first file previousEnd equals its start, so nothing
    // moves.
    if (rec.IsXmlFile && rec.HasTimeStamps && !rec.TimeStampHasDate && previousEnd >= rec.StartTime)
      rec.StartTime = previousEnd;
    const int result = loader_->LoadData(rec, devices_, lines_);
    loading_.store(false);
    loadNote_ = loader_->LoadNote();
    if (result != 0) return false;
    rec_.RecordCount = rec.RecordCount;
    rec_.HasSubTimes = rec.HasSubTimes;
    loader_->TakeStoredRows(times_, indexes_, values_, comments_);
    // Only own files have a comment column.
    comments_.resize(times_.size());
    // The file's text lines are dropped once the rows are stored.
    lines_.Clear();
    progress_.store(100);
    return true;
  } catch (const std::exception&) {
    // On an exception progress_ stays where it was.
    loading_.store(false);
    return false;
  }
}

int TMergeFileData::Progress() const {
  return loading_.load() && loader_ ? loader_->OwnProgress() : progress_.load();
}

TDateTime TMergeFileData::StartOfData() const {
  if (released_) return releasedStart_;
  return times_.empty() ? rec_.StartTime : times_.front();
}

TDateTime TMergeFileData::EndOfData() const {
  if (released_) return releasedEnd_;
  return times_.empty() ? rec_.StartTime : times_.back();
}

void TMergeFileData::ReleaseRows() {
  // Start and end are saved first because they read times_; swapping with empty vectors frees
  // their memory, which clear would keep.
  releasedStart_ = StartOfData();
  releasedEnd_ = EndOfData();
  released_ = true;
  TValueVector().swap(times_);
  TValueVector().swap(indexes_);
  std::vector<TValueVector>().swap(values_);
  TColumnVector<std::string>().swap(comments_);
}

void TMergeFileData::SizeRows(std::size_t rows, std::size_t channels) {
  // The row vectors are emptied and reserved; values_ is rebuilt with one empty column per
  // channel.
  times_.clear();
  indexes_.clear();
  comments_.clear();
  times_.reserve(rows);
  indexes_.reserve(rows);
  comments_.reserve(rows);
  values_.assign(channels, {});
  for (auto& column : values_) column.reserve(rows);
}

void TMergeFileData::AppendRows(const TMergeFileData& source, const std::vector<std::size_t>& sourceChannels) {
  const std::size_t rows = source.RowCount();
  for (std::size_t i = 0; i < rows; ++i) {
    times_.push_back(source.times_[i]);
    // Row numbers continue from this object's rows, not the source's: with 100 rows here the first
    // appended row is 101.
    indexes_.push_back(static_cast<double>(indexes_.size() + 1));
    comments_.push_back(source.comments_[i]);
  }
  // Channel c takes source channel sourceChannels[c]; extra entries on either side are ignored.
  for (std::size_t c = 0; c < values_.size() && c < sourceChannels.size(); ++c) {
    const TValueVector& from = source.values_[sourceChannels[c]];
    values_[c].insert(values_[c].end(), from.begin(), from.end());
  }
}

void TMergeFileData::AddDevice(std::unique_ptr<TAbstractDevice> device) { devices_.Add(std::move(device)); }

std::unique_ptr<TAbstractDevice> TMergeFileData::ExtractDevice(int index) { return devices_.Extract(index); }

bool TMergeFileData::WriteMergedFile(const std::string& target, const TFileDataRec& firstRec,
                                     const std::vector<std::string>& mergedFiles) {
  if (times_.empty()) return false;
  // Written under this name first, so an existing target is only replaced by a complete file.
  const std::string beside = target + ".~merge";
  std::error_code ignored;
  try {
    rec_ = firstRec;
    // The copy must not share the first file's stream: creating the new file
    // releases the stream the record holds.
    rec_.Stream.reset();
    rec_.FileName = beside;
    rec_.RecordCount = static_cast<std::int32_t>(times_.size());
    // With time stamps the start time becomes the first merged row's time.
    if (rec_.HasTimeStamps) rec_.StartTime = times_.front();
    rec_.StatesLayout = false;
    // The merged file holds the sources' channels as loaded, without any
    // state column: a header that thought it had states would hide the
    // first channel of some device families, a real value here.
    rec_.HasStates = false;
    rec_.Comment = MergedFileComment(settings_.GetText(2320), mergedFiles);
    TQuorta_Datafile file;
    if (file.CreateDataFile(rec_, devices_, settings_.ProductTitle()) != 0) {
      std::filesystem::remove(beside, ignored);
      return false;
    }
    std::string line;
    bool written = true;
    // A row is date, tab, time (or its row number without stamps), then each channel's value after
    // a tab, then a tab and the cleaned comment; writing stops at the first failed line.
    for (std::size_t i = 0; i < times_.size() && written; ++i) {
      if (rec_.HasTimeStamps) {
        line = FormatDate(times_[i]);
        line.push_back('\t');
        line += FormatTime(times_[i]);
      } else {
        line = std::to_string(static_cast<long long>(indexes_[i]));
      }
      for (const auto& column : values_) {
        line.push_back('\t');
        line += FormatFileNumber(column[i]);
      }
      line.push_back('\t');
      line += CleanComment(comments_[i]);
      written = file.AppendLine(rec_, line) == 0;
    }
    // The stream must still exist and close without error for the file to count as written.
    written = written && rec_.Stream && rec_.Stream->Close();
    // The file is released before fsync and rename, which act on the closed file.
    TQuorta_Datafile::ReleaseFile(rec_);
    if (!written || !SyncFile(beside)) {
      std::filesystem::remove(beside, ignored);
      return false;
    }
    std::filesystem::rename(beside, target);
    rec_.FileName = target;
    return true;
  } catch (const std::exception&) {
    // Any exception, a failed rename among them, releases the file and removes the partial one.
    TQuorta_Datafile::ReleaseFile(rec_);
    std::filesystem::remove(beside, ignored);
    return false;
  }
}

}  // namespace quorta::core
