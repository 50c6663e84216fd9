/*
 * Implements the leaf level of the B-tree, where each entry is a key with its row reference, kept
 * in sorted order. Lookups turn a search into an entry index and push page number, index and entry
 * count on the path. Inserts and deletes change the page first and then split or merge it when its
 * fill leaves the limits.
 */
#include <cstring>

#include "engine/base/rz_exception.h"
#include "engine/storage/btree/btree_page.h"

namespace rz {

using Code = TRZScanConditionCode;

int32_t TRZBTreeLeafController::CompareEntryAddress(bool /*resolve*/, int32_t /*session_id*/,
                                                    int32_t index, const uint8_t* address,
                                                    const uint8_t* /*key*/) {
  return TRZBTreeKeyRef::CompareRefs(address, page_.RefAt(index), page_.KeyRef().ReferenceSize());
}

void TRZBTreeLeafController::InsertEntry(int32_t session_id, const uint8_t* key, TRZKeyPath& path,
                                         const uint8_t* reference) {
  // The reference takes part in the search, so entries with equal keys get a definite place among
  // each other.
  const int32_t position = Search(true, session_id, TRZSearchMode::kAny, 0, reference, key).index;
  InsertAt(position, key, reference);
  // Tested after the insertion, so the page holds the extra entry when Split divides it.
  if (page_.Overfull()) {
    Split(session_id, path);
    return;
  }
  page_.SetDirty(true);
  path.Push(page_.GetPageNumber(), position, page_.Count());
}

bool TRZBTreeLeafController::DeleteEntry(int32_t session_id, const uint8_t* key, TRZKeyPath& path,
                                         const uint8_t* reference) {
  const int32_t index = FindEntryIndex(session_id, key, reference);
  // Nothing has been changed yet, so a missing entry leaves page and path as they were.
  if (index < 0) return false;
  DeleteAt(index);
  // Dirty before a merge may remove the page: a changed page left clean
  // would stay changed in the shared cache when the session rolls back.
  page_.SetDirty(true);
  if (page_.Underfull()) TryMerge(session_id, path);
  return true;
}

void TRZBTreeLeafController::FreeSubtree(int32_t session_id, bool keep_root, int32_t /*depth*/) {
  // A kept root stays allocated; its entries are not cleared here.
  if (page_.IsRoot() && keep_root) return;
  page_.Store().RemovePage(session_id, page_.GetPageNumber());
}

void TRZBTreeLeafController::CheckIntegrity(int32_t /*session_id*/, TRZKeyPath& /*path*/) {
  TRZBTreeKeyRef& key_ref = page_.KeyRef();
  const bool prefix = key_ref.HasPrefixColumns();
  for (int32_t i = 0; i + 1 < page_.Count(); ++i) {
    const int32_t c = key_ref.CompareKeys(page_.KeyAt(i), page_.KeyAt(i + 1), page_.RefAt(i + 1),
                                          nullptr, kNoSessionId, false);
    const int32_t d =
        TRZBTreeKeyRef::CompareRefs(page_.RefAt(i), page_.RefAt(i + 1), key_ref.ReferenceSize());
    // Neighbours with equal keys must have rising references, except in an index with prefix
    // columns, where equal keys pass in any reference order. Keys 5, 7, 6 fail with EntryNo=1, the
    // left entry of the bad pair.
    if (c > 0 || (!prefix && c == 0 && d >= 0)) {
      throw ERZException::CreateFmt(20028, "Index integrity violated. PageNo=%d EntryNo=%d",
                                    page_.GetPageNumber(), i);
    }
  }
}

bool TRZBTreeLeafController::FindEntry(int32_t session_id, const uint8_t* key, TRZKeyPath& path,
                                       const uint8_t* reference) {
  const int32_t index = FindEntryIndex(session_id, key, reference);
  if (index < 0) return false;
  path.Push(page_.GetPageNumber(), index, page_.Count());
  return true;
}

bool TRZBTreeLeafController::GoFirst(int32_t /*session_id*/, TRZKeyPath& path) {
  if (page_.Count() == 0) return false;
  path.Push(page_.GetPageNumber(), 0, page_.Count());
  return true;
}

bool TRZBTreeLeafController::GoLast(int32_t /*session_id*/, TRZKeyPath& path) {
  if (page_.Count() == 0) return false;
  path.Push(page_.GetPageNumber(), page_.Count() - 1, page_.Count());
  return true;
}

// Returns the first or last entry index that meets the condition, or -1 if none does. A search
// without a match gives the position where the key would go, which the cases below build on. Their
// examples use a page with keys 10, 20, 20, 30.
int32_t TRZBTreeLeafController::ConditionEntry(int32_t session_id, bool first, Code code,
                                               const uint8_t* key) {
  const int32_t count = page_.Count();
  auto search = [&](TRZSearchMode mode) { return Search(true, session_id, mode, 0, nullptr, key); };
  switch (code) {
    case Code::kNone:
      return first ? 0 : count - 1;
    case Code::kEqual: {
      // Key 20 gives 1 for first and 2 for last; key 25 gives -1.
      TRZSearchResult r = search(first ? TRZSearchMode::kFirst : TRZSearchMode::kLast);
      return r.Found() ? r.index : -1;
    }
    case Code::kLess: {
      // Entries below the first match qualify: key 20 gives position 1, so the last one is 0. Key
      // 10 gives position 0 and thus -1.
      const int32_t p = search(TRZSearchMode::kFirst).index;
      if (p - 1 < 0) return -1;
      return first ? 0 : p - 1;
    }
    case Code::kGreater: {
      TRZSearchResult r = search(TRZSearchMode::kLast);
      // A match is stepped over, an insert position is not: keys 20 and 25 both give 3, while key
      // 30 gives 4, past the end.
      const int32_t p = r.index + (r.Found() ? 1 : 0);
      if (p >= count) return -1;
      return first ? p : count - 1;
    }
    case Code::kLessOrEqual: {
      TRZSearchResult r = search(first ? TRZSearchMode::kFirst : TRZSearchMode::kLast);
      // Without a match the entry before the insert position is the last to qualify: key 25 gives
      // 3 - 1 = 2, and key 5 gives -1.
      const int32_t p = r.index - (r.Found() ? 0 : 1);
      if (p < 0) return -1;
      return first ? 0 : p;
    }
    case Code::kGreaterOrEqual: {
      // For the last entry any match will do, because the position only has to show that something
      // qualifies.
      const int32_t p = search(first ? TRZSearchMode::kFirst : TRZSearchMode::kAny).index;
      if (p >= count) return -1;
      return first ? p : count - 1;
    }
  }
  return -1;
}

bool TRZBTreeLeafController::FindByCondition(int32_t session_id, bool first, TRZKeyPath& path,
                                             Code code, const uint8_t* key) {
  // Needed before ConditionEntry, whose kNone case would give index 0 even on an empty page.
  if (page_.Count() == 0) return false;
  const int32_t index = ConditionEntry(session_id, first, code, key);
  if (index < 0) return false;
  path.Push(page_.GetPageNumber(), index, page_.Count());
  return true;
}

// Either output may be null and is then skipped; the others need room for a full key or reference.
// The empty check comes first because callers asking for the last entry pass -1 on an empty page.
void TRZBTreeLeafController::CopyEntry(int32_t index, uint8_t* key, uint8_t* reference) {
  if (page_.Count() == 0) throw ERZException(20025, "Index error: page is empty");
  if (key != nullptr) std::memcpy(key, page_.KeyAt(index), page_.KeySize());
  if (reference != nullptr) {
    std::memcpy(reference, page_.RefAt(index), page_.KeyRef().ReferenceSize());
  }
}

void TRZBTreeLeafController::GetFirstKey(int32_t /*session_id*/, uint8_t* key) {
  CopyEntry(0, key, nullptr);
}

void TRZBTreeLeafController::GetLastKey(int32_t /*session_id*/, uint8_t* key) {
  CopyEntry(page_.Count() - 1, key, nullptr);
}

void TRZBTreeLeafController::GetFirstEntry(int32_t /*session_id*/, uint8_t* key,
                                           uint8_t* reference) {
  CopyEntry(0, key, reference);
}

void TRZBTreeLeafController::GetLastEntry(int32_t /*session_id*/, uint8_t* key,
                                          uint8_t* reference) {
  CopyEntry(page_.Count() - 1, key, reference);
}

}  // namespace rz
