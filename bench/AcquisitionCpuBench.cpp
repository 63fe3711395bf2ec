// CPU used by the measuring thread of a recording. Waiting between
// measurements must cost nothing measurable: the thread rests in half-second
// steps (a sleep, never a spin) until the next matching second.
//
//   acquisition_cpu_bench [path/to/demo.json] [simulated minutes]
//
// 1. waiting only, on a simulated clock: every rest step of a day of
//    recording at a 10 s interval, without devices; CPU per simulated hour;
// 2. waiting only, on the system clock for 12 s: CPU against wall time;
// 3. recording the demo bus (the PX52 and the WT2 found by a scan) over
//    simulated minutes at a 10 s interval: wall and CPU per measurement.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/MainThreadDispatcher.h"
#include "acquisition/MeasThread.h"
#include "settings/ProgSettings.h"
#include "acquisition/ScanThread.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"
#include "devices/DeviceList.h"

namespace {

using namespace std::chrono_literals;
using namespace quorta;

double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Cost {
  double wallMs = 0;
  double cpuMs = 0;
};

template <typename Work>
Cost Measure(Work&& work) {
  const double cpuStart = CpuMs();
  const auto wallStart = std::chrono::steady_clock::now();
  work();
  return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count(),
          CpuMs() - cpuStart};
}

// Runs the thread until it has taken `measurements` measurements, or for
// `wall` of real time when measurements is 0.
void Record(TMeasThread& thread, TLoopDispatcher& dispatcher, int measurements, std::chrono::milliseconds wall) {
  thread.OnMeasured = [&](int count, TDateTime) {
    if (measurements > 0 && count >= measurements) thread.Terminate();
  };
  thread.Start();
  if (measurements == 0) {
    const auto end = std::chrono::steady_clock::now() + wall;
    while (std::chrono::steady_clock::now() < end) dispatcher.WaitAndProcessMessages(100ms);
    thread.Terminate();
  }
  thread.WaitFor(std::chrono::hours(1));
  dispatcher.ProcessMessages();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string configPath = argc > 1 ? argv[1] : QUORTA_DEMO_CONFIG;
  const int minutes = argc > 2 ? std::atoi(argv[2]) : 10;
  std::ifstream in(configPath);
  std::stringstream config;
  config << in.rdbuf();

  testsupport::TempDir programFolder;
  TConsoleUserInterface ui(false, true);
  TProgSettings settings(TProgramPaths(programFolder.Path()), ui, ModelMatchesProfileFamily);
  TLoopDispatcher dispatcher;
  const TDateTime start = *TryEncodeDateTime({2026, 12, 12, 12, 0, 0, 0});

  {
    TDeviceList none;
    TSimulatedClock clock(start);
    TMeasThread thread(none, 10000, start, {&settings, nullptr, &dispatcher, &clock});
    const int day = 24 * 360;
    const Cost cost = Measure([&] { Record(thread, dispatcher, day, 0ms); });
    std::printf("waiting only, simulated clock: %d measurements of no device over 24 h\n", thread.Count());
    std::printf("  %d rest steps   cpu %.1f ms   cpu per simulated hour %.3f ms\n", clock.SleepCount(), cost.cpuMs,
                cost.cpuMs / 24);
  }
  {
    TDeviceList none;
    TMeasThread thread(none, 10000, Now(), {&settings, nullptr, &dispatcher, nullptr});
    const Cost cost = Measure([&] { Record(thread, dispatcher, 0, 12s); });
    std::printf("waiting only, system clock: wall %.1f ms   cpu %.1f ms   cpu/wall %.3f %%\n", cost.wallMs, cost.cpuMs,
                100.0 * cost.cpuMs / cost.wallMs);
  }

  testsupport::SimProcess sim(config.str());
  setenv("QUORTA_COMPORTS_INI", sim.ComportsIniPath().c_str(), 1);
  // The bus search of COM3, cut down to the two sensors' addresses (silent
  // addresses would only cost identification time-outs).
  std::vector<TRequestInfoRec> all;
  AppendEntryRequests({smMultipleDevices, dpQLX, 3, 9600, 43}, "QLX", all);
  std::vector<TRequestInfoRec> requests;
  for (const auto& request : all) {
    if (request.TargetText == "a" || request.TargetText == "b") requests.push_back(request);
  }
  TDeviceList devices;
  {
    TScanThread scan(requests, {nullptr, &dispatcher, 0, 0ms});
    scan.OnDeviceFound = [&](std::unique_ptr<TAbstractDevice> device) { devices.Add(std::move(device)); };
    scan.Start();
    scan.WaitFor(std::chrono::minutes(2));
  }
  if (devices.Count() != 2 || !PrepareMeasuring(devices, settings, LibraryLinks())) {
    std::printf("the demo bus did not give its two sensors (%d found)\n", devices.Count());
    return 1;
  }
  TSimulatedClock clock(start);
  TMeasThread thread(devices, 10000, start, {&settings, nullptr, &dispatcher, &clock});
  const int measurements = minutes * 6;
  const Cost cost = Measure([&] { Record(thread, dispatcher, measurements, 0ms); });
  std::printf("recording the demo bus (2 sensors), %d simulated minutes at 10 s: %d measurements\n", minutes,
              thread.Count());
  std::printf("  wall %.1f ms   cpu %.1f ms   per measurement: wall %.1f ms   cpu %.2f ms   rest steps %d\n",
              cost.wallMs, cost.cpuMs, cost.wallMs / thread.Count(), cost.cpuMs / thread.Count(), clock.SleepCount());
  LibraryLinks().CloseAll();
  return 0;
}
