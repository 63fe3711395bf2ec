/*
 * Implements the protocol-independent part of a device. Identity fields are fixed at construction,
 * AddChannel fills an owned list of channels, and state and user fields sit beside them. A
 * measuring answer is parsed into channel values and a state text. Every index-taking method goes
 * through GetChannel, so an index outside the channels is ignored or yields -1 or an empty text.
 */
#include "devices/DeviceCore.h"

#include "linkcommon/Cp1252.h"
#include "platform/IniFile.h"
#include "linkcommon/LinkText.h"
#include "platform/NumberText.h"

#include <algorithm>

namespace quorta::inline devices {
namespace {
std::string Replaced(std::string text, std::string_view bad, char replacement) {
  std::replace_if(text.begin(), text.end(), [&](char c) { return bad.find(c) != std::string_view::npos; },
                  replacement);
  return text;
}
}  // namespace

// displayName_ copies sensorId_, not identity.sensorId, because identity.sensorId has already been
// moved from. This works only because sensorId_ is declared before displayName_.
TDeviceCore::TDeviceCore(TIdentity identity, std::string infoText)
    : protocol_(identity.protocol),
      port_(identity.port),
      sensorId_(std::move(identity.sensorId)),
      baudrate_(identity.baudrate),
      busAddress_(identity.busAddress),
      infoText_(std::move(infoText)),
      displayName_(sensorId_) {}

void TDeviceCore::AddChannel(const TChannelInfoRec& info) {
  channels_.push_back(std::make_unique<TDeviceChannel>(info));
}

std::vector<TChannelInfoRec> TDeviceCore::ChannelDefinitions() const {
  std::vector<TChannelInfoRec> definitions;
  definitions.reserve(channels_.size());
  for (const auto& channel : channels_) definitions.push_back(channel->Info());
  return definitions;
}

void TDeviceCore::SetDisplayName(std::string_view name) {
  // An empty name falls back to the SensorID.
  displayName_ = name.empty() ? sensorId_ : std::string(name);
}

TDeviceChannel* TDeviceCore::GetChannel(int index) const {
  if (index < 0 || index >= GetChannelCount()) return nullptr;
  return channels_[static_cast<std::size_t>(index)].get();
}

void TDeviceCore::SetChannelValue(int index, double value) {
  if (TDeviceChannel* channel = GetChannel(index)) channel->SetValue(value);
}

double TDeviceCore::GetChannelValue(int index) const {
  const TDeviceChannel* channel = GetChannel(index);
  return channel ? channel->Value() : -1.0;
}

void TDeviceCore::ResetValues() {
  stateCode_ = -1;
  stateByte_ = -1;
  stateText_.clear();
  for (auto& channel : channels_) channel->SetValue(-1);
}

std::string TDeviceCore::GetChannelText(int index) const {
  const TDeviceChannel* channel = GetChannel(index);
  if (!channel) return {};
  return channel->Name() + ": " + FormatNumberText(channel->LowerRange()) + ".." +
         FormatNumberText(channel->UpperRange()) + " " + channel->Unit();
}

// Columns 0..2 are the state fields. Column 3 onwards maps to channel index - 3, with backslashes
// in the name turned into '_'.
std::string TDeviceCore::GetColumnName(int index) const {
  switch (index) {
    case 0: return "StateByte";
    case 1: return "StateCode";
    case 2: return "StateText";
    default: break;
  }
  const TDeviceChannel* channel = GetChannel(index - 3);
  return channel ? Replaced(channel->Name(), "\\", '_') : std::string();
}

std::string TDeviceCore::GetFileName() const {
  // Both path separators go: the name becomes part of a file path.
  return Replaced(sensorId_ + "(" + GetSerialText() + ")", "\\/", '_');
}

bool TDeviceCore::SetChannelEdits(int index, std::string_view name, std::string_view unit, double upper,
                                  double lower) {
  TDeviceChannel* channel = GetChannel(index);
  // An empty name or an upper limit below the lower one is refused and nothing is stored. Accepted
  // edits stay pending until CommitChannelEdits.
  if (!channel || name.empty() || upper < lower) return false;
  channel->SetEdits(name, unit, upper, lower);
  return true;
}

void TDeviceCore::CommitChannelEdits() {
  for (auto& channel : channels_) channel->CommitEdits();
}

void TDeviceCore::WriteIdentityKeys(TIniFile& ini, std::string_view section, TKeyOrder order) const {
  // Erasing first means no key from an earlier write of this section survives.
  if (ini.SectionExists(section)) ini.EraseSection(section);
  ini.WriteString(section, "SensorID", sensorId_);
  ini.WriteInteger(section, "Port", port_);
  if (order == TKeyOrder::BaudrateFirst) {
    ini.WriteInteger(section, "Baudrate", baudrate_);
    ini.WriteString(section, "Address", GetAddressText());
  } else {
    ini.WriteString(section, "Address", GetAddressText());
    ini.WriteInteger(section, "Baudrate", baudrate_);
  }
  ini.WriteInteger(section, "Protocol", protocol_ & kProtocolMask);
}

void TDeviceCore::StoreValuesAndState(std::string_view valueText, int stateByte, int stateCode,
                                      const std::vector<int>& skipAfter) {
  std::string_view rest = valueText;
  const auto takeLine = [&]() -> std::string_view {
    const auto end = rest.find(linkcommon::kFieldSeparator);
    if (end == std::string_view::npos) {
      const std::string_view last = rest;
      rest = {};
      return last;
    }
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return line;
  };
  for (std::size_t i = 0; i < channels_.size(); ++i) {
    const bool lineLeft = !linkcommon::Trim(rest).empty();
    // While non-blank text remains, the next line is parsed and scaled. Once the text runs out,
    // each remaining channel gets -1.
    channels_[i]->SetValue(lineLeft ? channels_[i]->ReadValueText(takeLine()) : -1.0);
    // Lines are skipped even when nothing is left, which just takes empty lines. skipAfter needs
    // an entry for every channel.
    for (int k = 0; k < skipAfter[i]; ++k) takeLine();
  }
  stateText_ = linkcommon::AnyTextToUtf8(linkcommon::Trim(rest));
  stateCode_ = stateCode;
  stateByte_ = stateByte;
}

}  // namespace quorta::devices
