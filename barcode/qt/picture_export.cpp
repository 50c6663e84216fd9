#include "barcode/qt/picture_export.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include "barcode/qt/barcode_painter.h"
#include "barcode/qt/emf_writer.h"
#include "barcode/qt/gif_writer.h"
#include "barcode/qt/metafile_recorder.h"
#include "barcode/qt/wmf_writer.h"
#include "platform/rtl/exception.h"

namespace barcode {
namespace {

QString UpperSuffix(const std::string& file_name) {
  return "." + QFileInfo(QString::fromStdString(file_name)).suffix().toUpper();
}

[[noreturn]] void CannotWrite(const std::string& file_name) {
  throw plat::Exception("Cannot write file " + file_name);
}

void SaveImage(TCustomEAN& control, const std::string& file_name, const char* format) {
  if (!BarCodePicture(control).save(QString::fromStdString(file_name), format)) {
    CannotWrite(file_name);
  }
}

void SaveMetafile(TCustomEAN& control, const std::string& file_name) {
  MetafileRecorder picture(control.width(), control.height());
  {
    QPainter painter(&picture);
    PaintBarCode(painter, QRect(0, 0, control.width(), control.height()), control);
  }
  const std::string bytes =
      UpperSuffix(file_name) == ".EMF" ? EncodeEmf(picture) : EncodeWmf(picture);
  QFile file(QString::fromStdString(file_name));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size()) ||
      !file.flush()) {
    CannotWrite(file_name);
  }
}

}  // namespace

QImage BarCodePicture(TCustomEAN& control) {
  QImage image(control.width(), control.height(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintBarCode(painter, image.rect(), control);
  return image;
}

void SaveBarCodeBitmap(TCustomEAN& control, const std::string& file_name) {
  SaveImage(control, file_name, "BMP");
}
void SaveBarCodeWmf(TCustomEAN& control, const std::string& file_name) {
  SaveMetafile(control, file_name);
}
void SaveBarCodeEmf(TCustomEAN& control, const std::string& file_name) {
  SaveMetafile(control, file_name);
}
void SaveBarCodeGif(TCustomEAN& control, const std::string& file_name) {
  WriteGif(BarCodePicture(control), file_name);
}
void SaveBarCodeJpeg(TCustomEAN& control, const std::string& file_name) {
  SaveImage(control, file_name, "JPG");
}

bool ExportBarCodePicture(TCustomEAN& control, const std::string& file_name) {
  const QString suffix = UpperSuffix(file_name);
  if (suffix == ".BMP") {
    SaveBarCodeBitmap(control, file_name);
  } else if (suffix == ".WMF" || suffix == ".EMF") {
    SaveMetafile(control, file_name);
  } else if (suffix == ".GIF") {
    SaveBarCodeGif(control, file_name);
  } else if (suffix == ".JPG") {
    SaveBarCodeJpeg(control, file_name);
  } else {
    return false;
  }
  return true;
}

}  // namespace barcode
