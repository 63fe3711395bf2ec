/*
 * Plays back scripted link-library answers for tests and records every call as a text line, so
 * scan and measuring code can be checked against set answers. Each target is keyed by the text
 * that TargetName builds, and each port by the text that PortName builds. One mutex guards all of
 * the script and the log. Tests fill the answers through the setters, drive the code under test
 * through the TLinks overrides, and then read Calls, CallsStartingWith and LastRequests.
 */
#include "tests/acquisition/ScriptedLinks.h"

#include "devices/AbstractDevice.h"
#include "linkcommon/LinkErrors.h"

#include <stdexcept>

namespace quorta::testing {
namespace {

const char* ProtocolName(int protocol) {
  // Only the protocol bits count, so a Protocol value with flags set above kProtocolMask still
  // gets its name.
  switch (protocol & kProtocolMask) {
    case pnQLX: return "QLX";
    case pnDMB: return "DMB";
    case pnKTP: return "KTP";
    case pnPXTCP: return "PXTCP";
    case pnQLXTCP: return "QLXTCP";
    default: return "?";
  }
}

// A DMB bus address is written as a decimal number, and any other protocol's address as a single
// character. For example, DMB address 7 gives "7" and QLX address 97 gives "a".
std::string AddressName(int protocol, std::int32_t address) {
  if ((protocol & kProtocolMask) == pnDMB) return std::to_string(address);
  return std::string(1, static_cast<char>(address));
}

}  // namespace

std::string TargetName(const TLinkTarget& target) {
  const int protocol = target.Protocol & kProtocolMask;
  std::string name = ProtocolName(protocol);
  // This relies on the protocol numbering: every protocol up to pnDMB is treated as serial and
  // named by COM port and bus address, for example "QLX COM3 a". All others are named by IP text
  // and port.
  if (protocol <= pnDMB) return name + " COM" + std::to_string(target.Port) + " " + AddressName(protocol, target.BusAddress);
  name += " " + target.IpText + ":" + std::to_string(target.Port);
  if (protocol == pnQLXTCP) name += " " + AddressName(protocol, target.GatewayBusAddress);
  return name;
}

std::string TScriptedLinks::PortName(const TLinkTarget& target) const {
  // Open state is kept per port, not per target. Two targets on the same COM port or endpoint
  // therefore share one entry in open_, and closing either one clears it for both.
  if ((target.Protocol & kProtocolMask) <= pnDMB) return "COM" + std::to_string(target.Port);
  return target.IpText + ":" + std::to_string(target.Port);
}

void TScriptedLinks::Log(std::string call) { calls_.push_back(std::move(call)); }

bool TScriptedLinks::IsOpen(const TLinkTarget& target) {
  std::lock_guard lock(mutex_);
  return open_.count(PortName(target)) != 0;
}

std::int32_t TScriptedLinks::Open(const TLinkTarget& target) {
  std::lock_guard lock(mutex_);
  const std::string port = PortName(target);
  Log("open " + port);
  // A refused port is still logged and is never added to open_, so IsOpen stays false. Serial and
  // network protocols return different nonzero codes.
  if (refused_.count(port)) return (target.Protocol & kProtocolMask) <= pnDMB ? 8 : linkcommon::errNoConnection;
  open_.insert(port);
  return 0;
}

std::int32_t TScriptedLinks::Close(const TLinkTarget& target) {
  std::lock_guard lock(mutex_);
  const std::string port = PortName(target);
  Log("close " + port);
  open_.erase(port);
  return 0;
}

void TScriptedLinks::CloseAll() {
  std::lock_guard lock(mutex_);
  Log("close all");
  open_.clear();
}

TLinkAnswer TScriptedLinks::GetFullInfo(const TLinkTarget& target, std::int32_t /*linkOption*/) {
  std::lock_guard lock(mutex_);
  const std::string name = TargetName(target);
  Log("info " + name);
  TLinkAnswer answer;
  const auto it = fullInfo_.find(name);
  // An unscripted target and a silenced target get the same error. The call is logged in both
  // cases.
  if (it == fullInfo_.end() || silent_.count(name)) {
    answer.Error = 10;  // no answer from an identification call
    return answer;
  }
  // The throw happens while the lock is held. lock_guard releases the lock during unwinding, so
  // later calls do not deadlock.
  if (it->second == kThrowingAnswer) throw std::runtime_error("link broke");
  answer.Text = it->second;
  return answer;
}

TLinkAnswer TScriptedLinks::GetPortCount(const TLinkTarget& target) {
  std::lock_guard lock(mutex_);
  const std::string name = TargetName(target);
  Log("ports " + name);
  TLinkAnswer answer;
  const auto it = portCounts_.find(name);
  if (it == portCounts_.end()) {
    answer.Error = 2;
  } else {
    answer.Value = it->second;
  }
  return answer;
}

TLinkAnswer TScriptedLinks::GetMeasuringValues(const TLinkTarget& target, std::int32_t /*linkOption*/,
                                               const std::string& request) {
  const std::string name = TargetName(target);
  // OnMeasure runs before the non-recursive mutex is taken. This lets the callback call SetSilent
  // or SetMeasuring, which lock, without deadlocking.
  if (OnMeasure) OnMeasure(name);
  std::lock_guard lock(mutex_);
  Log("measure " + name);
  // The request text is recorded even when the target then goes unanswered.
  requests_.push_back(request);
  const auto it = measuring_.find(name);
  // A scripted answer is returned as a copy, so every call returns the same answer until
  // SetMeasuring replaces it.
  if (it == measuring_.end() || silent_.count(name)) {
    TLinkAnswer answer;
    answer.Error = 2;  // no answer
    return answer;
  }
  return it->second;
}

std::int32_t TScriptedLinks::SetMeasuringState(const TLinkTarget& target) {
  std::lock_guard lock(mutex_);
  Log("measuring state " + TargetName(target));
  return 0;
}

void TScriptedLinks::SetMeasuring(const std::string& targetName, TLinkAnswer answer) {
  std::lock_guard lock(mutex_);
  measuring_[targetName] = std::move(answer);
}

void TScriptedLinks::SetSilent(const std::string& targetName, bool silent) {
  std::lock_guard lock(mutex_);
  if (silent) {
    silent_.insert(targetName);
  } else {
    silent_.erase(targetName);
  }
}

std::vector<std::string> TScriptedLinks::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> TScriptedLinks::CallsStartingWith(const std::string& prefix) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> found;
  for (const auto& call : calls_) {
    // rfind with position 0 only checks the start, so this is a prefix test. An empty prefix
    // matches every call.
    if (call.rfind(prefix, 0) == 0) found.push_back(call);
  }
  return found;
}

std::vector<std::string> TScriptedLinks::LastRequests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace quorta::testing
