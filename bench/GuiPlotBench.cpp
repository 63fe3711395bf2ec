// Times of the data view at 16 channels x 1,000,000 records, offscreen at
// 1200 x 700: the full fill (series and grid), the first and later redraws,
// a zoom step with its redraw, a zoom to a tenth of the records (which makes
// the points of the records around the view) and scrolls of that view by a
// quarter with their redraws, and a grid jump with its repaint. Prints the
// median of several runs of each step in milliseconds.
// With `open FILE`: the way from a data file to its first painted chart as a
// page takes it (header and line index, the load on every processor, the
// devices bound to the views with the fill of series and grid, the first
// paint), each step's end in milliseconds from the start.
//
//   QT_QPA_PLATFORM=offscreen gui_plot_bench [records]
//   QT_QPA_PLATFORM=offscreen gui_plot_bench open FILE

#include <qcustomplot.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ResidentMemory.h"
#include "datafiles/FileHandling.h"
#include "datafiles/FileLines.h"
#include "datafiles/MeasDataHandler.h"
#include "devices/DeviceList.h"
#include "devices/QlxDevice.h"
#include "devices/SensorInfo.h"
#include "settings/ProgSettings.h"
#include "shell/DataFrame.h"
#include "shell/DataGridModel.h"

namespace {

using namespace quorta;

bool NoFamily(std::string_view, std::string_view) { return false; }

std::unique_ptr<TQLXDevice> EightChannels(std::uint32_t serial, char address) {
  TQLXGeneralSensorInfoRec rec;
  rec.Header.SerialNumber = serial;
  rec.Header.ChannelCount = 8;
  for (int i = 0; i < 8; ++i) {
    auto& c = rec.Channels[static_cast<std::size_t>(i)];
    c.chName = c.EditName = "Value " + std::to_string(i);
    c.chUnit = c.EditUnit = i < 4 ? "%" : "bar";
    c.UpperRange = c.EditUpperRange = 10000;
    c.Decimals = 2;
    c.DataSize = 2;
    rec.Header.ActivityMask |= 1u << i;
  }
  // PX5 family: four channels are checked by default; all are checked below.
  return std::make_unique<TQLXDevice>(3, rec, "PX52 2.05", 9600, static_cast<std::uint32_t>(address));
}

double Milliseconds(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// A data view of the handler's rows, shown offscreen at 1200 x 700.
TDataFrame* ShowDataView(TProgSettings& settings, TMeasDataHandler& handler, TFileDataRec& rec) {
  auto view = std::make_unique<TDataFrame>(settings, handler);
  TDataFrame* data = view.get();
  handler.Views().Data = std::move(view);
  data->SetFileRecord(&rec);
  data->resize(1200, 700);
  data->show();
  return data;
}

int OpenToFirstPaint(TProgSettings& settings, const std::string& path) {
  TMeasDataHandler handler(settings);
  TDeviceList devices;
  TFileDataRec rec;
  TFileLines lines;
  TDataFrame* data = ShowDataView(settings, handler, rec);
  QApplication::processEvents();

  const auto start = std::chrono::steady_clock::now();
  const auto sinceStart = [&start] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  rec.FileName = path;
  if (handler.ReadFile(rec, devices, lines) != 0) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  const double headerRead = sinceStart();
  if (handler.LoadData(rec, devices, lines) != 0) {
    std::fprintf(stderr, "cannot load %s\n", path.c_str());
    return 1;
  }
  TQuorta_Datafile::ReleaseFile(rec);
  const double loaded = sinceStart();
  handler.UpdateFileTimes(rec);
  handler.BindDevices(&devices, rec, false);
  data->SyncWithTree();
  const double filled = sinceStart();
  data->Chart()->replot(QCustomPlot::rpImmediateRefresh);
  const double painted = sinceStart();

  std::printf("records x channels      %d x %d\n", handler.RowCount(), handler.ChannelCount());
  std::printf("header and line index   %8.1f ms\n", headerRead);
  std::printf("loaded                  %8.1f ms\n", loaded);
  std::printf("views bound and filled  %8.1f ms\n", filled);
  std::printf("first paint (open total)%8.1f ms\n", painted);
  handler.Views().Data.reset();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  const bool open = argc == 3 && std::string_view(argv[1]) == "open";
  const int records = argc > 1 && !open ? std::max(std::atoi(argv[1]), 10) : 1000000;
  constexpr int kChannels = 16;

  const auto scratch = std::filesystem::temp_directory_path() / "quorta-gui-bench";
  std::filesystem::create_directories(scratch / "INIFiles");
  TScriptedUserInterface ui;
  TProgSettings settings(TProgramPaths(scratch.string()), ui, NoFamily);
  if (open) {
    const int result = OpenToFirstPaint(settings, argv[2]);
    std::filesystem::remove_all(scratch);
    return result;
  }
  TMeasDataHandler handler(settings);
  TDeviceList devices;
  devices.Add(EightChannels(1, 'a'));
  devices.Add(EightChannels(2, 'b'));
  TFileDataRec rec;
  rec.HasTimeStamps = true;

  TDataFrame* data = ShowDataView(settings, handler, rec);
  handler.BindDevices(&devices, rec, false);

  handler.AllocateRows(records, kChannels);
  for (int row = 0; row < records; ++row) {
    handler.SetShownTime(row, 45000.0 + row / 86400.0);
    handler.SetShownIndex(row, row + 1);
  }
  for (int channel = 0; channel < kChannels; ++channel) {
    for (int row = 0; row < records; ++row) {
      const double t = row * 0.0007 + channel;
      handler.SetShownValue(channel, row, 5000 + 3000 * std::sin(t) + 500 * std::sin(37 * t) + (row % 97) * 3);
    }
  }
  rec.RecordCount = records;

  // The processor time of all threads tells more than the wall time on a
  // busy machine.
  const double residentBeforeFill = bench::StatusMiB("VmRSS");
  bench::ResetPeak();
  const std::clock_t fillCpuStart = std::clock();
  const double fill = Milliseconds([&] { data->RebuildGrid(); });
  const double fillCpu = 1000.0 * static_cast<double>(std::clock() - fillCpuStart) / CLOCKS_PER_SEC;
  QCustomPlot* plot = data->Chart();
  const double firstRedraw = Milliseconds([&] { plot->replot(QCustomPlot::rpImmediateRefresh); });
  const double fillPeakGrowth = bench::StatusMiB("VmHWM") - residentBeforeFill;
  std::vector<double> redraws;
  for (int i = 0; i < 7; ++i) redraws.push_back(Milliseconds([&] { plot->replot(QCustomPlot::rpImmediateRefresh); }));
  std::vector<double> zooms;
  for (int i = 0; i < 8; ++i) {
    zooms.push_back(Milliseconds([&] {
      data->ZoomBy(i % 2 == 0 ? 105 : 95);
      plot->replot(QCustomPlot::rpImmediateRefresh);
    }));
  }
  const double start = data->TimeAxisMinimum();
  const double span = data->TimeAxisMaximum() - start;
  std::vector<double> tenthZooms;
  for (int i = 0; i < 5; ++i) {
    tenthZooms.push_back(Milliseconds([&] {
      const double lo = start + span * (0.1 + 0.15 * i);
      data->ZoomTimeAxis(lo, lo + span / 10);
      plot->replot(QCustomPlot::rpImmediateRefresh);
    }));
  }
  std::vector<double> tenthRedraws;
  for (int i = 0; i < 7; ++i) {
    tenthRedraws.push_back(Milliseconds([&] { plot->replot(QCustomPlot::rpImmediateRefresh); }));
  }
  std::vector<double> scrolls;
  for (int i = 0; i < 8; ++i) {
    scrolls.push_back(Milliseconds([&] {
      const double lo = data->TimeAxisMinimum() + span / 40;
      data->ZoomTimeAxis(lo, lo + span / 10);
      plot->replot(QCustomPlot::rpImmediateRefresh);
    }));
  }
  QTableView* grid = data->Grid();
  std::vector<double> gridJumps;
  for (int i = 0; i < 7; ++i) {
    gridJumps.push_back(Milliseconds([&] {
      const int row = (i * 150001) % records;
      grid->scrollTo(data->GridModel().index(row, 0));
      grid->viewport()->repaint();
    }));
  }
  std::printf("records per series      %d\n", records);
  std::printf("series                  %d\n", plot->graphCount());
  std::printf("fill (series + grid)    %8.1f ms (processor time of all threads %.1f ms)\n", fill, fillCpu);
  std::printf("memory of fill + paint  %8.1f MiB (peak resident growth)\n", fillPeakGrowth);
  std::printf("first redraw            %8.1f ms\n", firstRedraw);
  std::printf("fill to first paint     %8.1f ms\n", fill + firstRedraw);
  std::printf("redraw (median of 7)    %8.1f ms\n", Median(redraws));
  std::printf("zoom step + redraw      %8.1f ms (median of 8)\n", Median(zooms));
  std::printf("zoom to a tenth + redraw %7.1f ms (median of 5)\n", Median(tenthZooms));
  std::printf("redraw of a tenth       %8.1f ms (median of 7)\n", Median(tenthRedraws));
  std::printf("scroll a quarter + redraw %6.1f ms (median of 8)\n", Median(scrolls));
  std::printf("grid jump + repaint     %8.1f ms (median of 7)\n", Median(gridJumps));
  handler.Views().Data.reset();
  std::filesystem::remove_all(scratch);
  return 0;
}
