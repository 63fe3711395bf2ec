/*
 * Runs the device tasks in worker threads. The base class opens the links its devices need;
 * Execute runs DoTask on the worker and then FinishTask on the main thread through Synchronize,
 * while other threads read progress and a locked status text. TLoadLogDirThread reads each
 * device's log directory, and TLoadLogThread downloads one log, builds a log device plus
 * tab-separated lines from it and writes them to a file. TEraseLogThread erases one log,
 * TNetSettingsThread reads a gateway's ethernet settings and TConfigThread carries out one
 * configuration operation. Each task reports its outcome through the device's state code, and its
 * inputs come from the Set... methods before it runs.
 */
#include "devicetasks/DeviceThreads.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "devices/DmbDevice.h"
#include "devices/QlxDevice.h"
#include "devices/QlxRecordDevice.h"
#include "devices/QlxTcpDevice.h"
#include "devices/QlxTpDevice.h"
#include "devices/SensorInfo.h"
#include "devicetasks/DeviceConfigCalls.h"
#include "linkcommon/LinkErrors.h"
#include "linkcommon/LinkText.h"
#include "platform/DateTime.h"
#include "settings/ProgSettings.h"

namespace quorta::inline core {
namespace {

// Text ids passed to settings_.GetText for the status line.
constexpr int kTextReadingDirectory = 5101;
constexpr int kTextLogSaved = 5086;
constexpr int kTextErasing = 5074;
constexpr int kReconnectPauseMs = 500;
// The error value that ends a QLX serial directory read when the thread is terminated. It differs
// from the normal end, so such a read counts as failed.
constexpr std::int32_t kTerminatedQlx = 10;
// DIN-Messbus error codes as the code compares them. 23 marks a directory call that found no logs,
// and 19 ends a complete header or data transfer.
constexpr std::int32_t kFieldbusNoLogs = 23;
constexpr std::int32_t kFieldbusHeaderDone = 19;
constexpr int kMaxCalls = 1000000;  // a device that never ends a transfer cannot keep a thread forever

// Only the bits in kProtocolMask decide the protocol.
int ProtocolOf(const TAbstractDevice& device) { return device.GetProtocol() & kProtocolMask; }

std::size_t CarriageReturns(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r'));
}

// A block's text as the thread collects it: trimmed, one carriage return at
// its end. An empty block adds nothing (it would shift every later line).
void AppendBlock(std::string& collected, std::string_view block) {
  const auto trimmed = linkcommon::Trim(block);
  if (trimmed.empty()) return;
  collected.append(trimmed);
  collected.push_back('\r');
}

// The error that ends a QLX-family transfer normally.
std::int32_t NormalEnd(int protocol) {
  return protocol == pnQLX ? linkcommon::errTransmissionFinished : linkcommon::errTransmissionFinishedTcp;
}

}  // namespace

// A directory needs more than four carriage returns: five trimmed blocks, or one block of five
// lines, count as found, while four count as nothing found.
int DirectoryState(std::string_view text) { return CarriageReturns(text) > 4 ? tsSuccess : tsNothingFound; }

// ---- TAbstractDeviceThread ----

TAbstractDeviceThread::TAbstractDeviceThread(TDeviceList& devices, const TProgSettings& settings, TLinks& links,
                                             TMainThreadDispatcher* dispatcher)
    : TThread(dispatcher), devices_(devices), settings_(settings), links_(links) {
  // Also set in the constructor, so Progress reads below 100 before Execute starts.
  SetReturnValue(kThreadWorking);
  for (int i = 0; i < devices_.Count(); ++i) {
    TAbstractDevice& device = *devices_.Get(i);
    const int protocol = ProtocolOf(device);
    device.SetStateCode(tsSuccess);
    // QLXTCP devices and any other protocols get no link opened here.
    if (protocol != pnQLX && protocol != pnDMB && protocol != pnKTP && protocol != pnPXTCP) continue;
    const TLinkTarget target = LinkTargetOf(device);
    // A link that is already open is left as it is and is not recorded, so the destructor does not
    // close it.
    if (links_.IsOpen(target)) continue;
    if (links_.Open(target) != 0) {
      // tsOpenFailed marks the device, and the log and configuration tasks skip devices in that
      // state.
      device.SetStateCode(tsOpenFailed);
      continue;
    }
    // Only links opened here are recorded, and only those are closed again in the destructor.
    openedHere_.push_back(target);
  }
}

TAbstractDeviceThread::~TAbstractDeviceThread() {
  // The thread is stopped and waited for before the links close, so no task call is still running
  // on a closed link.
  Terminate();
  WaitFor(std::chrono::hours(1));
  for (const auto& target : openedHere_) links_.Close(target);
}

int TAbstractDeviceThread::Progress() const {
  // Once Execute has ended, progress reads 100 whatever the task estimates; estimates are clamped,
  // so 140 reads as 100.
  if (ReturnValue() != kThreadWorking) return 100;
  return std::clamp(GetTaskProgress(), 0, 100);
}

std::string TAbstractDeviceThread::StatusText() const {
  // statusText_ is written by the worker and read by other threads, hence the mutex; the caller
  // gets a copy.
  std::lock_guard lock(statusMutex_);
  return statusText_;
}

void TAbstractDeviceThread::SetStatusText(std::string text) {
  std::lock_guard lock(statusMutex_);
  statusText_ = std::move(text);
}

// Seconds since Execute started, from the timer's millisecond count: startMs_ 2000 and a current
// count of 6500 give 4.5.
double TAbstractDeviceThread::ElapsedSeconds() const { return (timer_.ElapsedMs() - startMs_) / 1000.0; }

std::string TAbstractDeviceThread::Text(int id) const { return settings_.GetText(id); }

void TAbstractDeviceThread::Pause(int milliseconds) { SleepUnlessTerminated(std::chrono::milliseconds(milliseconds)); }

void TAbstractDeviceThread::CopyTaskStates(TDeviceList& other) const {
  // Copies state codes by index up to the shorter list, so both lists must hold the same devices
  // in the same order.
  for (int i = 0; i < devices_.Count() && i < other.Count(); ++i)
    other.Get(i)->SetStateCode(devices_.Get(i)->GetStateCode());
}

// Used after a QLXTCP log transfer or erase. The gateway link is closed after a pause and, only if
// it was open before the task, reopened after a second pause.
void TAbstractDeviceThread::ReconnectGateway(const TLinkTarget& target, bool wasOpen) {
  Pause(kReconnectPauseMs);
  links_.Close(target);
  if (!wasOpen) return;
  Pause(kReconnectPauseMs);
  links_.Open(target);
}

void TAbstractDeviceThread::Execute() {
  SetReturnValue(kThreadWorking);
  SetProgress(0);
  SetStatusText({});
  startMs_ = timer_.ElapsedMs();
  // A thread terminated before it starts does nothing, and FinishTask runs on the main thread only
  // when the thread has not been terminated.
  if (!Terminated()) DoTask();
  if (!Terminated()) Synchronize([this] { FinishTask(); });
  SetProgress(100);
  SetStatusText({});
  // Set last; from here on Progress reports 100.
  SetReturnValue(kThreadDone);
}

// ---- TLoadLogDirThread ----

TLoadLogDirThread::~TLoadLogDirThread() {
  Terminate();
  WaitFor(std::chrono::hours(1));
}

int TLoadLogDirThread::GetTaskProgress() const {
  // With several devices, progress is the value stored after each one. A single DIN-Messbus device
  // reports the library's transfer progress, and any other single device counts 2 % per second, so
  // 50 s reads 100.
  if (!singleDevice_) return StoredProgress();
  if (singleFieldbus_) return logcalls::FieldbusProgress(fieldbusPort_);
  return static_cast<int>(ElapsedSeconds() * 2);
}

void TLoadLogDirThread::DoTask() {
  results_.clear();
  const int count = devices_.Count();
  singleDevice_ = count == 1;
  // Only a lone DIN-Messbus device can report library progress, because FieldbusProgress needs one
  // port.
  if (singleDevice_ && ProtocolOf(*devices_.Get(0)) == pnDMB) {
    singleFieldbus_ = true;
    fieldbusPort_ = devices_.Get(0)->GetPort();
  }
  for (int i = 0; i < count && !Terminated(); ++i) {
    TAbstractDevice& device = *devices_.Get(i);
    if (!device.LogsSupported()) {
      // An empty result keeps results_ aligned by index with the device list.
      results_.emplace_back();
    } else {
      std::string status = Text(kTextReadingDirectory);
      // The first device's status shows no device name.
      if (i > 0) status += " (" + device.GetDisplayName() + ")";
      SetStatusText(std::move(status));
      results_.push_back(ReadDirectory(device));
    }
    // Progress after device i of count: with 3 devices this gives 33, 67 and 100.
    SetProgress(std::min(100, static_cast<int>(std::lround((i * 100.0 + 100.0) / count))));
  }
}

std::string TLoadLogDirThread::ReadDirectory(TAbstractDevice& device) {
  const TLinkTarget target = LinkTargetOf(device);
  const int protocol = ProtocolOf(device);
  std::string text;
  switch (protocol) {
    case pnQLX:
    case pnQLXTCP: {
      // A QLX serial device whose state is not tsSuccess, such as tsOpenFailed from the
      // constructor, is skipped with an empty text.
      if (protocol == pnQLX && device.GetStateCode() != tsSuccess) return {};
      const auto count = logcalls::RequestDirectory(target);
      if (count.Error != 0) {
        device.SetStateCode(tsFailed);
        return {};
      }
      // A count below 1 means there are no logs, and no blocks are asked for.
      if (count.Value < 1) {
        device.SetStateCode(tsNothingFound);
        return {};
      }
      std::int32_t position = 0;
      std::int32_t err = 0;
      // Blocks are read until the library reports an error; even the normal end of the directory
      // arrives as an error code.
      for (int call = 0; call < kMaxCalls && err == 0; ++call) {
        const auto block = logcalls::DirectoryBlock(target, position);
        AppendBlock(text, block.Text);
        err = block.Error;
        // Termination is turned into an error that is not the normal end, so the loop stops and
        // the device ends as tsFailed.
        if (err == 0 && Terminated()) err = protocol == pnQLX ? kTerminatedQlx : linkcommon::errNoConnection;
      }
      // A complete transfer still needs enough lines (DirectoryState). The three no-logs codes
      // mean nothing found, and any other code a failure.
      if (err == NormalEnd(protocol))
        device.SetStateCode(DirectoryState(text));
      else if (err == linkcommon::errNoLogsFound || err == linkcommon::errNoSmartSensor ||
               err == linkcommon::errNoLogsFoundTcp)
        device.SetStateCode(tsNothingFound);
      else
        device.SetStateCode(tsFailed);
      return text;
    }
    case pnKTP: {
      const auto answer = logcalls::WholeDirectory(target);
      AppendBlock(text, answer.Text);
      // KTP delivers the whole directory in one call, and any error fails the device.
      device.SetStateCode(answer.Error != 0 ? tsFailed : DirectoryState(text));
      return text;
    }
    case pnDMB: {
      const auto answer = logcalls::WholeDirectory(target);
      // The DIN-Messbus text is kept untrimmed. Fewer than four carriage returns count as nothing
      // found, so four already succeed here, where DirectoryState needs five.
      text = answer.Text;
      if (answer.Error == kFieldbusNoLogs)
        device.SetStateCode(tsNothingFound);
      else if (answer.Error != 0 || Terminated())
        device.SetStateCode(tsFailed);
      else
        device.SetStateCode(CarriageReturns(text) < 4 ? tsNothingFound : tsSuccess);
      return text;
    }
    default: return {};
  }
}

// ---- TLoadLogThread ----

TLoadLogThread::~TLoadLogThread() {
  Terminate();
  WaitFor(std::chrono::hours(1));
}

void TLoadLogThread::SetLog(int deviceIndex, std::int32_t logNumber, std::string startText, std::string fileName) {
  deviceIndex_ = deviceIndex;
  logNumber_ = logNumber;
  startText_ = std::move(startText);
  fileName_ = std::move(fileName);
}

int TLoadLogThread::GetTaskProgress() const {
  // recordCount_ and recordsRead_ are atomics written by the worker and read here from another
  // thread.
  const std::int32_t records = recordCount_.load();
  switch (protocol_) {
    case pnQLX:
    // Records read against the header's count: 250 of 1000 reads 25.
    case pnQLXTCP: return records > 0 ? static_cast<int>(recordsRead_.load() * 100LL / records) : 0;
    // KTP reports no record progress, so elapsed seconds are set against the record count: 200
    // records after 50 s read 25.
    case pnKTP: return records > 0 ? static_cast<int>(ElapsedSeconds() * 100.0 / records) : 0;
    case pnDMB: {
      const TAbstractDevice* device = devices_.Get(deviceIndex_);
      // Looked up by the deviceIndex_ that SetLog set; an index with no device gives 0.
      return device != nullptr ? logcalls::FieldbusProgress(device->GetPort()) : 0;
    }
    default: return 0;
  }
}

void TLoadLogThread::DoTask() {
  results_.clear();
  // During the download the status line shows the target file name.
  SetStatusText(fileName_);
  TAbstractDevice* device = devices_.Get(deviceIndex_);
  if (device == nullptr) return;
  protocol_ = ProtocolOf(*device);
  // A device whose link could not be opened keeps that state.
  if (device->GetStateCode() == tsOpenFailed) return;
  switch (protocol_) {
    case pnQLX:
    case pnKTP:
    case pnQLXTCP: {
      const TLinkTarget target = LinkTargetOf(*device);
      // Whether the gateway link was open is taken before the download, so ReconnectGateway can
      // restore that state afterwards.
      const bool wasOpen = protocol_ == pnQLXTCP && links_.IsOpen(target);
      if (!DownloadQlxFamily(*device)) device->SetStateCode(tsFailed);
      if (protocol_ == pnQLXTCP) ReconnectGateway(target, wasOpen);
      break;
    }
    case pnDMB:
      if (!DownloadFieldbus(*device)) device->SetStateCode(tsFailed);
      break;
    default: break;
  }
  // On failure or termination no partial records and no log device are kept, leaving FinishTask
  // nothing to write. A terminated download always ends as tsFailed.
  if (device->GetStateCode() != tsSuccess || Terminated()) {
    results_.clear();
    logDevices_.DeleteAll();
    if (Terminated()) device->SetStateCode(tsFailed);
  }
}

bool TLoadLogThread::DownloadQlxFamily(TAbstractDevice& device) {
  const TLinkTarget target = LinkTargetOf(device);
  const std::int32_t normalEnd = NormalEnd(protocol_);
  std::string headerText;
  std::int32_t position = 0;
  std::int32_t err = 0;
  // The header is collected until the library reports an error, and only the protocol's normal end
  // counts as complete.
  for (int call = 0; call < kMaxCalls && err == 0 && !Terminated(); ++call) {
    const auto block = logcalls::HeaderBlock(target, logNumber_, position, 0);
    AppendBlock(headerText, block.Text);
    err = block.Error;
  }
  if (err != normalEnd || Terminated()) return false;

  rec_.Reset();
  rec_.FileName = fileName_;
  // The start time comes from the start text given to SetLog.
  rec_.StartTime = ParseDateTimeText(startText_);
  const TLogHeaderInfo header = ReadLogHeaderText(headerText);
  // A header that ReadLogHeaderText finds unusable, or one with more columns than kMaxQlxChannels,
  // fails the download.
  if (!header.Usable() || header.Columns.size() > static_cast<std::size_t>(kMaxQlxChannels)) return false;
  rec_.HasTimeStamps = header.HasTimeStamps;
  rec_.HasSubTimes = header.HasSubTimes;
  rec_.HasStates = header.HasStates;
  rec_.HasMinMaxValues = header.HasMinMaxValues;
  rec_.RecordCount = header.RecordCount;
  // The header's interval is stored multiplied by 1000.
  rec_.Interval = header.Interval * 1000.0;
  rec_.Counter1 = header.Counter1;
  rec_.Counter2 = header.Counter2;
  rec_.Comment.clear();
  // Published for GetTaskProgress before any data block is read.
  recordCount_.store(header.RecordCount);

  // A log with no records skips the data transfer and yields a log device with no lines.
  if (header.RecordCount > 0) {
    TLogRecordReader reader(header);
    // position and err are reset so the data transfer starts from its first block.
    position = 0;
    err = 0;
    for (int call = 0; call < kMaxCalls && err == 0 && !Terminated(); ++call) {
      const auto block = logcalls::DataBlock(target, logNumber_, header.LayoutText, position, 0);
      std::string collected;
      AppendBlock(collected, block.Text);
      // The reader is fed block by block and returns the complete lines it can build so far; its
      // record count drives the progress.
      for (auto& line : reader.Feed(collected)) results_.push_back(std::move(line));
      recordsRead_.store(reader.RecordsRead());
      err = block.Error;
    }
    if (err != normalEnd || Terminated()) return false;
  }
  BuildLogDevice(device, header);
  return true;
}

void TLoadLogThread::BuildLogDevice(const TAbstractDevice& source, const TLogHeaderInfo& header) {
  TQLXGeneralSensorInfoRec rec;
  // Only a TQlxRecordDevice source provides its header as the starting point; any other source
  // starts from a default record.
  if (const auto* qlxSource = dynamic_cast<const TQlxRecordDevice*>(&source)) rec.Header = qlxSource->Header();
  const int columns = static_cast<int>(header.Columns.size());
  rec.Header.ChannelCount = columns;
  // One activity bit per column: 3 columns give 0b111 (7). At 32 or more columns all bits are set,
  // because shifting a 32-bit value by 32 is not defined.
  rec.Header.ActivityMask = columns >= 32 ? 0xFFFFFFFFu : (1u << columns) - 1u;
  rec.Header.MinMask = 0;
  rec.Header.MaxMask = 0;
  // The channels take the header's columns in order.
  for (int c = 0; c < columns; ++c) rec.Channels[static_cast<std::size_t>(c)] = header.Columns[static_cast<std::size_t>(c)];
  std::unique_ptr<TAbstractDevice> device;
  const std::string sensorId = source.GetSensorID();
  switch (protocol_) {
    case pnQLX:
      device = std::make_unique<TQLXDevice>(source.GetPort(), rec, sensorId, source.GetBaudrate(), source.GetBusAddress());
      break;
    case pnKTP: device = std::make_unique<TQLXTPDevice>(source.GetPort(), rec, source.GetAddressText(), sensorId); break;
    // The default branch serves QLXTCP, the only other protocol DoTask sends here; its log device
    // addresses the gateway as '+'.
    default: {
      auto tcp = std::make_unique<TQLXTCPDevice>(source.GetPort(), rec, source.GetAddressText(), sensorId);
      tcp->SetGatewayBusAddress('+');
      device = std::move(tcp);
      break;
    }
  }
  device->SetMeasPoint(source.GetMeasPoint());
  // The list ends up holding only this log's device.
  logDevices_.DeleteAll();
  logDevices_.Add(std::move(device));
}

bool TLoadLogThread::DownloadFieldbus(TAbstractDevice& device) {
  const TLinkTarget target = LinkTargetOf(device);
  // The link option from the settings goes to every DIN-Messbus header and data call.
  const std::int32_t linkOption = settings_.LinkOption();
  std::string headerText;
  std::int32_t block = 0;
  std::int32_t err = 0;
  for (int call = 0; call < kMaxCalls && err == 0 && !Terminated(); ++call) {
    const auto answer = logcalls::HeaderBlock(target, logNumber_, block, linkOption);
    AppendBlock(headerText, answer.Text);
    err = answer.Error;
  }
  // Both the header and the data transfer end with kFieldbusHeaderDone when complete.
  if (err != kFieldbusHeaderDone || Terminated()) return false;

  // Header fields by index: 0 is the channel count, 2 the record count and 3 the start time. From
  // index 5 on come five fields per channel: name, unit, decimals, lower range and upper range. A
  // missing or unparsable number reads as -1.
  const auto lines = linkcommon::SplitFields(headerText);
  const auto number = [&](std::size_t i) -> std::int64_t {
    return i < lines.size() ? linkcommon::ParseInt64(lines[i]).value_or(-1) : -1;
  };
  const auto text = [&](std::size_t i) { return i < lines.size() ? std::string(linkcommon::Trim(lines[i])) : std::string(); };
  const std::int64_t channels = number(0);
  // Column 0 holds the state, so at most kMaxDmbChannels - 1 measured channels fit; a count of 0,
  // or a missing one, fails.
  if (channels < 1 || channels > kMaxDmbChannels - 1) return false;
  rec_.Reset();
  rec_.FileName = fileName_;
  rec_.StartTime = ParseDateTimeText(startText_);
  // Used only when the start text from SetLog gave no time (0).
  if (rec_.StartTime == 0) rec_.StartTime = ParseDateTimeText(text(3));
  rec_.HasTimeStamps = true;
  rec_.HasStates = true;
  rec_.RecordCount = static_cast<std::int32_t>(number(2));
  recordCount_.store(rec_.RecordCount);
  TDMBGeneralSensorInfoRec info;
  info.Header.ChannelCount = static_cast<std::int32_t>(channels + 1);
  info.Channels[0] = StateColumn();
  std::vector<int> decimals;
  for (std::int64_t c = 0; c < channels; ++c) {
    // Channel c's fields start at 5 + 5c: channel 0 uses 5..9, channel 1 uses 10..14.
    const std::size_t at = 5 + static_cast<std::size_t>(c) * 5;
    TChannelInfoRec& channel = info.Channels[static_cast<std::size_t>(c + 1)];
    channel.chName = text(at);
    channel.chUnit = text(at + 1);
    channel.Decimals = static_cast<std::int32_t>(number(at + 2));
    channel.LowerRange = static_cast<double>(number(at + 3));
    channel.UpperRange = static_cast<double>(number(at + 4));
    channel.DataSize = 2;
    channel.EditName = channel.chName;
    channel.EditUnit = channel.chUnit;
    decimals.push_back(channel.Decimals);
  }
  // Per record: the state, the minutes since the previous record, one value per channel.
  std::vector<std::pair<std::int64_t, std::string>> rows;
  if (rec_.RecordCount > 0) {
    std::vector<std::string> pending;
    block = 0;
    err = 0;
    for (int call = 0; call < kMaxCalls && err == 0 && !Terminated(); ++call) {
      const auto answer = logcalls::DataBlock(target, logNumber_, {}, block, linkOption);
      err = answer.Error;
      for (auto& line : linkcommon::SplitFields(linkcommon::Trim(answer.Text))) pending.push_back(line);
      // A record is complete once channels + 2 values are pending; with 2 channels these are
      // state, minutes, value 1 and value 2. Values that run across a block boundary wait in
      // pending for the next block.
      while (pending.size() >= static_cast<std::size_t>(channels) + 2) {
        const auto value = [&](std::size_t i) { return linkcommon::ParseInt64(pending[i]).value_or(-1); };
        std::string line = FormatFileNumber(static_cast<double>(value(0)));
        // Raw values are scaled by the channel's decimals: 1234 with 2 decimals becomes 12.34.
        for (std::int64_t c = 0; c < channels; ++c)
          line += "\t" + FormatFileNumber(static_cast<double>(value(2 + static_cast<std::size_t>(c))) /
                                          std::pow(10.0, decimals[static_cast<std::size_t>(c)]));
        // The minutes are kept apart for the time stamps, while the line holds the state and the
        // scaled values.
        rows.emplace_back(value(1), std::move(line));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(channels + 2));
        recordsRead_.store(static_cast<std::int32_t>(rows.size()));
      }
    }
    // A transfer that ends in any error but kFieldbusHeaderDone fails the download. Leftover
    // values that make no full record are dropped.
    if (err != kFieldbusHeaderDone || Terminated()) return false;
  }
  TDateTime time = rec_.StartTime;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The first row gets the start time. Each later row adds its minutes as a fraction of a day
    // (30 gives 30/1440), or 2 seconds when its minutes are 0 or less.
    if (i > 0) time += rows[i].first > 0 ? static_cast<double>(rows[i].first) / (24.0 * 60.0) : 2.0 / kSecondsPerDay;
    results_.push_back(FormatDate(time) + "\t" + FormatTime(time) + "\t" + rows[i].second);
  }
  // The log device keeps the source's port, sensor id, baud rate and bus address, together with
  // the channel info built above.
  auto logDevice = std::make_unique<TDMBDevice>(device.GetPort(), info, device.GetSensorID(), device.GetBaudrate(),
                                                device.GetBusAddress());
  logDevice->SetMeasPoint(device.GetMeasPoint());
  logDevices_.DeleteAll();
  logDevices_.Add(std::move(logDevice));
  return true;
}

