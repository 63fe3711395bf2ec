/*
 * Runs the timed measuring loop of a recording and prepares the links before it starts.
 * PrepareMeasuring opens each device's link through TLinks and puts fieldbus devices into
 * measuring state. While the thread runs, TAbstractMeasThread::Execute repeats PollStep until
 * terminated. PollStep sleeps in steps of at most half a second, and on each matching second it
 * calls MeasureAll, then has ReportMeasurement run on the main thread. MeasureDevice sends each
 * device its request, counts failures and reconnects. It then narrows the answer with
 * AnswerLineMask and FilterAnswerLines before handing it to the device. Status texts are queued to
 * the main thread, never shown from the worker.
 */
#include "acquisition/MeasThread.h"

#include "linkcommon/Cp1252.h"
#include "linkcommon/LinkText.h"
#include "settings/ProgSettings.h"
#include "platform/UserInterface.h"
#include "devices/DeviceList.h"
#include "devices/QlxTcpDevice.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorta::inline core {
namespace {

constexpr double kRestMs = 500;
// With this value, a link is closed and reopened on the 3rd, 6th, 9th and every further third
// consecutive failure.
constexpr int kReconnectEvery = 3;  // consecutive failures between reconnects

TDateTime PlusSeconds(TDateTime time, double seconds) { return time + seconds / kSecondsPerDay; }

bool IsSerialProtocol(int protocol) { return protocol == pnQLX || protocol == pnDMB; }

}  // namespace

std::string FilterAnswerLines(std::string_view text, std::string_view mask) {
  // Mask characters other than '0' also drop a line. For example, text "a\rb\rc\rd" with mask
  // "010" keeps a and c, drops b, and appends the rest: "a\rc\rd".
  if (mask.find('1') == std::string_view::npos) return std::string(text);
  std::string kept;
  std::string_view rest = text;
  bool first = true;
  for (const char flag : mask) {
    const std::size_t end = rest.find('\r');
    const std::string_view line = linkcommon::Trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (flag != '0') continue;
    if (!first) kept += '\r';
    kept += line;
    first = false;
  }
  // The lines past the mask always follow a '\r'. When every masked line is dropped, the result
  // therefore starts with '\r'; when no lines remain past the mask, it ends with one.
  std::string result(linkcommon::Trim(kept));
  result += '\r';
  result += linkcommon::Trim(rest);
  return result;
}

std::string AnswerLineMask(std::string_view channelMask, std::string_view requestText) {
  const std::vector<std::string> fields = linkcommon::SplitFields(requestText);
  if (fields.size() < 4) return std::string(channelMask);
  const auto count = linkcommon::ParseInt64(fields[0]);
  const auto activity = linkcommon::ParseInt64(fields[1]);
  const auto minimum = linkcommon::ParseInt64(fields[2]);
  const auto maximum = linkcommon::ParseInt64(fields[3]);
  // The count must equal the mask length and be at most 32, which keeps the bit shifts in range;
  // any malformed number gives back the plain mask.
  if (!count || !activity || !minimum || !maximum || *count != static_cast<std::int64_t>(channelMask.size()) ||
      *count > 32 || fields.size() < 4 + static_cast<std::size_t>(*count)) {
    return std::string(channelMask);
  }
  auto bit = [](std::int64_t mask, std::size_t i) { return ((static_cast<std::uint64_t>(mask) >> i) & 1U) != 0; };
  std::string lineMask;
  for (std::size_t i = 0; i < channelMask.size(); ++i) {
    const auto size = linkcommon::ParseInt64(fields[4 + i]);
    // An inactive channel, or one whose size is not 1, 2 or 4, adds no lines. For example, mask
    // "01" with count 2, activity 3, minimum 1, maximum 0 and sizes 2 and 4 gives "00" for channel
    // 0 (value plus minimum) and "1" for channel 1: "001".
    if (!bit(*activity, i) || !size || (*size != 1 && *size != 2 && *size != 4)) continue;
    const std::size_t lines = 1 + (bit(*minimum, i) ? 1 : 0) + (bit(*maximum, i) ? 1 : 0);
    lineMask.append(lines, channelMask[i]);
  }
  return lineMask;
}

