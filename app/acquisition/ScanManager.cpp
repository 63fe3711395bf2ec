/*
 * Keeps at most one scan thread and the device list it fills. Starting or continuing a scan first
 * kills any running thread; Launch then wires the thread's callbacks, empties the list and starts
 * the thread. Found devices go straight into the list and the status line. Progress and error
 * texts are queued to the main thread and built there only if the manager still exists. Stopping
 * and destruction both end the thread through KillThread, which waits a bounded time.
 */
#include "acquisition/ScanManager.h"

#include "settings/ProgSettings.h"
#include "devices/SensorInfo.h"
#include "acquisition/ScanSettings.h"

#include <chrono>

namespace quorta::inline core {
namespace {

// A scan thread finishes its request (at most a few identification calls and
// the rest) before it ends; this only guards against a hung link.
constexpr std::chrono::minutes kThreadEndTimeout{5};

}  // namespace

// self_ points back at this object; queued closures hold it only weakly.
TScanManager::TScanManager(TProgSettings& settings, const TScanSettings& scanSettings, TScanEnvironment environment)
    : settings_(settings),
      scanSettings_(scanSettings),
      environment_(environment),
      dispatcher_(environment.Dispatcher ? *environment.Dispatcher : MainThreadDispatcher()),
      self_(std::make_shared<TScanManager*>(this)) {}

// The thread is ended first, then the pointer is cleared so closures still in the dispatcher's
// queue do nothing.
TScanManager::~TScanManager() {
  KillThread();
  *self_ = nullptr;
}

void TScanManager::QueueScanMessage(std::function<std::string()> makeText, int kind) {
  std::weak_ptr<TScanManager*> weak = self_;
  // The text is built when the closure runs on the main thread, not when the thread reports.
  dispatcher_.Queue([weak, makeText = std::move(makeText), kind] {
    const auto alive = weak.lock();
    if (!alive || *alive == nullptr) return;
    TScanManager& manager = **alive;
    if (manager.OnScanMessage) manager.OnScanMessage(makeText(), kind);
  });
}

void TScanManager::DeviceFound(std::unique_ptr<TAbstractDevice> device) {
  devices_.Add(std::move(device));
  // The status line shows the device's sensor ID with text 5001 and the running device count with
  // text 75.
  const std::string foundText = devices_.Last()->GetSensorID() + " " + settings_.GetText(5001);
  settings_.ShowStatus(3000, 1, foundText);
  settings_.ShowStatus(9000, 0, std::to_string(devices_.Count()) + " " + settings_.GetText(75));
  if (OnScanMessage) OnScanMessage(foundText, smkFound);
}

void TScanManager::Launch(std::unique_ptr<TAbstractScanThread> thread) {
  // Every callback is set before Start so the thread's first reports are caught.
  thread->OnDeviceFound = [this](std::unique_ptr<TAbstractDevice> device) { DeviceFound(std::move(device)); };
  thread->OnTargetProgress = [this](const std::string& target) {
    QueueScanMessage([this, target] { return settings_.GetText(3027) + " " + target; }, smkProgress);
  };
  thread->OnTargetError = [this](const std::string& target, bool isNetwork) {
    QueueScanMessage(
        [this, target, isNetwork] { return target + " " + (isNetwork ? settings_.GetText(3029) : settings_.GetText(3028)); },
        smkError);
  };
  // Hidden channels named in the settings are filtered out of the sensor info the thread passes
  // in.
  thread->OnQLXInfo = [this](const std::string& identText, TQLXGeneralSensorInfoRec& rec) {
    settings_.FilterHiddenChannels(identText, rec);
  };
  thread->OnDMBInfo = [this](const std::string& identText, TDMBGeneralSensorInfoRec& rec) {
    settings_.FilterHiddenChannels(identText, rec);
  };
  if (OnScanStarted) OnScanStarted();
  // The list is emptied only after the thread object was built, which is why ContinueScan may be
  // handed Devices itself.
  devices_.DeleteAll();
  thread_ = std::move(thread);
  thread_->Start();
  // Aborted is reset for each new scan.
  Aborted = false;
  settings_.ShowStatus(3000, 0, settings_.GetText(72));
}

bool TScanManager::StartScan() {
  // Values no search can work with are named by the front ends; nothing is sent.
  if (!scanSettings_.ScanProblems().empty()) return false;
  KillThread();
  TScanEnvironment environment = environment_;
  // Each scan gets a copy of the stored environment, carrying the link option currently set in the
  // settings.
  environment.LinkOption = settings_.LinkOption();
  Launch(std::make_unique<TScanThread>(scanSettings_, environment));
  return true;
}

bool TScanManager::ContinueScan(const TDeviceList& devices) {
  KillThread();
  TScanEnvironment environment = environment_;
  environment.LinkOption = settings_.LinkOption();
  const TScanSettings& scanSettings = scanSettings_;
  Launch(std::make_unique<TContinueThread>(
      devices, [&scanSettings](int protocol) { return scanSettings.ProtocolText(protocol); }, environment));
  return true;
}

bool TScanManager::StopScan() {
  // Re-entry while a stop is under way, for example from OnScanStopped or from messages KillThread
  // processes, returns false.
  if (stopping_) return false;
  // The guard clears the flag on every way out of the function, exceptions included.
  struct TStopGuard {
    bool& flag;
    ~TStopGuard() { flag = false; }
  } guard{stopping_};
  stopping_ = true;
  KillThread();
  if (OnScanStopped) OnScanStopped();
  settings_.ShowStatus(3000, 0, settings_.GetText(71));
  settings_.ShowStatus(3000, 1, "");
  return true;
}

void TScanManager::KillThread() {
  if (!thread_) return;
  thread_->Terminate();
  // On the main thread, pending dispatcher work such as queued scan messages is handled before the
  // wait.
  if (dispatcher_.IsMainThread()) dispatcher_.ProcessMessages();
  // The wait is bounded by kThreadEndTimeout, and the thread object is released after it.
  thread_->WaitFor(kThreadEndTimeout);
  thread_.reset();
}

TScanManager& GetScanManager() {
  // Created on the first call, with the program's settings and a default environment.
  static TScanManager manager(GetProgSettings(), GetScanSettings());
  return manager;
}

}  // namespace quorta::core
