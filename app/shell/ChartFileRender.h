#pragma once
// Draws the chart of a data file as the program's data page shows it, in a
// window that is never shown on a screen, into a picture file (PNG, BMP,
// JPEG, GIF, SVG, PDF): quorta-cli plot. Needs a QApplication.

#include <QSize>

#include <string>

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {

// False, with the reason in `error`, when the file cannot be read or the
// picture cannot be written.
bool RenderDataFileChart(TProgSettings& settings, const std::string& dataFile, const std::string& pictureFile,
                         QSize size, std::string& error);

}  // namespace quorta::gui
