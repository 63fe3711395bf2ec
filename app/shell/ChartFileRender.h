#pragma once
// Draws the chart of a data file as the program's data page shows it, in a
// window that is never shown on a screen, into a picture file (PNG, BMP,
// JPEG, GIF, SVG, PDF): quorta-cli plot. Needs a QApplication.

#include "datafiles/FileHandling.h"
#include "datafiles/FileLines.h"
#include "devices/DeviceList.h"

#include <QSize>

#include <memory>
#include <string>

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings
namespace quorta::inline core {
class TMeasDataHandler;
}  // namespace quorta::core

namespace quorta::inline gui {

class TDataFrame;
class TDeviceTreeFrame;

// A data page's chart without the page: the handler with its tree and data
// view, a file loaded into them and its devices bound as a page binds them.
class TOffscreenChartPage {
 public:
  explicit TOffscreenChartPage(TProgSettings& settings);
  ~TOffscreenChartPage();
  TOffscreenChartPage(const TOffscreenChartPage&) = delete;
  TOffscreenChartPage& operator=(const TOffscreenChartPage&) = delete;

  // False, with the reason in `error`, when the file cannot be read.
  bool Load(const std::string& dataFile, std::string& error);
  // Shows the chart alone at `size` and waits until legend and axes settled.
  void ShowChart(QSize size);

  TDataFrame& Data() const { return *data_; }
  const TFileDataRec& Record() const { return rec_; }

 private:
  TProgSettings& settings_;
  std::unique_ptr<TMeasDataHandler> handler_;
  TDeviceTreeFrame* tree_ = nullptr;
  TDataFrame* data_ = nullptr;
  TFileDataRec rec_;
  TDeviceList devices_;
  TFileLines lines_;
};

// False, with the reason in `error`, when the file cannot be read or the
// picture cannot be written.
bool RenderDataFileChart(TProgSettings& settings, const std::string& dataFile, const std::string& pictureFile,
                         QSize size, std::string& error);

}  // namespace quorta::gui
