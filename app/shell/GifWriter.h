#pragma once
// Writes an image as a GIF file (LZW, one 256-colour palette made for the
// image by median cut).

#include <QImage>

#include <string>

namespace quorta::inline gui {

// False (with the reason in `error`) when the image is empty or the file
// cannot be written.
bool WriteGifFile(const QImage& image, const std::string& fileName, std::string& error);

}  // namespace quorta::gui
