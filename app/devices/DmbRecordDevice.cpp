/*
 * Builds a device from a fieldbus sensor record and turns it back into one. The constructor keeps
 * the record's header and reserved field and adds one channel for each used channel slot. Record()
 * rebuilds a record from the current state, and SaveToIni writes it after the identity keys, which
 * come address first. Measuring results are stored with a per-channel callback that gives 0 for
 * every channel.
 */
#include "devices/DmbRecordDevice.h"

#include "linkcommon/LinkText.h"

namespace quorta::inline devices {

TDmbRecordDevice::TDmbRecordDevice(TIdentity identity, const TDMBGeneralSensorInfoRec& rec)
    : TDeviceCore(std::move(identity), rec.InfoText),
      header_(rec.Header),
      reserved_(rec.Reserved) {
  // Only the first slots that the header reports as used become channels; the rest of the record's
  // channel array is ignored.
  const int count = UsedDmbChannels(header_);
  for (int i = 0; i < count; ++i) AddChannel(rec.Channels[static_cast<std::size_t>(i)]);
  ResetValues();
}

std::string TDmbRecordDevice::GetMaskText() const {
  std::string text;
  linkcommon::AppendField(text, GetSensorID());
  linkcommon::AppendField(text, header_.ChannelCount);
  // The channel count in the mask comes from the header, while the decimals come from the channels
  // actually added, so the two sources can differ.
  for (int i = 0; i < GetChannelCount(); ++i) linkcommon::AppendField(text, GetChannel(i)->Decimals());
  return text;
}

TDMBGeneralSensorInfoRec TDmbRecordDevice::Record() const {
  TDMBGeneralSensorInfoRec rec;
  rec.InfoText = GetInfoText();
  rec.Reserved = reserved_;
  rec.Header = header_;
  const auto definitions = ChannelDefinitions();
  // Copying stops at the shorter of the two lists, so surplus definitions are dropped and unfilled
  // record slots keep their defaults.
  for (std::size_t i = 0; i < definitions.size() && i < rec.Channels.size(); ++i) rec.Channels[i] = definitions[i];
  return rec;
}

void TDmbRecordDevice::SaveToIni(TIniFile& ini, std::string_view section) const {
  WriteIdentityKeys(ini, section, TKeyOrder::AddressFirst);
  WriteDMBSensorInfo(ini, section, Record());
}

void TDmbRecordDevice::SetMeasuringResult(std::string_view valueText, bool error, int stateByte,
                                          int stateCode) {
  // The QLX record device instead counts that channel's min and max mask bits here.
  StoreMeasuringResult(valueText, error, stateByte, stateCode, [](int) { return 0; });
}

}  // namespace quorta::devices
