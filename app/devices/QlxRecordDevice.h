#pragma once
// The part shared by the devices described by a QLX sensor record: serial QLX,
// KTP and QLX over TCP. Addressing is left to the driver classes.

#include "devices/DeviceCore.h"
#include "devices/SensorInfo.h"

namespace quorta::inline devices {

class TQlxRecordDevice : public TDeviceCore {
 public:
  std::string GetSerialText() const override;
  std::string GetMaterialText() const override;
  std::string GetMaskText() const override;
  std::string GetExtraText() const override { return {}; }
  bool LogsSupported() const override;
  bool IsGatewayInThroughput() const override;
  bool HasDeviceDialog() const override;
  int GetPortCount() const override { return portCount_; }
  void SetPortCount(int count) override;
  void SaveToIni(TIniFile& ini, std::string_view section) const override;
  void SetMeasuringResult(std::string_view valueText, bool error, int stateByte, int stateCode) override;

  const TQLXSensorInfoRec& Header() const { return header_; }
  // The device's record as it stands now: header, current channel definitions
  // and the stored info and mask texts.
  TQLXGeneralSensorInfoRec Record() const;

 protected:
  TQlxRecordDevice(TIdentity identity, const TQLXGeneralSensorInfoRec& rec);

 private:
  TQLXSensorInfoRec header_;
  std::string maskText_;
  int portCount_ = 0;
};

}  // namespace quorta::devices
