/*
 * Measures a stream through its own virtual Seek.
 */
#include "platform/rtl/stream.h"

namespace plat {

int64_t TStream::GetSize() {
  // Saved first, since seeking to the end loses it.
  int64_t position = Seek(0, SeekOrigin::kCurrent);
  int64_t size = Seek(0, SeekOrigin::kEnd);
  Seek(position, SeekOrigin::kBeginning);
  return size;
}

}  // namespace plat
