#pragma once
// The interface through which scanning, measuring, logging, configuration, the
// device tree and the data files see one sensor, whatever bus it sits on. The
// five driver classes implement it; none of them talks to a link library:
// callers take the device's protocol, port, address and texts and call the
// matching library family themselves.
//
// Texts are UTF-8; a caller hands them to a link library as Windows-1252
// (Utf8ToCp1252), the request text of GetMaskText included. Texts coming back
// from a library may be passed in either form. Channel indices outside the channels give neutral results
// (-1, empty, nullptr) and change nothing.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorta::inline platform {
class TIniFile;
}  // namespace quorta::platform

namespace quorta::inline devices {

class TDeviceChannel;

// Protocol numbers (low 7 bits of GetProtocol).
enum TProtocolNumber : int {
  pnQLX = 0,     // QLX over a COM port (serlink32)
  pnDMB = 1,     // DIN-Messbus over a COM port (fieldbus32)
  pnKTP = 2,     // KTP transport over TCP (tcplink32)
  pnPXTCP = 3,   // PXTCP over TCP (tcplink32)
  pnQLXTCP = 4,  // QLX carried over TCP (tcplink32)
};
inline constexpr int kProtocolMask = 0x7F;

class TAbstractDevice {
 public:
  virtual ~TAbstractDevice() = default;
  TAbstractDevice() = default;
  TAbstractDevice(const TAbstractDevice&) = delete;
  TAbstractDevice& operator=(const TAbstractDevice&) = delete;

  // Protocol number; bit 7 is a flag kept with it.
  virtual int GetProtocol() const = 0;
  // COM port number (serial) or TCP port (network).
  virtual int GetPort() const = 0;
  // QLX: character code of "a".."z" or 43 ("+"); fieldbus: an integer;
  // network: the IPv4 address, first dotted number in the top byte.
  virtual std::uint32_t GetBusAddress() const = 0;
  virtual void SetBusAddress(std::uint32_t address) = 0;
  virtual std::string GetAddressText() const = 0;
  virtual int GetBaudrate() const = 0;
  virtual int GetChannelCount() const = 0;
  // The identity text (first line of the full info).
  virtual std::string GetSensorID() const = 0;
  virtual std::string GetSerialText() const = 0;
  virtual std::string GetMaterialText() const = 0;
  virtual std::uint8_t GetTypeFlag() const = 0;
  // The request text of the measuring call.
  virtual std::string GetMaskText() const = 0;
  virtual int GetTag1() const = 0;
  virtual void SetTag1(int value) = 0;
  virtual int GetTag2() const = 0;
  virtual void SetTag2(int value) = 0;
  // -1 after a reset.
  virtual int GetStateCode() const = 0;
  virtual void SetStateCode(int code) = 0;
  virtual int GetStateByte() const = 0;
  virtual void SetStateByte(int value) = 0;
  virtual std::string GetStateText() const = 0;
  virtual void SetStateText(std::string_view text) = 0;
  virtual std::string GetExtraText() const = 0;
  // The last settings block read from the device.
  virtual std::string GetSettingsText() const = 0;
  virtual void SetSettingsText(std::string_view text) = 0;
  virtual std::string GetMeasPoint() const = 0;
  virtual void SetMeasPoint(std::string_view text) = 0;
  // Consecutive failed measuring cycles.
  virtual int GetErrorCount() const = 0;
  virtual void SetErrorCount(int count) = 0;
  virtual bool GetSelected() const = 0;
  virtual void SetSelected(bool selected) = 0;
  virtual bool LogsSupported() const = 0;
  virtual bool IsGatewayInThroughput() const = 0;
  virtual bool HasDeviceDialog() const = 0;
  virtual std::string GetInfoText() const = 0;
  virtual std::string GetDisplayName() const = 0;
  // An empty name sets the SensorID.
  virtual void SetDisplayName(std::string_view name) = 0;
  virtual int GetPortCount() const = 0;
  virtual void SetPortCount(int count) = 0;
  // Replaces the section with the device's address and sensor record.
  virtual void SaveToIni(TIniFile& ini, std::string_view section) const = 0;
  virtual std::string GetDescription() const = 0;
  virtual void SetChannelValue(int index, double value) = 0;
  virtual double GetChannelValue(int index) const = 0;
  // State code and byte -1, state text empty, every value -1.
  virtual void ResetValues() = 0;
  virtual TDeviceChannel* GetChannel(int index) const = 0;
  // "name: lower..upper unit", ranges with two decimals.
  virtual std::string GetChannelText(int index) const = 0;
  // True when the device sits at that port and address (rules per class).
  virtual bool Matches(int port, std::string_view addressText) const = 0;
  // "StateByte", "StateCode", "StateText", then the channel names.
  virtual std::string GetColumnName(int index) const = 0;
  virtual std::string GetFileName() const = 0;
  // Ignored (false) for an empty name or upper below lower.
  virtual bool SetChannelEdits(int index, std::string_view name, std::string_view unit, double upper,
                               double lower) = 0;
  virtual void CommitChannelEdits() = 0;
  // Stores a measuring answer: the values, then the rest as the state text.
  virtual void SetMeasuringResult(std::string_view valueText, bool error, int stateByte, int stateCode) = 0;
};

}  // namespace quorta::devices
