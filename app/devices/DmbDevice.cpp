/*
 * Implements the DIN-Messbus device on top of TDmbRecordDevice. It sets an identity with protocol
 * pnDMB and gives a decimal address text. A dialog rule uses the device family and serial text,
 * and matching goes by port plus a one-character address.
 */
#include "devices/DmbDevice.h"

#include "devices/ModelTable.h"

namespace quorta::inline devices {

bool FieldbusDialogRule(std::string_view serial, bool px5Family) {
  const bool shortText = serial.size() < 5;
  const char c4 = shortText ? 'K' : serial[3];
  const char c5 = shortText ? '\0' : serial[4];
  // A text shorter than 5 always passes, since 'K' is above both 'B' and 'F'. Example: serial text
  // ABCC5 passes for the PX5 family ('C' is above 'B') but not for the others.
  if (px5Family) return shortText || c4 > 'B' || c5 == 'K';
  return c4 > 'F' || c5 == 'K';
}

bool IsValidFieldbusAddressText(std::string_view text) {
  return text.size() == 1 && static_cast<unsigned char>(text[0]) >= 1 && static_cast<unsigned char>(text[0]) <= 32;
}

TDMBDevice::TDMBDevice(int comPort, const TDMBGeneralSensorInfoRec& rec, std::string_view sensorId,
                       int baudrate, std::uint32_t busAddress)
    : TDmbRecordDevice(TIdentity{pnDMB, comPort, std::string(sensorId), baudrate, busAddress}, rec) {}

std::string TDMBDevice::GetDescription() const {
  return "COM " + std::to_string(GetPort()) + ", " + GetAddressText();
}

bool TDMBDevice::HasDeviceDialog() const {
  const std::string id = GetSensorID();
  const bool px5 = IsPX5Family(id);
  if (!(px5 || IsLU4Family(id) || IsLU61(id) || IsLU62(id))) return false;
  return FieldbusDialogRule(GetSerialText(), px5);
}

// Example: an address text holding the character with code 7 matches a device on the same port
// with bus address 7.
bool TDMBDevice::Matches(int port, std::string_view addressText) const {
  // The address text carries the bus address as its character code; the
  // device's own address text is decimal, so the codes are what compare.
  return IsValidFieldbusAddressText(addressText) && port == GetPort() &&
         static_cast<unsigned char>(addressText[0]) == GetBusAddress();
}

}  // namespace quorta::devices
