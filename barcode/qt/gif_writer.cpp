/*
 * Reduces the picture to palette indexes and hands them to giflib in the order it needs: screen
 * with global palette, image descriptor, then the rows from top to bottom. Any step that fails
 * raises an exception naming the path, and the smart pointers release the file and colour map.
 */
#include "barcode/qt/gif_writer.h"

#include <gif_lib.h>

#include <memory>

#include "platform/rtl/exception.h"

namespace barcode {
namespace {

constexpr int kColourBits = 8;
constexpr int kColourCount = 1 << kColourBits;

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    EGifCloseFile(gif, &error);
  }
};
struct MapFreer {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

[[noreturn]] void Fail(const std::string& path, int error) {
  throw plat::Exception("Cannot write GIF file " + path + ": " + GifErrorString(error));
}

}  // namespace

void WriteGif(const QImage& image, const std::string& path) {
  const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(EGifOpenFileName(path.c_str(), false, &error));
  if (!gif) Fail(path, error);
  std::unique_ptr<ColorMapObject, MapFreer> map(GifMakeMapObject(kColourCount, nullptr));
  const QList<QRgb> table = indexed.colorTable();
  for (int i = 0; i < kColourCount; ++i) {
    // The map has 256 entries whatever the image uses; those past the end of its table become
    // black.
    const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
    map->Colors[i] = {static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)),
                      static_cast<GifByteType>(qBlue(c))};
  }
  GifFileType* out = gif.get();
  if (EGifPutScreenDesc(out, indexed.width(), indexed.height(), kColourBits, 0, map.get()) ==
          GIF_ERROR ||
      EGifPutImageDesc(out, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_ERROR) {
    Fail(path, out->Error);
  }
  for (int y = 0; y < indexed.height(); ++y) {
    auto* line = const_cast<GifPixelType*>(indexed.constScanLine(y));
    if (EGifPutLine(out, line, indexed.width()) == GIF_ERROR) Fail(path, out->Error);
  }
  // Closed by hand because the end of the file is written here and may fail, which GifCloser would
  // ignore. release() keeps the deleter from closing it a second time.
  const int close = EGifCloseFile(gif.release(), &error);
  if (close == GIF_ERROR) Fail(path, error);
}

}  // namespace barcode