void TLoadLogThread::FinishTask() {
  TAbstractDevice* device = devices_.Get(deviceIndex_);
  // Runs on the main thread and writes only a download that ended as tsSuccess.
  if (device == nullptr || device->GetStateCode() != tsSuccess) return;
  SetProgress(100);
  SetStatusText(Text(kTextLogSaved) + " " + fileName_);
  // A failed write turns a successful download into tsFileFailed, and fileError_ holds the reason.
  if (!WriteFile()) device->SetStateCode(tsFileFailed);
  logDevices_.DeleteAll();
}

// The log goes into a file beside the target that is renamed over it only
// when complete: a full disk or a failing write leaves neither a half-written
// log nor a damaged older file of that name.
bool TLoadLogThread::WriteFile() {
  fileError_.clear();
  // Without a log device there is nothing to write.
  if (logDevices_.Count() == 0) return false;
  const std::string partial = fileName_ + ".~part";
  std::error_code error;
  if (WriteTo(partial)) {
    std::filesystem::rename(partial, fileName_, error);
    if (!error) return true;
    fileError_ = error.message();
  }
  // Reached after a failed write or rename. If the rename failed, fileError_ already holds its
  // message before error is reused here.
  std::filesystem::remove(partial, error);
  return false;
}

bool TLoadLogThread::WriteTo(const std::string& path) {
  // The data file is created at the given path, and the real name is put back afterwards.
  rec_.FileName = path;
  TQuorta_Datafile file;
  // errno is cleared so that a failure reports its own cause.
  errno = 0;
  bool written = file.CreateDataFile(rec_, logDevices_, settings_.ProductTitle()) == 0;
  for (std::size_t i = 0; written && i < results_.size(); ++i) written = file.AppendLine(rec_, results_[i]) == 0;
  // The data must reach the disk before the rename makes the file count as complete.
  if (written && rec_.Stream) written = rec_.Stream->FlushToDisk();
  // The reason is taken before the release, whose calls may change errno.
  const int reason = errno;
  TQuorta_Datafile::ReleaseFile(rec_);
  rec_.FileName = fileName_;
  // Without an errno value, the message for EIO is used.
  if (!written) fileError_ = std::error_code(reason != 0 ? reason : EIO, std::generic_category()).message();
  return written;
}

