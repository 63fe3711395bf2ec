/*
 * Maps a convert format name to the program's export kind and writes a loaded file's full export
 * with the export writers. ExportAllData first checks the request: the format must be known, the
 * spreadsheet needs a file, and the target must not be the source file. It then builds a table of
 * every export channel and the titles from the settings. The result goes to standard output, or to
 * a part file that takes the target's place only after the writer has finished. Export errors
 * become command failures.
 */
#include "cli/ConvertExport.h"

#include <array>
#include <filesystem>
#include <iostream>
#include <utility>

#include "cli/CliCommon.h"
#include "cli/OutputFile.h"
#include "datafiles/ExportData.h"
#include "datafiles/MeasDataHandler.h"
#include "settings/ProgSettings.h"

namespace quorta::cli {
namespace {

constexpr std::array<std::pair<std::string_view, TExportKind>, 5> kFormats = {{
    {"semicolon-csv", TExportKind::Csv},
    {"xlsx", TExportKind::Spreadsheet},
    {"xml", TExportKind::Xml},
    {"html", TExportKind::Html},
    {"rtf", TExportKind::Rtf},
}};

std::optional<TExportKind> KindOf(const std::string& format) {
  for (const auto& [name, kind] : kFormats) {
    if (name == format) return kind;
  }
  return std::nullopt;
}

}  // namespace

bool IsProgramExportFormat(const std::string& format) { return KindOf(format).has_value(); }

void ExportAllData(const TMeasDataHandler& handler, const TFileDataRec& rec, const TDeviceList& devices,
                   const TProgSettings& settings, const std::string& format, const std::string& outPath) {
  const auto kind = KindOf(format);
  if (!kind) throw TCliFailure("unknown export format " + format, exitUsage);
  if (*kind == TExportKind::Spreadsheet && outPath.empty())
    throw TCliFailure("--to " + format + " writes a binary file: name it with --out", exitUsage);
  std::error_code ignored;
  // When equivalent fails, for example because the target does not exist yet, the error goes to
  // `ignored` and the result is false, so a new target passes. Only a path to the same file as the
  // source is refused.
  if (!outPath.empty() && std::filesystem::equivalent(rec.FileName, outPath, ignored))
    throw TCliFailure(settings.GetText(5042) + "\n" + outPath);
  const TExportTable table(handler, rec, devices, handler.ExportChannels(true));
  const TExportTitles titles = TExportTitles::FromSettings(settings);
  try {
    // Without a target file the names come from the data file's.
    TExportOptions options = ProgramExportOptions(settings, outPath.empty() ? rec.FileName : outPath);
    if (outPath.empty()) {
      WriteExport(table, titles, *MakeExportStreamWriter(*kind, std::cout, std::move(options)));
      return;
    }
    TOutputFile out(outPath);
    // The writer finishes its file when it ends, before the part takes the
    // target's place.
    WriteExport(table, titles, *MakeExportWriter(*kind, out.PartPath(), std::move(options)));
    out.Commit();
  } catch (const TExportError& error) {
    throw TCliFailure(error.what());
  }
}

}  // namespace quorta::cli
