#pragma once
// What the five driver classes share: identity, address fields, channels,
// state, tags and the operations that do not depend on the protocol.

#include "devices/AbstractDevice.h"
#include "devices/Channel.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorta::inline devices {

class TDeviceCore : public TAbstractDevice {
 public:
  int GetProtocol() const override { return protocol_; }
  int GetPort() const override { return port_; }
  std::uint32_t GetBusAddress() const override { return busAddress_; }
  int GetBaudrate() const override { return baudrate_; }
  int GetChannelCount() const override { return static_cast<int>(channels_.size()); }
  std::string GetSensorID() const override { return sensorId_; }
  std::uint8_t GetTypeFlag() const override { return typeFlag_; }
  int GetTag1() const override { return tag1_; }
  void SetTag1(int value) override { tag1_ = value; }
  int GetTag2() const override { return tag2_; }
  void SetTag2(int value) override { tag2_ = value; }
  int GetStateCode() const override { return stateCode_; }
  void SetStateCode(int code) override { stateCode_ = code; }
  int GetStateByte() const override { return stateByte_; }
  void SetStateByte(int value) override { stateByte_ = value; }
  std::string GetStateText() const override { return stateText_; }
  void SetStateText(std::string_view text) override { stateText_ = text; }
  std::string GetSettingsText() const override { return settingsText_; }
  void SetSettingsText(std::string_view text) override { settingsText_ = text; }
  std::string GetMeasPoint() const override { return measPoint_; }
  void SetMeasPoint(std::string_view text) override { measPoint_ = text; }
  int GetErrorCount() const override { return errorCount_; }
  void SetErrorCount(int count) override { errorCount_ = count; }
  bool GetSelected() const override { return selected_; }
  void SetSelected(bool selected) override { selected_ = selected; }
  std::string GetInfoText() const override { return infoText_; }
  std::string GetDisplayName() const override { return displayName_; }
  void SetDisplayName(std::string_view name) override;
  void SetChannelValue(int index, double value) override;
  double GetChannelValue(int index) const override;
  void ResetValues() override;
  TDeviceChannel* GetChannel(int index) const override;
  std::string GetChannelText(int index) const override;
  std::string GetColumnName(int index) const override;
  std::string GetFileName() const override;
  bool SetChannelEdits(int index, std::string_view name, std::string_view unit, double upper,
                       double lower) override;
  void CommitChannelEdits() override;

  // Kept for the callers that mark devices; 0 after creation.
  void SetTypeFlag(std::uint8_t flag) { typeFlag_ = flag; }

 protected:
  struct TIdentity {
    int protocol = 0;
    int port = 0;
    std::string sensorId;
    int baudrate = 0;
    std::uint32_t busAddress = 0;
  };
  TDeviceCore(TIdentity identity, std::string infoText);

  void AddChannel(const TChannelInfoRec& info);
  // The channels' current definitions (with committed edits), in order.
  std::vector<TChannelInfoRec> ChannelDefinitions() const;

  // Writes "SensorID", "Port", "Baudrate", "Address" and "Protocol" after
  // erasing the section; fieldbus sections put "Address" before "Baudrate".
  enum class TKeyOrder { BaudrateFirst, AddressFirst };
  void WriteIdentityKeys(TIniFile& ini, std::string_view section, TKeyOrder order) const;

  // The measuring answer: the next line for each channel; skipLines(i) extra
  // lines (minimum, maximum) are dropped after channel i's value. What is left,
  // trimmed, becomes the state text. A channel without a line gets no value.
  template <typename SkipLines>
  void StoreMeasuringResult(std::string_view valueText, bool error, int stateByte, int stateCode,
                            SkipLines skipLines);

  void SetBusAddressField(std::uint32_t address) { busAddress_ = address; }

 private:
  void StoreValuesAndState(std::string_view valueText, int stateByte, int stateCode,
                           const std::vector<int>& skipAfter);

  int protocol_;
  int port_;
  std::string sensorId_;
  int baudrate_;
  std::uint32_t busAddress_;
  std::string infoText_;
  std::string displayName_;
  std::string measPoint_;
  std::string stateText_;
  std::string settingsText_;
  std::vector<std::unique_ptr<TDeviceChannel>> channels_;
  int stateCode_ = -1;
  int stateByte_ = -1;
  int errorCount_ = 0;
  int tag1_ = 0;
  int tag2_ = 0;
  std::uint8_t typeFlag_ = 0;
  bool selected_ = false;
};

template <typename SkipLines>
void TDeviceCore::StoreMeasuringResult(std::string_view valueText, bool error, int stateByte, int stateCode,
                                       SkipLines skipLines) {
  if (error) {
    ResetValues();
    return;
  }
  std::vector<int> skipAfter(channels_.size());
  for (std::size_t i = 0; i < skipAfter.size(); ++i) skipAfter[i] = skipLines(static_cast<int>(i));
  StoreValuesAndState(valueText, stateByte, stateCode, skipAfter);
}

}  // namespace quorta::devices
