/*
 * Turns particle counts into fractional contamination classes. It finds where the count falls
 * between two ascending limits of a NAS row, an SAE row or the ISO list, then interpolates on a
 * logarithmic scale. The rounded variants take the ceiling of that result, and ContaminationClass
 * picks NAS or SAE by a flag.
 */
#include "devices/ContaminationClass.h"

#include <cmath>
#include <span>

namespace quorta::inline devices {
namespace {

constexpr TNasTable kNas = {{
    {625, 1250, 2500, 5000, 10000, 20000, 40000, 80000, 160000, 320000, 640000, 1280000, 2560000, 5120000,
     10240000, 20480000},
    {125, 250, 500, 1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000, 512000, 1024000, 2048000,
     4096000},
    {22, 44, 88, 178, 356, 712, 1425, 2850, 5700, 11400, 22800, 45600, 91200, 182400, 364800, 729000},
    {4, 8, 16, 32, 63, 126, 253, 506, 1012, 2025, 4050, 8100, 16200, 32400, 64800, 129600},
    {1, 2, 3, 6, 11, 22, 45, 90, 180, 360, 720, 1440, 2880, 5760, 11520, 23040},
    {0, 0, 1, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096},
}};

constexpr TSaeTable kSae = {{
    {195, 390, 780, 1560, 3120, 6250, 12500, 25000, 50000, 100000, 200000, 400000, 800000, 1600000, 3200000,
     6400000, 12800000},
    {76, 152, 304, 609, 1220, 2430, 4860, 9730, 19500, 38900, 77900, 156000, 311000, 623000, 1250000, 2500000,
     5000000},
    {14, 27, 54, 109, 217, 432, 864, 1730, 3460, 6920, 13900, 27700, 55400, 111000, 222000, 444000, 888000},
    {3, 5, 10, 20, 39, 76, 152, 306, 612, 1220, 2450, 4900, 9800, 19600, 39200, 78400, 156800},
    {1, 1, 2, 4, 7, 13, 26, 53, 106, 212, 424, 848, 1700, 3390, 6780, 13560, 27120},
    {0, 0, 0, 1, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1020, 2040, 4080},
}};

constexpr TIsoTable kIso = {1,       2,       4,        8,        16,       32,        64,       130,
                            250,     500,     1000,     2000,     4000,     8000,      16000,    32000,
                            64000,   130000,  250000,   500000,   1000000,  2000000,   4000000,  8000000,
                            16000000, 32000000, 64000000, 130000000, 250000000};

// The logarithmic interpolation between two neighbouring limits, shifted so
// that a count equal to limit k gives k + offset; `invalid` where the
// interpolation has no meaning. A NaN count is treated like an invalid one.
double Interpolate(std::span<const std::int64_t> limits, double count, int offset, double invalid) {
  const auto first = static_cast<double>(limits.front());
  const auto last = static_cast<double>(limits.back());
  const int lastIndex = static_cast<int>(limits.size()) - 1;
  if (std::isnan(count)) return invalid;
  if (count <= first) return 0;
  if (count >= last) return lastIndex;
  // Finds the first limit k, counting from 1, that the count does not exceed. The earlier checks
  // keep the count below the last limit, so k always stops inside the list.
  std::size_t k = 1;
  while (k < limits.size() - 1 && count > static_cast<double>(limits[k])) ++k;
  const auto upper = static_cast<double>(limits[k]);
  const auto lower = static_cast<double>(limits[k - 1]);
  // Catches a lower limit of 0. In the last NAS row a count of 0.5 lands between the limits 0 and
  // 1 and gives the invalid value -1.
  if (count <= 0 || upper <= 0 || lower <= 0 || !(std::log(upper) > std::log(lower))) return invalid;
  // Example: NAS row 0 with count 2000 gives k = 2 (limits 1250 and 2500). (ln 2000 - ln 2500) /
  // (ln 2500 - ln 1250) is about -0.32, and adding 2 - 1 gives 0.68, which rounds up to class 1.
  return (std::log(count) - std::log(upper)) / (std::log(upper) - std::log(lower)) + static_cast<double>(k) +
         offset;
}

// ceil leaves the invalid markers -1 and -2 unchanged and turns a fraction such as 0.68 into 1.
int RoundUp(double value) { return static_cast<int>(std::ceil(value)); }

}  // namespace

const TNasTable& NasLimits() { return kNas; }
const TSaeTable& SaeLimits() { return kSae; }
const TIsoTable& IsoLimits() { return kIso; }

double NasClass(double count, int row) {
  // A row outside the table gives 0, not the -1 marker.
  if (row < 0 || row >= kNasRows) return 0;
  return Interpolate(kNas[static_cast<std::size_t>(row)], count, -1, -1);
}

double SaeClass(double count, int row) {
  if (row < 0 || row >= kSaeRows) return 0;
  return Interpolate(kSae[static_cast<std::size_t>(row)], count, -2, -2);
}

// The ISO list uses offset 0, so a count equal to the k-th entry gives code k. Its invalid value
// is 0 rather than a negative marker.
double IsoCode(double count) { return Interpolate(kIso, count, 0, 0); }

int NasClassRounded(double count, int row) { return RoundUp(NasClass(count, row)); }
int SaeClassRounded(double count, int row) { return RoundUp(SaeClass(count, row)); }
int IsoCodeRounded(double count) {
  const double code = IsoCode(count);
  return code < 0 ? -1 : RoundUp(code);
}

double ContaminationClass(bool sae, double count, int row) {
  return sae ? SaeClass(count, row) : NasClass(count, row);
}

int ContaminationClassRounded(bool sae, double count, int row) {
  return sae ? SaeClassRounded(count, row) : NasClassRounded(count, row);
}

}  // namespace quorta::devices
