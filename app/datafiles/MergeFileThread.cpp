/*
 * Checks, loads, orders and joins several recordings into one own data file on a worker thread.
 * The constructor opens every header and rejects files that cannot be read or that do not match
 * the first accepted one. Execute runs DoWork, which loads the rows, checks the time order, takes
 * the first file's distinct devices and appends every source's rows to the result before writing
 * it. Finish then runs on the main thread and turns the result code into a message and status
 * text. The mutex guards sources_ and the rejected names, which the progress readers use from
 * other threads.
 */
#include "datafiles/MergeFileThread.h"

#include "devices/AbstractDevice.h"
#include "devices/Channel.h"
#include "linkcommon/LinkText.h"
#include "settings/ProgSettings.h"

#include <algorithm>
#include <cmath>

namespace quorta::inline core {
namespace {

// The names (or units) of all channels of all devices, in order.
std::vector<std::string> ChannelTexts(const TDeviceList& devices, bool units) {
  // Channels are listed device by device, each device's channels in order.
  std::vector<std::string> texts;
  for (int d = 0; d < devices.Count(); ++d) {
    const TAbstractDevice& device = *devices.Get(d);
    for (int c = 0; c < device.GetChannelCount(); ++c)
      texts.push_back(units ? device.GetChannel(c)->Unit() : device.GetChannel(c)->Name());
  }
  return texts;
}

bool SameTextsNoCase(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Same count and each pair equal ignoring case.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           return linkcommon::EqualsIgnoringCase(x, y);
         });
}

bool SameDevice(const TAbstractDevice& a, const TAbstractDevice& b) {
  // Devices count as the same by serial text and sensor ID, both ignoring case, and by channel
  // count.
  return linkcommon::EqualsIgnoringCase(a.GetSerialText(), b.GetSerialText()) &&
         linkcommon::EqualsIgnoringCase(a.GetSensorID(), b.GetSensorID()) &&
         a.GetChannelCount() == b.GetChannelCount();
}

}  // namespace

TMergeFileThread::TMergeFileThread(TProgSettings& settings, const std::vector<std::string>& files, std::string target,
                                   TOrder order, TMainThreadDispatcher* dispatcher)
    : TThread(dispatcher), settings_(settings), files_(files), target_(std::move(target)), order_(order) {
  statusText_ = settings_.GetText(2400);
  // Positions count every given file, rejected ones too.
  std::int32_t position = 0;
  for (const std::string& name : files_) {
    auto data = std::make_unique<TMergeFileData>(position++, settings_);
    if (!data->OpenHeader(name)) {
      Reject(mrUnreadable, name);
      continue;
    }
    // Every file is compared with the first accepted one. Any rejection sets aborted_, so Execute
    // later skips DoWork.
    if (!sources_.empty() && !Matches(*sources_.front(), *data)) {
      Reject(mrMismatch, name);
      continue;
    }
    sources_.push_back(std::move(data));
  }
  resultData_ = std::make_unique<TMergeFileData>(TMergeFileData::kResultPosition, settings_);
}

TMergeFileThread::~TMergeFileThread() {
  // Asks the thread to stop and waits at most an hour for it.
  Terminate();
  WaitFor(std::chrono::hours(1));
}

bool TMergeFileThread::Matches(const TMergeFileData& first, const TMergeFileData& other) const {
  const TFileDataRec& a = first.Rec();
  const TFileDataRec& b = other.Rec();
  // Channel by channel: joined texts could match while the channels differ.
  return first.Devices().TotalChannelCount() == other.Devices().TotalChannelCount() &&
         SameTextsNoCase(ChannelTexts(first.Devices(), false), ChannelTexts(other.Devices(), false)) &&
         SameTextsNoCase(ChannelTexts(first.Devices(), true), ChannelTexts(other.Devices(), true)) &&
         a.HasTimeStamps == b.HasTimeStamps && a.HasStates == b.HasStates && a.TimeStampHasDate == b.TimeStampHasDate;
}

