#pragma once
// The one scan that may run at a time: starts a scan thread (from the scan
// settings, or for a known list of devices), collects what it finds into its
// device list, reports progress and results as texts, and stops the thread.

#include "acquisition/ScanThread.h"
#include "devices/DeviceList.h"

#include <functional>
#include <memory>
#include <string>

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline core {

class TScanSettings;

// Kinds of scan message: 0 progress, 1 device found, 3 target error.
enum TScanMessageKind : int { smkProgress = 0, smkFound = 1, smkError = 3 };

class TScanManager {
 public:
  // Settings (texts, status line, channel filter) and scan settings are not
  // owned and must outlive the manager; the environment reaches every thread.
  TScanManager(TProgSettings& settings, const TScanSettings& scanSettings, TScanEnvironment environment = {});
  ~TScanManager();
  TScanManager(const TScanManager&) = delete;
  TScanManager& operator=(const TScanManager&) = delete;

  // Kills a running scan, empties Devices and starts a scan of the scan
  // settings; false without sending anything while they hold values no scan
  // can work with (TScanSettings::ScanProblems).
  bool StartScan();
  // The same for the given devices (which may be Devices itself: the requests
  // are taken before the list is emptied).
  bool ContinueScan(const TDeviceList& devices);
  // False at once while a stop is under way.
  bool StopScan();
  void KillThread();

  bool IsScanning() const { return thread_ != nullptr; }
  int ScanProgress() const { return thread_ ? thread_->Progress() : 0; }
  // 200 while working (or without thread), 100 once the thread is done.
  int ScanState() const { return thread_ ? thread_->ReturnValue() : 200; }
  TAbstractScanThread* Thread() const { return thread_.get(); }

  TDeviceList& Devices() { return devices_; }
  void DeleteDevice(int index) { devices_.Delete(index); }
  void ClearDevices() { devices_.DeleteAll(); }

  std::function<void()> OnScanStarted;
  std::function<void()> OnScanStopped;
  std::function<void(const std::string& text, int kind)> OnScanMessage;
  bool Aborted = false;

 private:
  void Launch(std::unique_ptr<TAbstractScanThread> thread);
  void DeviceFound(std::unique_ptr<TAbstractDevice> device);
  // Runs on the main thread later, unless the manager is gone by then.
  void QueueScanMessage(std::function<std::string()> makeText, int kind);

  TProgSettings& settings_;
  const TScanSettings& scanSettings_;
  TScanEnvironment environment_;
  TMainThreadDispatcher& dispatcher_;
  std::unique_ptr<TAbstractScanThread> thread_;
  TDeviceList devices_;
  bool stopping_ = false;
  std::shared_ptr<TScanManager*> self_;  // lets queued messages see whether the manager still exists
};

// The program's scan manager, created on first use.
TScanManager& GetScanManager();

}  // namespace quorta::core
