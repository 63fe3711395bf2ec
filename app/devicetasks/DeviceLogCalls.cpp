#include "devicetasks/DeviceLogCalls.h"

#include "devices/AbstractDevice.h"
#include "fieldbus32/fieldbus32.h"
#include "linkcommon/LinkErrors.h"
#include "serlink32/serlink32.h"
#include "tcplink32/tcplink32.h"

namespace quorta::inline core::logcalls {
namespace {

constexpr std::int32_t kGatewayItself = 43;  // '+'
constexpr std::int32_t kHeaderPart = 0;
constexpr std::int32_t kDataPart = 1;

std::string Copy(const char* text) { return text ? std::string(text) : std::string(); }

TLinkAnswer Unsupported() {
  TLinkAnswer answer;
  answer.Error = linkcommon::errNoConnection;
  return answer;
}

int Protocol(const TLinkTarget& target) { return target.Protocol & kProtocolMask; }

}  // namespace

TLinkAnswer RequestDirectory(const TLinkTarget& target) {
  TLinkAnswer answer;
  switch (Protocol(target)) {
    case pnQLX: answer.Value = RequestDeviceLogDirectory_QLX(target.Port, target.BusAddress, &answer.Error); break;
    case pnQLXTCP:
      answer.Value = RequestDeviceLogDirectory_QLXTCP(target.IpText.c_str(), target.Port, target.GatewayBusAddress,
                                                      &answer.Error);
      break;
    default: return Unsupported();
  }
  return answer;
}

TLinkAnswer DirectoryBlock(const TLinkTarget& target, std::int32_t& position) {
  TLinkAnswer answer;
  switch (Protocol(target)) {
    case pnQLX:
      answer.Text = Copy(GetDeviceLogDirectoryBlock_QLX(target.Port, target.BusAddress, &position, &answer.Error));
      break;
    case pnQLXTCP:
      answer.Text = Copy(GetDeviceLogDirectoryBlock_QLXTCP(target.IpText.c_str(), target.Port,
                                                           target.GatewayBusAddress, &position, &answer.Error));
      break;
    default: return Unsupported();
  }
  return answer;
}

TLinkAnswer WholeDirectory(const TLinkTarget& target) {
  TLinkAnswer answer;
  switch (Protocol(target)) {
    case pnKTP: answer.Text = Copy(GetDeviceLogDirectory_KTP(target.IpText.c_str(), target.Port, &answer.Error)); break;
    case pnDMB: answer.Text = Copy(GetDeviceLogDirectory_DMB(target.Port, target.BusAddress, &answer.Error)); break;
    default: return Unsupported();
  }
  return answer;
}

TLinkAnswer HeaderBlock(const TLinkTarget& target, std::int32_t logNumber, std::int32_t& position,
                        std::int32_t linkOption) {
  TLinkAnswer answer;
  switch (Protocol(target)) {
    case pnQLX:
      answer.Text =
          Copy(GetDeviceLogHeaderBlock_QLX(target.Port, target.BusAddress, logNumber, &position, &answer.Error));
      break;
    case pnKTP:
      answer.Text = Copy(GetDeviceLogHeader_KTP(target.IpText.c_str(), target.Port, logNumber, &answer.Error));
      break;
    case pnQLXTCP:
      answer.Text = Copy(GetDeviceLogHeaderBlock_QLXTCP(target.IpText.c_str(), target.Port, target.GatewayBusAddress,
                                                        logNumber, &position, &answer.Error));
      break;
    case pnDMB:
      answer.Text = Copy(GetDeviceLogDataBlock_DMB(target.Port, target.BusAddress, logNumber, kHeaderPart, linkOption,
                                                   &position, &answer.Error));
      break;
    default: return Unsupported();
  }
  return answer;
}

TLinkAnswer DataBlock(const TLinkTarget& target, std::int32_t logNumber, const std::string& layout,
                      std::int32_t& position, std::int32_t linkOption) {
  TLinkAnswer answer;
  switch (Protocol(target)) {
    case pnQLX:
      answer.Text = Copy(GetDeviceLogDataBlock_QLX(target.Port, target.BusAddress, logNumber, layout.c_str(), &position,
                                                   &answer.Error));
      break;
    case pnKTP:
      answer.Text = Copy(GetDeviceLogDataBlock_KTP(target.IpText.c_str(), target.Port, logNumber, layout.c_str(),
                                                   &position, &answer.Error));
      break;
    case pnQLXTCP:
      answer.Text = Copy(GetDeviceLogDataBlock_QLXTCP(target.IpText.c_str(), target.Port, target.GatewayBusAddress,
                                                      logNumber, layout.c_str(), &position, &answer.Error));
      break;
    case pnDMB:
      answer.Text = Copy(GetDeviceLogDataBlock_DMB(target.Port, target.BusAddress, logNumber, kDataPart, linkOption,
                                                   &position, &answer.Error));
      break;
    default: return Unsupported();
  }
  return answer;
}

TLinkAnswer Erase(const TLinkTarget& target, std::int32_t logNumber) {
  TLinkAnswer answer;
  switch (Protocol(target)) {
    case pnQLX: answer.Value = EraseDeviceLog_QLX(target.Port, target.BusAddress, logNumber, &answer.Error); break;
    case pnKTP: answer.Value = EraseDeviceLog_KTP(target.IpText.c_str(), target.Port, logNumber, &answer.Error); break;
    case pnDMB: EraseDeviceLog_DMB(target.Port, target.BusAddress, logNumber, &answer.Error); break;
    case pnQLXTCP:
      answer.Value = EraseDeviceLog_QLXTCP(target.IpText.c_str(), target.Port, target.GatewayBusAddress, logNumber,
                                           &answer.Error);
      break;
    default: return Unsupported();
  }
  return answer;
}

int FieldbusProgress(int port) { return GetProgressPos_DMB(port); }

TLinkAnswer DisableThroughput(const std::string& ip, int port) {
  TLinkAnswer answer;
  answer.Value = DisableThroughputMode_QLXTCP(ip.c_str(), port, kGatewayItself, &answer.Error);
  return answer;
}

TLinkAnswer SearchGateway(const std::string& ip, int port) {
  TLinkAnswer answer;
  answer.Text = Copy(SearchOneDevice_QLXTCP(ip.c_str(), port, kGatewayItself, &answer.Error));
  return answer;
}

TLinkAnswer GatewayEthernet(const std::string& ip, int port) {
  TLinkAnswer answer;
  answer.Text = Copy(GetGWA5Ethernet_QLXTCP(ip.c_str(), port, &answer.Error));
  return answer;
}

}  // namespace quorta::core::logcalls
