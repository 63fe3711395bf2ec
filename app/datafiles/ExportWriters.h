#pragma once
// The writers of exported data: a spreadsheet (.xlsx), RTF, CSV, XML and
// HTML table. Each takes the column titles once and then the rows in order,
// and streams them into its file, so that an export of any length holds
// only the row at hand. A writer that cannot write throws TExportError.

#include "datafiles/ExportFormat.h"

#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorta::inline core {

class TExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One cell. Date and Time cells hold a date-time value (days since
// 30.12.1899 with the time as fraction) of which they show their part.
struct TExportCell {
  enum class TKind { Empty, Integer, Number, Date, Time, Text };
  TKind Kind = TKind::Empty;
  double Value = 0;
  std::string Text;

  static TExportCell Integer(long long value) { return {TKind::Integer, static_cast<double>(value), {}}; }
  static TExportCell Number(double value) { return {TKind::Number, value, {}}; }
  static TExportCell Date(double dateTime) { return {TKind::Date, dateTime, {}}; }
  static TExportCell Time(double dateTime) { return {TKind::Time, dateTime, {}}; }
  static TExportCell Label(std::string text) { return {TKind::Text, 0, std::move(text)}; }
};

// How a text export shows a cell: numbers with two decimals (as the data
// files write them), dates DD.MM.YYYY and times hh:mm:ss with the given
// separators.
std::string ExportCellText(const TExportCell& cell, const TExportSeparators& separators);
// The same, appended to `text`.
void AppendExportCellText(std::string& text, const TExportCell& cell, const TExportSeparators& separators);

struct TExportOptions {
  TExportSeparators Separators;
  // The XML list element, record element and field element names (cleaned
  // by the writer).
  std::string ListName = "Quorta";
  std::string RecordName = "Record";
  std::string FieldName = "Field";
  // The target's file name: the spreadsheet's sheet names and the HTML
  // title come from it.
  std::string TargetFile;
};

class TExportWriter {
 public:
  virtual ~TExportWriter() = default;
  virtual void Begin(const std::vector<std::string>& titles) = 0;
  virtual void Row(const std::vector<TExportCell>& cells) = 0;
  // Completes and closes the file.
  virtual void Finish() = 0;
  // Rows written so far, the header not counted.
  virtual long long RowCount() const = 0;
};

// A writer for the file `path` (created or replaced); Picture has none.
std::unique_ptr<TExportWriter> MakeExportWriter(TExportKind kind, const std::string& path, TExportOptions options);
// A text writer onto a stream that the caller keeps open (standard output).
std::unique_ptr<TExportWriter> MakeExportStreamWriter(TExportKind kind, std::ostream& out, TExportOptions options);

// The spreadsheet writer (libxlsxwriter, constant memory): one sheet per
// kSheetRows rows, each with the header row, named by SheetName.
std::unique_ptr<TExportWriter> MakeXlsxExportWriter(const std::string& path, TExportOptions options);

}  // namespace quorta::core
