// The profile filter applied to device records while scanning and in the
// configuration window, and the family test it uses.
#include "ProgSettingsUnit.h"

#include "ModelTableUnit.h"
#include "SensorInfoUnit.h"

#include <fmt/format.h>

#include <algorithm>

namespace quorta {
namespace {

// Copies bit `from` of mask into position `to` and clears whatever `to` held first. For example,
// mask 0b1000 with from 3 and to 1 gives 0b1010. The source bit is left in place; KeepLowBits
// drops it later once the channel count shrinks.
std::uint32_t MoveBit(std::uint32_t mask, int from, int to) {
  const std::uint32_t bit = (mask >> from) & 1u;
  mask &= ~(1u << to);
  return mask | (bit << to);
}

// Bits of channels beyond the count mean nothing once channels moved down.
std::uint32_t KeepLowBits(std::uint32_t mask, int count) {
  // A count of 32 or more returns the mask unchanged, because shifting 1u by 32 bits is undefined.
  // Otherwise a count of 3 keeps bits 0 to 2.
  return count >= 32 ? mask : mask & ((1u << count) - 1u);
}

}  // namespace

// GetProgSettings hands this to TProgSettings as its family test, and it simply forwards to
// MatchesProfileKey.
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
  rec.InfoText.clear();

  // hidden counts the hidden channels seen so far, so each visible channel j moves down to j -
  // hidden. For example, channels A, B (hidden) and C give InfoText "010", and C moves from slot 2
  // to slot 1.
  int hidden = 0;
  for (int j = 0; j < count; ++j) {
    const bool isHidden = IsChannelHidden(model, rec.Channels[static_cast<std::size_t>(j)].chName);
    rec.InfoText += isHidden ? '1' : '0';
    if (isHidden) {
      ++hidden;
    } else if (hidden > 0) {
      rec.Channels[static_cast<std::size_t>(j - hidden)] = rec.Channels[static_cast<std::size_t>(j)];
      // Each mask bit follows its channel. The target j - hidden is below j and was already
      // visited, so overwriting it loses nothing still needed.
      header.ActivityMask = MoveBit(header.ActivityMask, j, j - hidden);
      header.MinMask = MoveBit(header.MinMask, j, j - hidden);
      header.MaxMask = MoveBit(header.MaxMask, j, j - hidden);
    }
  }
  // When nothing is hidden, the header and channels stay exactly as read; only MaskText and
  // InfoText are rewritten.
  if (hidden > 0) {
    header.ChannelCount = count - hidden;
    header.ActivityMask = KeepLowBits(header.ActivityMask, header.ChannelCount);
    header.MinMask = KeepLowBits(header.MinMask, header.ChannelCount);
    header.MaxMask = KeepLowBits(header.MaxMask, header.ChannelCount);
    // Slots from the new count up to the old count are reset to default records, so no stale copy
    // of a moved channel remains.
    std::fill(rec.Channels.begin() + header.ChannelCount, rec.Channels.begin() + count, TChannelInfoRec{});
  }
}

// Same compaction as the QLX overload, but the DMB header carries no masks and no mask text is
// kept.
void TProgSettings::FilterHiddenChannels(std::string_view model, TDMBGeneralSensorInfoRec& rec) const {
  const int count = UsedDmbChannels(rec.Header);
  rec.InfoText.clear();
  int hidden = 0;
  for (int j = 0; j < count; ++j) {
    const bool isHidden = IsChannelHidden(model, rec.Channels[static_cast<std::size_t>(j)].chName);
    rec.InfoText += isHidden ? '1' : '0';
    if (isHidden) {
      ++hidden;
    } else if (hidden > 0) {
      rec.Channels[static_cast<std::size_t>(j - hidden)] = rec.Channels[static_cast<std::size_t>(j)];
    }
  }
  if (hidden > 0) {
    rec.Header.ChannelCount = count - hidden;
    std::fill(rec.Channels.begin() + rec.Header.ChannelCount, rec.Channels.begin() + count, TChannelInfoRec{});
  }
}

// Function-local statics are built on the first call and shared afterwards. consoleUi is declared
// first, so it is destroyed after the settings that refer to it.
TProgSettings& GetProgSettings() {
  static TConsoleUserInterface consoleUi;
  static TProgSettings settings(TProgramPaths::ForRunningProgram(), consoleUi, ModelMatchesProfileFamily);
  return settings;
}

}  // namespace quorta
