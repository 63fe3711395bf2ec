#pragma once
// The formats of `quorta-cli convert` that the program's export of all data
// writes: semicolon-csv, xlsx, xml, html and rtf.

#include <optional>
#include <string>

namespace quorta::inline devices {
class TDeviceList;
}  // namespace quorta::devices
namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings
namespace quorta::inline core {
class TMeasDataHandler;
struct TFileDataRec;
}  // namespace quorta::core

namespace quorta::cli {

// True for the formats that ExportAllData writes.
bool IsProgramExportFormat(const std::string& format);

// Writes all data of a loaded file as the program's export of that format
// does, into outPath (standard output when empty; the spreadsheet needs a
// file). Throws TCliFailure when it cannot.
void ExportAllData(const TMeasDataHandler& handler, const TFileDataRec& rec, const TDeviceList& devices,
                   const TProgSettings& settings, const std::string& format, const std::string& outPath);

}  // namespace quorta::cli
