// The profile filter applied to device records while scanning and in the
// configuration window, and the family test it uses.
#include "settings/ProgSettings.h"

#include "devices/ModelTable.h"
#include "devices/SensorInfo.h"

#include <fmt/format.h>

#include <algorithm>

namespace quorta::inline settings {
namespace {

std::uint32_t MoveBit(std::uint32_t mask, int from, int to) {
  const std::uint32_t bit = (mask >> from) & 1u;
  mask &= ~(1u << to);
  return mask | (bit << to);
}

// Bits of channels beyond the count mean nothing once channels moved down.
std::uint32_t KeepLowBits(std::uint32_t mask, int count) {
  return count >= 32 ? mask : mask & ((1u << count) - 1u);
}

// Moves the visible channels of the first `count` down over the hidden ones,
// writes one '1' (hidden) or '0' per channel into infoText and clears the
// slots freed at the end. onMove(from, to) follows each move. Returns the
// number of visible channels.
template <typename Channels, typename IsHidden, typename OnMove>
int KeepVisibleChannels(Channels& channels, int count, std::string& infoText, IsHidden isHidden, OnMove onMove) {
  infoText.clear();
  int hidden = 0;
  for (int j = 0; j < count; ++j) {
    const bool channelHidden = isHidden(channels[static_cast<std::size_t>(j)].chName);
    infoText += channelHidden ? '1' : '0';
    if (channelHidden) {
      ++hidden;
    } else if (hidden > 0) {
      channels[static_cast<std::size_t>(j - hidden)] = channels[static_cast<std::size_t>(j)];
      onMove(j, j - hidden);
    }
  }
  if (hidden > 0) std::fill(channels.begin() + (count - hidden), channels.begin() + count, TChannelInfoRec{});
  return count - hidden;
}

}  // namespace

bool ModelMatchesProfileFamily(std::string_view familyKey, std::string_view model) {
  return MatchesProfileKey(familyKey, model);
}

void TProgSettings::FilterHiddenChannels(std::string_view model, TQLXGeneralSensorInfoRec& rec) const {
  const int count = UsedQlxChannels(rec.Header);
  auto& header = rec.Header;

  // The request still asks for every channel: keep the channel-mask text of
  // the unfiltered record for it.
  std::string snapshot = fmt::format("{}\r{}\r{}\r{}\r", count, header.ActivityMask, header.MinMask, header.MaxMask);
  for (int j = 0; j < count; ++j) snapshot += fmt::format("{}\r", rec.Channels[static_cast<std::size_t>(j)].DataSize);
  rec.MaskText = std::move(snapshot);

  const int visible = KeepVisibleChannels(
      rec.Channels, count, rec.InfoText, [&](const std::string& name) { return IsChannelHidden(model, name); },
      [&](int from, int to) {
        header.ActivityMask = MoveBit(header.ActivityMask, from, to);
        header.MinMask = MoveBit(header.MinMask, from, to);
        header.MaxMask = MoveBit(header.MaxMask, from, to);
      });
  if (visible < count) {
    header.ChannelCount = visible;
    header.ActivityMask = KeepLowBits(header.ActivityMask, visible);
    header.MinMask = KeepLowBits(header.MinMask, visible);
    header.MaxMask = KeepLowBits(header.MaxMask, visible);
  }
}

void TProgSettings::FilterHiddenChannels(std::string_view model, TDMBGeneralSensorInfoRec& rec) const {
  const int count = UsedDmbChannels(rec.Header);
  const int visible = KeepVisibleChannels(
      rec.Channels, count, rec.InfoText, [&](const std::string& name) { return IsChannelHidden(model, name); },
      [](int, int) {});
  if (visible < count) rec.Header.ChannelCount = visible;
}

TProgSettings& GetProgSettings() {
  static TConsoleUserInterface consoleUi;
  static TProgSettings settings(TProgramPaths::ForRunningProgram(), consoleUi, ModelMatchesProfileFamily);
  return settings;
}

}  // namespace quorta::settings