// ---- TEraseLogThread ----

TEraseLogThread::~TEraseLogThread() {
  Terminate();
  WaitFor(std::chrono::hours(1));
}

void TEraseLogThread::SetLog(int deviceIndex, std::int32_t logNumber, std::string logName) {
  deviceIndex_ = deviceIndex;
  logNumber_ = logNumber;
  logName_ = std::move(logName);
}

// One percent per elapsed second, which Progress caps at 100.
int TEraseLogThread::GetTaskProgress() const { return static_cast<int>(ElapsedSeconds()); }

void TEraseLogThread::DoTask() {
  TAbstractDevice* device = devices_.Get(deviceIndex_);
  if (device == nullptr) return;
  SetStatusText(Text(kTextErasing) + ": " + logName_);
  const TLinkTarget target = LinkTargetOf(*device);
  // Taken before the erase so that the gateway link ends in its earlier state.
  const bool wasOpen = ProtocolOf(*device) == pnQLXTCP && links_.IsOpen(target);
  const auto answer = logcalls::Erase(target, logNumber_);
  if (ProtocolOf(*device) == pnQLXTCP) ReconnectGateway(target, wasOpen);
  // Only the error code decides the outcome; the erase answer's Value is not checked.
  device->SetStateCode(answer.Error != 0 ? tsFailed : tsSuccess);
}

