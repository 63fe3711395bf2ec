#pragma once
// A particle sensor or measuring unit speaking PXTCP over TCP (tcplink32). The
// library describes it with a fieldbus record; it always has a settings dialog
// and its logs are not read over this protocol.

#include "devices/DmbRecordDevice.h"
#include "devices/TcpAddressedDevice.h"

namespace quorta::inline devices {

class TPXTCPDevice : public TTcpAddressed<TDmbRecordDevice> {
 public:
  TPXTCPDevice(int tcpPort, const TDMBGeneralSensorInfoRec& rec, std::string_view ipText,
               std::string_view sensorId)
      : TTcpAddressed(pnPXTCP, tcpPort, rec, ipText, sensorId) {}

  bool LogsSupported() const override { return false; }
  bool HasDeviceDialog() const override { return true; }
};

}  // namespace quorta::devices
