#pragma once
// The ordered, owning list of devices of a scan, a page or a data file, and the
// channel rows: all channels of all devices numbered in device order.

#include "devices/AbstractDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace quorta::inline devices {

class TDeviceChannel;

class TDeviceList {
 public:
  TDeviceList() = default;
  TDeviceList(const TDeviceList&) = delete;
  TDeviceList& operator=(const TDeviceList&) = delete;

  int Count() const { return static_cast<int>(devices_.size()); }
  // nullptr for an index outside the list.
  TAbstractDevice* Get(int index) const;
  TAbstractDevice* Last() const;
  void Add(std::unique_ptr<TAbstractDevice> device);
  // Puts the device at the index; the device that was there hands over its
  // measuring point and is deleted. An index outside the list does nothing
  // (and the device is dropped).
  void Replace(int index, std::unique_ptr<TAbstractDevice> device);
  void Delete(int index);
  void DeleteAll();
  // Takes the device out of the list without deleting it; nullptr outside.
  std::unique_ptr<TAbstractDevice> Extract(int index);

  // Two entries with the same serial text and SensorID (ignoring case) and the
  // same channel count.
  bool HasDuplicate() const;
  bool AnyLU3Variant() const;
  bool AnyHasSizeChannels() const;
  // Every measuring point followed by the separator, the whole trimmed.
  std::string JoinMeasPoints(char separator) const;

  // Protocol tests; false for an index outside 0..min(Count, 256) - 1.
  bool IsNetwork(int index) const;
  bool IsSerial(int index) const;
  bool IsQlxFamily(int index) const;
  bool IsKtp(int index) const;

  int TotalChannelCount() const;
  // The row of a device's channel; 0 when either does not exist.
  int ChannelRow(int deviceIndex, int channelIndex) const;
  // Beyond the last channel: empty, 0, false, 0.
  std::string RowName(int row) const;
  std::string RowUnit(int row) const;
  int RowDataSize(int row) const;
  bool RowDeviceHasValue(int row) const;
  double RowScale(int row, double raw) const;

 private:
  struct TRowPlace {
    const TAbstractDevice* device = nullptr;
    const TDeviceChannel* channel = nullptr;
  };
  TRowPlace FindRow(int row) const;
  // The low 7 bits of the device's protocol, or -1 outside the tested indices.
  int ProtocolAt(int index) const;

  std::vector<std::unique_ptr<TAbstractDevice>> devices_;
};

}  // namespace quorta::devices
