#pragma once

// The page-number trees of a disk table: B-trees of index pages whose leaf
// entries map a page number (int32 key, compared signed) to a 16-bit value.
// The record-page tree counts the records on each record page; the
// BLOB-page tree counts the bytes the items of each shared BLOB page use.
// An entry lives while its value is above 0, so the tree lists exactly the
// pages that hold something. The root page number is kept by the owner in
// the table's metadata.

#include <cstdint>

#include "engine/storage/btree/btree_page.h"
#include "engine/storage/btree/key_path.h"
#include "engine/storage/btree/key_ref.h"
#include "engine/storage/page_manager.h"
#include "platform/rtl/stream.h"

namespace rz {

class TRZBTreePageIndex {
 public:
  explicit TRZBTreePageIndex(TRZPageManager& store) : store_(store) {}
  virtual ~TRZBTreePageIndex() = default;
  TRZBTreePageIndex(const TRZBTreePageIndex&) = delete;
  TRZBTreePageIndex& operator=(const TRZBTreePageIndex&) = delete;

  // Whether a page whose value is value takes amount more.
  virtual bool HasRoom(uint16_t value, int32_t amount) const = 0;

  // A new empty root for the session.
  void CreateStorage(int32_t session_id);
  // Frees every page of the tree; the root becomes -1.
  void DropStorage(int32_t session_id);
  // Frees every page but the root, which is emptied.
  void EmptyStorage(int32_t session_id);
  void SetRoot(int32_t page_no) { root_ = page_no; }
  int32_t Root() const { return root_; }
  // The root page number as an int32 in the table's metadata; loading
  // raises 20164 on a short stream.
  void SaveRoot(plat::TStream& stream) const;
  void LoadRoot(plat::TStream& stream);

  // The path of the first (last) entry; false for an empty tree. Without a
  // root: 20115 (20116).
  bool GoFirst(int32_t session_id, TRZKeyPath& path);
  bool GoLast(int32_t session_id, TRZKeyPath& path);
  // One entry on; false (path unchanged) at the end. 20099 / 20101 for an
  // empty path, 20100 / 20102 for a missing link.
  bool Next(int32_t session_id, TRZKeyPath& path);
  bool Prior(int32_t session_id, TRZKeyPath& path);
  // The path of the page's entry; false when it has none. 20117 without a
  // root.
  bool FindPage(int32_t session_id, int32_t page_no, TRZKeyPath& path);
  // The value and page of the path's entry (20107, 20108, 20103 for an
  // empty path); SetValue marks the leaf dirty.
  uint16_t GetValue(int32_t session_id, const TRZKeyPath& path);
  void SetValue(int32_t session_id, const TRZKeyPath& path, uint16_t value);
  int32_t GetPageAtPath(int32_t session_id, const TRZKeyPath& path);

  // A page with room for amount among the entries of the last and the
  // first leaf; false when the caller should take a new page. found, when
  // given, is left at the page's entry.
  bool FindPageWithRoom(int32_t session_id, int32_t amount, int32_t& page_no,
                        TRZKeyPath* found = nullptr);
  // Adds amount to the page's value, entering the page when absent. 20118
  // without a root, 20106 when the page has no room. at, a path
  // FindPageWithRoom left at the page's entry with the tree unchanged since,
  // spares the search.
  void AddAmount(int32_t session_id, int32_t amount, int32_t page_no,
                 const TRZKeyPath* at = nullptr);
  // Takes amount from the page's value and drops the entry at 0. 20110
  // without a root, 20111 for a page not in the tree, 20112 for a value of
  // 0, 20028 when amount exceeds the value (a damaged tree).
  void SubtractAmount(int32_t session_id, int32_t amount, int32_t page_no);

 protected:
  TRZPageManager& Store() const { return store_; }
  // The most steps a walk over the entries may take: as many as the store
  // has pages. Read once per walk, since reading the page count may take
  // the file's lock.
  int64_t WalkLimit() const;
  // Raises when a walk has taken more steps than its limit: the links go in
  // circles.
  static void CheckWalk(int64_t& steps, int64_t limit, int32_t code);
  // The sum of the values of the first `count` entries of the path's leaf
  // (20107 for an empty path or more entries than the leaf holds).
  int64_t LeafSum(int32_t session_id, const TRZKeyPath& path, int32_t count);

 private:
  void LoadRootPage(TRZBTreePage& root, int32_t session_id, int32_t code);
  bool Step(int32_t session_id, TRZKeyPath& path, bool forward);
  // The leaf entry of the path's last step, loaded into leaf.
  uint8_t* EntryAt(TRZBTreePage& leaf, int32_t session_id, const TRZKeyPath& path, int32_t code);
  // Checks the entries of one leaf from the path's entry on, stepping back
  // (or forward); the answer in page_no.
  bool SearchLeaf(int32_t session_id, TRZKeyPath& path, int32_t checks, bool forward,
                  int32_t amount, int32_t& page_no);

  int32_t root_ = -1;
  TRZPageKeyRef key_ref_;
  TRZPageManager& store_;
};

// The record pages of a table with their record counts.
class TRZBTreeRecordPageIndex : public TRZBTreePageIndex {
 public:
  using TRZBTreePageIndex::TRZBTreePageIndex;

  bool HasRoom(uint16_t value, int32_t /*amount*/) const override {
    return value < records_per_page_;
  }
  void SetRecordsPerPage(int32_t n) { records_per_page_ = n; }
  int32_t RecordsPerPage() const { return records_per_page_; }

  bool FindPageWithFreeSlot(int32_t session_id, int32_t& page_no, TRZKeyPath* found = nullptr) {
    return FindPageWithRoom(session_id, 1, page_no, found);
  }
  void AddRecord(int32_t session_id, int32_t page_no, const TRZKeyPath* at = nullptr) {
    AddAmount(session_id, 1, page_no, at);
  }
  void RemoveRecord(int32_t session_id, int32_t page_no) { SubtractAmount(session_id, 1, page_no); }
  bool FirstPage(int32_t session_id, int32_t& page_no);
  bool LastPage(int32_t session_id, int32_t& page_no);
  // The page after (before) page_no, which must be in the tree (20104 /
  // 20105); false at the end.
  bool NextPage(int32_t session_id, int32_t page_no, int32_t& next);
  bool PriorPage(int32_t session_id, int32_t page_no, int32_t& prior);
  // NextPage or PriorPage for a walk from page to page: `at` is left on the
  // neighbour's entry, and when it still stands on page_no's entry (left
  // there by the walk's last step, the tree unchanged since) it is moved
  // on instead of searched for again. An empty `at` is searched for.
  bool StepPage(int32_t session_id, int32_t page_no, bool forward, TRZKeyPath& at,
                int32_t& neighbour);
  // The page of the 0-based rec_no-th record in page order and its index
  // among the page's records; 20113 past the last record.
  void PageOfRecNo(int32_t session_id, int64_t rec_no, int32_t& page_no, int32_t& index);
  // The records on the pages before page_no plus index; 20114 for a page
  // not in the tree.
  int64_t RecNoOfPage(int32_t session_id, int32_t page_no, int32_t index);

 private:
  bool EdgePage(int32_t session_id, bool first, int32_t& page_no);

  int32_t records_per_page_ = 0;
};

// The shared BLOB pages of a table with the bytes their items use.
class TRZBTreeBlobPageIndex : public TRZBTreePageIndex {
 public:
  using TRZBTreePageIndex::TRZBTreePageIndex;
  bool HasRoom(uint16_t value, int32_t amount) const override {
    return value + amount < Store().DataSize() - 2;
  }
};

}  // namespace rz