// ---- TNetSettingsThread ----

TNetSettingsThread::~TNetSettingsThread() {
  Terminate();
  WaitFor(std::chrono::hours(1));
}

void TNetSettingsThread::SetIp(std::string ip, int port) {
  ip_ = std::move(ip);
  port_ = port;
}

bool GatewayReadsEthernetSettings(std::string_view identification) {
  std::string upper(linkcommon::Trim(identification));
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Only identifications that start with one of the two gateway names qualify, with case ignored.
  if (!upper.starts_with("GW-A-5") && !upper.starts_with("QLX_ETH")) return false;
  // The version is the last blank-separated word and must parse as a number in full.
  const auto blank = upper.find_last_of(' ');
  if (blank == std::string::npos) return false;
  const std::string version = upper.substr(blank + 1);
  char* end = nullptr;
  const double value = std::strtod(version.c_str(), &end);
  if (end == version.c_str() || *end != '\0') return false;
  // Only versions above 1.32 qualify: "1.33" gives 133 and qualifies, while "1.32" gives 132 and
  // does not.
  return std::lround(value * 100) > 132;
}

void TNetSettingsThread::DoTask() {
  SetProgress(0);
  settingsText_.clear();
  TLinkTarget target;
  // A QLXTCP target for the gateway itself, opened only for this task and closed at its end.
  target.Protocol = pnQLXTCP;
  target.IpText = ip_;
  target.Port = port_;
  // If the link does not open, settingsText_ stays empty.
  if (links_.Open(target) != 0) return;
  const auto off = logcalls::DisableThroughput(ip_, port_);
  // Identification and settings are asked for only once throughput is off, with no error and Value
  // 0.
  if (off.Error == 0 && off.Value == 0) {
    const auto identification = logcalls::SearchGateway(ip_, port_);
    if (identification.Error == 0 && GatewayReadsEthernetSettings(identification.Text))
      settingsText_ = logcalls::GatewayEthernet(ip_, port_).Text;
  }
  links_.Close(target);
}

