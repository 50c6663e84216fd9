#pragma once

#include <QImage>
#include <string>

#include "barcode/qt/ean_control.h"

namespace barcode {

// Each writes the control's symbol at the control's own size (painted with
// PaintBarCode into (0, 0, Width, Height)) to `file_name`, and raises
// plat::Exception when the file cannot be written. An empty name is asked
// for in the save dialog; a cancelled dialog writes nothing.
void SaveBarCodeBitmap(TCustomEAN& control, const std::string& file_name);
// Both write a Windows metafile: enhanced exactly when the extension is
// ".emf" in any case, placeable otherwise.
void SaveBarCodeWmf(TCustomEAN& control, const std::string& file_name);
void SaveBarCodeEmf(TCustomEAN& control, const std::string& file_name);
void SaveBarCodeGif(TCustomEAN& control, const std::string& file_name);
void SaveBarCodeJpeg(TCustomEAN& control, const std::string& file_name);

// Chooses the writer by the extension (".bmp", ".wmf", ".emf", ".gif",
// ".jpg", in any case); any other extension, or a cancelled save dialog,
// writes nothing and gives false.
bool ExportBarCodePicture(TCustomEAN& control, const std::string& file_name);

// The control's symbol on a white picture of the control's size.
QImage BarCodePicture(TCustomEAN& control);

}  // namespace barcode
