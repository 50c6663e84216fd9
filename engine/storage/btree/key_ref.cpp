/*
 * Builds index and full keys from records and orders them for a B-tree. InitFromIndexDef lays out
 * the columns that the building and comparing methods of record keys walk, so it comes first.
 * BuildIndexKey also remembers the record and its optional address; when cut prefixes tie,
 * CompareKeys goes through CompareResolved and FullKeyAt to that remembered record or to the
 * table, and CompareFullKeys settles the order. Page-number keys need neither records nor a table.
 */
#include "engine/storage/btree/key_ref.h"

#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/base/containers.h"
#include "engine/base/memory_manager.h"
#include "engine/base/rz_exception.h"
#include "engine/schema/index_def.h"
#include "engine/storage/table_data.h"
#include "engine/values/value_buffer.h"
#include "engine/values/value_compare.h"
#include "platform/text/collation.h"

namespace rz {
namespace {

// Takes 64 bits so that callers can pass the difference of two 32-bit values without overflow.
int32_t Sign(int64_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// One column's slot of each key (flag byte, then value_size value bytes).
int32_t CompareSlots(const uint8_t* a, const uint8_t* b, const TRZKeyColumn& column,
                     int32_t value_size) {
  return CompareValues({a + 1, column.base_type, a[0] == 1, value_size},
                       {b + 1, column.base_type, b[0] == 1, value_size}, -1,
                       column.case_insensitive);
}

// A prefix slot's text (up to its terminating zero).
std::string_view SlotText(const uint8_t* slot, const TRZKeyColumn& column) {
  // Takes off the flag byte and the tail: a prefix of 10 has a slot of 13, and 13 - 1 - 2 gives 10
  // again.
  const int32_t max_length = column.index_slot_size - 1 - column.tail;
  const char* text = reinterpret_cast<const char*>(slot + 1);
  return {text, static_cast<size_t>(TextLength(slot + 1, false, max_length))};
}

// Whether a prefix slot's value fills the whole prefix, so that the field
// may hold more than the key does.
bool MayBeCut(const uint8_t* slot, const TRZKeyColumn& column) {
  const int32_t max_length = column.index_slot_size - 1 - column.tail;
  if (IsStringBaseType(column.base_type)) {
    // A value exactly as long as the prefix looks the same as a longer one that was cut, so a full
    // slot counts as possibly cut.
    return TextLength(slot + 1, false, max_length) == max_length;
  }
  if (IsWideStringBaseType(column.base_type)) {
    // The prefix length is in bytes and wide text takes two per character, hence the halving.
    return TextLength(slot + 1, true, max_length) == max_length / 2;
  }
  // Other types have no text length to measure, so their prefixes always count as possibly cut.
  return true;
}

}  // namespace

bool HoldsWholeValue(const uint8_t* slot, const TRZKeyColumn& column) {
  // The flag is tested before the value bytes because BuildKey leaves those bytes unwritten for a
  // NULL.
  return column.tail == 0 || slot[0] == 1 || !MayBeCut(slot, column);
}

EngineBlock NewKeyBuffer(int32_t size) {
  return EngineBlock(static_cast<uint8_t*>(EngineMemoryManager().AllocMem(size)));
}

void StoreRecordAddress(const TRZRecordAddress& address, uint8_t* bytes) {
  StoreLE32(bytes, static_cast<uint32_t>(address.page_no));
  // The slot follows the page number low byte first, so slot 258 is stored as 2, 1;
  // LoadRecordAddress reads it back the same way.
  bytes[4] = static_cast<uint8_t>(address.slot);
  bytes[5] = static_cast<uint8_t>(address.slot >> 8);
}

TRZRecordAddress LoadRecordAddress(const uint8_t* bytes) {
  return {static_cast<int32_t>(LoadLE32(bytes)), static_cast<uint16_t>(bytes[4] | bytes[5] << 8)};
}

int32_t TRZBTreeKeyRef::CompareRefs(const uint8_t* a, const uint8_t* b, int32_t size) {
  // Addresses are decoded before comparing because their bytes are little-endian: page 256 starts
  // with byte 0 and page 1 with byte 1, so a byte comparison would put 256 first.
  if (size == kRecordAddressSize) {
    TRZRecordAddress x = LoadRecordAddress(a), y = LoadRecordAddress(b);
    if (x.page_no != y.page_no) return x.page_no < y.page_no ? -1 : 1;
    return Sign(int32_t{x.slot} - int32_t{y.slot});
  }
  return Sign(std::memcmp(a, b, size));
}

void TRZRecordKeyRef::InitFromIndexDef(const TRZIndexDef& def, TRZTableData& table) {
  // Only a pointer is kept, so the table must outlive the comparisons and reads that use it.
  table_ = &table;
  const TRZFieldDefs& fields = table.FieldManager().FieldDefs();
  if (fields.GetCount() == 0) throw ERZException(20045, "Pointer is nil");
  columns_.clear();
  key_size_ = 0;
  full_key_size_ = 0;
  for (int32_t i = 0; i < def.GetColumnCount(); ++i) {
    const TRZIndexColumn& index_column = def.GetColumn(i);
    const int32_t field_no = fields.IndexOfName(index_column.field_name);
    if (field_no < 0) {
      throw ERZException::CreateFmt(20043, "Cannot find index field '%s'", index_column.field_name);
    }
    const TRZFieldDef* field = &fields.GetFieldDef(field_no);
    TRZKeyColumn column;
    column.index_key_offset = key_size_;
    column.full_key_offset = full_key_size_;
    column.field_offset = field->MemoryOffset();
    column.field_no = field_no;
    column.base_type = field->BaseType();
    column.descending = index_column.descending;
    column.case_insensitive = index_column.case_insensitive;
    const int32_t data_size = field->MemorySize();
    // A maximum length of 10 on a 20-byte field makes an index slot of 13 (flag, 10 bytes, tail of
    // 2) and a full slot of 21. A field that fits is stored whole, and both slots are then the
    // same size.
    const bool prefix = index_column.max_length < data_size;
    column.tail = prefix ? 2 : 0;
    column.index_slot_size = prefix ? index_column.max_length + 3 : data_size + 1;
    column.full_slot_size = data_size + 1;
    key_size_ += column.index_slot_size;
    full_key_size_ += column.full_slot_size;
    columns_.push_back(column);
  }
  // Every column counts at first; a caller that wants to compare fewer leading columns must call
  // SetComparedColumns after this.
  compared_columns_ = ColumnCount();
  cut_by_whole_values_ = def.IndexKind() == TRZIndexDef::kCutByWholeValues;
}

void TRZRecordKeyRef::BuildKey(const uint8_t* record, uint8_t* key, bool full) const {
  for (const TRZKeyColumn& column : columns_) {
    uint8_t* slot = key + (full ? column.full_key_offset : column.index_key_offset);
    // A NULL sets the flag alone, and the value bytes keep what the buffer held.
    if (TestBufferBit(column.field_no, record)) {
      slot[0] = 1;
      continue;
    }
    slot[0] = 0;
    // The two tail bytes are left out of the copy, so the buffer has to arrive with zeros there,
    // as one from NewKeyBuffer does.
    const int32_t size =
        full ? column.full_slot_size - 1 : column.index_slot_size - column.tail - 1;
    std::memcpy(slot + 1, record + column.field_offset, size);
  }
}

void TRZRecordKeyRef::BuildIndexKey(const uint8_t* record, uint8_t* key,
                                    const TRZRecordAddress* address) {
  // The record is remembered by pointer, not copied, so it must stay valid and unchanged while
  // later comparisons may resolve ties through it.
  current_record_ = record;
  // Without this reset, a key built with no address would still answer for the previous record's
  // entry.
  current_address_.reset();
  if (address != nullptr) current_address_ = *address;
  BuildKey(record, key, false);
}

void TRZRecordKeyRef::BuildFullKey(const uint8_t* record, uint8_t* key) const {
  BuildKey(record, key, true);
}

void TRZRecordKeyRef::ReadFullKey(const TRZRecordAddress& address, uint8_t* key,
                                  int32_t session_id) const {
  // The record is needed only until its fields are copied into the key, so its buffer is released
  // on return.
  EngineBlock record = NewKeyBuffer(table_->GetMemoryRecordSize());
  RecordRequest request;
  request.mode = kRequestCurrent;
  request.address = address;
  request.record_buffer = record.get();
  table_->RecordManager()->GetRecord(session_id, request);
  if (request.result != kRecordDelivered) {
    throw ERZException(20170, "Cannot retreive record for index");
  }
  BuildFullKey(record.get(), key);
}

void TRZRecordKeyRef::FullKeyAt(const uint8_t* address, uint8_t* key, int32_t session_id) const {
  // A null address means the key being compared belongs to no stored entry yet, so the current
  // record stands for it. A matching address is also served from memory, without a table read.
  const bool current =
      address == nullptr || (current_address_ && LoadRecordAddress(address) == *current_address_);
  if (!current) {
    ReadFullKey(LoadRecordAddress(address), key, session_id);
  } else if (current_record_ != nullptr) {
    BuildFullKey(current_record_, key);
  } else {
    throw ERZException(20170, "Cannot retreive record for index");
  }
}

int32_t TRZRecordKeyRef::CompareResolved(const uint8_t* address_b, const uint8_t* address_a,
                                         int32_t session_id) {
  EngineBlock full_a = NewKeyBuffer(full_key_size_);
  EngineBlock full_b = NewKeyBuffer(full_key_size_);
  // A null address_a resolves to the current record, the usual case of a new key compared with a
  // stored entry. The comparison starts again from the first column, now on whole values.
  FullKeyAt(address_a, full_a.get(), session_id);
  FullKeyAt(address_b, full_b.get(), session_id);
  return CompareFullKeys(full_a.get(), full_b.get());
}

int32_t TRZRecordKeyRef::CompareKeys(const uint8_t* key_a, const uint8_t* key_b,
                                     const uint8_t* address_b, const uint8_t* address_a,
                                     int32_t session_id, bool resolve) {
  for (int32_t i = 0; i < compared_columns_; ++i) {
    const TRZKeyColumn& column = columns_[i];
    const uint8_t* a = key_a + column.index_key_offset;
    const uint8_t* b = key_b + column.index_key_offset;
    // Both flags must be 0 here: if either side is NULL, the flags decide and no cut matters.
    const bool cut = column.tail != 0 && a[0] == 0 && b[0] == 0 &&
                     (MayBeCut(a, column) || MayBeCut(b, column));
    int32_t r = cut && cut_by_whole_values_ ? CompareCut(a, b, column)
                                            : CompareSlots(a, b, column, column.index_slot_size - 1);
    if (r == 0 && cut) {
      // The prefixes tie but the values may not: only the full values can
      // order the keys, and without them the keys count as equal here.
      if (!resolve || address_b == nullptr) return 0;
      // CompareFullKeys has already applied each column's direction, so the result is returned as
      // it is; negating it for a descending column would reverse the order.
      return CompareResolved(address_b, address_a, session_id);
    }
    if (r != 0) return column.descending ? -r : r;
  }
  return 0;
}

int32_t TRZRecordKeyRef::CompareCut(const uint8_t* a, const uint8_t* b,
                                    const TRZKeyColumn& column) {
  // Wide text is left to the full values; narrow text is ordered by what
  // its prefixes tell of every value that begins with them.
  if (IsWideStringBaseType(column.base_type)) return 0;
  if (!IsStringBaseType(column.base_type)) {
    return CompareSlots(a, b, column, column.index_slot_size - 1);
  }
  // Each side's own fullness is passed along, because a prefix that does not fill its slot is a
  // complete value with nothing following it.
  return Sign(plat::CompareCutText(SlotText(a, column), MayBeCut(a, column), SlotText(b, column),
                                   MayBeCut(b, column)));
}

int32_t TRZRecordKeyRef::CompareFullKeys(const uint8_t* key_a, const uint8_t* key_b) {
  for (int32_t i = 0; i < compared_columns_; ++i) {
    const TRZKeyColumn& column = columns_[i];
    int32_t r = CompareSlots(key_a + column.full_key_offset, key_b + column.full_key_offset, column,
                             column.full_slot_size - 1);
    // The first differing column decides, with its sign turned for a descending one. Only the
    // first compared_columns_ columns take part.
    if (r != 0) return column.descending ? -r : r;
  }
  return 0;
}

TRZPageKeyRef::TRZPageKeyRef() {
  // The key is the bare four-byte number, with no flag byte in the slot sizes. Equal key and full
  // key sizes make HasPrefixColumns false.
  key_size_ = 4;
  full_key_size_ = 4;
  reference_size_ = 2;
  compared_columns_ = 1;
  TRZKeyColumn column;
  column.index_slot_size = 4;
  column.full_slot_size = 4;
  column.base_type = BaseFieldType::kInteger;
  columns_.push_back(column);
}

int32_t TRZPageKeyRef::CompareKeys(const uint8_t* key_a, const uint8_t* key_b,
                                   const uint8_t* /*address_b*/, const uint8_t* /*address_a*/,
                                   int32_t /*session_id*/, bool /*resolve*/) {
  // Widening before the subtraction keeps the sign right at the extremes: 2147483647 - (-1) does
  // not fit in 32 bits.
  return Sign(int64_t{static_cast<int32_t>(LoadLE32(key_a))} -
              static_cast<int32_t>(LoadLE32(key_b)));
}

int32_t TRZPageKeyRef::CompareFullKeys(const uint8_t* key_a, const uint8_t* key_b) {
  // Index and full keys have the same form here, and the addresses, session and resolve flag are
  // ignored.
  return CompareKeys(key_a, key_b, nullptr, nullptr, kNoSessionId, false);
}

}  // namespace rz
