/*
 * Registers the "classes" subcommand, which turns particle counts per 100 ml into contamination
 * classes on the NAS, SAE or ISO scale. CLI11 writes the parsed arguments into a shared
 * TClassesOptions, and the runner lambda reads them once parsing is done. The runner lowercases
 * the standard and checks that --row is given exactly when the standard is not iso. It then parses
 * the row and every count before it prints anything. Last, it prints one line per count: the
 * fractional class, a TAB, and the rounded class. Bad input throws TCliFailure with exitUsage.
 */
#include "cli/ClassesCommand.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "devices/ContaminationClass.h"

namespace quorta::cli {
namespace {

struct TClassesOptions {
  std::string standard;
  std::string row;
  std::vector<std::string> counts;
};

// NAS rows 0..5 are the size ranges 2-5, 5-15, 15-25, 25-50, 50-100 and >100 µm;
// SAE rows 0..5 are the size classes A..F (a letter is accepted too).
int ParseRow(const std::string& text, bool sae) {
  // A single letter A..F in either case is accepted only for SAE; for example "c" gives row 2. For
  // NAS a letter falls through to the numeric parse and is refused there.
  if (sae && text.size() == 1 && std::toupper(static_cast<unsigned char>(text[0])) >= 'A' &&
      std::toupper(static_cast<unsigned char>(text[0])) <= 'F')
    return std::toupper(static_cast<unsigned char>(text[0])) - 'A';
  int row = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), row);
  // The whole text must be the number, and the row must lie below kNasRows for both standards. So
  // "3x" and "-1" both end in a usage error.
  if (ec != std::errc() || end != text.data() + text.size() || row < 0 || row >= kNasRows)
    throw TCliFailure("--row must be 0..5" + std::string(sae ? " or A..F" : "") + ", not \"" + text + "\"", exitUsage);
  return row;
}

double ParseCount(const std::string& text) {
  // A decimal comma becomes a dot, so "1,5" parses as 1.5. from_chars reads only the dot form,
  // whatever the locale.
  std::string normalised = text;
  for (char& c : normalised)
    if (c == ',') c = '.';
  double count = 0;
  const auto [end, ec] = std::from_chars(normalised.data(), normalised.data() + normalised.size(), count);
  // Trailing text or an empty count is refused. A negative number passes this check.
  if (ec != std::errc() || end != normalised.data() + normalised.size())
    throw TCliFailure("not a particle count: \"" + text + "\"", exitUsage);
  return count;
}

}  // namespace

TCommandRegistration AddClassesCommand(CLI::App& app) {
  // The options are shared with the runner so that they outlive this function; CLI11 fills them in
  // at parse time, after the function has returned.
  auto options = std::make_shared<TClassesOptions>();
  auto* command = app.add_subcommand(
      "classes", "Contamination classes of particle counts per 100 ml: the fractional class, a TAB, the class rounded up");
  command->add_option("standard", options->standard, "nas, sae or iso")
      ->required()
      ->check(CLI::IsMember({"nas", "sae", "iso"}, CLI::ignore_case));
  command->add_option("--row", options->row,
                      "nas: size range 0..5 (2-5, 5-15, 15-25, 25-50, 50-100, >100 um); sae: size class 0..5 or A..F");
  command->add_option("counts", options->counts, "particle counts per 100 ml")->required();
  return {command, [options] {
            std::string standard = options->standard;
            for (char& c : standard) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const bool iso = standard == "iso";
            const bool sae = standard == "sae";
            if (!iso && options->row.empty()) throw TCliFailure("--row is needed for " + standard, exitUsage);
            if (iso && !options->row.empty()) throw TCliFailure("--row has no meaning for iso", exitUsage);
            const int row = iso ? 0 : ParseRow(options->row, sae);
            std::vector<double> counts;
            // Every count is parsed before the first line is printed, so one bad count leaves no
            // partial output.
            for (const auto& text : options->counts) counts.push_back(ParseCount(text));
            for (double count : counts) {
              const double fractional = iso ? IsoCode(count) : ContaminationClass(sae, count, row);
              const int rounded = iso ? IsoCodeRounded(count) : ContaminationClassRounded(sae, count, row);
              std::printf("%.2f\t%d\n", fractional, rounded);
            }
            return static_cast<int>(exitSuccess);
          }};
}

}  // namespace quorta::cli
