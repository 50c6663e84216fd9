#pragma once

#include <string>

#include "barcode/qt/metafile_recorder.h"

namespace barcode {

// The picture as an enhanced metafile: one logical unit a pixel, 96 to the
// inch, UTF-16 texts with their turn as escapement.
std::string EncodeEmf(const MetafileRecorder& picture);

}  // namespace barcode
