/*
 * Keeps a session's sequence values at one per object ID, and drops a cursor's record bitmap
 * whenever its key range changes.
 */
#include "engine/storage/cursor_session.h"

#include <algorithm>

#include "engine/storage/record_bitmap.h"

namespace rz {

void TRZBaseSession::StoreSequenceValue(TRZSessionNamedObjectSequenceValue value) {
  // Erasing before appending means the lookup can stop at its first match.
  std::erase_if(sequence_values_, [&](const TRZSessionNamedObjectSequenceValue& held) {
    return held.object_id == value.object_id;
  });
  sequence_values_.push_back(std::move(value));
}

const TRZSessionNamedObjectSequenceValue* TRZBaseSession::FindSequenceValueById(
    int32_t object_id) const {
  auto it = std::find_if(sequence_values_.begin(), sequence_values_.end(),
                         [&](const auto& held) { return held.object_id == object_id; });
  // Points into the vector, so it must not be kept across a later StoreSequenceValue.
  return it == sequence_values_.end() ? nullptr : &*it;
}

void TRZCursor::InvalidateBitmap() {
  if (bitmap_ != nullptr) bitmap_->Reset();
}

void TRZCursor::SetRange(const uint8_t* start_key, const uint8_t* end_key, bool start_exclusive,
                         bool end_exclusive, int32_t start_field_count, int32_t end_field_count) {
  range_ = {start_key, end_key, start_exclusive, end_exclusive, start_field_count, end_field_count};
  // Counts of a restricted cursor come from the bitmap, which still describes the former range.
  InvalidateBitmap();
}

void TRZCursor::CancelRange() {
  range_ = {};
  InvalidateBitmap();
}

}  // namespace rz