// ---- TConfigThread ----

TConfigThread::~TConfigThread() {
  Terminate();
  WaitFor(std::chrono::hours(1));
}

void TConfigThread::SetTask(int deviceIndex, std::int32_t value, int operation, std::string text) {
  deviceIndex_ = deviceIndex;
  value_ = value;
  operation_ = operation;
  text_ = std::move(text);
}

int TConfigThread::SetAddress(TAbstractDevice& device) {
  const TLinkTarget target = configcalls::ConfigTargetOf(device);
  // Nothing is sent when the device is already at the wanted address.
  if (configcalls::CurrentBusAddress(target) == value_) return tsSuccess;
  if (configcalls::SetBusAddress(target, value_).Error != 0) return tsAddressFailed;
  // The device must answer at its new address with a usable identification.
  const TLinkTarget moved = configcalls::AtBusAddress(target, value_);
  const int protocol = ProtocolOf(device);
  const TLinkAnswer info = links_.GetFullInfo(moved, 0);
  if (info.Error != 0) return tsFailed;
  // text_ is replaced by the identification read at the new address, minus what SplitFullInfo
  // splits off.
  text_ = SplitFullInfo(info.Text).Rest;
  // DIN-Messbus and PXTCP identifications are checked with the DMB reader, all others with the QLX
  // reader.
  const bool valid = protocol == pnDMB || protocol == pnPXTCP ? CheckDMBFullInfo(ReadDMBFullInfo(text_)) == 0
                                                              : CheckQLXFullInfo(ReadQLXFullInfo(text_)) == 0;
  return valid ? tsSuccess : tsFailed;
}

