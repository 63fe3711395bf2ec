#pragma once
// The thread that exports a page's data into a spreadsheet, RTF, CSV, XML
// or HTML file, or its chart into a picture. The kind follows the export
// file name's extension (TFileDataRec::ExportFileName). Rows are read from
// the handler's shown arrays while the page keeps its hands off them, and
// streamed into the writer; the chart is drawn by the page on the main
// thread.

#include "datafiles/ExportData.h"
#include "datafiles/FileThreads.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorta::inline core {

struct TExportJob {
  // The handler's channel rows to write, and the records (all without a list).
  std::vector<int> Channels;
  std::optional<std::vector<int>> Rows;
  TExportTitles Titles;
  TExportOptions Options;
  // Progress lines: the start (text 5083) and the writing (text 5086).
  std::string StartText = "Exporting the data...";
  std::string WritingText = "Writing";
};

class TExportFileThread final : public TAbstractFileThread {
 public:
  TExportFileThread(TMeasDataHandler& handler, std::uint8_t asShownInGrid, int pageIndex, TDeviceList& devices,
                    const TFileDataRec& rec, TExportJob job, TMainThreadDispatcher* dispatcher = nullptr);
  ~TExportFileThread() override { StopAndWait(); }

  int GetWorkProgress() const override { return Progress(); }
  TExportKind Kind() const { return kind_; }
  long long RowsWritten() const { return rowsWritten_.load(); }

  // On the thread: a progress line (text, kind 0) for the page's list.
  std::function<void(const std::string& text, int kind)> OnMessage;
  // Main thread: draws the chart into the picture file; false when it could not.
  std::function<bool(const std::string& fileName)> OnRenderPicture;
  // Main thread, after a complete export.
  std::function<void()> OnFinishWork;

 protected:
  void DoWork() override;
  void FinishWork() override;

 private:
  void Message(const std::string& text);

  TExportJob job_;
  TExportKind kind_;
  std::atomic<long long> rowsWritten_{0};
};

}  // namespace quorta::core
