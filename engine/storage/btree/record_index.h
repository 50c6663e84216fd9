#pragma once

// The index of a table's records, and its one implementation: a B-tree of
// index pages whose leaf entries map an index key to a record address.
//
// A UNIQUE or PRIMARY KEY index treats two NULLs as equal (NULL sorts first
// and equals NULL in keys), so it refuses a second record whose key is NULL
// in the same columns; DISTINCT and the key lookups rely on that order. A
// key with some but not all columns NULL is an ordinary key.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/schema/index_def.h"
#include "engine/schema/scan_condition_code.h"
#include "engine/storage/btree/btree_page.h"
#include "engine/storage/btree/key_path.h"
#include "engine/storage/btree/key_ref.h"
#include "engine/storage/cursor_session.h"
#include "engine/storage/record_manager.h"

namespace rz {

class TRZBaseIndexManager;
class TRZTableData;

// Where a record was last found in an index; a cursor reuses the path when
// index, address and stamp still match.
struct TRZIndexPositionCache {
  TRZKeyPath path;
  int32_t index_id = -1;
  int32_t page_no = 0;
  int32_t slot = 0;
  int32_t stamp = -1;
};

// The part of an index-scan condition an index reads: its code, a memory
// record holding the key values in the index's fields, and how many leading
// index columns those values give.
struct TRZIndexBound {
  TRZScanConditionCode code = TRZScanConditionCode::kNone;
  const uint8_t* key_buffer = nullptr;
  int32_t key_field_count = 0;
};

// What a record bitmap offers an index that thins it out by key.
class TRZIndexPositionSet {
 public:
  virtual ~TRZIndexPositionSet() = default;
  virtual bool IsIndexPositionIncluded(int32_t index_id, const TRZKeyPath& path) = 0;
  virtual void ExcludeIndexPosition(int32_t index_id, const TRZKeyPath& path) = 0;
};

// A range scan in progress.
struct TRZIndexScanState {
  bool forward = true;  // set at the first step
  bool started = false;
  bool has_end = false;
  TRZKeyPath end_path;
  TRZKeyPath current_path;
};

class TRZIndex {
 public:
  explicit TRZIndex(TRZBaseIndexManager& manager) : manager_(manager) {}
  virtual ~TRZIndex() = default;
  TRZIndex(const TRZIndex&) = delete;
  TRZIndex& operator=(const TRZIndex&) = delete;

  // Keeps a copy of the definition; the storage is built for every record
  // of the cursor's table (none without a cursor) and its root and its
  // order of cut texts (kCutByWholeValues) are recorded in def.
  virtual void CreateIndex(TRZCursor* cursor, TRZIndexDef& def);
  virtual void DropIndexStorage(int32_t session_id) = 0;
  // Removes every entry.
  virtual void EmptyIndex(int32_t session_id) = 0;
  // Replaces the copy of the definition and attaches to its storage.
  virtual void OpenIndex(const TRZIndexDef& def);
  virtual void RebuildIndex(TRZCursor& cursor) = 0;
  // Moves to the first, last, next or prior record in index order and
  // answers the request as a record manager does; 20053 in mode current.
  virtual void LocateRecord(int32_t session_id, RecordRequest& request, int32_t change_counter,
                            TRZIndexPositionCache* cache) = 0;
  // The path of the record's entry, found by its key and address.
  virtual bool FindRecordKeyPath(int32_t session_id, const TRZRecordAddress& address,
                                 TRZKeyPath& path, const uint8_t* record) = 0;
  // The order of two entries; 10384 / 10385 for a missing path.
  int32_t CompareKeyPaths(const TRZKeyPath* a, const TRZKeyPath* b) const;
  // 1-based position in index order; -1 when the record has no entry.
  virtual int64_t GetRecNoOfRecord(int32_t session_id, const TRZRecordAddress& address,
                                   const uint8_t* record) = 0;
  virtual TRZRecordAddress GetRecordByRecNo(int32_t session_id, int64_t rec_no) = 0;
  // Keeps, among the included positions, only the first of each run of
  // keys equal in their first key_columns columns (a DISTINCT read may use
  // an index with more columns than it is distinct over).
  virtual void FillRecordBitmap(int32_t session_id, TRZIndexPositionSet* bitmap,
                                int32_t key_columns) = 0;
  // The next entry within the bounds, its address on true. Without
  // from_start a state not yet started resumes after the record given by
  // address and record.
  virtual bool ScanNext(int32_t session_id, bool from_start, TRZIndexScanState* state,
                        TRZRecordAddress& address, uint8_t* record, const TRZIndexBound* end,
                        const TRZIndexBound* start, bool forward) = 0;
  virtual int32_t CompareRecordKeys(const uint8_t* record_a, const uint8_t* record_b,
                                    int32_t column_count) = 0;
  // -1 for a lower bound (codes 3 and 5), 1 for an upper bound (2 and 4).
  static int32_t GetScanConditionDirection(const TRZIndexBound& condition);
  virtual int64_t EstimateRangeRecordCount(int32_t session_id, const TRZIndexBound& a,
                                           const TRZIndexBound& b, int64_t total) = 0;
  // False when the index is unique or primary and holds the record's key.
  virtual bool CanInsertKey(int32_t session_id, const uint8_t* record) = 0;
  // True when the key did not change, else CanInsertKey for the new record.
  virtual bool CheckUniqueKeyChange(int32_t session_id, const uint8_t* old_record,
                                    const uint8_t* new_record) = 0;
  // Entry of the cursor's record buffer at its current address.
  virtual void InsertRecordKey(TRZCursor& cursor) = 0;
  virtual void DeleteRecordKey(TRZCursor& cursor) = 0;
  // Re-keys the entry from the old record buffer to the record buffer.
  virtual void UpdateRecordKey(TRZCursor& cursor) = 0;
  virtual int32_t GetMaxEntriesPerPage() = 0;
  virtual TRZRecordAddress GetRecordAtKeyPath(int32_t session_id, const TRZKeyPath& path) = 0;

