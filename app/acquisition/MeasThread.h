#pragma once
// The measuring thread of a recording: whenever the whole number of seconds
// since the start time is a multiple of the interval it asks every device once
// for its measuring values and state, hands each answer to the device, and
// reports the measurement to the recording page on the main thread.
//
// Also the preparation of the links before a recording and the filter that
// drops the answer lines of hidden channels.

#include "platform/DateTime.h"
#include "platform/HRTimer.h"
#include "acquisition/LinkDispatch.h"
#include "platform/Thread.h"
#include "acquisition/WallClock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quorta::inline devices {
class TAbstractDevice;
class TDeviceList;
}  // namespace quorta::devices
namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline core {


// Keeps the answer lines whose mask character is '0' and drops the others;
// lines beyond the mask stay. A mask without '1' leaves the text as it is.
std::string FilterAnswerLines(std::string_view text, std::string_view mask);

// A QLX answer has one line per value, minimum and maximum of each active
// channel, while the hidden-channel mask has one character per channel: this
// repeats each channel's character for its lines, as the request text (the
// channel-mask text: count, activity, minimum and maximum masks, sizes)
// describes them. A request text that does not describe as many channels as
// the mask has gives the mask unchanged.
std::string AnswerLineMask(std::string_view channelMask, std::string_view requestText);

// Opens the port or connection of every device that is not open yet. A
// device whose link fails gets a message (naming the COM port or the
// connection) and is marked not selected. The number of selected devices.
int OpenMeasuringLinks(TDeviceList& devices, TProgSettings& settings, TLinks& links);
// Before a recording: false with a message when there is no device or no
// usable link; puts fieldbus devices into measuring state.
bool PrepareMeasuring(TDeviceList& devices, TProgSettings& settings, TLinks& links);
bool PrepareMeasuring(TDeviceList& devices);

// What a measuring thread needs from outside.
struct TMeasEnvironment {
  TProgSettings* Settings = nullptr;            // status texts and link option; the program's when null
  TLinks* Links = nullptr;                      // LibraryLinks() when null
  TMainThreadDispatcher* Dispatcher = nullptr;  // the process-wide one when null
  TWallClock* Clock = nullptr;                  // SystemClock() when null
};

class TAbstractMeasThread : public TThread {
 public:
  ~TAbstractMeasThread() override;

  // Set by the recording page before Start; runs on the main thread.
  std::function<void(int count, TDateTime time)> OnMeasured;

  int Progress() const { return progress_.load(); }

 protected:
  explicit TAbstractMeasThread(TMainThreadDispatcher* dispatcher) : TThread(dispatcher) {}
  void Execute() override;
  // One pass of the timing loop: true when a measurement was taken.
  virtual bool PollStep() = 0;
  // Runs on the main thread after a measurement.
  virtual void ReportMeasurement() = 0;

  std::atomic<int> progress_{0};
};

class TMeasThread : public TAbstractMeasThread {
 public:
  // intervalMs is rounded to whole seconds; the device list is not owned and
  // must outlive the thread.
  TMeasThread(TDeviceList& devices, int intervalMs, TDateTime startTime, const TMeasEnvironment& environment = {});
  ~TMeasThread() override;

  // Main thread: the share of the interval passed since the last matching
  // second, 0..99 (0 without an interval).
  int WaitProgress();

  int Interval() const { return interval_; }
  TDateTime StartTime() const { return startTime_; }
  // Read on the main thread inside OnMeasured, or after the thread ended.
  int Count() const { return count_; }
  TDateTime LastTime() const { return lastTime_; }

 protected:
  bool PollStep() override;
  void ReportMeasurement() override;

 private:
  // Sleeps until the deadline, for at most half a second.
  void RestUntil(TDateTime now, TDateTime deadline);
  // One measuring cycle: every device asked once, in list order.
  void MeasureAll();
  void MeasureDevice(TAbstractDevice& device);
  void Reconnect(const TLinkTarget& target);
  // Status texts are shown on the main thread: queued there.
  void QueueNoAnswerStatus(std::string sensorId);
  void QueueClearStatus();

  TProgSettings& settings_;
  TLinks& links_;
  TMainThreadDispatcher& dispatcher_;
  TWallClock& clock_;
  std::int32_t linkOption_;
  TDeviceList& devices_;
  TDateTime lastTime_;
  TDateTime startTime_;
  int count_ = 0;
  int interval_;
  THRTimer timer_;
  int lastPollDuration_ = 0;
  bool polledThisSecond_ = false;
};

}  // namespace quorta::core