int TConfigThread::SwitchThroughput(TAbstractDevice& device, bool on) {
  const int protocol = ProtocolOf(device);
  // Other protocols have no throughput mode and succeed without any call.
  if (protocol != pnQLX && protocol != pnKTP && protocol != pnQLXTCP) return tsSuccess;
  const TLinkTarget target = configcalls::ConfigTargetOf(device);
  if (!on) {
    const auto answer = configcalls::ThroughputOff(target);
    if (answer.Error != 0) return tsThroughputOffFailed;
    return answer.Value == 0 ? tsSuccess : tsFailed;
  }
  // The destination is the first character of text_, e.g. 'c' for the text "c"; empty text means
  // '+'.
  const std::int32_t destination = text_.empty() ? kNoBusAddress : static_cast<unsigned char>(text_[0]);
  const auto answer = configcalls::SetThroughput(target, value_, destination);
  if (answer.Error != 0) return tsThroughputOnFailed;
  // The gateway must answer with a value from 1 to 16.
  if (answer.Value < 1 || answer.Value > 16) return tsFailed;
  // text_ is cleared once the mode is on.
  text_.clear();
  return tsSuccess;
}

void TConfigThread::DoTask() {
  singleDevice_ = true;
  // An index outside the list does nothing and leaves every state unchanged.
  if (deviceIndex_ < 0 || deviceIndex_ >= devices_.Count()) return;
  TAbstractDevice& device = *devices_.Get(deviceIndex_);
  if (device.GetStateCode() == tsOpenFailed) return;
  // Built with ConfigTargetOf, so KTP and PXTCP calls use the bus address kept in Tag1.
  const TLinkTarget target = configcalls::ConfigTargetOf(device);
  int state = tsSuccess;
  switch (operation_) {
    case coSetBusAddress: state = SetAddress(device); break;
    case coThroughputOn: state = SwitchThroughput(device, true); break;
    case coThroughputOff: state = SwitchThroughput(device, false); break;
    case coWriteRM6000:
    case coWriteRMNova: {
      const auto answer = operation_ == coWriteRM6000 ? configcalls::WriteRM6000Settings(target, text_)
                                                      : configcalls::WriteRMNovaParameters(target, text_);
      // A block the device did not take is a failure even without a link error.
      state = answer.Error != 0 || answer.Value == 0 ? tsBlockFailed : tsSuccess;
      break;
    }
    case coResetPartCounter: {
      const auto answer = configcalls::ResetRM6000PartCounter(target);
      // The reset counts only when Value is 1; any other value without an error gives
      // tsCounterNotReset.
      state = answer.Error != 0 ? tsFailed : answer.Value == 1 ? tsSuccess : tsCounterNotReset;
      break;
    }
    default: break;
  }
  // The outcome is stored for every operation, including tsSuccess for an operation with no case.
  device.SetStateCode(state);
}

}  // namespace quorta::core
