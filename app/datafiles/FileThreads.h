#pragma once
// The threads that load a data file into a page and save a page's data into
// a new data file. The page creates one, starts it, polls GetWorkProgress and
// ReturnValue (200 while working, 100 when done) from a timer, may Abort it,
// and frees it once it is done. DoWork runs on the thread; FinishWork runs on
// the main thread (synchronised) unless the work was aborted or failed. An
// exception in either still ends the thread with 100, as a failure
// (AbortRequested, WorkError).

#include "datafiles/FileHandling.h"
#include "datafiles/FileLines.h"
#include "platform/HRTimer.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace quorta::inline devices {
class TDeviceList;
}  // namespace quorta::devices

namespace quorta::inline core {

class TMeasDataHandler;

inline constexpr int kFileThreadWorking = 200;
inline constexpr int kFileThreadDone = 100;

class TAbstractFileThread : public TThread {
 public:
  // Handler, devices and lines are the page's and must outlive the thread;
  // the record is copied.
  TAbstractFileThread(TMeasDataHandler& handler, std::uint8_t asShownInGrid, int pageIndex, TDeviceList& devices,
                      TFileLines* lines, const TFileDataRec& rec, TMainThreadDispatcher* dispatcher = nullptr);
  ~TAbstractFileThread() override;

  // 0..100.
  virtual int GetWorkProgress() const = 0;
  int Progress() const { return progress_.load(); }
  // Sets the thread's abort flag and the handler's.
  void Abort();
  // Set by Abort and by a failed step of the work.
  bool AbortRequested() const { return abort_.load(); }
  // The text of an exception that ended the work; empty when none did.
  std::string WorkError() const;
  int PageIndex() const { return pageIndex_; }
  std::uint8_t AsShownInGrid() const { return asShownInGrid_; }
  // The thread's copy of the page's record (read it once the thread is done).
  const TFileDataRec& Record() const { return rec_; }

 protected:
  void Execute() override;
  // Asks the thread to end and waits for it; each final class calls it
  // first in its destructor, before its own members go.
  void StopAndWait();
  virtual void DoWork() = 0;
  virtual void FinishWork() = 0;

  TMeasDataHandler& handler_;
  TDeviceList& devices_;
  TFileLines* lines_;
  TFileDataRec rec_;
  THRTimer timer_;
  double startMs_ = 0;
  std::atomic<int> progress_{0};
  std::atomic<bool> abort_{false};

 private:
  void FailWork(const std::string& text);

  int pageIndex_;
  std::uint8_t asShownInGrid_;
  mutable std::mutex errorMutex_;
  std::string workError_;
};

// Turns the lines of a file whose header was read into the handler's arrays.
class TLoadFileThread final : public TAbstractFileThread {
 public:
  using TAbstractFileThread::TAbstractFileThread;
  ~TLoadFileThread() override { StopAndWait(); }

  int GetWorkProgress() const override;

  // Main thread: the record as the load left it (record count, times);
  // the page copies it into its own.
  std::function<void(const TFileDataRec& rec)> OnRecordLoaded;
  // Main thread, after a complete load: the page runs its computed channels.
  std::function<void()> OnFinishWork;

 protected:
  void DoWork() override;
  void FinishWork() override;
};

// Writes the page's shown data into a new data file named by the record's
// export file name, in the layout without State columns. A file to replace
// is replaced only by the complete new one: the data goes into a file beside
// it, which is renamed over it at the end; an abort or a failure leaves it as
// it was.
class TSaveFileThread final : public TAbstractFileThread {
 public:
  TSaveFileThread(TMeasDataHandler& handler, std::uint8_t asShownInGrid, int pageIndex, TDeviceList& devices,
                  const TFileDataRec& rec, std::string title, TMainThreadDispatcher* dispatcher = nullptr,
                  TExistingTarget existing = TExistingTarget::Keep);
  ~TSaveFileThread() override { StopAndWait(); }

  int GetWorkProgress() const override { return Progress(); }

  // On the thread, after each data line written (1-based count, total).
  std::function<void(std::size_t written, std::size_t total)> OnLineWritten;

 protected:
  void DoWork() override;
  void FinishWork() override;

 private:
  std::string title_;
  TExistingTarget existing_;
  std::vector<std::string> exportLines_;
};

}  // namespace quorta::core
