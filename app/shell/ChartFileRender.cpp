/*
 * Draws a data file's chart into a picture file without any visible page. TOffscreenChartPage
 * builds a measurement handler that owns a device tree and a data frame, loads the file through
 * them, and shows the frame in graph mode while events settle. RenderDataFileChart then saves the
 * chart picture and hides the frame again.
 */
#include "shell/ChartFileRender.h"

#include "datafiles/MeasDataHandler.h"
#include "settings/ProgSettings.h"
#include "shell/ChartPicture.h"
#include "shell/DataFrame.h"
#include "shell/DeviceTreeFrame.h"

#include <qcustomplot.h>

#include <QEventLoop>
#include <QTimer>

namespace quorta::inline gui {

TOffscreenChartPage::TOffscreenChartPage(TProgSettings& settings)
    : settings_(settings), handler_(std::make_unique<TMeasDataHandler>(settings)) {
  auto tree = std::make_unique<TDeviceTreeFrame>(settings);
  auto data = std::make_unique<TDataFrame>(settings, *handler_);
  // The raw pointers stay valid as long as handler_ owns the views, which lasts for the life of
  // the page.
  tree_ = tree.get();
  data_ = data.get();
  handler_->Views().Tree = std::move(tree);
  handler_->Views().Data = std::move(data);
  data_->SetDeviceTree(tree_);
  data_->SetFileRecord(&rec_);
}

TOffscreenChartPage::~TOffscreenChartPage() = default;

bool TOffscreenChartPage::Load(const std::string& dataFile, std::string& error) {
  rec_.FileName = dataFile;
  const bool loaded =
      handler_->ReadFile(rec_, devices_, lines_) == 0 && handler_->LoadData(rec_, devices_, lines_) == 0;
  // The file is released on both success and failure, before the result is checked.
  TQuorta_Datafile::ReleaseFile(rec_);
  if (!loaded) {
    error = settings_.GetText(5008) + " " + dataFile;
    return false;
  }
  handler_->BindDevices(&devices_, rec_, false);
  // Each device's shown channels and colours go to the chart as the page's tree hands them on.
  for (int d = 0; d < tree_->BranchCount(); ++d) tree_->ApplyDeviceSetting(d, tree_->DeviceSetting(d));
  data_->SyncWithTree();
  return true;
}

void TOffscreenChartPage::ShowChart(QSize size) {
  data_->SetViewMode(dvmGraph);
  data_->resize(size);
  data_->show();
  // The legend and the axes settle on their timers (100 ms).
  QEventLoop loop;
  // The 300 ms wait leaves a margin over the 100 ms timers, and the local loop keeps processing
  // events until it quits.
  QTimer::singleShot(300, &loop, &QEventLoop::quit);
  loop.exec();
}

bool RenderDataFileChart(TProgSettings& settings, const std::string& dataFile, const std::string& pictureFile,
                         QSize size, std::string& error) {
  TOffscreenChartPage page(settings);
  if (!page.Load(dataFile, error)) return false;
  page.ShowChart(size);
  const bool saved = SaveChartPicture(*page.Data().Chart(), pictureFile, size, error);
  // The frame is hidden whether or not the save succeeded.
  page.Data().hide();
  return saved;
}

}  // namespace quorta::gui
