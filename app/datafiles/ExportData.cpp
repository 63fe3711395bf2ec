/*
 * Builds the table an export writes from one page and drives a writer through it. TExportTable
 * gives the title row (date and time, or the record number; one title per chosen channel; the
 * comment) and, for each written row, the matching cells read from the handler's shown arrays.
 * WriteExport calls the writer's Begin once, Row once per row and Finish last, checking the abort
 * flag and updating progress every 1024 rows.
 */
#include "datafiles/ExportData.h"

#include "datafiles/FileHandling.h"
#include "datafiles/MeasDataHandler.h"
#include "devices/DeviceList.h"
#include "settings/ProgSettings.h"

namespace quorta::inline core {

TExportTitles TExportTitles::FromSettings(const TProgSettings& settings) {
  return {settings.GetText(63), settings.GetText(64), settings.GetText(54), settings.GetText(1077)};
}

// The separators are read from the environment's locale at each call, so a changed locale shows in
// the next export.
TExportOptions ProgramExportOptions(const TProgSettings& settings, const std::string& targetFile) {
  TExportOptions options;
  options.Separators = TExportSeparators::FromEnvironment();
  options.ListName = settings.ProductTitle();
  options.RecordName = settings.GetText(97);
  options.FieldName = settings.GetText(98);
  options.TargetFile = targetFile;
  return options;
}

TExportTable::TExportTable(const TMeasDataHandler& handler, const TFileDataRec& rec, const TDeviceList& devices,
                           std::vector<int> channels, std::optional<std::vector<int>> rows)
    : handler_(handler),
      rec_(rec),
      devices_(devices),
      channels_(std::move(channels)),
      rows_(std::move(rows)) {}

std::vector<std::string> TExportTable::Titles(const TExportTitles& titles) const {
  std::vector<std::string> names;
  if (rec_.HasTimeStamps) {
    names = {titles.Date, titles.Time};
  } else {
    names = {titles.Number};
  }
  for (const int channel : channels_) {
    std::string name = devices_.RowName(channel);
    const std::string unit = devices_.RowUnit(channel);
    // A channel "Temp" with unit "K" gets the title "Temp, [K]"; a channel without a unit keeps
    // its bare name.
    if (!unit.empty()) name += ", [" + unit + "]";
    names.push_back(std::move(name));
  }
  names.push_back(titles.Comment);
  return names;
}

int TExportTable::RowCount() const {
  // With a row list its length counts, so an empty list writes the title row alone; without one
  // the handler decides how many records the export holds.
  return rows_ ? static_cast<int>(rows_->size()) : handler_.ExportRowCount(rec_);
}

void TExportTable::Cells(int index, std::vector<TExportCell>& cells) const {
  // The index must be below RowCount(). Through the row list it maps to the handler's record, so a
  // chosen subset keeps the handler's own row numbers.
  const int row = rows_ ? (*rows_)[static_cast<std::size_t>(index)] : index;
  cells.clear();
  if (rec_.HasTimeStamps) {
    const double time = handler_.ShownTime(row);
    cells.push_back(TExportCell::Date(time));
    cells.push_back(TExportCell::Time(time));
  } else {
    // Numbers run from 1: handler row 0 is written as 1, and a listed row 41 as 42 wherever it
    // stands in the list.
    cells.push_back(TExportCell::Integer(row + 1));
  }
  for (const int channel : channels_) cells.push_back(TExportCell::Number(handler_.ShownValue(channel, row)));
  cells.push_back(TExportCell::Label(handler_.ShownComment(row)));
}

bool WriteExport(const TExportTable& table, const TExportTitles& titles, TExportWriter& writer,
                 std::atomic<int>* progress, const std::atomic<bool>* abort) {
  if (progress) progress->store(0);
  writer.Begin(table.Titles(titles));
  const int rows = table.RowCount();
  std::vector<TExportCell> cells;
  for (int index = 0; index < rows; ++index) {
    // Only every 1024th row (index 0, 1024, 2048, …) touches the atomics. With 5000 rows, index
    // 4096 stores 99 * 4096 / 5000 = 81; the 64-bit product cannot overflow, and 100 is stored
    // only after Finish.
    if ((index & 0x3FF) == 0) {
      if (abort && abort->load()) return false;
      if (progress) progress->store(static_cast<int>(99LL * index / rows));
    }
    table.Cells(index, cells);
    writer.Row(cells);
  }
  // An abort raised during the last rows still returns false, and Finish is never called.
  if (abort && abort->load()) return false;
  writer.Finish();
  if (progress) progress->store(100);
  return true;
}

}  // namespace quorta::core