int OpenMeasuringLinks(TDeviceList& devices, TProgSettings& settings, TLinks& links) {
  int selected = 0;
  for (int i = 0; i < devices.Count(); ++i) {
    TAbstractDevice& device = *devices.Get(i);
    // Every device is selected again first, so a device deselected by an earlier failed link gets
    // a fresh try.
    device.SetSelected(true);
    const TLinkTarget target = LinkTargetOf(device);
    // Protocols above pnQLXTCP have no library link; they count as selected without any open call.
    if (target.Protocol > pnQLXTCP) {
      ++selected;
      continue;
    }
    // IsOpen is asked first so that an already open port or connection is not opened a second
    // time.
    if (!links.IsOpen(target) && links.Open(target) != 0) {
      if (IsSerialProtocol(target.Protocol)) {
        settings.MsgBoxText(settings.GetText(5036) + " (COM " + std::to_string(target.Port) + ")", mkInformation,
                            mbOK);
      } else {
        settings.MsgBoxText(device.GetDescription() + " " + settings.GetText(5041), mkInformation, mbOK);
      }
      device.SetSelected(false);
    }
    if (device.GetSelected()) ++selected;
  }
  return selected;
}

bool PrepareMeasuring(TDeviceList& devices, TProgSettings& settings, TLinks& links) {
  if (devices.Count() == 0) {
    settings.MsgBox(5036, mkInformation, mbOK);
    return false;
  }
  if (OpenMeasuringLinks(devices, settings, links) <= 0) {
    settings.MsgBox(5017, mkInformation, mbOK);
    return false;
  }
  for (int i = 0; i < devices.Count(); ++i) {
    const TLinkTarget target = LinkTargetOf(*devices.Get(i));
    if (target.Protocol == pnDMB) links.SetMeasuringState(target);  // the device measures anyway when this fails
  }
  return true;
}

bool PrepareMeasuring(TDeviceList& devices) { return PrepareMeasuring(devices, GetProgSettings(), LibraryLinks()); }

// --- TAbstractMeasThread ----------------------------------------------------

TAbstractMeasThread::~TAbstractMeasThread() {
  Terminate();
  WaitFor(std::chrono::hours(1));
}

void TAbstractMeasThread::Execute() {
  SetReturnValue(200);
  progress_ = 0;
  do {
    // PollStep runs on the measuring thread, and only ReportMeasurement is passed to the main
    // thread. Because this is a do-while loop, one pass runs even when Terminate came before
    // Execute.
    if (PollStep()) Synchronize([this] { ReportMeasurement(); });
  } while (!Terminated());
  progress_ = 0;
  SetReturnValue(100);
}

// --- TMeasThread -------------------------------------------------------------

TMeasThread::TMeasThread(TDeviceList& devices, int intervalMs, TDateTime startTime,
                         const TMeasEnvironment& environment)
    : TAbstractMeasThread(environment.Dispatcher),
      settings_(environment.Settings ? *environment.Settings : GetProgSettings()),
      links_(environment.Links ? *environment.Links : LibraryLinks()),
      dispatcher_(environment.Dispatcher ? *environment.Dispatcher : MainThreadDispatcher()),
      clock_(environment.Clock ? *environment.Clock : SystemClock()),
      linkOption_(settings_.LinkOption()),
      devices_(devices),
      lastTime_(clock_.Now()),
      startTime_(startTime),
      interval_(static_cast<int>(std::lround(intervalMs / 1000.0))) {}

TMeasThread::~TMeasThread() {
  // The thread is stopped here, before links_, devices_ and the clock go away; the base destructor
  // would run only after these members are gone, while PollStep could still be using them.
  Terminate();
  WaitFor(std::chrono::hours(1));
}

int TMeasThread::WaitProgress() {
  if (interval_ <= 0) return 0;
  // Example: with interval 10 and 37 whole seconds since the start, 37 % 10 = 7 gives 70.
  const auto passed = SecondsBetween(clock_.Now(), startTime_) % interval_;
  const int progress = static_cast<int>(passed * 100 / interval_);
  progress_ = progress;
  return progress;
}

void TMeasThread::RestUntil(TDateTime now, TDateTime deadline) {
  // The half-second cap lets the loop see Terminate soon. The sleep itself goes through
  // SleepUnlessTerminated.
  clock_.SleepUntil(std::min(deadline, PlusSeconds(now, kRestMs / 1000)),
                    [this](std::chrono::milliseconds duration) { return SleepUnlessTerminated(duration); });
}

