#pragma once
// A QLX sensor on a COM port (serlink32). Its bus address is the character code
// of a letter "a".."z", or 43 ("+", whichever device answers).

#include "devices/QlxRecordDevice.h"

namespace quorta::inline devices {

class TQLXDevice : public TQlxRecordDevice {
 public:
  TQLXDevice(int comPort, const TQLXGeneralSensorInfoRec& rec, std::string_view sensorId, int baudrate,
             std::uint32_t busAddress);

  void SetBusAddress(std::uint32_t address) override { SetBusAddressField(address); }
  // "+" for 43 or 123, the letter for "a".."z", otherwise empty.
  std::string GetAddressText() const override;
  std::string GetDescription() const override;
  // The address text must be "a".."z" or "+"; "+" on either side matches any address.
  bool Matches(int port, std::string_view addressText) const override;
};

// True for one character "a".."z" or "+".
bool IsValidQlxAddressText(std::string_view addressText);

}  // namespace quorta::devices
