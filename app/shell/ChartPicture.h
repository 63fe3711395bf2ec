#pragma once
// Pictures of a chart: PNG, BMP, JPEG and GIF drawn into an image of the
// chart, SVG and PDF drawn from the chart as vectors.

#include <QSize>

#include <string>
#include <string_view>

class QCustomPlot;

namespace quorta::inline gui {

enum class TPictureFormat { Png, Bmp, Jpeg, Gif, Svg, Pdf, Unknown };

// By the extension, ignoring case.
TPictureFormat PictureFormatOf(std::string_view fileName);

// Writes the chart at `size` pixels (the chart's own size when empty) in the
// format of the file's extension. False, with the reason in `error`, when the
// format is unknown or the file cannot be written; an earlier file of that
// name is then kept as it was (the picture replaces it only when complete).
bool SaveChartPicture(QCustomPlot& plot, const std::string& fileName, QSize size, std::string& error);

}  // namespace quorta::gui
