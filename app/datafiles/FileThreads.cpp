#include "datafiles/FileThreads.h"

#include "devices/AbstractDevice.h"
#include "datafiles/MeasDataHandler.h"
#include "devices/DeviceList.h"

#include <cmath>
#include <exception>
#include <filesystem>

namespace quorta::inline core {

TAbstractFileThread::TAbstractFileThread(TMeasDataHandler& handler, std::uint8_t asShownInGrid, int pageIndex,
                                         TDeviceList& devices, TFileLines* lines, const TFileDataRec& rec,
                                         TMainThreadDispatcher* dispatcher)
    : TThread(dispatcher),
      handler_(handler),
      devices_(devices),
      lines_(lines),
      rec_(rec),
      pageIndex_(pageIndex),
      asShownInGrid_(asShownInGrid) {}

TAbstractFileThread::~TAbstractFileThread() { StopAndWait(); }

void TAbstractFileThread::StopAndWait() {
  if (!Started()) return;
  Terminate();
  abort_.store(true);
  while (!WaitFor(std::chrono::milliseconds(1000))) {
  }
}

void TAbstractFileThread::Abort() {
  abort_.store(true);
  handler_.SetAborted(true);
}

void TAbstractFileThread::Execute() {
  SetReturnValue(kFileThreadWorking);
  progress_.store(0);
  // A failure inside the work ends it like a failed step: the page polls for
  // the done value and must see it, with the abort flag as the failure.
  try {
    if (!Terminated() && !abort_.load()) DoWork();
    if (!Terminated() && !abort_.load()) Synchronize([this] { FinishWork(); });
  } catch (const std::exception& e) {
    FailWork(e.what());
  } catch (...) {
    FailWork("unknown exception");
  }
  progress_.store(100);
  SetReturnValue(kFileThreadDone);
}

void TAbstractFileThread::FailWork(const std::string& text) {
  {
    std::lock_guard lock(errorMutex_);
    workError_ = text;
  }
  abort_.store(true);
}

std::string TAbstractFileThread::WorkError() const {
  std::lock_guard lock(errorMutex_);
  return workError_;
}

int TLoadFileThread::GetWorkProgress() const { return handler_.LoadProgress(); }

void TLoadFileThread::DoWork() {
  if (!lines_ || handler_.LoadData(rec_, devices_, *lines_) != 0) {
    abort_.store(true);
    return;
  }
  if (OnRecordLoaded) Synchronize([this] { OnRecordLoaded(rec_); });
}

void TLoadFileThread::FinishWork() {
  if (OnFinishWork) OnFinishWork();
  progress_.store(100);
}

TSaveFileThread::TSaveFileThread(TMeasDataHandler& handler, std::uint8_t asShownInGrid, int pageIndex,
                                 TDeviceList& devices, const TFileDataRec& rec, std::string title,
                                 TMainThreadDispatcher* dispatcher, TExistingTarget existing)
    : TAbstractFileThread(handler, asShownInGrid, pageIndex, devices, nullptr, rec, dispatcher),
      title_(std::move(title)),
      existing_(existing) {}

void TSaveFileThread::DoWork() {
  startMs_ = timer_.ElapsedMs();
  TQuorta_Datafile file;
  progress_.store(0);
  if (!abort_.load()) handler_.SetAborted(false);
  // The page's file is given up: the data goes to the name the user chose.
  TQuorta_Datafile::ReleaseFile(rec_);
  rec_.FileName = rec_.ExportFileName;
  rec_.StatesLayout = false;
  rec_.HasStates = false;
  for (int d = 0; d < devices_.Count(); ++d) devices_.Get(d)->CommitChannelEdits();
  handler_.CommitShown();
  // The data goes into a file beside the chosen name and takes that name only
  // at the end: a process killed midway leaves no part under it, and a file
  // to replace stays until then.
  if (file.CreateDataFile(rec_, devices_, title_, TNewDataFile::BesideName) != 0) {
    abort_.store(true);
    return;
  }
  exportLines_.clear();
  handler_.ExportLines(exportLines_, rec_, true);
  progress_.store(10);
  const std::size_t total = exportLines_.size();
  bool writeFailed = false;
  for (std::size_t i = 0; i < total && !abort_.load() && !handler_.Aborted(); ++i) {
    if (file.AppendLine(rec_, exportLines_[i]) != 0) {
      writeFailed = true;
      break;
    }
    progress_.store(10 + static_cast<int>(std::lround(static_cast<double>(i + 1) * 90.0 / static_cast<double>(total))));
    if (OnLineWritten) OnLineWritten(i + 1, total);
  }
  if (handler_.Aborted()) abort_.store(true);
  exportLines_.clear();
  exportLines_.shrink_to_fit();
  // After the user's abort what was written is kept under the chosen name,
  // unless it would replace a file: that one stays as it was. A file that
  // could not be written whole (a full disk) is dropped: under the chosen
  // name it would pass for the saved data. Closing drops a file not renamed.
  const bool keep = !writeFailed && (!abort_.load() || existing_ == TExistingTarget::Keep);
  if (keep && rec_.Stream && !rec_.Stream->CommitReplacement()) writeFailed = true;
  if (rec_.Stream && !rec_.Stream->Close()) writeFailed = true;
  rec_.Stream.reset();
  if (writeFailed) abort_.store(true);
}

void TSaveFileThread::FinishWork() { progress_.store(100); }

}  // namespace quorta::core
