/*
 * Describes a QLX device on a COM port. Its bus address is a character code that GetAddressText
 * shows as a letter or "+". Matches compares the port and then the address texts, with "+" on
 * either side matching any address.
 */
#include "devices/QlxDevice.h"

namespace quorta::inline devices {

bool IsValidQlxAddressText(std::string_view text) {
  return text.size() == 1 && ((text[0] >= 'a' && text[0] <= 'z') || text[0] == '+');
}

TQLXDevice::TQLXDevice(int comPort, const TQLXGeneralSensorInfoRec& rec, std::string_view sensorId,
                       int baudrate, std::uint32_t busAddress)
    : TQlxRecordDevice(TIdentity{pnQLX, comPort, std::string(sensorId), baudrate, busAddress}, rec) {}

std::string TQLXDevice::GetAddressText() const {
  const std::uint32_t address = GetBusAddress();
  // 123 ('{') also shows as "+"; any other code outside "a".."z" gives an empty text, so such a
  // device matches only a "+" request.
  if (address == '+' || address == '{') return "+";
  if (address >= 'a' && address <= 'z') return std::string(1, static_cast<char>(address));
  return {};
}

std::string TQLXDevice::GetDescription() const {
  // For example, port 3 and address 'a' give "COM 3, a".
  return "COM " + std::to_string(GetPort()) + ", " + GetAddressText();
}

bool TQLXDevice::Matches(int port, std::string_view addressText) const {
  // An invalid address text fails even when the port is the same.
  if (!IsValidQlxAddressText(addressText) || port != GetPort()) return false;
  const std::string own = GetAddressText();
  return addressText == "+" || own == "+" || own == addressText;
}

}  // namespace quorta::devices
