/*
 * Wraps the device-log and gateway calls of the link libraries. Each function picks the library
 * call that matches the target's protocol and packs the number, the copied text and the error code
 * into a TLinkAnswer. QLX serial and QLXTCP read the log directory in blocks after a count
 * request, while KTP and DIN-Messbus read it in one call. Headers and data come block by block:
 * the caller passes a position that the library moves on between calls, and repeats until Error is
 * non-zero. The three gateway functions build no target and address the gateway itself.
 */
#include "devicetasks/DeviceLogCalls.h"

#include "devices/AbstractDevice.h"
#include "fieldbus32/fieldbus32.h"
#include "serlink32/serlink32.h"
#include "tcplink32/tcplink32.h"

namespace quorta::inline core::logcalls {
namespace {

constexpr std::int32_t kGatewayItself = 43;  // '+'
// DIN-Messbus fetches header and data with the same call, and this value selects which part a
// block comes from.
constexpr std::int32_t kHeaderPart = 0;
constexpr std::int32_t kDataPart = 1;

}  // namespace

TLinkAnswer RequestDirectory(const TLinkTarget& target) {
  TLinkAnswer answer;
  switch (ProtocolOf(target)) {
    case pnQLX: answer.Value = RequestDeviceLogDirectory_QLX(target.Port, target.BusAddress, &answer.Error); break;
    case pnQLXTCP:
      answer.Value = RequestDeviceLogDirectory_QLXTCP(target.IpText.c_str(), target.Port, target.GatewayBusAddress,
                                                      &answer.Error);
      break;
    default: return UnsupportedAnswer();
  }
  return answer;
}

TLinkAnswer DirectoryBlock(const TLinkTarget& target, std::int32_t& position) {
  TLinkAnswer answer;
  switch (ProtocolOf(target)) {
    case pnQLX:
      // position goes to the library by pointer and is updated there, so the caller keeps one
      // variable across all the calls of one directory read.
      answer.Text =
          CopyLinkText(GetDeviceLogDirectoryBlock_QLX(target.Port, target.BusAddress, &position, &answer.Error));
      break;
    case pnQLXTCP:
      answer.Text = CopyLinkText(GetDeviceLogDirectoryBlock_QLXTCP(target.IpText.c_str(), target.Port,
                                                                   target.GatewayBusAddress, &position, &answer.Error));
      break;
    default: return UnsupportedAnswer();
  }
  return answer;
}

TLinkAnswer WholeDirectory(const TLinkTarget& target) {
  TLinkAnswer answer;
  switch (ProtocolOf(target)) {
    case pnKTP:
      answer.Text = CopyLinkText(GetDeviceLogDirectory_KTP(target.IpText.c_str(), target.Port, &answer.Error));
      break;
    case pnDMB:
      answer.Text = CopyLinkText(GetDeviceLogDirectory_DMB(target.Port, target.BusAddress, &answer.Error));
      break;
    default: return UnsupportedAnswer();
  }
  return answer;
}

TLinkAnswer HeaderBlock(const TLinkTarget& target, std::int32_t logNumber, std::int32_t& position,
                        std::int32_t linkOption) {
  TLinkAnswer answer;
  switch (ProtocolOf(target)) {
    case pnQLX:
      answer.Text = CopyLinkText(
          GetDeviceLogHeaderBlock_QLX(target.Port, target.BusAddress, logNumber, &position, &answer.Error));
      break;
    case pnKTP:
      // KTP returns the whole header in one call and uses neither position nor linkOption.
      answer.Text = CopyLinkText(GetDeviceLogHeader_KTP(target.IpText.c_str(), target.Port, logNumber, &answer.Error));
      break;
    case pnQLXTCP:
      answer.Text = CopyLinkText(GetDeviceLogHeaderBlock_QLXTCP(
          target.IpText.c_str(), target.Port, target.GatewayBusAddress, logNumber, &position, &answer.Error));
      break;
    case pnDMB:
      // DIN-Messbus uses its data-block call with part 0 and the caller's link option.
      answer.Text = CopyLinkText(GetDeviceLogDataBlock_DMB(target.Port, target.BusAddress, logNumber, kHeaderPart,
                                                           linkOption, &position, &answer.Error));
      break;
    default: return UnsupportedAnswer();
  }
  return answer;
}

TLinkAnswer DataBlock(const TLinkTarget& target, std::int32_t logNumber, const std::string& layout,
                      std::int32_t& position, std::int32_t linkOption) {
  TLinkAnswer answer;
  switch (ProtocolOf(target)) {
    case pnQLX:
      // QLX serial, KTP and QLXTCP pass the caller's layout text; DIN-Messbus passes part 1 and
      // linkOption instead.
      answer.Text = CopyLinkText(GetDeviceLogDataBlock_QLX(target.Port, target.BusAddress, logNumber, layout.c_str(),
                                                           &position, &answer.Error));
      break;
    case pnKTP:
      answer.Text = CopyLinkText(GetDeviceLogDataBlock_KTP(target.IpText.c_str(), target.Port, logNumber,
                                                           layout.c_str(), &position, &answer.Error));
      break;
    case pnQLXTCP:
      answer.Text =
          CopyLinkText(GetDeviceLogDataBlock_QLXTCP(target.IpText.c_str(), target.Port, target.GatewayBusAddress,
                                                    logNumber, layout.c_str(), &position, &answer.Error));
      break;
    case pnDMB:
      answer.Text = CopyLinkText(GetDeviceLogDataBlock_DMB(target.Port, target.BusAddress, logNumber, kDataPart,
                                                           linkOption, &position, &answer.Error));
      break;
    default: return UnsupportedAnswer();
  }
  return answer;
}

TLinkAnswer Erase(const TLinkTarget& target, std::int32_t logNumber) {
  TLinkAnswer answer;
  switch (ProtocolOf(target)) {
    case pnQLX: answer.Value = EraseDeviceLog_QLX(target.Port, target.BusAddress, logNumber, &answer.Error); break;
    case pnKTP: answer.Value = EraseDeviceLog_KTP(target.IpText.c_str(), target.Port, logNumber, &answer.Error); break;
    // The DIN-Messbus erase result is not stored; only Error reports the outcome for this
    // protocol.
    case pnDMB: EraseDeviceLog_DMB(target.Port, target.BusAddress, logNumber, &answer.Error); break;
    case pnQLXTCP:
      answer.Value = EraseDeviceLog_QLXTCP(target.IpText.c_str(), target.Port, target.GatewayBusAddress, logNumber,
                                           &answer.Error);
      break;
    default: return UnsupportedAnswer();
  }
  return answer;
}

// Asks the fieldbus library by port; the threads poll this to show how far a DIN-Messbus transfer
// has come.
int FieldbusProgress(int port) { return GetProgressPos_DMB(port); }

TLinkAnswer DisableThroughput(const std::string& ip, int port) {
  TLinkAnswer answer;
  // Addressed to '+', the gateway itself. TNetSettingsThread goes on only when this returns Value
  // 0 with no error.
  answer.Value = DisableThroughputMode_QLXTCP(ip.c_str(), port, kGatewayItself, &answer.Error);
  return answer;
}

TLinkAnswer SearchGateway(const std::string& ip, int port) {
  TLinkAnswer answer;
  // The identification of the device at '+' comes back as text.
  answer.Text = CopyLinkText(SearchOneDevice_QLXTCP(ip.c_str(), port, kGatewayItself, &answer.Error));
  return answer;
}

TLinkAnswer GatewayEthernet(const std::string& ip, int port) {
  TLinkAnswer answer;
  // No bus address is passed, since the ethernet settings are asked of the gateway at ip and port.
  answer.Text = CopyLinkText(GetGWA5Ethernet_QLXTCP(ip.c_str(), port, &answer.Error));
  return answer;
}

}  // namespace quorta::core::logcalls
