/*
 * Implements TLinks on top of the serial, fieldbus and network link libraries, and builds link
 * targets from devices. Each TLibraryLinks method masks the target's protocol number and switches
 * on it, calling the one library function for that protocol. The error code comes back through an
 * out parameter. Text results are copied into a TLinkAnswer at once, so nothing points into a
 * library buffer. Protocol numbers no library handles get a fixed fallback per method.
 * LinkTargetOf reads a device into a TLinkTarget, and LibraryLinks hands every caller the same
 * TLibraryLinks object.
 */
#include "acquisition/LinkDispatch.h"

#include "devices/AbstractDevice.h"
#include "devices/QlxTcpDevice.h"
#include "linkcommon/LinkErrors.h"
#include "fieldbus32/fieldbus32.h"
#include "serlink32/serlink32.h"
#include "tcplink32/tcplink32.h"

namespace quorta::inline core {

// Only the bits in kProtocolMask name the protocol; the bits above are flags and would otherwise
// make a known protocol fall into the default branches.
int ProtocolOf(const TLinkTarget& target) { return target.Protocol & kProtocolMask; }

// A null pointer from a library gives an empty text, so callers never need a separate null check.
std::string CopyLinkText(const char* text) { return text ? std::string(text) : std::string(); }

// KTP, PXTCP and QLXTCP devices share the network library's connection table;
// a protocol number without a library answers like an unreachable address.
TLinkAnswer UnsupportedAnswer() {
  // StateByte and StateCode keep their defaults of -1, the same values MeasureDevice writes after
  // a failed request.
  TLinkAnswer answer;
  answer.Error = linkcommon::errNoConnection;
  return answer;
}

namespace {

class TLibraryLinks final : public TLinks {
 public:
  bool IsOpen(const TLinkTarget& target) override {
    switch (target.Protocol & kProtocolMask) {
      case pnQLX: return IsPortOpened_QLX(target.Port) != 0;
      case pnDMB: return IsPortOpened_DMB(target.Port) != 0;
      case pnKTP:
      case pnPXTCP:
      case pnQLXTCP: return IsConnectionOpened_KTP(target.IpText.c_str(), target.Port) != 0;
      default: return false;
    }
  }

  std::int32_t Open(const TLinkTarget& target) override {
    std::int32_t err = 0;
    switch (target.Protocol & kProtocolMask) {
      // Only QLX passes the target's baud rate; DIN-Messbus opens its port with the port number
      // alone.
      case pnQLX: OpenPortExt_QLX(target.Port, target.Baudrate, &err); return err;
      case pnDMB: OpenPort_DMB(target.Port, &err); return err;
      case pnKTP:
      case pnPXTCP:
      case pnQLXTCP: OpenConnection_KTP(target.IpText.c_str(), target.Port, &err); return err;
      default: return linkcommon::errNoConnection;
    }
  }

  std::int32_t Close(const TLinkTarget& target) override {
    std::int32_t err = 0;
    switch (target.Protocol & kProtocolMask) {
      case pnQLX: ClosePort_QLX(target.Port, &err); return err;
      case pnDMB: ClosePort_DMB(target.Port, &err); return err;
      case pnKTP:
      case pnPXTCP:
      // Closing a network connection passes the address without the TCP port, unlike IsOpen and
      // Open, which pass both.
      case pnQLXTCP: CloseConnection_KTP(target.IpText.c_str(), &err); return err;
      default: return 0;
    }
  }

  void CloseAll() override {
    CloseAllPorts_DMB();
    CloseAllPorts_QLX();
    CloseAllConnections_KTP();
  }

  TLinkAnswer GetFullInfo(const TLinkTarget& target, std::int32_t linkOption) override {
    TLinkAnswer answer;
    switch (target.Protocol & kProtocolMask) {
      case pnQLX:
        // The QLX call takes no link option, so linkOption matters here only for DIN-Messbus and
        // PXTCP.
        answer.Text = CopyLinkText(GetDeviceFullInfo_QLX(target.Port, target.BusAddress, &answer.Error));
        return answer;
      case pnDMB:
        answer.Text = CopyLinkText(GetDeviceFullInfo_DMB(target.Port, target.BusAddress, linkOption, &answer.Error));
        return answer;
      case pnKTP:
        answer.Text = CopyLinkText(GetDeviceFullInfo_KTP(target.IpText.c_str(), target.Port, &answer.Error));
        return answer;
      case pnPXTCP:
        answer.Text =
            CopyLinkText(GetDeviceFullInfo_PXTCP(target.IpText.c_str(), target.Port, linkOption, &answer.Error));
        return answer;
      case pnQLXTCP:
        answer.Text = CopyLinkText(
            GetDeviceFullInfo_QLXTCP(target.IpText.c_str(), target.Port, target.GatewayBusAddress, &answer.Error));
        return answer;
      default: return UnsupportedAnswer();
    }
  }

