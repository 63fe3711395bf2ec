/*
 * Runs one recording. Start prepares the file record and the data file, binds the handler and
 * starts a measuring thread. Each measurement comes back through Measured, which updates the
 * shared record, appends it and reports it through OnRecorded. Stop ends the thread and closes the
 * file, and the destructor calls Stop so a dropped session leaves no thread running.
 */
#include "acquisition/RecordingSession.h"

#include "datafiles/FileHandling.h"
#include "datafiles/MeasDataHandler.h"
#include "acquisition/WallClock.h"
#include "settings/ProgSettings.h"

#include <chrono>

namespace quorta::inline core {

using namespace std::chrono_literals;

// Without settings in the environment, the program's settings are used for the whole session.
TRecordingSession::TRecordingSession(TDeviceList& devices, TMeasDataHandler& handler, TFileDataRec& rec,
                                     TMeasEnvironment environment)
    : devices_(devices),
      handler_(handler),
      rec_(rec),
      environment_(environment),
      settings_(environment.Settings ? *environment.Settings : GetProgSettings()) {}

TRecordingSession::~TRecordingSession() { Stop(); }

TRecordingFileResult TRecordingSession::Start(const TRecordingRequest& request, TDateTime now) {
  // A running recording is stopped and its file closed before a new one is prepared.
  if (Running()) Stop();
  const TRecordingFileResult prepared = PrepareRecordingFile(rec_, devices_, handler_, settings_, request, now);
  // Failures return before binding, so no thread exists after a failed start.
  if (prepared != TRecordingFileResult::Created && prepared != TRecordingFileResult::Continued) return prepared;
  handler_.BindDevices(&devices_, rec_, true);
  thread_ = std::make_unique<TMeasThread>(devices_, static_cast<int>(rec_.Interval), rec_.StartTime, environment_);
  // The callback is set before Start so the first measurement is not lost.
  thread_->OnMeasured = [this](int count, TDateTime time) { Measured(count, time); };
  thread_->Start();
  return prepared;
}

void TRecordingSession::Measured(int count, TDateTime time) {
  TRecordedMeasurement measurement;
  measurement.Count = count;
  measurement.Time = time;
  // The record carries the new count and time before it is appended. A nonzero append result marks
  // the measurement as not written, but it still goes into the handler's arrays.
  rec_.RecordCount = count;
  rec_.LastTime = time;
  measurement.Written = handler_.AppendRecord(rec_) == 0;
  handler_.AddMeasurement(devices_, rec_);
  // The duration is checked against the environment's clock when one is given, else against the
  // wall clock.
  measurement.DurationElapsed = DurationElapsed(environment_.Clock ? environment_.Clock->Now() : Now());
  if (OnRecorded) OnRecorded(measurement);
}

int TRecordingSession::Stop() {
  if (!thread_) return 0;
  // Terminate is repeated every 200 ms until the thread ends, with no time limit.
  thread_->Terminate();
  // Measurements the thread still hands over are stored while it ends.
  while (!thread_->WaitFor(200ms)) thread_->Terminate();
  thread_.reset();
  return handler_.CloseFile(rec_, true);
}

bool TRecordingSession::ThreadEnded() const { return thread_ && thread_->Finished(); }

int TRecordingSession::WaitProgress() { return thread_ ? thread_->WaitProgress() : 0; }

bool TRecordingSession::NewFileDue(TDateTime now) const { return quorta::NewFileDue(rec_, settings_, now); }

bool TRecordingSession::DurationElapsed(TDateTime now) const {
  // TDateTime counts days, so the duration in seconds is divided by kSecondsPerDay: 3600 s adds
  // 1/24 day. The recording counts as elapsed only strictly after that point.
  return rec_.RecordingDuration != kNoRecordingDuration &&
         now > rec_.StartTime + static_cast<double>(rec_.RecordingDuration) / kSecondsPerDay;
}

}  // namespace quorta::core
