#pragma once
// What an export takes from a page: the columns (date and time, or the
// record number; one per channel; the comment) and the rows, read from the
// data handler's shown arrays, and the writing of them through an export
// writer with progress and abort.

#include "datafiles/ExportWriters.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace quorta::inline devices {
class TDeviceList;
}  // namespace quorta::devices
namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline core {

class TMeasDataHandler;
struct TFileDataRec;

// Titles of the columns that are not channels.
struct TExportTitles {
  std::string Date = "Date";
  std::string Time = "Time";
  std::string Number = "No.";
  std::string Comment = "Comment";
  // Texts 63, 64, 54 and 1077.
  static TExportTitles FromSettings(const TProgSettings& settings);
};

// The export options of the program: the user's separators, the product
// title as XML list name, texts 97 and 98 as record and field names.
TExportOptions ProgramExportOptions(const TProgSettings& settings, const std::string& targetFile);

class TExportTable {
 public:
  // channels: the handler's channel rows to write, in order; rows: the
  // records to write, in order (every record without a list). Everything given
  // must outlive the table, and the handler's arrays must stay as they are.
  TExportTable(const TMeasDataHandler& handler, const TFileDataRec& rec, const TDeviceList& devices,
               std::vector<int> channels, std::optional<std::vector<int>> rows = std::nullopt);

  std::vector<std::string> Titles(const TExportTitles& titles) const;
  int RowCount() const;
  // The cells of the index-th row written.
  void Cells(int index, std::vector<TExportCell>& cells) const;

 private:
  const TMeasDataHandler& handler_;
  const TFileDataRec& rec_;
  const TDeviceList& devices_;
  std::vector<int> channels_;
  std::optional<std::vector<int>> rows_;
};

// Writes the titles and every row through the writer and finishes it.
// progress (optional) runs from 0 to 100; a set abort flag stops between
// rows and returns false (the writer is left unfinished). Writer failures
// throw TExportError.
bool WriteExport(const TExportTable& table, const TExportTitles& titles, TExportWriter& writer,
                 std::atomic<int>* progress = nullptr, const std::atomic<bool>* abort = nullptr);

}  // namespace quorta::core
