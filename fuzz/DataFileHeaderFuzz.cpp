// Arbitrary bytes as a data file: the kind recognition and the header readers
// build devices, and the data-line parsers of the recognised kind read every
// line. Aborts when a refused header left devices behind or an accepted one
// built a device that breaks the record rules.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "devices/Channel.h"
#include "datafiles/DataLine.h"
#include "datafiles/FileHandling.h"
#include "datafiles/FileLines.h"
#include "devices/DeviceList.h"

namespace {

// An accepted header must give at least one device. Each device needs a sensor ID and 0 to 32
// channels, and each channel needs a name and a lower range not above its upper range.
void RequireSoundDevices(const quorta::TDeviceList& devices) {
  if (devices.Count() == 0) std::abort();
  for (int d = 0; d < devices.Count(); ++d) {
    const quorta::TAbstractDevice& device = *devices.Get(d);
    if (device.GetSensorID().empty() || device.GetChannelCount() < 0 || device.GetChannelCount() > 32) std::abort();
    for (int c = 0; c < device.GetChannelCount(); ++c) {
      const quorta::TDeviceChannel& channel = *device.GetChannel(c);
      if (channel.Name().empty() || channel.LowerRange() > channel.UpperRange()) std::abort();
    }
  }
}

void ParseDataLines(const quorta::TFileDataRec& rec, const quorta::TDeviceList& devices,
                    const quorta::TFileLines& lines) {
  // The plan must cover every channel of every device. Its separator is taken from the header.
  quorta::TColumnPlan plan = quorta::MakeColumnPlan(devices);
  plan.Separator = rec.Separator;
  if (plan.ChannelCount != devices.TotalChannelCount()) std::abort();
  std::vector<double> values(static_cast<std::size_t>(plan.ChannelCount));
  quorta::TDateTimeFieldReader dates(2026);
  quorta::TDateTime time = 0;
  std::int32_t row = 0;
  // Parsing starts at the header's first data line. The row counter makes that line row 1.
  for (std::size_t j = static_cast<std::size_t>(rec.FirstDataLine); j < lines.Count(); ++j) {
    const std::string_view line = lines.Line(j);
    ++row;
    // Tembic is tested first, then Dud, otherwise the program's own format. A line is parsed only
    // when its format's qualifier accepts it.
    if (rec.IsTembicFile) {
      if (quorta::TembicLineQualifies(line, plan.ChannelCount)) quorta::ParseTembicLine(line, time, values);
    } else if (rec.IsDudFile) {
      if (quorta::DudLineQualifies(line)) {
        (void)quorta::DudLineIsStartupNoise(line);
        quorta::ParseDudLine(line, plan, rec.HasTimeStamps, row, dates, time, values);
      }
    } else if (quorta::OwnLineQualifies(line, plan.ChannelCount, plan.Separator)) {
      const std::string_view comment =
          quorta::ParseOwnLine(line, plan, rec.HasTimeStamps, row, dates, time, values);
      // The comment is a view into the line, so it can never be longer than the line.
      if (comment.size() > line.size()) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const quorta::TFileLines lines =
      quorta::TFileLines::FromText(std::string(reinterpret_cast<const char*>(data), size));
  // The column predicate answers true only for a column text equal to "Hide".
  quorta::TQuorta_Datafile file([](std::string_view, std::string_view column) { return column == "Hide"; });
  quorta::TFileDataRec rec;
  quorta::TDeviceList devices;
  // A nonzero result means the header was refused, and a refused header must leave the device list
  // empty.
  if (file.ReadHeaderFromLines(rec, devices, lines) != 0) {
    if (devices.Count() != 0) std::abort();
    return 0;
  }
  RequireSoundDevices(devices);
  ParseDataLines(rec, devices, lines);
  return 0;
}
