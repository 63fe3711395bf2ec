#include "shell/ChartFileRender.h"

#include "datafiles/FileHandling.h"
#include "datafiles/FileLines.h"
#include "datafiles/MeasDataHandler.h"
#include "devices/DeviceList.h"
#include "settings/ProgSettings.h"
#include "shell/ChartPicture.h"
#include "shell/DataFrame.h"
#include "shell/DeviceTreeFrame.h"

#include <qcustomplot.h>

#include <QEventLoop>
#include <QTimer>

namespace quorta::inline gui {

bool RenderDataFileChart(TProgSettings& settings, const std::string& dataFile, const std::string& pictureFile,
                         QSize size, std::string& error) {
  TMeasDataHandler handler(settings);
  auto tree = std::make_unique<TDeviceTreeFrame>(settings);
  auto data = std::make_unique<TDataFrame>(settings, handler);
  TDeviceTreeFrame& treeView = *tree;
  TDataFrame& dataView = *data;
  handler.Views().Tree = std::move(tree);
  handler.Views().Data = std::move(data);
  TFileDataRec rec;
  TDeviceList devices;
  TFileLines lines;
  dataView.SetDeviceTree(&treeView);
  dataView.SetFileRecord(&rec);
  rec.FileName = dataFile;
  const bool loaded = handler.ReadFile(rec, devices, lines) == 0 && handler.LoadData(rec, devices, lines) == 0;
  TQuorta_Datafile::ReleaseFile(rec);
  if (!loaded) {
    error = settings.GetText(5008) + " " + dataFile;
    return false;
  }
  handler.BindDevices(&devices, rec, false);
  // Each device's shown channels and colours go to the chart as the page's tree hands them on.
  for (int d = 0; d < treeView.BranchCount(); ++d) treeView.ApplyDeviceSetting(d, treeView.DeviceSetting(d));
  dataView.SyncWithTree();
  // The chart alone, laid out at the picture's size.
  dataView.SetViewMode(dvmGraph);
  dataView.resize(size);
  dataView.show();
  // The legend and the axes settle on their timers (100 ms).
  QEventLoop loop;
  QTimer::singleShot(300, &loop, &QEventLoop::quit);
  loop.exec();
  const bool saved = SaveChartPicture(*dataView.Chart(), pictureFile, size, error);
  dataView.hide();
  return saved;
}

}  // namespace quorta::gui
