// Arbitrary bytes as a full-info text: the first byte chooses the QLX or the
// fieldbus reader, the rest is the text, identity line included. A text the
// checker accepts becomes a device, which then takes the same bytes as a
// measuring answer. Aborts when an accepted record breaks the checker's rules.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "devices/SensorInfo.h"
#include "devices/DmbDevice.h"
#include "devices/QlxDevice.h"

namespace {

template <typename Rec>
void RequireCheckedRecord(const Rec& rec, int channelCount, int maxChannels) {
  if (channelCount < 0 || channelCount > maxChannels) std::abort();
  for (int i = 0; i < channelCount; ++i) {
    const auto& channel = rec.Channels[static_cast<std::size_t>(i)];
    if (channel.chName.empty() || channel.LowerRange > channel.UpperRange) std::abort();
  }
}

void Exercise(quorta::TAbstractDevice& device, std::string_view text) {
  if (device.GetChannelCount() < 0) std::abort();
  device.SetMeasuringResult(text, false, 0, 0);
  for (int i = -1; i <= device.GetChannelCount(); ++i) {
    (void)device.GetChannelText(i);
    (void)device.GetColumnName(i + 3);
  }
  (void)device.GetMaskText();
  (void)device.GetFileName();
  (void)device.HasDeviceDialog();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    const quorta::TQLXFullInfo info = quorta::ParseQLXFullInfo(text);
    if (info.Check != quorta::fiValid) return 0;
    RequireCheckedRecord(info.Record, info.Record.Header.ChannelCount, quorta::kMaxQlxChannels);
    quorta::TQLXDevice device(1, info.Record, info.SensorID, 9600, 'a');
    Exercise(device, text);
  } else {
    const quorta::TDMBFullInfo info = quorta::ParseDMBFullInfo(text);
    if (info.Check != quorta::fiValid) return 0;
    RequireCheckedRecord(info.Record, info.Record.Header.ChannelCount, quorta::kMaxDmbChannels);
    quorta::TDMBDevice device(1, info.Record, info.SensorID, 9600, 1);
    Exercise(device, text);
  }
  return 0;
}
