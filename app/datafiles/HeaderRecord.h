#pragma once
// What the header readers share: splitting keyed header lines into fields,
// text tests, and the identification records that rebuild a device from
// what a file header says about it.

#include "devices/SensorInfo.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorta::inline core {

// The fields of a header line: split at TAB when the line holds one, else at
// ';' (older files). Fields are not trimmed.
std::vector<std::string_view> SplitHeaderLine(std::string_view line);
// True when the line is split at ';'.
bool UsesSemicolons(std::string_view line);

bool ContainsNoCase(std::string_view text, std::string_view part);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
std::string UpperAscii(std::string_view text);

// A field of a header list as UTF-8 (trimmed); empty beyond the list.
std::string HeaderText(const std::vector<std::string_view>& fields, std::size_t index);

// One column of a device as a file describes it (real units).
struct THeaderChannel {
  std::string Name;
  std::string Unit;
  double Lower = 0;
  double Upper = 0;
  int Decimals = 0;
};

// A QLX identification record: DeviceClass 2, the serial text split into
// addition and number the way GetSerialText joins them, every channel active.
// The record may still fail CheckQLXFullInfo (too many channels, a nameless
// channel or an inverted range).
TQLXGeneralSensorInfoRec MakeQlxRecord(std::string_view serialText, const std::vector<THeaderChannel>& channels);
// A fieldbus record; the channel count is clipped to 10 only in the array,
// so a longer list fails the checker.
TDMBGeneralSensorInfoRec MakeDmbRecord(std::string_view serialText, const std::vector<THeaderChannel>& channels);

}  // namespace quorta::core
