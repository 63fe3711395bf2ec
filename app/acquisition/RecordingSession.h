#pragma once
// One recording from its start to its stop, without a window: the file record
// of the new recording is prepared and its data file created (or continued),
// the measuring thread runs, every measurement is appended to the file and the
// handler's arrays, and the end rules (duration, daily file change, full file)
// are evaluated. The recording page and `quorta-cli record` both drive it;
// what they show of a measurement is theirs.

#include "acquisition/MeasThread.h"
#include "acquisition/RecordingFile.h"
#include "platform/DateTime.h"

#include <functional>
#include <memory>

namespace quorta::inline devices {
class TDeviceList;
}  // namespace quorta::devices

namespace quorta::inline core {

struct TFileDataRec;
class TMeasDataHandler;

// What became of one measurement handed over by the measuring thread.
struct TRecordedMeasurement {
  int Count = 0;           // records in the file now
  TDateTime Time = 0;      // when it was measured
  bool Written = true;     // false when appending it to the file failed
  bool DurationElapsed = false;  // the recording's duration has passed (by the environment's clock)
};

class TRecordingSession {
 public:
  // The devices, handler and file record stay the caller's; they outlive the session.
  TRecordingSession(TDeviceList& devices, TMeasDataHandler& handler, TFileDataRec& rec, TMeasEnvironment environment);
  ~TRecordingSession();
  TRecordingSession(const TRecordingSession&) = delete;
  TRecordingSession& operator=(const TRecordingSession&) = delete;

  // Prepares the file record and creates (or continues) the data file; when
  // that succeeds, binds the handler to the devices and starts the measuring
  // thread. The links must have been opened (PrepareMeasuring).
  TRecordingFileResult Start(const TRecordingRequest& request, TDateTime now);
  // Ends the measuring thread (measurements it still hands over are stored)
  // and closes the data file with the final record; 0 when the file closed
  // cleanly. Does nothing when not running.
  int Stop();

  bool Running() const { return thread_ != nullptr; }
  // The measuring thread has ended by itself (it stops only when told to).
  bool ThreadEnded() const;
  // The measuring thread's progress through the current interval (0..100).
  int WaitProgress();
  // A new file is due: the file holds kNewFileRecordCount records, or the
  // daily change time of the settings has come.
  bool NewFileDue(TDateTime now) const;
  // The recording's duration (when it has one) has passed at `now`.
  bool DurationElapsed(TDateTime now) const;

  // Called on the main thread after each measurement was stored.
  std::function<void(const TRecordedMeasurement&)> OnRecorded;

 private:
  void Measured(int count, TDateTime time);

  TDeviceList& devices_;
  TMeasDataHandler& handler_;
  TFileDataRec& rec_;
  TMeasEnvironment environment_;
  TProgSettings& settings_;
  std::unique_ptr<TMeasThread> thread_;
};

}  // namespace quorta::core
