#pragma once
// Addressing shared by the three network driver classes: the device is known
// by its IP text and TCP port; the bus address is the IP as a 32-bit number and
// cannot be changed; there is no baud rate.

#include "devices/IpAddress.h"

#include <string>
#include <string_view>
#include <utility>

namespace quorta::inline devices {

template <typename RecordDevice>
class TTcpAddressed : public RecordDevice {
 public:
  void SetBusAddress(std::uint32_t /*address*/) override {}
  std::string GetAddressText() const override { return hostText_; }
  std::string GetDescription() const override { return hostText_ + ":" + std::to_string(this->GetPort()); }
  // The address text must be a dotted IPv4 address equal to the device's,
  // number by number; the port is not compared.
  bool Matches(int /*port*/, std::string_view addressText) const override {
    const auto address = ParseDottedIPv4(addressText);
    return address && *address == this->GetBusAddress();
  }

 protected:
  template <typename Rec>
  TTcpAddressed(int protocol, int tcpPort, const Rec& rec, std::string_view ipText, std::string_view sensorId)
      : RecordDevice(typename RecordDevice::TIdentity{protocol, tcpPort, std::string(sensorId), 0,
                                                      IpTextToAddress(ipText)},
                     rec),
        hostText_(ipText) {}

 private:
  std::string hostText_;
};

}  // namespace quorta::devices
