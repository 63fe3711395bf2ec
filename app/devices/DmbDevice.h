#pragma once
// A DIN-Messbus device on a COM port (fieldbus32), addressed by an integer.

#include "devices/DmbRecordDevice.h"

namespace quorta::inline devices {

class TDMBDevice : public TDmbRecordDevice {
 public:
  TDMBDevice(int comPort, const TDMBGeneralSensorInfoRec& rec, std::string_view sensorId, int baudrate,
             std::uint32_t busAddress);

  void SetBusAddress(std::uint32_t address) override { SetBusAddressField(address); }
  // The address in decimal.
  std::string GetAddressText() const override { return std::to_string(GetBusAddress()); }
  std::string GetDescription() const override;
  bool LogsSupported() const override { return Header().LogsSupported != 0; }
  // PX5, LU4, LU61 and LU62 devices whose serial text passes FieldbusDialogRule.
  bool HasDeviceDialog() const override;
  // The address text is one character with code 1..32 naming the device's
  // bus address, and the port is the device's.
  bool Matches(int port, std::string_view addressText) const override;
};

// Which fieldbus devices have a settings dialog, by their serial text: c4 and
// c5 are its fourth and fifth characters, c4 counting as "K" for a text shorter
// than 5. PX5 family: shorter than 5, c4 above "B" or c5 "K"; others: c4 above
// "F" or c5 "K".
bool FieldbusDialogRule(std::string_view serialText, bool px5Family);

// True for one character whose code is 1..32.
bool IsValidFieldbusAddressText(std::string_view addressText);

}  // namespace quorta::devices
