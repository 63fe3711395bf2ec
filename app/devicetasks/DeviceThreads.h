#pragma once
// The device worker threads: reading log directories, downloading a log into
// a data file, erasing a log, changing a device's settings and reading a
// gateway's network settings. A
// window (or the command line) creates one for a task, starts it, polls
// Progress() and StatusText() and reads Results() and the device states once
// ReturnValue() is kThreadDone. Each device's outcome is its state code
// (TTaskState); the same value holds the device state while measuring.
//
// The constructor opens the link of every device that is not open yet (QLX
// serial ports, DIN-Messbus ports, KTP connections); the destructor waits for
// the thread and closes what the constructor opened.

#include "acquisition/LinkDispatch.h"
#include "datafiles/FileHandling.h"
#include "devices/DeviceList.h"
#include "devicetasks/DeviceLogCalls.h"
#include "devicetasks/LogRecords.h"
#include "platform/HRTimer.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline core {

enum TTaskState : int {
  tsSuccess = 0,
  tsNothingFound = 1,  // no log, or a directory of four lines or fewer
  tsFailed = 3,
  tsOpenFailed = 4,    // the port or connection could not be opened at the start
  tsFileFailed = 5,    // the data file of a downloaded log could not be written
  tsAddressFailed = 6,
  tsThroughputOnFailed = 7,
  tsThroughputOffFailed = 8,
  tsBlockFailed = 9,
  tsCounterNotReset = 10,
};

inline constexpr int kThreadWorking = 200;
inline constexpr int kThreadDone = 100;

class TAbstractDeviceThread : public TThread {
 public:
  ~TAbstractDeviceThread() override;

  // 0..100; 100 once the thread is done.
  int Progress() const;
  std::string StatusText() const;
  // Read only once ReturnValue() is kThreadDone.
  const std::vector<std::string>& Results() const { return results_; }
  // Gives the device at each index of `other` the task state of the thread's
  // device at that index (the windows hold other objects for the same devices).
  void CopyTaskStates(TDeviceList& other) const;

 protected:
  TAbstractDeviceThread(TDeviceList& devices, const TProgSettings& settings, TLinks& links,
                        TMainThreadDispatcher* dispatcher);

  void Execute() final;
  virtual int GetTaskProgress() const = 0;
  virtual void DoTask() = 0;
  // Runs on the main thread after DoTask, unless terminated.
  virtual void FinishTask() = 0;

  void SetProgress(int value) { progress_.store(value); }
  int StoredProgress() const { return progress_.load(); }
  void SetStatusText(std::string text);
  double ElapsedSeconds() const;
  std::string Text(int id) const;
  // Waits, waking early when the thread is asked to stop.
  void Pause(int milliseconds);
  // QLXTCP: the gateway takes the connection anew after a log transfer; it
  // is opened again only when it was open before.
  void ReconnectGateway(const TLinkTarget& target, bool wasOpen);

  TDeviceList& devices_;
  const TProgSettings& settings_;
  TLinks& links_;
  std::vector<std::string> results_;
  // Written by the task, read by Progress() on the main thread.
  std::atomic<bool> singleDevice_{false};

 private:
  THRTimer timer_;
  std::atomic<double> startMs_{0};
  std::atomic<int> progress_{100};
  mutable std::mutex statusMutex_;
  std::string statusText_;
  std::vector<TLinkTarget> openedHere_;
};

class TLoadLogDirThread final : public TAbstractDeviceThread {
 public:
  explicit TLoadLogDirThread(TDeviceList& devices, const TProgSettings& settings, TLinks& links = LibraryLinks(),
                             TMainThreadDispatcher* dispatcher = nullptr)
      : TAbstractDeviceThread(devices, settings, links, dispatcher) {}
  ~TLoadLogDirThread() override;

 protected:
  int GetTaskProgress() const override;
  void DoTask() override;
  void FinishTask() override { SetProgress(100); }

 private:
  std::string ReadDirectory(TAbstractDevice& device);
  std::atomic<int> fieldbusPort_{0};
  std::atomic<bool> singleFieldbus_{false};
};

class TLoadLogThread final : public TAbstractDeviceThread {
 public:
  explicit TLoadLogThread(TDeviceList& devices, const TProgSettings& settings, TLinks& links = LibraryLinks(),
                          TMainThreadDispatcher* dispatcher = nullptr)
      : TAbstractDeviceThread(devices, settings, links, dispatcher) {}
  ~TLoadLogThread() override;

  // Before Start: which log of which device goes into which file; the start
  // text ("DD.MM.YYYY hh:mm:ss") becomes the file's start time.
  void SetLog(int deviceIndex, std::int32_t logNumber, std::string startText, std::string fileName);
  int DeviceIndex() const { return deviceIndex_; }
  const std::string& FileName() const { return fileName_; }
  // After a state tsFileFailed: why the file could not be written (the
  // system's reason, e.g. "No space left on device").
  const std::string& FileError() const { return fileError_; }

