#pragma once
// The part shared by the devices described by a fieldbus sensor record:
// DIN-Messbus devices and PXTCP devices. Their libraries answer one value line
// per channel and know the device by its SensorID and channel decimals.

#include "devices/DeviceCore.h"
#include "devices/SensorInfo.h"

namespace quorta::inline devices {

class TDmbRecordDevice : public TDeviceCore {
 public:
  std::string GetSerialText() const override { return header_.SerialNumber; }
  std::string GetMaterialText() const override { return {}; }
  std::string GetMaskText() const override;
  std::string GetExtraText() const override { return header_.Text7; }
  bool IsGatewayInThroughput() const override { return false; }
  int GetPortCount() const override { return 0; }
  void SetPortCount(int /*count*/) override {}
  void SaveToIni(TIniFile& ini, std::string_view section) const override;
  void SetMeasuringResult(std::string_view valueText, bool error, int stateByte, int stateCode) override;

  const TDMBSensorInfoRec& Header() const { return header_; }
  TDMBGeneralSensorInfoRec Record() const;

 protected:
  TDmbRecordDevice(TIdentity identity, const TDMBGeneralSensorInfoRec& rec);

 private:
  TDMBSensorInfoRec header_;
  std::int32_t reserved_ = 0;
};

}  // namespace quorta::devices