void TMergeFileThread::SetResult(int code) {
  result_.store(code);
  // Later calls overwrite the code; any code but mrMerged aborts the merge.
  if (code != mrMerged) aborted_.store(true);
}

void TMergeFileThread::Reject(int code, const std::string& fileName) {
  {
    std::lock_guard lock(mutex_);
    // Names are joined with newlines; RejectedFiles trims the last one.
    rejected_ += fileName + "\n";
  }
  SetResult(code);
}

std::string TMergeFileThread::RejectedFiles() const {
  std::lock_guard lock(mutex_);
  return linkcommon::TrimCopy(rejected_);
}

int TMergeFileThread::TotalProgress() const {
  double loaded = 0;
  {
    std::lock_guard lock(mutex_);
    for (const auto& source : sources_) loaded += source->Progress();
    if (!sources_.empty()) loaded /= static_cast<double>(sources_.size());
  }
  // Loading fills 0..90: sources at 100 and 50 average 75, and 0.9 × 75 = 67.5 rounds to 68; the
  // later steps then set 90, 95 and 100.
  return std::max(progress_.load(), static_cast<int>(std::lround(0.9 * loaded)));
}

int TMergeFileThread::FileProgress() const {
  std::lock_guard lock(mutex_);
  const int index = fileIndex_.load();
  // Before loading starts, or with an index out of range, the file progress reads 0.
  if (index < 0 || static_cast<std::size_t>(index) >= sources_.size()) return 0;
  return sources_[static_cast<std::size_t>(index)]->Progress();
}

std::string TMergeFileThread::MergedFileName() const { return mergedFileName_; }

void TMergeFileThread::Status(int textId) {
  const std::string text = settings_.GetText(textId);
  // The text is looked up on the worker thread, but statusText_ changes and OnStatus runs on the
  // main thread.
  Synchronize([this, text] {
    statusText_ = text;
    if (OnStatus) OnStatus(text);
  });
}

void TMergeFileThread::Execute() {
  SetReturnValue(kMergeWorking);
  progress_.store(0);
  if (!Terminated() && !aborted_.load()) DoWork();
  // A terminated thread ends without Finish, so no message is set.
  if (!Terminated()) Synchronize([this] { Finish(); });
  progress_.store(100);
  SetReturnValue(kMergeDone);
}