 protected:
  int GetTaskProgress() const override;
  void DoTask() override;
  void FinishTask() override;

 private:
  bool DownloadQlxFamily(TAbstractDevice& device);
  bool DownloadFieldbus(TAbstractDevice& device);
  void BuildLogDevice(const TAbstractDevice& source, const TLogHeaderInfo& header);
  bool WriteFile();
  bool WriteTo(const std::string& path);

  int deviceIndex_ = -1;
  std::int32_t logNumber_ = -1;
  std::string startText_;
  std::string fileName_;
  std::string fileError_;
  TFileDataRec rec_;
  TDeviceList logDevices_;
  std::atomic<int> protocol_{-1};
  std::atomic<std::int32_t> recordCount_{0};
  std::atomic<std::int32_t> recordsRead_{0};
};

class TEraseLogThread final : public TAbstractDeviceThread {
 public:
  explicit TEraseLogThread(TDeviceList& devices, const TProgSettings& settings, TLinks& links = LibraryLinks(),
                           TMainThreadDispatcher* dispatcher = nullptr)
      : TAbstractDeviceThread(devices, settings, links, dispatcher) {}
  ~TEraseLogThread() override;

  void SetLog(int deviceIndex, std::int32_t logNumber, std::string logName);
  int DeviceIndex() const { return deviceIndex_; }

 protected:
  int GetTaskProgress() const override;
  void DoTask() override;
  void FinishTask() override { SetProgress(100); }

 private:
  int deviceIndex_ = -1;
  std::int32_t logNumber_ = -1;
  std::string logName_;
};

// Reads a gateway's Ethernet settings through its QLX service; works on no
// device of the list (give it an empty one).
class TNetSettingsThread final : public TAbstractDeviceThread {
 public:
  explicit TNetSettingsThread(TDeviceList& devices, const TProgSettings& settings, TLinks& links = LibraryLinks(),
                              TMainThreadDispatcher* dispatcher = nullptr)
      : TAbstractDeviceThread(devices, settings, links, dispatcher) {}
  ~TNetSettingsThread() override;

  void SetIp(std::string ip, int port = kGatewayQlxPort);
  // The settings text read (one decimal line per byte); empty when none.
  const std::string& SettingsText() const { return settingsText_; }

 protected:
  int GetTaskProgress() const override { return 0; }
  void DoTask() override;
  void FinishTask() override { SetProgress(100); }

 private:
  std::string ip_;
  int port_ = kGatewayQlxPort;
  std::string settingsText_;
};

// What a TConfigThread does (its operation code).
enum TConfigOperation : int {
  coSetBusAddress = 0,   // value: the new bus address
  coThroughputOn = 1,    // value: the number of ports; text: the destination letter ('+' when empty)
  coThroughputOff = 2,
  coWriteRM6000 = 3,     // text: the RM6000 settings (four lines)
  coWriteRMNova = 4,     // text: the RMNova user parameters
  coResetPartCounter = 5,
};

// Changes one setting of one device of the list: its bus address, a
// gateway's throughput mode, a metallic-particle sensor's parameter block or
// part counter. The device's state code tells how it went (TTaskState); after
// a bus address change TaskText() holds the device's full-info text at its new
// address (without the identity line).
class TConfigThread final : public TAbstractDeviceThread {
 public:
  explicit TConfigThread(TDeviceList& devices, const TProgSettings& settings, TLinks& links = LibraryLinks(),
                         TMainThreadDispatcher* dispatcher = nullptr)
      : TAbstractDeviceThread(devices, settings, links, dispatcher) {}
  ~TConfigThread() override;

  // Before Start.
  void SetTask(int deviceIndex, std::int32_t value, int operation, std::string text);
  int DeviceIndex() const { return deviceIndex_; }
  int Operation() const { return operation_; }
  std::int32_t Value() const { return value_; }
  // Read once the thread is done.
  const std::string& TaskText() const { return text_; }

 protected:
  int GetTaskProgress() const override { return static_cast<int>(ElapsedSeconds()); }
  void DoTask() override;
  void FinishTask() override { SetProgress(100); }

 private:
  int SetAddress(TAbstractDevice& device);
  int SwitchThroughput(TAbstractDevice& device, bool on);

  int deviceIndex_ = -1;
  std::int32_t value_ = 0;
  int operation_ = -1;
  std::string text_;
};

// The state of a directory read to its end: 0 with more than four lines
// (a whole entry), else 1.
int DirectoryState(std::string_view text);

// Whether a gateway's identification names a GW-A-5 whose firmware reads its
// Ethernet settings (version above 1.32).
bool GatewayReadsEthernetSettings(std::string_view identification);

}  // namespace quorta::core
