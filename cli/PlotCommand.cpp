/*
 * Runs `quorta-cli plot`. The output format, the size and the input file are checked before Qt
 * starts. Then the Qt platform is forced to offscreen, Qt's messages are cut down to critical and
 * fatal ones, and the chart is drawn through RenderDataFileChart.
 */
#include "cli/PlotCommand.h"

#include "cli/CliSession.h"
#include "shell/ChartFileRender.h"
#include "shell/ChartPicture.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

namespace quorta::cli {
namespace {

// Takes one to five digits on each side of an "x", then checks the range: "1200x700" gives 1200 by
// 700, "50x700" fails the range check, and "123456x1" fails the pattern.
QSize ParseSize(const std::string& text) {
  std::smatch match;
  if (!std::regex_match(text, match, std::regex(R"((\d{1,5})x(\d{1,5}))")))
    throw TCliFailure("--size takes WIDTHxHEIGHT, such as 1200x700", exitUsage);
  const int width = std::stoi(match[1]);
  const int height = std::stoi(match[2]);
  if (width < 100 || height < 100 || width > 10000 || height > 10000)
    throw TCliFailure("--size: width and height lie between 100 and 10000", exitUsage);
  return {width, height};
}

int Plot(const std::string& path, const std::string& outPath, const std::string& sizeText) {
  // The format is checked by the --out name before the other arguments, so a wrong extension is a
  // usage error even without an input file.
  if (PictureFormatOf(outPath) == TPictureFormat::Unknown)
    throw TCliFailure("--out names a .png, .svg, .pdf, .gif, .bmp or .jpg file", exitUsage);
  const QSize size = ParseSize(sizeText);
  if (!std::filesystem::is_regular_file(path)) throw TCliFailure("no such file: " + path);
  // Drawn without a display, whatever the environment offers.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QApplication keeps a reference to argc, so these must outlive it; the name is a writable array
  // because argv is char*.
  int argc = 1;
  char name[] = "quorta-cli";
  char* argv[] = {name, nullptr};
  // The offscreen platform's notes about window hints are no news here.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
  });
  QApplication application(argc, argv);
  TCliSession session;
  std::string error;
  if (!RenderDataFileChart(session.Settings(), path, outPath, size, error)) throw TCliFailure(error);
  return exitSuccess;
}

}  // namespace

TCommandRegistration AddPlotCommand(CLI::App& app) {
  auto path = std::make_shared<std::string>();
  auto out = std::make_shared<std::string>();
  auto size = std::make_shared<std::string>("1200x700");
  auto* command = app.add_subcommand("plot", "The chart of a data file as the program shows it, as a picture");
  command->add_option("file", *path, "a data file the program reads")->required();
  command->add_option("--out", *out, "the picture: .png, .svg, .pdf, .gif, .bmp or .jpg")->required();
  command->add_option("--size", *size, "WIDTHxHEIGHT in pixels (default 1200x700)");
  return {command, [path, out, size] { return Plot(*path, *out, *size); }};
}

}  // namespace quorta::cli
