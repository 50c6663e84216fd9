#pragma once

#include <cstdint>

namespace rz {

// Where a record was last found in an index, so positioning the same
// record again in the same index spares a descent of the B-tree. The key
// path is the B-tree's own type, supplied by the storage layer that keeps
// it (this layer lies below storage); the stamp is chosen by the caller of
// the positioning, so a change it knows of makes the cache miss.
template <typename KeyPath>
class TRZIndexPositionCacheOf {
 public:
  // The cached path when it belongs to this index, record address and
  // stamp; null otherwise.
  const KeyPath* Find(int32_t index_id, int32_t page_no, int32_t slot, int32_t stamp) const {
    const bool hit = index_id_ != -1 && index_id == index_id_ && page_no == page_no_ &&
                     slot == slot_ && stamp == stamp_;
    return hit ? &key_path_ : nullptr;
  }
  // After a successful positioning.
  void Store(const KeyPath& key_path, int32_t index_id, int32_t page_no, int32_t slot,
             int32_t stamp) {
    key_path_.Assign(key_path);
    index_id_ = index_id;
    page_no_ = page_no;
    slot_ = slot;
    stamp_ = stamp;
  }

 private:
  KeyPath key_path_;
  int32_t index_id_ = -1;
  int32_t page_no_ = 0;
  int32_t slot_ = 0;
  int32_t stamp_ = -1;
};

}  // namespace rz
