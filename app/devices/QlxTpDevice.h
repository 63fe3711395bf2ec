#pragma once
// A QLX sensor reached through the KTP transport over TCP (tcplink32).

#include "devices/QlxRecordDevice.h"
#include "devices/TcpAddressedDevice.h"

namespace quorta::inline devices {

class TQLXTPDevice : public TTcpAddressed<TQlxRecordDevice> {
 public:
  TQLXTPDevice(int tcpPort, const TQLXGeneralSensorInfoRec& rec, std::string_view ipText,
               std::string_view sensorId)
      : TTcpAddressed(pnKTP, tcpPort, rec, ipText, sensorId) {}
};

}  // namespace quorta::devices
