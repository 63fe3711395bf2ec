#include "datafiles/ExportFileThread.h"

#include "datafiles/MeasDataHandler.h"

#include <filesystem>

namespace quorta::inline core {

TExportFileThread::TExportFileThread(TMeasDataHandler& handler, std::uint8_t asShownInGrid, int pageIndex,
                                     TDeviceList& devices, const TFileDataRec& rec, TExportJob job,
                                     TMainThreadDispatcher* dispatcher)
    : TAbstractFileThread(handler, asShownInGrid, pageIndex, devices, nullptr, rec, dispatcher),
      job_(std::move(job)),
      kind_(ExportKindOf(rec.ExportFileName)) {
  if (job_.Options.TargetFile.empty()) job_.Options.TargetFile = rec.ExportFileName;
}

void TExportFileThread::Message(const std::string& text) {
  if (OnMessage) OnMessage(text, 0);
}

void TExportFileThread::DoWork() {
  startMs_ = timer_.ElapsedMs();
  progress_.store(0);
  const std::string& target = rec_.ExportFileName;
  Message(job_.StartText);
  if (kind_ == TExportKind::Picture) {
    progress_.store(10);
    Message(job_.WritingText + " " + target);
    // The renderer replaces an earlier file only with a complete picture.
    bool drawn = false;
    Synchronize([this, &drawn, &target] { drawn = OnRenderPicture && OnRenderPicture(target); });
    if (!drawn) abort_.store(true);
    return;
  }
  Message(job_.WritingText + " " + target);
  // The export is written beside its target and takes the target's place
  // only when complete: an abort or a failure (a full disk) leaves an earlier
  // file of that name as it was, and the half-written one is removed.
  const std::string partial = target + ".~part";
  const auto removePartial = [&partial] {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
  };
  try {
    const TExportTable table(handler_, rec_, devices_, job_.Channels, job_.Rows);
    bool complete = false;
    {
      auto writer = MakeExportWriter(kind_, partial, job_.Options);
      complete = WriteExport(table, job_.Titles, *writer, &progress_, &abort_);
      rowsWritten_.store(writer->RowCount());
    }
    if (!complete || abort_.load()) {
      abort_.store(true);
      removePartial();
      return;
    }
    std::filesystem::rename(partial, target);
  } catch (...) {
    removePartial();
    throw;
  }
}

void TExportFileThread::FinishWork() {
  if (OnFinishWork) OnFinishWork();
  progress_.store(100);
}

}  // namespace quorta::core
