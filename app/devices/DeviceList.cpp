/*
 * Owns the devices through unique pointers and numbers all their channels as one sequence of rows,
 * device by device. ChannelRow and FindRow convert between rows and device/channel pairs in both
 * directions. Index checks return nullptr, -1, 0 or empty values instead of failing, and the
 * protocol tests only consider the first 256 devices.
 */
#include "devices/DeviceList.h"

#include "devices/Channel.h"
#include "linkcommon/LinkText.h"
#include "devices/ModelTable.h"

#include <algorithm>

namespace quorta::inline devices {
namespace {
// The protocol tests only look at the first 256 positions.
constexpr int kProtocolTestLimit = 256;
}  // namespace

TAbstractDevice* TDeviceList::Get(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return devices_[static_cast<std::size_t>(index)].get();
}

TAbstractDevice* TDeviceList::Last() const { return devices_.empty() ? nullptr : devices_.back().get(); }

void TDeviceList::Add(std::unique_ptr<TAbstractDevice> device) {
  if (device) devices_.push_back(std::move(device));
}

void TDeviceList::Replace(int index, std::unique_ptr<TAbstractDevice> device) {
  if (!device || index < 0 || index >= Count()) return;
  const auto place = static_cast<std::size_t>(index);
  // The measuring point must be copied before the assignment, because the assignment destroys the
  // old device.
  device->SetMeasPoint(devices_[place]->GetMeasPoint());
  devices_[place] = std::move(device);
}

void TDeviceList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  devices_.erase(devices_.begin() + index);
}

// Destroys the devices from the last to the first.
void TDeviceList::DeleteAll() {
  while (!devices_.empty()) devices_.pop_back();
}

std::unique_ptr<TAbstractDevice> TDeviceList::Extract(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  // Moving the pointer out first leaves the slot empty, so erasing it destroys nothing.
  auto device = std::move(devices_[static_cast<std::size_t>(index)]);
  devices_.erase(devices_.begin() + index);
  return device;
}

bool TDeviceList::HasDuplicate() const {
  // Compares every pair once. Serial text and SensorID ignore case, and channel counts must be
  // equal.
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    for (std::size_t j = i + 1; j < devices_.size(); ++j) {
      const TAbstractDevice& a = *devices_[i];
      const TAbstractDevice& b = *devices_[j];
      if (linkcommon::EqualsIgnoringCase(a.GetSerialText(), b.GetSerialText()) &&
          linkcommon::EqualsIgnoringCase(a.GetSensorID(), b.GetSensorID()) && a.GetChannelCount() == b.GetChannelCount()) {
        return true;
      }
    }
  }
  return false;
}

bool TDeviceList::AnyLU3Variant() const {
  return std::any_of(devices_.begin(), devices_.end(), [](const auto& d) { return IsLU3Variant(d->GetSensorID()); });
}

bool TDeviceList::AnyHasSizeChannels() const {
  return std::any_of(devices_.begin(), devices_.end(), [](const auto& d) { return HasSizeChannels(*d); });
}

std::string TDeviceList::JoinMeasPoints(char separator) const {
  std::string joined;
  for (const auto& device : devices_) {
    joined += device->GetMeasPoint();
    joined.push_back(separator);
  }
  return linkcommon::TrimCopy(joined);
}

int TDeviceList::ProtocolAt(int index) const {
  // A device at index 256 or above gives -1 even though it exists.
  if (index < 0 || index >= std::min(Count(), kProtocolTestLimit)) return -1;
  return devices_[static_cast<std::size_t>(index)]->GetProtocol() & kProtocolMask;
}

bool TDeviceList::IsNetwork(int index) const {
  const int protocol = ProtocolAt(index);
  return protocol == pnKTP || protocol == pnPXTCP || protocol == pnQLXTCP;
}

bool TDeviceList::IsSerial(int index) const {
  const int protocol = ProtocolAt(index);
  return protocol == pnQLX || protocol == pnDMB;
}

bool TDeviceList::IsQlxFamily(int index) const {
  const int protocol = ProtocolAt(index);
  return protocol == pnQLX || protocol == pnKTP || protocol == pnQLXTCP;
}

bool TDeviceList::IsKtp(int index) const { return ProtocolAt(index) == pnKTP; }

int TDeviceList::TotalChannelCount() const {
  int total = 0;
  for (const auto& device : devices_) total += device->GetChannelCount();
  return total;
}

int TDeviceList::ChannelRow(int deviceIndex, int channelIndex) const {
  const TAbstractDevice* device = Get(deviceIndex);
  if (!device || channelIndex < 0 || channelIndex >= device->GetChannelCount()) return 0;
  int row = 0;
  // The row is the channel count of all earlier devices plus the channel index. With devices of 3
  // and 4 channels, device 1 channel 2 is row 3 + 2 = 5. A missing device or channel also gives 0,
  // the same as the first row.
  for (int i = 0; i < deviceIndex; ++i) row += devices_[static_cast<std::size_t>(i)]->GetChannelCount();
  return row + channelIndex;
}

TDeviceList::TRowPlace TDeviceList::FindRow(int row) const {
  // Walks the devices and subtracts each channel count. Row 5 with counts 3 and 4 becomes 2 after
  // the first device and lands on channel 2 of the second. Devices without channels are passed
  // over, and a row beyond the end leaves both pointers null.
  if (row < 0) return {};
  for (const auto& device : devices_) {
    const int count = device->GetChannelCount();
    if (row < count) return {device.get(), device->GetChannel(row)};
    row -= count;
  }
  return {};
}

std::string TDeviceList::RowName(int row) const {
  const TRowPlace place = FindRow(row);
  return place.channel ? place.channel->Name() : std::string();
}

std::string TDeviceList::RowUnit(int row) const {
  const TRowPlace place = FindRow(row);
  return place.channel ? place.channel->Unit() : std::string();
}

int TDeviceList::RowDataSize(int row) const {
  const TRowPlace place = FindRow(row);
  return place.channel ? place.channel->DataSize() : 0;
}

bool TDeviceList::RowDeviceHasValue(int row) const {
  const TRowPlace place = FindRow(row);
  if (!place.device) return false;
  for (int i = 0; i < place.device->GetChannelCount(); ++i) {
    // -1 is the no-value marker, so any other value in any channel of the row's device counts.
    if (place.device->GetChannelValue(i) != -1.0) return true;
  }
  return false;
}

double TDeviceList::RowScale(int row, double raw) const {
  const TRowPlace place = FindRow(row);
  // Scales with the Decimals of the row's own channel; a missing row gives 0.
  return place.channel ? place.channel->Scale(raw) : 0.0;
}

}  // namespace quorta::devices
