/*
 * Saves a bar code control's symbol as a bitmap, GIF, JPEG or Windows metafile. The pixel formats
 * go through BarCodePicture, which paints into an image; metafiles are painted into a recorder and
 * then encoded to bytes. The SaveBarCode functions fix the writer beforehand and share SaveAs,
 * while ExportBarCodePicture picks it from the extension. Both routes settle the file name first,
 * so a cancelled dialog paints nothing.
 */
#include "barcode/qt/picture_export.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include "barcode/qt/barcode_painter.h"
#include "barcode/qt/emf_writer.h"
#include "barcode/qt/gif_writer.h"
#include "barcode/qt/metafile_recorder.h"
#include "barcode/qt/wmf_writer.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/exception.h"

namespace barcode {
namespace {

// Only the last suffix counts: "a.b.gif" gives ".GIF". A name without one, or an empty name, gives
// "." alone, which matches no known extension.
QString UpperSuffix(const std::string& file_name) {
  return "." + QFileInfo(QString::fromStdString(file_name)).suffix().toUpper();
}

[[noreturn]] void CannotWrite(const std::string& file_name) {
  throw plat::Exception("Cannot write file " + file_name);
}

// The format is named outright, so a file name with another extension still gets the caller's
// format.
void SaveImage(TCustomEAN& control, const std::string& file_name, const char* format) {
  if (!BarCodePicture(control).save(QString::fromStdString(file_name), format)) {
    CannotWrite(file_name);
  }
}

void SaveMetafile(TCustomEAN& control, const std::string& file_name) {
  MetafileRecorder picture(control.width(), control.height());
  {
    // The painter must end, at the closing brace, before the recording is encoded.
    QPainter painter(&picture);
    PaintBarCode(painter, QRect(0, 0, control.width(), control.height()), control);
  }
  const std::string bytes =
      UpperSuffix(file_name) == ".EMF" ? EncodeEmf(picture) : EncodeWmf(picture);
  QFile file(QString::fromStdString(file_name));
  // QFile buffers what it is given, so a full disk may show only at the flush; a failed open, a
  // short write and a failed flush all raise the same exception.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size()) ||
      !file.flush()) {
    CannotWrite(file_name);
  }
}

using PictureWriter = void (*)(TCustomEAN& control, const std::string& file_name);

// An empty name is asked for in the save dialog, which confirms overwriting
// an existing file; a cancelled dialog gives an empty name.
std::string ChosenFileName(const std::string& file_name, const char* filter,
                           const char* default_ext) {
  if (!file_name.empty()) return file_name;
  plat::TSaveDialog dialog{"", filter, default_ext, "", true};
  return plat::Dialogs().SaveDialog(dialog) ? dialog.file_name : std::string();
}

void SaveAs(TCustomEAN& control, const std::string& file_name, const char* filter,
            const char* default_ext, PictureWriter write) {
  const std::string chosen = ChosenFileName(file_name, filter, default_ext);
  // A cancelled dialog returns quietly, so the caller cannot tell it from a finished save.
  if (!chosen.empty()) write(control, chosen);
}

void WriteBitmap(TCustomEAN& control, const std::string& file_name) {
  SaveImage(control, file_name, "BMP");
}
void WriteGifFile(TCustomEAN& control, const std::string& file_name) {
  WriteGif(BarCodePicture(control), file_name);
}
void WriteJpeg(TCustomEAN& control, const std::string& file_name) {
  SaveImage(control, file_name, "JPG");
}

}  // namespace

QImage BarCodePicture(TCustomEAN& control) {
  QImage image(control.width(), control.height(), QImage::Format_RGB32);
  // A new QImage holds undefined pixels, and the painter need not cover them all.
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintBarCode(painter, image.rect(), control);
  return image;
}

void SaveBarCodeBitmap(TCustomEAN& control, const std::string& file_name) {
  SaveAs(control, file_name, "Bitmap file|*.bmp", "bmp", WriteBitmap);
}
void SaveBarCodeWmf(TCustomEAN& control, const std::string& file_name) {
  SaveAs(control, file_name, "Windows metafile|*.wmf", "wmf", SaveMetafile);
}
void SaveBarCodeEmf(TCustomEAN& control, const std::string& file_name) {
  SaveAs(control, file_name, "Enhanced metafile|*.emf", "emf", SaveMetafile);
}
void SaveBarCodeGif(TCustomEAN& control, const std::string& file_name) {
  SaveAs(control, file_name, "GIF file|*.gif", "gif", WriteGifFile);
}
void SaveBarCodeJpeg(TCustomEAN& control, const std::string& file_name) {
  SaveAs(control, file_name, "JPEG file|*.jpg", "jpg", WriteJpeg);
}

bool ExportBarCodePicture(TCustomEAN& control, const std::string& file_name) {
  const std::string chosen = ChosenFileName(
      file_name, "Bitmap file|*.bmp|Windows metafile|*.wmf|Enhanced metafile|*.emf|GIF file|*.gif|",
      "bmp");
  // After a cancelled dialog the suffix is ".", so the chain falls through to false. The
  // comparison is exact: ".jpeg" is not taken for ".jpg".
  const QString suffix = UpperSuffix(chosen);
  if (suffix == ".BMP") {
    WriteBitmap(control, chosen);
  } else if (suffix == ".WMF" || suffix == ".EMF") {
    SaveMetafile(control, chosen);
  } else if (suffix == ".GIF") {
    WriteGifFile(control, chosen);
  } else if (suffix == ".JPG") {
    WriteJpeg(control, chosen);
  } else {
    return false;
  }
  return true;
}

}  // namespace barcode
