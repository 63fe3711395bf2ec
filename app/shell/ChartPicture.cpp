#include "shell/ChartPicture.h"

#include <qcustomplot.h>

#include <QBuffer>
#include <QSvgGenerator>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "shell/GifWriter.h"

namespace quorta::inline gui {

TPictureFormat PictureFormatOf(std::string_view fileName) {
  std::string extension = std::filesystem::path(std::string(fileName)).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".png") return TPictureFormat::Png;
  if (extension == ".bmp") return TPictureFormat::Bmp;
  if (extension == ".jpg" || extension == ".jpeg") return TPictureFormat::Jpeg;
  if (extension == ".gif") return TPictureFormat::Gif;
  if (extension == ".svg") return TPictureFormat::Svg;
  if (extension == ".pdf") return TPictureFormat::Pdf;
  return TPictureFormat::Unknown;
}

namespace {

// Writes the bytes to `path`: false when any of them did not reach the file.
bool WriteBytes(const std::string& path, const QByteArray& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.constData(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

// A PDF is complete once its end-of-file marker is written.
bool EndsAsPdf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0) return false;
  const std::streamoff tail = std::min<std::streamoff>(size, 32);
  std::string last(static_cast<std::size_t>(tail), '\0');
  in.seekg(size - tail);
  in.read(last.data(), tail);
  return in && last.find("%%EOF") != std::string::npos;
}

// Draws the chart into `path` in the format of `fileName`'s extension. The
// pictures are made in memory and written with every write checked (the
// image writers do not all tell a full disk); a PDF is checked for its end.
bool WriteChartPicture(QCustomPlot& plot, const std::string& fileName, const std::string& path, QSize size,
                       std::string& error) {
  const auto failed = [&error, &fileName](const char* what) {
    error = std::string(what) + fileName;
    return false;
  };
  QBuffer encoded;
  encoded.open(QIODevice::WriteOnly);
  switch (PictureFormatOf(fileName)) {
    case TPictureFormat::Unknown:
      return failed("no picture format for ");
    case TPictureFormat::Svg: {
      QSvgGenerator generator;
      generator.setOutputDevice(&encoded);
      generator.setSize(size);
      // CSS pixels: a viewer shows the drawing at the chart's size.
      generator.setResolution(96);
      generator.setViewBox(QRect(QPoint(0, 0), size));
      generator.setTitle(QString::fromStdString(std::filesystem::path(fileName).stem().string()));
      QCPPainter painter;
      if (!painter.begin(&generator)) return failed("cannot write ");
      plot.toPainter(&painter, size.width(), size.height());
      painter.end();
      return WriteBytes(path, encoded.data()) || failed("cannot write ");
    }
    case TPictureFormat::Pdf:
      return (plot.savePdf(QString::fromStdString(path), size.width(), size.height()) && EndsAsPdf(path)) ||
             failed("cannot write ");
    case TPictureFormat::Png:
    case TPictureFormat::Bmp:
    case TPictureFormat::Jpeg:
    case TPictureFormat::Gif:
      break;
  }
  const QImage image =
      plot.toPixmap(size.width(), size.height()).toImage().convertToFormat(QImage::Format_RGB32);
  bool made = false;
  switch (PictureFormatOf(fileName)) {
    case TPictureFormat::Png: made = image.save(&encoded, "PNG"); break;
    case TPictureFormat::Bmp: made = image.save(&encoded, "BMP"); break;
    case TPictureFormat::Jpeg: made = image.save(&encoded, "JPG", 95); break;
    case TPictureFormat::Gif: return WriteGifFile(image, path, error);
    default: return failed("no picture format for ");
  }
  return (made && WriteBytes(path, encoded.data())) || failed("cannot write ");
}

}  // namespace

bool SaveChartPicture(QCustomPlot& plot, const std::string& fileName, QSize size, std::string& error) {
  if (size.isEmpty()) size = plot.size();
  if (size.isEmpty()) size = QSize(800, 500);
  if (PictureFormatOf(fileName) == TPictureFormat::Unknown) {
    error = "no picture format for " + fileName;
    return false;
  }
  // Drawn beside the target and put in its place only when complete: a
  // failure (a full disk) leaves an earlier picture of that name as it was.
  const std::string partial = fileName + ".~part";
  std::error_code ignored;
  if (WriteChartPicture(plot, fileName, partial, size, error)) {
    std::error_code renamed;
    std::filesystem::rename(partial, fileName, renamed);
    if (!renamed) return true;
    error = "cannot write " + fileName + ": " + renamed.message();
  }
  std::filesystem::remove(partial, ignored);
  return false;
}

}  // namespace quorta::gui
