#include "shell/ChartPicture.h"

#include "shell/GifWriter.h"

#include <qcustomplot.h>

#include <QSvgGenerator>

#include <algorithm>
#include <cctype>
#include <filesystem>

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

bool SaveChartPicture(QCustomPlot& plot, const std::string& fileName, QSize size, std::string& error) {
  if (size.isEmpty()) size = plot.size();
  if (size.isEmpty()) size = QSize(800, 500);
  const QString name = QString::fromStdString(fileName);
  const auto failed = [&error, &fileName](const char* what) {
    error = std::string(what) + fileName;
    return false;
  };
  switch (PictureFormatOf(fileName)) {
    case TPictureFormat::Unknown:
      return failed("no picture format for ");
    case TPictureFormat::Svg: {
      QSvgGenerator generator;
      generator.setFileName(name);
      generator.setSize(size);
      // CSS pixels: a viewer shows the drawing at the chart's size.
      generator.setResolution(96);
      generator.setViewBox(QRect(QPoint(0, 0), size));
      generator.setTitle(QString::fromStdString(std::filesystem::path(fileName).stem().string()));
      QCPPainter painter;
      if (!painter.begin(&generator)) return failed("cannot write ");
      plot.toPainter(&painter, size.width(), size.height());
      painter.end();
      return std::filesystem::exists(fileName) || failed("cannot write ");
    }
    case TPictureFormat::Pdf:
      return plot.savePdf(name, size.width(), size.height()) || failed("cannot write ");
    case TPictureFormat::Png:
    case TPictureFormat::Bmp:
    case TPictureFormat::Jpeg:
    case TPictureFormat::Gif:
      break;
  }
  const QImage image =
      plot.toPixmap(size.width(), size.height()).toImage().convertToFormat(QImage::Format_RGB32);
  switch (PictureFormatOf(fileName)) {
    case TPictureFormat::Png: return image.save(name, "PNG") || failed("cannot write ");
    case TPictureFormat::Bmp: return image.save(name, "BMP") || failed("cannot write ");
    case TPictureFormat::Jpeg: return image.save(name, "JPG", 95) || failed("cannot write ");
    case TPictureFormat::Gif: return WriteGifFile(image, fileName, error);
    default: return failed("no picture format for ");
  }
}

}  // namespace quorta::gui
