/*
 * Implements the info and convert subcommands on a data file. Both start from LoadFile, which
 * reads the header and then the rows into a handler kept together with the file record and device
 * list. Info gathers kind, creator, row count, first and last time, comment and each device's
 * channels into one JSON object, and prints it either whole or as aligned text. Convert can first
 * apply the computed channels. It hands the program's export formats to ExportAllData and writes
 * TSV, CSV or JSON lines itself, to standard output or to a part file that is committed only when
 * all rows were written.
 */
#include "cli/InfoCommand.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "cli/CliSession.h"
#include "cli/ConvertExport.h"
#include "cli/OutputFile.h"
#include "datafiles/ComputedChannels.h"
#include "datafiles/FileHandling.h"
#include "datafiles/MeasDataHandler.h"
#include "datafiles/RecordingXml.h"
#include "datafiles/RowTexts.h"
#include "devices/AbstractDevice.h"
#include "devices/Channel.h"
#include "devices/DeviceList.h"
#include "platform/DateTime.h"

namespace quorta::cli {
namespace {

// A data file read into a handler: header, devices and every row.
struct TLoadedFile {
  explicit TLoadedFile(TProgSettings& settings) : handler(settings) {}
  TMeasDataHandler handler;
  TFileDataRec rec;
  TDeviceList devices;
};

// Why a file that calls itself a sensor log recording cannot be read; empty
// for other files.
std::string RecordingReason(const std::string& path) {
  // Only a file that begins like a data file and is recognised as XML is examined. An open or read
  // failure gives an empty reason, so the caller's message stays generic.
  if (!BeginsLikeADataFile(path)) return {};
  TFileLines lines;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const bool loaded = lines.LoadFromDescriptor(fd);
  ::close(fd);
  TDataFileKind kind = TDataFileKind::Own;
  if (!loaded || RecogniseFileKind(lines, kind).empty() || kind != TDataFileKind::Xml) return {};
  TRecordingHeader header;
  std::string error;
  // The header parser's error text is the reason; a header that parses gives none.
  return ReadRecordingHeader(lines.Text(), header, error) ? std::string() : error;
}

std::unique_ptr<TLoadedFile> LoadFile(TCliSession& session, const std::string& path) {
  if (!std::filesystem::is_regular_file(path)) throw TCliFailure("no such file: " + path);
  auto file = std::make_unique<TLoadedFile>(session.Settings());
  file->rec.FileName = path;
  TFileLines lines;
  // Both read failures below share this message, and the recording reason is added only when the
  // header read fails.
  std::string unreadable = session.Settings().GetText(5008) + " " + path;
  if (file->handler.ReadFile(file->rec, file->devices, lines) != 0) {
    const std::string reason = RecordingReason(path);
    if (!reason.empty()) unreadable += " (" + reason + ")";
    throw TCliFailure(unreadable);
  }
  const int loaded = file->handler.LoadData(file->rec, file->devices, lines);
  // The file is released before the result is checked, so it is released on failure too.
  TQuorta_Datafile::ReleaseFile(file->rec);
  if (loaded != 0) throw TCliFailure(unreadable);
  // A recording shorter than its header announces loads what it holds.
  if (!file->handler.LoadNote().empty())
    std::fprintf(stderr, "note: %s: %s\n", path.c_str(), file->handler.LoadNote().c_str());
  return file;
}

std::string KindText(const TFileDataRec& rec) {
  // The flags are tested in this order, so a record with several flags gets the first matching
  // text.
  if (rec.IsTembicFile) return "sibling program data file";
  if (rec.IsDudFile) return "logging unit CSV file";
  if (rec.IsXmlFile) return "XML recording";
  return "data file";
}

std::string TimeText(const TLoadedFile& file, int row) {
  // With no rows, the caller's TimeText(file, rows - 1) asks for row -1; this check returns an
  // empty text before that row is used.
  if (file.handler.RowCount() == 0 || !file.rec.HasTimeStamps) return {};
  return FormatDateTimeText(file.handler.StoredTime(row));
}

int Info(const std::string& path, bool json) {
  TCliSession session;
  const auto file = LoadFile(session, path);
  // ExportRowCount is used when it is positive; zero or less falls back to the handler's row
  // count.
  const int rows = file->handler.ExportRowCount(file->rec) > 0 ? file->handler.ExportRowCount(file->rec)
                                                               : file->handler.RowCount();
  nlohmann::json devices = nlohmann::json::array();
  for (int d = 0; d < file->devices.Count(); ++d) {
    const TAbstractDevice& device = *file->devices.Get(d);
    nlohmann::json channels = nlohmann::json::array();
    for (int c = 0; c < device.GetChannelCount(); ++c)
      channels.push_back({{"name", device.GetChannel(c)->Name()}, {"unit", device.GetChannel(c)->Unit()}});
    devices.push_back({{"sensorId", device.GetSensorID()}, {"serial", device.GetSerialText()}, {"channels", channels}});
  }
  const nlohmann::json info = {{"file", path},
                               {"kind", KindText(file->rec)},
                               {"creator", file->rec.FileKind},
                               {"records", rows},
                               {"first", TimeText(*file, 0)},
                               {"last", TimeText(*file, rows - 1)},
                               {"comment", file->rec.Comment},
                               {"devices", devices}};
  if (json) {
    std::cout << info.dump() << std::endl;
    return exitSuccess;
  }
  // The text form reads first and last back from the JSON object, so both outputs show the same
  // times.
  std::printf("file      %s\nkind      %s\ncreator   %s\nrecords   %d\nfirst     %s\nlast      %s\ncomment   %s\n",
              path.c_str(), KindText(file->rec).c_str(), file->rec.FileKind.c_str(), rows,
              info["first"].get<std::string>().c_str(), info["last"].get<std::string>().c_str(),
              file->rec.Comment.c_str());
  for (const auto& device : devices) {
    std::printf("device    %s  serial %s\n", device["sensorId"].get<std::string>().c_str(),
                device["serial"].get<std::string>().c_str());
    for (const auto& channel : device["channels"])
      std::printf("          %-14s %s\n", channel["name"].get<std::string>().c_str(),
                  channel["unit"].get<std::string>().c_str());
  }
  return exitSuccess;
}

// RFC 4180: a field with a comma, quote or line break is quoted, quotes doubled.
std::string CsvField(std::string_view text) {
  std::string field;
  AppendCsvField(field, text);
  return field;
}

// Splits an export line at its TABs (the last field is followed by one).
std::vector<std::string_view> TabFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  // "a\tb\t" gives "a" and "b"; "a\tb" also gives both, because a non-empty rest after the last
  // tab is added; an empty line gives no fields.
  for (std::size_t tab = line.find('\t'); tab != std::string_view::npos; tab = line.find('\t', start)) {
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  if (start < line.size()) fields.push_back(line.substr(start));
  return fields;
}

// With `shown`, the channels as the computed channels define them (°F, classes).
std::vector<std::string> ColumnNames(const TLoadedFile& file, bool shown) {
  std::vector<std::string> names;
  // In the JSON output these names are matched to the export line's fields by position: date and
  // time (or record), one per channel, then comment.
  if (file.rec.HasTimeStamps) {
    names = {"date", "time"};
  } else {
    names = {"record"};
  }
  for (int d = 0; d < file.devices.Count(); ++d) {
    const TAbstractDevice& device = *file.devices.Get(d);
    for (int c = 0; c < device.GetChannelCount(); ++c) {
      const TDeviceChannel& channel = *device.GetChannel(c);
      const std::string unit = shown ? ShownChannelUnit(channel) : channel.Unit();
      // Sensor "S1", channel "Temp" and unit "°C" give "S1 Temp [°C]"; an empty unit adds no
      // brackets.
      std::string name = device.GetSensorID() + " " + (shown ? ShownChannelName(channel) : channel.Name());
      if (!unit.empty()) name += " [" + unit + "]";
      names.push_back(name);
    }
  }
  names.push_back("comment");
  return names;
}

// The shown values: the computed channels with the program's display
// options, each KEY=VALUE of `options` overriding one for this run.
void ApplyShownValues(TCliSession& session, TLoadedFile& file, const std::vector<std::string>& options) {
  TComputedChannelOptions shown = ComputedChannelOptions(session.Settings());
  std::string error;
  for (const std::string& option : options) {
    // The first option the setter rejects stops the command as a usage error, with the setter's
    // error text.
    if (!SetComputedChannelOption(shown, option, error)) throw TCliFailure(error, exitUsage);
  }
  RunComputedChannels(file.devices, file.handler, file.handler.ExportRowCount(file.rec), shown);
}

int Convert(const std::string& path, const std::string& format, const std::string& outPath, bool shown,
            const std::vector<std::string>& options) {
  // Checked before the file is loaded, so a usage mistake costs no read.
  if (!options.empty() && !shown) throw TCliFailure("--option needs --shown", exitUsage);
  TCliSession session;
  const auto file = LoadFile(session, path);
  if (shown) ApplyShownValues(session, *file, options);
  if (IsProgramExportFormat(format)) {
    ExportAllData(file->handler, file->rec, file->devices, session.Settings(), format, outPath);
    return exitSuccess;
  }
  // Only a named output gets a part file; the rows go to the part path, and the target takes its
  // place on Commit at the end.
  std::optional<TOutputFile> target;
  std::ofstream outFile;
  if (!outPath.empty()) {
    target.emplace(outPath);
    outFile.open(target->PartPath(), std::ios::binary | std::ios::trunc);
    if (!outFile) throw TCliFailure("cannot write " + outPath);
  }
  std::ostream& out = outPath.empty() ? std::cout : outFile;
  const auto channels = file->handler.ExportChannels(true);
  const int rows = file->handler.ExportRowCount(file->rec) > 0 ? file->handler.ExportRowCount(file->rec)
                                                               : file->handler.RowCount();
  const auto names = ColumnNames(*file, shown);
  // Only CSV gets a header row, ended with CRLF; TSV stays as the program's export lines.
  if (format == "csv") {
    for (std::size_t i = 0; i < names.size(); ++i) out << (i ? "," : "") << CsvField(names[i]);
    out << "\r\n";
  }
  if (format == "tsv" || format == "csv") {
    // Formatted on every processor, written chunk after chunk.
    WriteRowTexts(file->handler, channels, file->rec, format == "tsv" ? TRowTextFormat::Tsv : TRowTextFormat::Csv, rows,
                  [&out](std::string_view text) {
                    out.write(text.data(), static_cast<std::streamsize>(text.size()));
                    // Returning the stream state lets the row writer see a failed write.
                    return static_cast<bool>(out);
                  });
  } else {
    std::string line;
    for (int row = 0; row < rows; ++row) {
      file->handler.ExportLine(row, channels, file->rec, line);
      const auto fields = TabFields(line);
      nlohmann::json object = nlohmann::json::object();
      // A field is kept only where both a field and a column name exist at that position; extra
      // fields or names are dropped.
      for (std::size_t i = 0; i < fields.size() && i < names.size(); ++i) object[names[i]] = std::string(fields[i]);
      out << object.dump() << '\n';
    }
  }
  // Flushing and closing come before the stream check, so an error that shows only on close still
  // fails the command, and the part is then never committed.
  out.flush();
  if (outFile.is_open()) outFile.close();
  if (!out) throw TCliFailure("writing the rows failed");
  if (target) target->Commit();
  return exitSuccess;
}

}  // namespace

TCommandRegistration AddInfoCommand(CLI::App& app) {
  // The option values live in shared pointers captured by the run callback, so they outlive this
  // function until the command runs.
  auto path = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  auto* command = app.add_subcommand("info", "Kind, devices, channels, records, times and comment of a data file");
  command->add_option("file", *path, "a data file the program reads")->required();
  command->add_flag("--json", *json, "one JSON object");
  return {command, [path, json] { return Info(*path, *json); }};
}

TCommandRegistration AddConvertCommand(CLI::App& app) {
  auto path = std::make_shared<std::string>();
  auto format = std::make_shared<std::string>("tsv");
  auto out = std::make_shared<std::string>();
  auto* command = app.add_subcommand("convert", "The data rows of a data file as TSV, CSV, JSON lines or one of the program's export formats");
  command->add_option("file", *path, "a data file the program reads")->required();
  command
      ->add_option("--to", *format,
                   "tsv (the program's export lines), csv (RFC 4180), json (one object a row), or as the "
                   "program exports all data: semicolon-csv, xlsx (needs --out), xml, html, rtf")
      ->check(CLI::IsMember({"tsv", "csv", "json", "semicolon-csv", "xlsx", "xml", "html", "rtf"}));
  command->add_option("--out", *out, "write here instead of standard output");
  auto shown = std::make_shared<bool>(false);
  auto options = std::make_shared<std::vector<std::string>>();
  command->add_flag("--shown", *shown, "the values as the program shows them (computed channels applied)");
  // Each --option takes one value, and TakeAll keeps every occurrence in order rather than only
  // the last.
  command->add_option("--option", *options, "KEY=VALUE: a Quorta.ini display option for this run (repeatable)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  return {command, [path, format, out, shown, options] { return Convert(*path, *format, *out, *shown, *options); }};
}

}  // namespace quorta::cli
