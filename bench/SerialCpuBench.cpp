// CPU time against wall time of the serial library while it waits on a bus:
// an identification of a silent address (all time-outs) and 100 measuring
// calls on the simulator. Waiting must cost next to no CPU: a thread waiting
// for a byte sleeps in poll(), it never spins.
//
//   serial_cpu_bench [path/to/demo.json]

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/SimProcess.h"
#include "serlink32/serlink32.h"

namespace {

double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

template <typename Work>
void Measure(const char* name, Work&& work) {
  const double cpuStart = CpuMs();
  const auto wallStart = std::chrono::steady_clock::now();
  work();
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
  const double cpu = CpuMs() - cpuStart;
  std::printf("%-48s wall %9.1f ms   cpu %7.1f ms   cpu/wall %5.2f %%\n", name, wall, cpu, 100.0 * cpu / wall);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string configPath = argc > 1 ? argv[1] : QUORTA_DEMO_CONFIG;
  std::ifstream in(configPath);
  std::stringstream config;
  config << in.rdbuf();
  quorta::testsupport::SimProcess sim(config.str());
  setenv("QUORTA_COMPORTS_INI", sim.ComportsIniPath().c_str(), 1);
  constexpr int kCom = 3;

  std::int32_t err = 0;
  Measure("identification of a silent address (z)", [&] { SearchBusDevice_QLX(kCom, 'z', &err); });
  if (err != 10) std::printf("  unexpected err %d\n", err);

  OpenPortExt_QLX(kCom, 9600, &err);
  const std::string mask = GetDeviceChannelsMask_QLX(kCom, 'a', &err);
  std::int32_t state = 0, code = 0, failures = 0;
  Measure("100 measuring calls, 6 channels, 9600 baud", [&] {
    for (int i = 0; i < 100; ++i) {
      GetDeviceMeasuringValuesAndState_QLX(kCom, 'a', mask.c_str(), &state, &code, &err);
      failures += err != 0;
    }
  });
  if (failures != 0) std::printf("  %d calls failed\n", failures);
  CloseAllPorts_QLX();
  return 0;
}
