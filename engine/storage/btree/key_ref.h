#pragma once

// Index keys and how they compare.
//
// A key is one slot per column, each a NULL flag byte (1 NULL, 0 value) and
// the value bytes. A full key holds whole field values; an index key, the
// form stored in B-tree entries, holds at most the column's maximum length
// of a longer field (a prefix column) followed by two zero bytes.
//
// Where either of two prefixes may have been cut, a text column is ordered
// by what the prefixes tell of every value that begins with them (their
// primary weights: a cut's later levels, a letter's case or a tone mark,
// can be outweighed by the letters cut off), and where they cannot tell,
// by the full values read from the records (the remaining columns
// included). That is the full values' own order, the one conditions and
// sorts use, so a range along the index holds exactly the values it
// should. Indexes of earlier files (index kind kCutByPrefixOrder) were
// built ordering a cut text by its prefix's own collation order and keep
// that order until they are built again (a compaction builds every index
// anew). Either is a strict weak order, and the B-tree keeps its leaves
// in it.
// A comparison that may not read records stops at such a tie and reports
// the keys equal, so it never contradicts the full order: inner nodes route
// by it and leave the tie to the leaves. Comparisons never write into a
// key: keys are compared where they lie, inside cached pages other readers
// may be using.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/storage/record_manager.h"
#include "engine/values/data_types.h"
#include "engine/values/value_buffer.h"

namespace rz {

class TRZIndexDef;
class TRZTableData;

// The reference bytes after a key in a leaf entry of a record index.
inline constexpr uint16_t kRecordAddressSize = 6;
void StoreRecordAddress(const TRZRecordAddress& address, uint8_t* bytes);
TRZRecordAddress LoadRecordAddress(const uint8_t* bytes);
// A zero-filled key (or record) buffer from EngineMemoryManager, given back
// when it goes out of scope.
EngineBlock NewKeyBuffer(int32_t size);

struct TRZKeyColumn {
  int32_t index_key_offset = 0;
  int32_t full_key_offset = 0;
  int32_t field_offset = 0;
  int32_t field_no = 0;
  int32_t index_slot_size = 0;
  int32_t full_slot_size = 0;
  int32_t tail = 0;  // 2 for a prefix column
  BaseFieldType base_type = BaseFieldType::kNone;
  bool descending = false;
  bool case_insensitive = false;
};

// Whether an index key's slot holds the column's whole value: NULL, a
// column stored whole, or a prefix shorter than the prefix length.
bool HoldsWholeValue(const uint8_t* slot, const TRZKeyColumn& column);

class TRZBTreeKeyRef {
 public:
  virtual ~TRZBTreeKeyRef() = default;

  // The sign of a - b. The addresses are the reference bytes of the entries
  // the keys belong to, null when unknown; resolve (with b's address) lets a
  // tie on cut prefixes be settled by the full values, else it gives 0.
  virtual int32_t CompareKeys(const uint8_t* key_a, const uint8_t* key_b, const uint8_t* address_b,
                              const uint8_t* address_a, int32_t session_id, bool resolve) = 0;
  virtual int32_t CompareFullKeys(const uint8_t* key_a, const uint8_t* key_b) = 0;
  // Record addresses (size 6) by signed page, then unsigned slot; other
  // sizes byte by byte, unsigned.
  static int32_t CompareRefs(const uint8_t* a, const uint8_t* b, int32_t size);

  int32_t KeySize() const { return key_size_; }
  int32_t FullKeySize() const { return full_key_size_; }
  uint16_t ReferenceSize() const { return reference_size_; }
  void SetReferenceSize(uint16_t size) { reference_size_ = size; }
  int32_t ComparedColumns() const { return compared_columns_; }
  void SetComparedColumns(int32_t count) { compared_columns_ = count; }
  int32_t ColumnCount() const { return static_cast<int32_t>(columns_.size()); }
  const TRZKeyColumn& Column(int32_t i) const { return columns_[i]; }
  // Whether some column is stored as a prefix, so that index keys alone
  // cannot always be ordered.
  bool HasPrefixColumns() const { return key_size_ != full_key_size_; }

 protected:
  int32_t key_size_ = 0;
  int32_t full_key_size_ = 0;
  uint16_t reference_size_ = 0;
  int32_t compared_columns_ = 0;
  std::vector<TRZKeyColumn> columns_;
};

// The keys of a table's record index, built from memory records.
class TRZRecordKeyRef : public TRZBTreeKeyRef {
 public:
  // The columns of the index. Raises 20044 or 20045 ("Pointer is nil")
  // when the table has no field definitions, 20043 for a column naming no
  // field.
  void InitFromIndexDef(const TRZIndexDef& def, TRZTableData& table);

  // Writes every column's slot and makes the record the current one, whose
  // full values settle ties on cut prefixes of this key. Given the record's
  // address, they also stand for the entry stored at that address: an
  // update writes the record before it moves the record's old key, so the
  // record store no longer holds the values that key was made of.
  void BuildIndexKey(const uint8_t* record, uint8_t* key,
                     const TRZRecordAddress* address = nullptr);
  void BuildFullKey(const uint8_t* record, uint8_t* key) const;
  // Reads the record through the table's record manager; 20170 when it
  // cannot.
  void ReadFullKey(const TRZRecordAddress& address, uint8_t* key, int32_t session_id) const;

  int32_t CompareKeys(const uint8_t* key_a, const uint8_t* key_b, const uint8_t* address_b,
                      const uint8_t* address_a, int32_t session_id, bool resolve) override;
  int32_t CompareFullKeys(const uint8_t* key_a, const uint8_t* key_b) override;

  const uint8_t* CurrentRecord() const { return current_record_; }

 private:
  void BuildKey(const uint8_t* record, uint8_t* key, bool full) const;
  // The order of two prefix slots either of which may be cut, both values
  // not NULL: what the prefixes alone tell of the full values, 0 when
  // nothing.
  static int32_t CompareCut(const uint8_t* a, const uint8_t* b, const TRZKeyColumn& column);
  // Compares the full values of two keys whose prefixes tie.
  int32_t CompareResolved(const uint8_t* address_b, const uint8_t* address_a, int32_t session_id);

  // The full values of the entry at the address: the current record's
  // when the address is the current one's, else the stored record's.
  void FullKeyAt(const uint8_t* address, uint8_t* key, int32_t session_id) const;

  bool cut_by_whole_values_ = true;
  const uint8_t* current_record_ = nullptr;
  std::optional<TRZRecordAddress> current_address_;
  TRZTableData* table_ = nullptr;
};

// The keys of a page-number tree: a signed int32 page number, no flag.
class TRZPageKeyRef : public TRZBTreeKeyRef {
 public:
  TRZPageKeyRef();
  int32_t CompareKeys(const uint8_t* key_a, const uint8_t* key_b, const uint8_t* address_b,
                      const uint8_t* address_a, int32_t session_id, bool resolve) override;
  int32_t CompareFullKeys(const uint8_t* key_a, const uint8_t* key_b) override;
};

}  // namespace rz
