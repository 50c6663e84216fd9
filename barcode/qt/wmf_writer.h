#pragma once

#include <string>

#include "barcode/qt/metafile_recorder.h"

namespace barcode {

// The picture as a placeable Windows metafile: one logical unit a pixel,
// 96 to the inch, texts in code page 874 with their turn as escapement.
std::string EncodeWmf(const MetafileRecorder& picture);

}  // namespace barcode
