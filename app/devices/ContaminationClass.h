#pragma once
// Contamination classes from particle counts per 100 ml: NAS 1638 classes per
// size range, SAE AS4059 classes per size class A..F, and ISO 4406 codes.
//
// The fractional result lies in the interval whose upper end is the class, so
// rounding up gives the class. Negative results mean "no value".

#include <array>
#include <cstdint>

namespace quorta::inline devices {

inline constexpr int kNasRows = 6;     // 2-5, 5-15, 15-25, 25-50, 50-100, >100 µm
inline constexpr int kNasColumns = 16;
inline constexpr int kSaeRows = 6;     // A..F
inline constexpr int kSaeColumns = 17;
inline constexpr int kIsoColumns = 29;  // codes 0..28

using TNasTable = std::array<std::array<std::int64_t, kNasColumns>, kNasRows>;
using TSaeTable = std::array<std::array<std::int64_t, kSaeColumns>, kSaeRows>;
using TIsoTable = std::array<std::int64_t, kIsoColumns>;

const TNasTable& NasLimits();
const TSaeTable& SaeLimits();
const TIsoTable& IsoLimits();

// Row outside 0..5: 0. Count at or below the first limit: 0; at or above the
// last: 15 (SAE 16, ISO 28). A count between two limits where the lower limit is
// 0 (or the count is not positive) gives -1 (SAE -2, ISO 0).
double NasClass(double count, int row);
double SaeClass(double count, int row);
double IsoCode(double count);

// Rounded up; IsoCodeRounded gives -1 for a negative code.
int NasClassRounded(double count, int row);
int SaeClassRounded(double count, int row);
int IsoCodeRounded(double count);

// SAE when sae is set, NAS otherwise.
double ContaminationClass(bool sae, double count, int row);
int ContaminationClassRounded(bool sae, double count, int row);

}  // namespace quorta::devices