void TMergeFileThread::DoWork() {
  startTime_ = timer_.ElapsedMs();
  Status(2401);
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    fileIndex_.store(static_cast<int>(i));
    // Each file after the first counts undated days on from the end of the file loaded before it.
    const TDateTime previousEnd = i == 0 ? sources_[0]->Rec().StartTime : sources_[i - 1]->EndOfData();
    if (!sources_[i]->LoadRows(previousEnd)) {
      Reject(mrUnreadable, sources_[i]->FileName());
      return;
    }
    if (!sources_[i]->LoadNote().empty()) loadNotes_ += sources_[i]->FileName() + ": " + sources_[i]->LoadNote() + "\n";
    if (aborted_.load() || Terminated()) return;
    // The pause comes only between files and ends early on termination.
    if (i + 1 < sources_.size() && !SleepUnlessTerminated(pause_)) return;
  }
  if (sources_.empty()) {
    SetResult(mrUnreadable);
    return;
  }

  if (aborted_.load()) return;
  Status(2402);
  const bool timeStamps = sources_.front()->Rec().HasTimeStamps;
  // Sorting holds the mutex because the progress readers walk sources_; stable_sort keeps equal
  // starts in the given order, and positions are renumbered after it.
  if (sources_.size() > 1 && timeStamps && order_ == TOrder::Time) {
    std::lock_guard lock(mutex_);
    std::stable_sort(sources_.begin(), sources_.end(),
                     [](const auto& a, const auto& b) { return a->StartOfData() < b->StartOfData(); });
    for (std::size_t i = 0; i < sources_.size(); ++i) sources_[i]->SetPosition(static_cast<std::int32_t>(i));
  }
  if (timeStamps) {
    // Starting one unit before the first start lets the first file pass. Each file must start
    // strictly after the previous one ends, so a file starting at the exact end of the one before
    // is rejected.
    TDateTime p = sources_.front()->StartOfData() - 1;
    for (const auto& source : sources_) {
      if (!(source->StartOfData() > p) || source->EndOfData() < source->StartOfData()) {
        Reject(mrOverlap, source->FileName());
        return;
      }
      p = source->EndOfData();
    }
  }

  Status(2403);
  progress_.store(90);
  TMergeFileData& first = *sources_.front();
  std::vector<int> taken;
  std::vector<std::size_t> sourceChannels;
  std::size_t channel = 0;
  // Only the first file's devices are used, each distinct one once, while channel keeps counting
  // all of them. With devices of 3, 3 (a copy of the first) and 2 channels, sourceChannels is 0,
  // 1, 2, 6, 7.
  for (int d = 0; d < first.Devices().Count(); ++d) {
    const TAbstractDevice& device = *first.Devices().Get(d);
    const auto count = static_cast<std::size_t>(std::max(device.GetChannelCount(), 0));
    const bool duplicate = std::any_of(taken.begin(), taken.end(),
                                       [&](int t) { return SameDevice(*first.Devices().Get(t), device); });
    if (count > 0 && !duplicate) {
      taken.push_back(d);
      for (std::size_t c = 0; c < count; ++c) sourceChannels.push_back(channel + c);
    }
    channel += count;
  }
  if (sourceChannels.empty()) {
    SetResult(mrNotWritten);
    return;
  }
  // Taken out last to first, so that the indexes stay valid.
  std::vector<std::unique_ptr<TAbstractDevice>> devices;
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) devices.push_back(first.ExtractDevice(*it));
  // Walking the extracted list backwards gives the result its devices in their original order.
  for (auto it = devices.rbegin(); it != devices.rend(); ++it) resultData_->AddDevice(std::move(*it));

  Status(2404);
  progress_.store(95);
  std::size_t rows = 0;
  for (const auto& source : sources_) rows += source->RowCount();
  // All sources' rows are reserved at once before any is appended.
  resultData_->SizeRows(rows, sourceChannels.size());
  // Each source gives its rows back once they are in the result, so that a
  // merge holds the result and one source at a time rather than all twice.
  for (const auto& source : sources_) {
    resultData_->AppendRows(*source, sourceChannels);
    source->ReleaseRows();
  }
  if (aborted_.load()) return;
  Status(2405);
  // The first file's record describes the merged file, and all given names go into its comment,
  // rejected ones too.
  if (!resultData_->WriteMergedFile(target_, first.Rec(), files_)) {
    SetResult(mrNotWritten);
    return;
  }
  mergedRows_ = resultData_->RowCount();
  mergedFileName_ = target_;
}

void TMergeFileThread::Finish() {
  const int code = result_.load();
  const std::string rejected = RejectedFiles();
  // Mismatch, unreadable and overlap messages list the rejected files below the text.
  const auto withFiles = [&](int textId) { return settings_.GetText(textId) + "\n" + rejected; };
  int status = 2407;
  switch (code) {
    case mrMerged:
      messageText_.clear();
      status = 2406;
      break;
    case mrMismatch: messageText_ = withFiles(2300); break;
    case mrUnreadable: messageText_ = withFiles(2301); break;
    case mrNotWritten: messageText_ = settings_.GetText(2302); break;
    case mrOverlap: messageText_ = withFiles(2304); break;
    // Any other code gets text 2303 and the same status text as a successful merge.
    default:
      messageText_ = settings_.GetText(2303);
      status = 2406;
      break;
  }
  // Only a successful merge reports a file name.
  if (code != mrMerged) mergedFileName_.clear();
  statusText_ = settings_.GetText(status);
  if (OnStatus) OnStatus(statusText_);
}

}  // namespace quorta::core
