#pragma once
// The scan threads: a list of identification requests, sent one after the
// other through the link libraries on a background thread; every valid answer
// becomes a device object handed to the owner on the main thread.
//
// TScanThread builds its requests from the scan settings, TContinueThread from
// a list of devices found before (to find the devices of a recording again).

#include "platform/HRTimer.h"
#include "acquisition/LinkDispatch.h"
#include "platform/Thread.h"
#include "acquisition/ScanSettings.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorta::inline devices {
class TAbstractDevice;
class TDeviceList;
struct TDMBGeneralSensorInfoRec;
struct TQLXGeneralSensorInfoRec;
}  // namespace quorta::devices

namespace quorta::inline core {


struct TRequestInfoRec {
  std::string TargetText;    // QLX: the address character; fieldbus: decimal address; network: dotted IP
  std::string ProtocolName;  // ProtocolText of the protocol
  std::int32_t Port = 0;     // COM number or TCP port
  std::int32_t Baudrate = kDefaultBaudrate;
  std::uint32_t Address = 0;  // serial bus address or the IPv4 address
  std::int32_t BusAddress = kAnyQlxAddress;  // QLX bus address behind a QLXTCP gateway
  std::int32_t PortCount = 0;
  std::uint8_t Protocol = dpQLX;
  std::uint8_t Mode = smNoScan;
  std::string Answer;     // identification text of the link library
  std::string Duration;   // ms from the start of the request to the answer, "%.2f"
  std::int32_t Error = -1;  // -1 before the request
  bool Skip = false;        // the port failed to open: not sent
};

// Requests of one scan settings entry (all addresses for '*' or smMultipleDevices).
void AppendEntryRequests(const TScanPortRec& entry, const std::string& protocolName,
                         std::vector<TRequestInfoRec>& requests);
// Requests to find the devices again, one per device.
std::vector<TRequestInfoRec> RequestsForDevices(const TDeviceList& devices,
                                                const std::function<std::string(int)>& protocolText);

// What a scan thread needs from outside: the links, the main-thread
// dispatcher, the link option and the rest per request (500 ms by default).
struct TScanEnvironment {
  TLinks* Links = nullptr;                      // LibraryLinks() when null
  TMainThreadDispatcher* Dispatcher = nullptr;  // the process-wide one when null
  std::int32_t LinkOption = 0;
  std::chrono::milliseconds RequestRest{500};
};

class TAbstractScanThread : public TThread {
 public:
  ~TAbstractScanThread() override;

  // 0..100, read by the scan manager from the main thread.
  int Progress() const { return progress_.load(); }
  int FoundCount() const { return foundCount_; }
  // The requests with their answers; read once the thread has finished.
  const std::vector<TRequestInfoRec>& Requests() const { return requests_; }
  // Why the scan ended early (an exception in a request); empty when it did
  // not. Read once the thread has finished.
  const std::string& Failure() const { return failure_; }

  // Assigned by the owner before Start. OnDeviceFound takes ownership of the
  // device; OnTargetProgress and OnTargetError are raised on the scan thread,
  // the others on the main thread.
  std::function<void(std::unique_ptr<TAbstractDevice>)> OnDeviceFound;
  std::function<void(const std::string& targetText)> OnTargetProgress;
  std::function<void(const std::string& targetText, bool isNetwork)> OnTargetError;
  std::function<void(const std::string& identText, TQLXGeneralSensorInfoRec& rec)> OnQLXInfo;
  std::function<void(const std::string& identText, TDMBGeneralSensorInfoRec& rec)> OnDMBInfo;

 protected:
  TAbstractScanThread(std::vector<TRequestInfoRec> requests, const TScanEnvironment& environment);

  void Execute() override;
  virtual bool ShouldProcess(int index) = 0;
  virtual void ProcessRequest(int index) = 0;
  // Runs on the main thread.
  virtual void ReportRequest() = 0;

  void CloseAllLinks() { links_.CloseAll(); }

  TLinks& links_;
  std::int32_t linkOption_;
  std::chrono::milliseconds requestRest_;
  THRTimer timer_;
  std::vector<TRequestInfoRec> requests_;
  std::atomic<int> progress_{0};
  std::int64_t lastTarget_ = 0;
  TRequestInfoRec found_{};  // the request of the most recently accepted device
  int foundCount_ = 0;
  int reportIndex_ = -1;
  std::string failure_;
};

class TScanThread : public TAbstractScanThread {
 public:
  // Requests from the scan settings.
  TScanThread(const TScanSettings& settings, const TScanEnvironment& environment = {});
  // Requests given as they are (a scan of a chosen list of targets).
  TScanThread(std::vector<TRequestInfoRec> requests, const TScanEnvironment& environment);

 protected:
  bool ShouldProcess(int index) override;
  void ProcessRequest(int index) override;
  void ReportRequest() override;

 private:
  bool NoDeviceYetOnTarget(int index) const;
  void MarkTargetFailed(int index);
  void ProcessSerial(TRequestInfoRec& request);
  void ProcessNetwork(TRequestInfoRec& request);
  std::string Elapsed(double startMs) const;
};

class TContinueThread : public TScanThread {
 public:
  // Closes every link and searches the given devices again.
  TContinueThread(const TDeviceList& devices, const std::function<std::string(int)>& protocolText,
                  const TScanEnvironment& environment = {});
};

}  // namespace quorta::core