bool TMeasThread::PollStep() {
  const double t0 = timer_.ElapsedMs();
  bool measured = false;
  const TDateTime now = clock_.Now();
  if (interval_ <= 0) {
    // No interval, no measurements: rest instead of spinning.
    RestUntil(now, PlusSeconds(now, kRestMs / 1000));
  } else if (now < startTime_) {
    // A start time still ahead: wait for it.
    polledThisSecond_ = false;
    RestUntil(now, startTime_);
  } else {
    const std::int64_t seconds = SecondsBetween(now, startTime_);
    const std::int64_t e = seconds % interval_;
    // The loop wakes up to twice per second, so polledThisSecond_ keeps a matching second from
    // measuring twice. Example: interval 5, with 10.3 s passed, it measures; at 10.6 s it rests to
    // 11 s; at 11 s, e is 1 and it rests until second 15.
    if (e == 0 && !polledThisSecond_) {
      MeasureAll();
      ++count_;
      lastTime_ = now;
      polledThisSecond_ = true;
      measured = true;
    } else if (e == 0) {
      // Measured in this second already: rest until it ends.
      RestUntil(now, PlusSeconds(startTime_, static_cast<double>(seconds + 1)));
    } else {
      polledThisSecond_ = false;
      // Rest until the next matching second, in steps of at most half a second.
      RestUntil(now, PlusSeconds(startTime_, static_cast<double>(seconds - e + interval_)));
    }
    // lastPollDuration_ holds milliseconds rounded up to whole seconds, so the last pass's length
    // in seconds is taken off e. Example: interval 5, e 2, a 1.2 s pass gives 2000 and (2 - 2) *
    // 90 / 5 = 0.
    const auto progress = (e - lastPollDuration_ / 1000) * 90 / interval_;
    progress_ = static_cast<int>(std::clamp<std::int64_t>(progress, 0, 90));
  }
  lastPollDuration_ = static_cast<int>(std::ceil((timer_.ElapsedMs() - t0) / 1000.0) * 1000.0);
  return measured;
}

void TMeasThread::ReportMeasurement() {
  if (OnMeasured) OnMeasured(count_, lastTime_);
}

void TMeasThread::MeasureAll() {
  const int n = devices_.Count();
  for (int i = 0; i < n; ++i) {
    // The last tenth of progress is spread over the devices in list order. Example: 4 devices give
    // 92, 95, 97, 100; an empty list skips the loop and never divides.
    progress_ = (i + 1) * 10 / n + 90;
    MeasureDevice(*devices_.Get(i));
  }
}

void TMeasThread::MeasureDevice(TAbstractDevice& device) {
  const TLinkTarget target = LinkTargetOf(device);
  TLinkAnswer answer;
  if (target.Protocol <= pnQLXTCP) {
    // The request goes out as the library's 8-bit text; device mask texts are UTF-8.
    answer = links_.GetMeasuringValues(target, linkOption_, linkcommon::Utf8ToCp1252(device.GetMaskText()));
  }
  // Protocols above pnQLXTCP make no request, so their answer keeps Error 0, an empty text and
  // states of -1, and they take the success branch.
  if (answer.Error != 0) {
    const int failures = device.GetErrorCount() + 1;
    device.SetErrorCount(failures);
    answer.StateByte = -1;
    answer.StateCode = -1;
    if (failures % kReconnectEvery == 0) Reconnect(target);
    QueueNoAnswerStatus(device.GetSensorID());
  } else {
    if (device.GetErrorCount() > 0) {
      Reconnect(target);
      // Answering again ends the run of failures: later cycles need no reconnect.
      device.SetErrorCount(0);
    }
    QueueClearStatus();
  }
  const std::string requestText = device.GetMaskText();
  std::string lineMask = device.GetInfoText();
  // For the other protocols, the info text already has one character per answer line and is used
  // without change.
  if (target.Protocol == pnQLX || target.Protocol == pnKTP || target.Protocol == pnQLXTCP) {
    lineMask = AnswerLineMask(lineMask, requestText);
  }
  device.SetMeasuringResult(FilterAnswerLines(answer.Text, lineMask), answer.Error != 0,
                            answer.StateByte, answer.StateCode);
}

void TMeasThread::Reconnect(const TLinkTarget& target) {
  links_.Close(target);
  links_.Open(target);
}

void TMeasThread::QueueNoAnswerStatus(std::string sensorId) {
  TProgSettings* settings = &settings_;
  // The sensor id is moved into the closure because the call runs later on the main thread.
  // settings_ must still exist when the queued call runs.
  dispatcher_.Queue([settings, sensorId = std::move(sensorId)] {
    settings->ShowStatus(9000, 1, sensorId + " " + settings->GetText(3029));
  });
}

void TMeasThread::QueueClearStatus() {
  TProgSettings* settings = &settings_;
  dispatcher_.Queue([settings] { settings->ShowStatus(3000, 1, ""); });
}

}  // namespace quorta::core
