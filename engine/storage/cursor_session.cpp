#include "engine/storage/cursor_session.h"

#include <algorithm>

namespace rz {

void TRZBaseSession::StoreSequenceValue(TRZSessionNamedObjectSequenceValue value) {
  std::erase_if(sequence_values_, [&](const TRZSessionNamedObjectSequenceValue& held) {
    return held.object_id == value.object_id;
  });
  sequence_values_.push_back(std::move(value));
}

const TRZSessionNamedObjectSequenceValue* TRZBaseSession::FindSequenceValueById(
    int32_t object_id) const {
  auto it = std::find_if(sequence_values_.begin(), sequence_values_.end(),
                         [&](const auto& held) { return held.object_id == object_id; });
  return it == sequence_values_.end() ? nullptr : &*it;
}

}  // namespace rz
