// quorta-cli plot, run as a process without a display: each picture format
// read back by its decoder (size and not blank), and the refusals.

#include "tests/export/ExportTestSupport.h"
#include "tests/gui/GuiFixture.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <filesystem>

namespace quorta::testing {
namespace {

bool NotBlank(const QImage& image) {
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      if (image.pixel(x, y) != first) return true;
  return false;
}

class PlotCommand : public ::testing::Test {
 protected:
  TCommandResult Plot(const std::vector<std::string>& args, const std::string& environment = {}) {
    std::vector<std::string> command = {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"};
    if (!environment.empty()) command.push_back(environment);
    command.push_back(QUORTA_CLI_PATH);
    command.push_back("plot");
    command.insert(command.end(), args.begin(), args.end());
    return RunProgram(command);
  }
  testsupport::TempDir dir;
  // A copy: a data file is held exclusively while it is read.
  std::string data = dir.Write("own_tab.dat", ReadWholeFile(FixturePath("own_tab.dat")));
};

TEST_F(PlotCommand, EachFormatDecodesAtTheGivenSize) {
  for (const char* name : {"chart.png", "chart.bmp", "chart.gif", "chart.jpg", "chart.svg", "chart.pdf"}) {
    const std::string out = dir.File(name);
    const std::string extension = std::filesystem::path(out).extension().string();
    // This toolchain's LeakSanitizer crashes while it scans the thread-local
    // storage of the JPEG plugin that Qt loads (a fault of the tool): the JPEG
    // run goes without the leak check.
    const auto run = Plot({data, "--out", out, "--size", "640x360"},
                          extension == ".jpg" ? "ASAN_OPTIONS=detect_leaks=0" : "");
    ASSERT_EQ(run.exitCode, 0) << name;
    QImage image;
    if (extension == ".svg") {
      QSvgRenderer svg(QString::fromStdString(out));
      ASSERT_TRUE(svg.isValid());
      EXPECT_EQ(svg.viewBox().size(), QSize(640, 360));
      image = QImage(640, 360, QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      svg.render(&painter);
    } else if (extension == ".pdf") {
      const auto info = RunProgram({"/usr/bin/pdfinfo", out});
      EXPECT_NE(info.output.find("Page size:       640 x 360 pts"), std::string::npos) << info.output;
      const std::string prefix = dir.File("pdfpage");
      ASSERT_EQ(RunProgram({"/usr/bin/pdftoppm", "-r", "72", "-png", "-singlefile", out, prefix}).exitCode, 0);
      ASSERT_TRUE(image.load(QString::fromStdString(prefix + ".png")));
      EXPECT_EQ(image.size(), QSize(640, 360));
    } else {
      ASSERT_TRUE(image.load(QString::fromStdString(out))) << name;
      EXPECT_EQ(image.size(), QSize(640, 360)) << name;
    }
    EXPECT_TRUE(NotBlank(image)) << name;
  }
}

TEST_F(PlotCommand, RefusalsExitWithTheirCodes) {
  const std::string junk = dir.Write("junk.dat", "not a data file\r\n");
  const struct {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{data, "--out", dir.File("x.tiff")}, 2},
      {{data, "--out", dir.File("x.png"), "--size", "640"}, 2},
      {{data, "--out", dir.File("x.png"), "--size", "20x20"}, 2},
      {{data}, 2},
      {{dir.File("missing.dat"), "--out", dir.File("x.png")}, 1},
      {{junk, "--out", dir.File("x.png")}, 1},
      {{data, "--out", dir.File("no/folder/x.png")}, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Plot(c.args).exitCode, c.exitCode) << c.args.back();
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.png")));
}

}  // namespace
}  // namespace quorta::testing