  TLinkAnswer GetPortCount(const TLinkTarget& target) override {
    TLinkAnswer answer;
    switch (target.Protocol & kProtocolMask) {
      case pnQLX:
        answer.Value = GetPortCountInThroughputMode_QLX(target.Port, target.BusAddress, &answer.Error);
        return answer;
      case pnKTP:
        answer.Value = GetPortCountInThroughputMode_KTP(target.IpText.c_str(), target.Port, &answer.Error);
        return answer;
      case pnQLXTCP:
        answer.Value = GetPortCountInThroughputMode_QLXTCP(target.IpText.c_str(), target.Port,
                                                           target.GatewayBusAddress, &answer.Error);
        return answer;
      // DIN-Messbus and PXTCP reach this branch too, so they report errNoDeviceFound rather than
      // the errNoConnection of UnsupportedAnswer.
      default: answer.Error = linkcommon::errNoDeviceFound; return answer;
    }
  }

  TLinkAnswer GetMeasuringValues(const TLinkTarget& target, std::int32_t linkOption,
                                 const std::string& request) override {
    TLinkAnswer answer;
    switch (target.Protocol & kProtocolMask) {
      case pnQLX:
        answer.Text = CopyLinkText(GetDeviceMeasuringValuesAndState_QLX(
            target.Port, target.BusAddress, request.c_str(), &answer.StateByte, &answer.StateCode, &answer.Error));
        return answer;
      case pnDMB:
        answer.Text = CopyLinkText(GetDeviceMeasuringValuesAndState_DMB(target.Port, target.BusAddress, linkOption,
                                                                        request.c_str(), &answer.StateByte,
                                                                        &answer.StateCode, &answer.Error));
        return answer;
      case pnKTP:
        answer.Text = CopyLinkText(GetDeviceMeasuringValuesAndState_KTP(
            target.IpText.c_str(), target.Port, request.c_str(), &answer.StateByte, &answer.StateCode, &answer.Error));
        return answer;
      case pnPXTCP: {
        // The library's state code and state number take the places of the state code and state byte.
        std::uint32_t stateNumber = 0;
        answer.Text = CopyLinkText(
            GetDeviceMeasuringValuesAndState_PXTCP(target.IpText.c_str(), target.Port, linkOption, request.c_str(),
                                                   &answer.StateCode, &stateNumber, &answer.Error));
        // The library's unsigned state number is cast to a signed 32-bit value to fit StateByte.
        answer.StateByte = static_cast<std::int32_t>(stateNumber);
        return answer;
      }
      case pnQLXTCP:
        answer.Text = CopyLinkText(GetDeviceMeasuringValuesAndState_QLXTCP(
            target.IpText.c_str(), target.Port, target.GatewayBusAddress, request.c_str(), &answer.StateByte,
            &answer.StateCode, &answer.Error));
        return answer;
      default: return UnsupportedAnswer();
    }
  }

  std::int32_t SetMeasuringState(const TLinkTarget& target) override {
    // Every other protocol reports success without any library call, so callers may call this for
    // every device.
    if ((target.Protocol & kProtocolMask) != pnDMB) return 0;
    std::int32_t err = 0;
    SetMeasuringState_DMB(target.Port, target.BusAddress, 0, &err);
    return err;
  }
};

}  // namespace

TLinkTarget LinkTargetOf(const TAbstractDevice& device) {
  TLinkTarget target;
  // The stored protocol is already masked, so comparisons such as Protocol == pnDMB in callers
  // ignore the flag bits.
  target.Protocol = device.GetProtocol() & kProtocolMask;
  target.Port = device.GetPort();
  target.BusAddress = static_cast<std::int32_t>(device.GetBusAddress());
  target.Baudrate = device.GetBaudrate();
  // The address text is read only for protocol numbers from pnKTP upwards; serial targets keep an
  // empty IpText.
  if (target.Protocol >= pnKTP) target.IpText = device.GetAddressText();
  // Only a TQLXTCPDevice carries a gateway bus address; every other device keeps the struct's
  // default.
  if (const auto* gatewayDevice = dynamic_cast<const TQLXTCPDevice*>(&device)) {
    target.GatewayBusAddress = static_cast<std::int32_t>(gatewayDevice->GetGatewayBusAddress());
  }
  return target;
}

TLinks& LibraryLinks() {
  // A function-local static is built once on first use, and C++ makes that initialization
  // thread-safe; every caller shares this one object.
  static TLibraryLinks links;
  return links;
}

}  // namespace quorta::core
