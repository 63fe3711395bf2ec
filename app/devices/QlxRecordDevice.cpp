/*
 * Builds a QLX device from its sensor record and rebuilds that record on demand. The constructor
 * keeps the header and mask text and adds the used channels. Feature bits in the header decide log
 * and dialog support, and SetPortCount keeps the throughput bit in SupportedFeatures1 in step with
 * the port count, so Record() and SaveToIni write a matching flag. Measuring results are stored
 * with a per-channel callback that counts that channel's min and max mask bits.
 */
#include "devices/QlxRecordDevice.h"

#include "linkcommon/LinkText.h"

namespace quorta::inline devices {
namespace {
constexpr int kFeatureDialog = 1 << 1;
constexpr int kFeatureLogs = 1 << 3;
constexpr int kFeature1Throughput = 1 << 0;

// Indexes of 32 or more give false instead of shifting a 32-bit value by its full width or more.
bool MaskBit(std::uint32_t mask, int index) { return index < 32 && ((mask >> index) & 1U) != 0; }
}  // namespace

TQlxRecordDevice::TQlxRecordDevice(TIdentity identity, const TQLXGeneralSensorInfoRec& rec)
    : TDeviceCore(std::move(identity), rec.InfoText),
      header_(rec.Header),
      maskText_(rec.MaskText) {
  const int count = UsedQlxChannels(header_);
  for (int i = 0; i < count; ++i) AddChannel(rec.Channels[static_cast<std::size_t>(i)]);
  ResetValues();
}

std::string TQlxRecordDevice::GetSerialText() const {
  // With SerialNumber 1234, an empty addition gives "1234", addition "AB" with number 0 gives
  // "AB", and "AB" with 1234 gives "AB1234".
  if (header_.SerialAddition.empty()) return std::to_string(header_.SerialNumber);
  if (header_.SerialNumber == 0) return header_.SerialAddition;
  return header_.SerialAddition + std::to_string(header_.SerialNumber);
}

std::string TQlxRecordDevice::GetMaterialText() const { return std::to_string(header_.MaterialNumber); }

std::string TQlxRecordDevice::GetMaskText() const {
  // If the info text contains the character '1' anywhere, the stored mask text is used as is;
  // otherwise it is built from the header's count and masks and each channel's data size.
  if (GetInfoText().find('1') != std::string::npos) return maskText_;
  std::string text;
  linkcommon::AppendField(text, header_.ChannelCount);
  linkcommon::AppendField(text, header_.ActivityMask);
  linkcommon::AppendField(text, header_.MinMask);
  linkcommon::AppendField(text, header_.MaxMask);
  for (int i = 0; i < GetChannelCount(); ++i) linkcommon::AppendField(text, GetChannel(i)->DataSize());
  return text;
}

bool TQlxRecordDevice::LogsSupported() const { return (header_.SupportedFeatures & kFeatureLogs) != 0; }

bool TQlxRecordDevice::IsGatewayInThroughput() const {
  // The header flag alone is not enough; a positive port count is needed as well.
  return (header_.SupportedFeatures1 & kFeature1Throughput) != 0 && portCount_ > 0;
}

bool TQlxRecordDevice::HasDeviceDialog() const { return (header_.SupportedFeatures & kFeatureDialog) != 0; }

void TQlxRecordDevice::SetPortCount(int count) {
  portCount_ = count;
  if (count > 0) {
    header_.SupportedFeatures1 |= kFeature1Throughput;
  } else {
    header_.SupportedFeatures1 &= ~kFeature1Throughput;
  }
}

TQLXGeneralSensorInfoRec TQlxRecordDevice::Record() const {
  TQLXGeneralSensorInfoRec rec;
  rec.InfoText = GetInfoText();
  rec.MaskText = maskText_;
  rec.Header = header_;
  const auto definitions = ChannelDefinitions();
  for (std::size_t i = 0; i < definitions.size() && i < rec.Channels.size(); ++i) rec.Channels[i] = definitions[i];
  return rec;
}

void TQlxRecordDevice::SaveToIni(TIniFile& ini, std::string_view section) const {
  WriteIdentityKeys(ini, section, TKeyOrder::BaudrateFirst);
  WriteQLXSensorInfo(ini, section, Record());
}

void TQlxRecordDevice::SetMeasuringResult(std::string_view valueText, bool error, int stateByte,
                                          int stateCode) {
  // The callback gives 0, 1 or 2 for channel i: for example, 2 when bit i is set in both MinMask
  // and MaxMask.
  StoreMeasuringResult(valueText, error, stateByte, stateCode, [this](int i) {
    return (MaskBit(header_.MinMask, i) ? 1 : 0) + (MaskBit(header_.MaxMask, i) ? 1 : 0);
  });
}

}  // namespace quorta::devices
