// Arbitrary bytes as a sensor log recording: the XML header and the binary
// part. Aborts when an accepted header breaks the channel rules, or when the
// rows read are more than the header announces or than the bytes after the
// header can hold: a count in the file must never size what is read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "datafiles/RecordingXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  quorta::TRecordingHeader header;
  std::string error;
  if (!quorta::ReadRecordingHeader(bytes, header, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (header.Channels.empty() || header.Channels.size() > 33 || header.RecordCount <= 0 || header.DataStart > size)
    std::abort();
  std::size_t bytesPerRow = 0;
  for (const auto& channel : header.Channels) {
    if (channel.DataSize != 2 && channel.DataSize != 4) std::abort();
    if (channel.Decimals < 0 || channel.Decimals > 9 || channel.Name.empty()) std::abort();
    bytesPerRow += static_cast<std::size_t>(channel.DataSize);
  }
  quorta::TRecordingRows rows;
  int lastPercent = -1;
  const bool read = quorta::ReadRecordingRows(bytes, 0, rows, error, [&](int percent) {
    if (percent < 0 || percent > 100) std::abort();
    lastPercent = percent;
    return true;
  });
  if (!read || lastPercent != 100) std::abort();
  if (rows.Values.size() != header.Channels.size()) std::abort();
  if (static_cast<std::int64_t>(rows.Count()) > rows.Announced) std::abort();
  if (rows.Count() * bytesPerRow > size - header.DataStart) std::abort();
  for (const auto& column : rows.Values)
    if (column.size() != rows.Count()) std::abort();
  return 0;
}
