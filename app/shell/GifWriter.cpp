/*
 * Writes a QImage as a single-frame GIF with giflib. The image is converted to 24-bit RGB and
 * split into three channel planes. GifQuantizeBuffer reduces it to at most 256 colours. It is then
 * written as a header, one image descriptor and one line of palette indexes per row. On failure,
 * error receives a short reason and false is returned; GifCloser closes the file on early returns
 * after it is opened.
 */
#include "shell/GifWriter.h"

#include <gif_lib.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace quorta::inline gui {

namespace {

struct GifCloser {
  void operator()(GifFileType* file) const {
    int error = 0;
    EGifCloseFile(file, &error);
  }
};

}  // namespace

bool WriteGifFile(const QImage& image, const std::string& fileName, std::string& error) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
    error = "no image";
    return false;
  }
  // RGB888 holds three bytes per pixel, red first. Rows may be padded, so each row is read through
  // its own scan line.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  const int width = rgb.width();
  const int height = rgb.height();
  const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<GifByteType> red(pixels);
  std::vector<GifByteType> green(pixels);
  std::vector<GifByteType> blue(pixels);
  for (int y = 0; y < height; ++y) {
    const uchar* line = rgb.constScanLine(y);
    for (int x = 0; x < width; ++x) {
      const auto i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
      // Example: pixel x = 2 takes bytes 6, 7 and 8 of its row.
      red[i] = line[3 * x];
      green[i] = line[3 * x + 1];
      blue[i] = line[3 * x + 2];
    }
  }
  // Passed in as the most colours allowed; the library may set it lower.
  int colours = 256;
  std::vector<GifColorType> palette(256);
  std::vector<GifByteType> indexes(pixels);
  if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &colours, red.data(),
                        green.data(), blue.data(), indexes.data(), palette.data()) == GIF_ERROR) {
    error = "colour reduction failed";
    return false;
  }
  int openError = 0;
  // Opened here so that the picture gets the usual permissions (the
  // library's own open makes it private to its owner).
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot open the file";
    return false;
  }
  std::unique_ptr<GifFileType, GifCloser> file(EGifOpenFileHandle(fd, &openError));
  if (!file) {
    ::close(fd);
    error = GifErrorString(openError) ? GifErrorString(openError) : "cannot open the file";
    return false;
  }
  std::unique_ptr<ColorMapObject, decltype(&GifFreeMapObject)> map(GifMakeMapObject(256, palette.data()),
                                                                    &GifFreeMapObject);
  // Colour resolution of 8 bits, background colour 0 and the palette as the global map. The image
  // covers the whole screen, is not interlaced and has no local map.
  if (!map || EGifPutScreenDesc(file.get(), width, height, 8, 0, map.get()) == GIF_ERROR ||
      EGifPutImageDesc(file.get(), 0, 0, width, height, false, nullptr) == GIF_ERROR) {
    error = "cannot write the GIF header";
    return false;
  }
  for (int y = 0; y < height; ++y) {
    if (EGifPutLine(file.get(), indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                    width) == GIF_ERROR) {
      error = "cannot write the GIF data";
      return false;
    }
  }
  int closeError = 0;
  // Released first so the closer does not close the file a second time, and closed here so an
  // error in the final write is reported.
  if (EGifCloseFile(file.release(), &closeError) == GIF_ERROR) {
    error = "cannot close the GIF file";
    return false;
  }
  return true;
}

}  // namespace quorta::gui
