#pragma once
// A scripted stand-in for the link libraries: identification texts and
// measuring answers per target, ports that refuse to open, and a log of every
// call, so scan and measuring logic can be checked without a bus.

#include "acquisition/LinkDispatch.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace quorta::testing {

// "QLX COM3 a", "DMB COM4 7", "QLXTCP 10.0.0.5:49322 c", "KTP 10.0.0.5:5000".
std::string TargetName(const TLinkTarget& target);

// A full-info text that makes the identification call throw.
inline constexpr const char* kThrowingAnswer = "<throw>";

class TScriptedLinks final : public TLinks {
 public:
  bool IsOpen(const TLinkTarget& target) override;
  std::int32_t Open(const TLinkTarget& target) override;
  std::int32_t Close(const TLinkTarget& target) override;
  void CloseAll() override;
  TLinkAnswer GetFullInfo(const TLinkTarget& target, std::int32_t linkOption) override;
  TLinkAnswer GetPortCount(const TLinkTarget& target) override;
  TLinkAnswer GetMeasuringValues(const TLinkTarget& target, std::int32_t linkOption,
                                 const std::string& request) override;
  std::int32_t SetMeasuringState(const TLinkTarget& target) override;

  // Script (set before the thread starts, or under Lock()).
  void SetFullInfo(const std::string& targetName, std::string text) { fullInfo_[targetName] = std::move(text); }
  void SetPortCount(const std::string& targetName, int count) { portCounts_[targetName] = count; }
  void SetMeasuring(const std::string& targetName, TLinkAnswer answer);
  void SetSilent(const std::string& targetName, bool silent);
  // Runs on the calling thread at the start of every measuring call.
  std::function<void(const std::string& targetName)> OnMeasure;
  void RefuseOpen(const std::string& portName) { refused_.insert(portName); }  // "COM7" or "10.0.0.5:5000"

  // What happened.
  std::vector<std::string> Calls() const;
  // The calls whose text starts with the prefix ("info ", "open COM3").
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
  std::vector<std::string> LastRequests() const;

 private:
  std::string PortName(const TLinkTarget& target) const;
  void Log(std::string call);

  mutable std::mutex mutex_;
  std::map<std::string, std::string> fullInfo_;
  std::map<std::string, int> portCounts_;
  std::map<std::string, TLinkAnswer> measuring_;
  std::set<std::string> silent_;
  std::set<std::string> refused_;
  std::set<std::string> open_;
  std::vector<std::string> calls_;
  std::vector<std::string> requests_;
};

}  // namespace quorta::testing
