// The spreadsheet writer on libxlsxwriter in its constant-memory mode: each
// row goes to the sheet's temporary file as soon as the next one starts, so
// a workbook of any length holds one row in memory. Numbers are number cells
// with two decimals shown, dates and times date cells with a date or time
// format (a date-time value is the spreadsheet's own day count), texts
// inline strings.

#include "datafiles/ExportWriters.h"

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>

namespace quorta::inline core {
namespace {

class TXlsxWriter final : public TExportWriter {
 public:
  TXlsxWriter(const std::string& path, TExportOptions options) : path_(path), options_(std::move(options)) {
    // The workbook creates its file only when it closes: a target that
    // cannot be created fails here, before any row is spent on it.
    if (std::FILE* probe = std::fopen(path.c_str(), "wb")) {
      std::fclose(probe);
    } else {
      throw TExportError("cannot create " + path);
    }
    lxw_workbook_options workbookOptions{};
    workbookOptions.constant_memory = LXW_TRUE;
    workbookOptions.use_zip64 = LXW_TRUE;
    workbook_ = workbook_new_opt(path.c_str(), &workbookOptions);
    if (!workbook_) throw TExportError("cannot create " + path);
    headerFormat_ = workbook_add_format(workbook_);
    format_set_bold(headerFormat_);
    numberFormat_ = workbook_add_format(workbook_);
    format_set_num_format(numberFormat_, "0.00");
    dateFormat_ = workbook_add_format(workbook_);
    format_set_num_format(dateFormat_, "dd.mm.yyyy");
    timeFormat_ = workbook_add_format(workbook_);
    format_set_num_format(timeFormat_, "hh:mm:ss");
  }
  ~TXlsxWriter() override {
    // A workbook given up half-way is still closed, and its file removed.
    if (workbook_) {
      workbook_close(workbook_);
      std::remove(path_.c_str());
    }
  }

  void Begin(const std::vector<std::string>& titles) override { titles_ = titles; }

  void Row(const std::vector<TExportCell>& cells) override {
    if (!sheet_ || sheetRow_ == kSheetRows) NewSheet();
    ++sheetRow_;
    for (std::size_t c = 0; c < cells.size(); ++c) Cell(static_cast<lxw_col_t>(c), cells[c]);
    ++rows_;
  }

  void Finish() override {
    // A workbook needs one sheet: an export without rows has its header.
    if (!sheet_) NewSheet();
    lxw_workbook* workbook = workbook_;
    workbook_ = nullptr;
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) throw TExportError("cannot write " + path_ + ": " + lxw_strerror(error));
  }

  long long RowCount() const override { return rows_; }

 private:
  void Check(lxw_error error) {
    if (error != LXW_NO_ERROR) throw TExportError("cannot write " + path_ + ": " + lxw_strerror(error));
  }

  void NewSheet() {
    const std::string name = SheetName(options_.TargetFile, sheetCount_);
    sheet_ = workbook_add_worksheet(workbook_, name.c_str());
    if (!sheet_) throw TExportError("cannot add the sheet " + name + " to " + path_);
    ++sheetCount_;
    sheetRow_ = 0;
    for (std::size_t c = 0; c < titles_.size(); ++c) {
      const auto column = static_cast<lxw_col_t>(c);
      Check(worksheet_set_column(sheet_, column, column, 14, nullptr));
      Check(worksheet_write_string(sheet_, 0, column, titles_[c].c_str(), headerFormat_));
    }
  }

  void Cell(lxw_col_t column, const TExportCell& cell) {
    const auto row = static_cast<lxw_row_t>(sheetRow_);
    switch (cell.Kind) {
      case TExportCell::TKind::Empty:
        return;
      case TExportCell::TKind::Integer:
        Check(worksheet_write_number(sheet_, row, column, cell.Value, nullptr));
        return;
      case TExportCell::TKind::Number:
        Check(worksheet_write_number(sheet_, row, column, cell.Value, numberFormat_));
        return;
      case TExportCell::TKind::Date:
        Check(worksheet_write_number(sheet_, row, column, std::floor(cell.Value), dateFormat_));
        return;
      case TExportCell::TKind::Time:
        Check(worksheet_write_number(sheet_, row, column, cell.Value - std::floor(cell.Value), timeFormat_));
        return;
      case TExportCell::TKind::Text:
        if (!cell.Text.empty()) Check(worksheet_write_string(sheet_, row, column, cell.Text.c_str(), nullptr));
        return;
    }
  }

  std::string path_;
  TExportOptions options_;
  lxw_workbook* workbook_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  lxw_format* headerFormat_ = nullptr;
  lxw_format* numberFormat_ = nullptr;
  lxw_format* dateFormat_ = nullptr;
  lxw_format* timeFormat_ = nullptr;
  std::vector<std::string> titles_;
  int sheetCount_ = 0;
  int sheetRow_ = 0;
  long long rows_ = 0;
};

}  // namespace

std::unique_ptr<TExportWriter> MakeXlsxExportWriter(const std::string& path, TExportOptions options) {
  if (options.TargetFile.empty()) options.TargetFile = path;
  return std::make_unique<TXlsxWriter>(path, std::move(options));
}

}  // namespace quorta::core
