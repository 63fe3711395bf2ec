#pragma once
// A QLX sensor carried over TCP (tcplink32), possibly behind a gateway whose
// bus it sits on: the gateway bus address selects it there.

#include "devices/QlxRecordDevice.h"
#include "devices/TcpAddressedDevice.h"

namespace quorta::inline devices {

class TQLXTCPDevice : public TTcpAddressed<TQlxRecordDevice> {
 public:
  TQLXTCPDevice(int tcpPort, const TQLXGeneralSensorInfoRec& rec, std::string_view ipText,
                std::string_view sensorId)
      : TTcpAddressed(pnQLXTCP, tcpPort, rec, ipText, sensorId) {}

  std::uint32_t GetGatewayBusAddress() const { return gatewayBusAddress_; }
  void SetGatewayBusAddress(std::uint32_t address) { gatewayBusAddress_ = address; }

 private:
  std::uint32_t gatewayBusAddress_ = 0;
};

}  // namespace quorta::devices