  TRZIndexDef& IndexDef() { return def_; }
  const TRZIndexDef& IndexDef() const { return def_; }
  TRZBaseIndexManager& Manager() const { return manager_; }

 private:
  TRZIndexDef def_;
  TRZBaseIndexManager& manager_;
};

class TRZBTreeRecordIndex : public TRZIndex {
 public:
  using TRZIndex::TRZIndex;

  // Raises 20026 for a key so large that a page holds fewer than three
  // entries.
  void CreateIndex(TRZCursor* cursor, TRZIndexDef& def) override;
  void DropIndexStorage(int32_t session_id) override;
  void EmptyIndex(int32_t session_id) override;
  void OpenIndex(const TRZIndexDef& def) override;
  void RebuildIndex(TRZCursor& cursor) override;
  void LocateRecord(int32_t session_id, RecordRequest& request, int32_t change_counter,
                    TRZIndexPositionCache* cache) override;
  bool FindRecordKeyPath(int32_t session_id, const TRZRecordAddress& address, TRZKeyPath& path,
                         const uint8_t* record) override;
  int64_t GetRecNoOfRecord(int32_t session_id, const TRZRecordAddress& address,
                           const uint8_t* record) override;
  TRZRecordAddress GetRecordByRecNo(int32_t session_id, int64_t rec_no) override;
  void FillRecordBitmap(int32_t session_id, TRZIndexPositionSet* bitmap,
                        int32_t key_columns) override;
  bool ScanNext(int32_t session_id, bool from_start, TRZIndexScanState* state,
                TRZRecordAddress& address, uint8_t* record, const TRZIndexBound* end,
                const TRZIndexBound* start, bool forward) override;
  int32_t CompareRecordKeys(const uint8_t* record_a, const uint8_t* record_b,
                            int32_t column_count) override;
  int64_t EstimateRangeRecordCount(int32_t session_id, const TRZIndexBound& a,
                                   const TRZIndexBound& b, int64_t total) override;
  bool CanInsertKey(int32_t session_id, const uint8_t* record) override;
  bool CheckUniqueKeyChange(int32_t session_id, const uint8_t* old_record,
                            const uint8_t* new_record) override;
  void InsertRecordKey(TRZCursor& cursor) override;
  void DeleteRecordKey(TRZCursor& cursor) override;
  void UpdateRecordKey(TRZCursor& cursor) override;
  int32_t GetMaxEntriesPerPage() override;
  TRZRecordAddress GetRecordAtKeyPath(int32_t session_id, const TRZKeyPath& path) override;

  // Raises the first violation of the tree's order and links.
  void CheckIntegrity(int32_t session_id);
  // Path steps; false (path unchanged) at either end of the index.
  bool Next(int32_t session_id, TRZKeyPath& path);
  bool Prior(int32_t session_id, TRZKeyPath& path);
  // Fill the path with the first (last) entry; false for an empty index.
  bool GoFirst(int32_t session_id, TRZKeyPath& path);
  bool GoLast(int32_t session_id, TRZKeyPath& path);
  // Every leaf in key order along the leaves' links, a link that goes in
  // circles raising 20032; visit answers whether the walk goes on. False
  // for an empty index.
  bool WalkLeaves(int32_t session_id, const std::function<bool(const TRZBTreePage&)>& visit);
  TRZRecordKeyRef& KeyRef() { return key_ref_; }
  TRZPageManager& Store() const;

 private:
  // The root page, loaded for the session; raises code for an index
  // without storage.
  void LoadRoot(TRZBTreePage& root, int32_t session_id, int32_t code);
  void InitKeyRef();
  // The record address of the path's entry; 20068 for an empty path.
  TRZRecordAddress AddressAt(int32_t session_id, const TRZKeyPath& path);
  // The first (or last) entry meeting the bound over compared_columns
  // leading columns.
  bool FindBound(int32_t session_id, const TRZIndexBound& bound, bool first, TRZKeyPath& path,
                 int32_t compared_columns);
  bool Step(int32_t session_id, TRZKeyPath& path, bool forward);
  // Leaves of a tree are never more than the store's pages; a longer walk
  // goes in circles. The count the store knows bounds the walk first: the
  // file is asked (on a shared file under its header lock, which other
  // processes' commits hold) only once a walk passes it, and not for every
  // leaf, so that a record's number within a span of reads is counted
  // under the span's read lock alone.
  void CheckLeafWalk(int64_t& steps, int64_t& bound, int32_t page_no);
  TRZTableData& Table() const;

  TRZRecordKeyRef key_ref_;
  // The two full keys CompareRecordKeys builds, kept for the next call: a
  // range walk compares every record it meets. The table's lock serialises
  // the calls.
  EngineBlock compared_a_;
  EngineBlock compared_b_;
  int32_t compared_size_ = 0;
};

}  // namespace rz
