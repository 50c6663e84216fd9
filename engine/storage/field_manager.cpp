/*
 * Keeps the autoincrement counters of a table's fields and converts its records between the stored
 * and the in-memory layout. Counters are held by field number, and loading the field definitions
 * resets them, so saved counters have to be loaded afterwards. A generated value advances the
 * counter and is noted in the session, where the last-value look-up finds it. A set bit in a
 * record's leading bitmap means a null field, and filling the field clears it.
 */
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/base/containers.h"
#include "engine/base/rz_exception.h"
#include "engine/schema/record_layout.h"
#include "engine/storage/table_managers.h"
#include "engine/values/data_types.h"
#include "engine/values/value_bytes.h"

namespace rz {

int64_t TRZBaseFieldManager::GetNextAutoincValue(int32_t field_no) {
  if (field_no < 0 || field_no >= field_defs_.GetCount()) {
    throw ERZException::CreateFmt(30402, "Field #%d not found", field_no);
  }
  // There can be fewer counters than fields, since LoadAutoincValues takes their number from the
  // buffer.
  if (field_no >= static_cast<int32_t>(autoinc_counters_.size())) {
    throw ERZException::CreateFmt(30403, "Field #%d not found", field_no);
  }
  const TRZFieldDef& field = field_defs_.GetFieldDef(field_no);
  const TRZAutoincSettings& settings = field.Autoinc();
  int64_t& counter = autoinc_counters_[field_no];
  const int64_t increment = settings.increment != 0 ? settings.increment : 1;
  int64_t next;
  // A counter that would leave the 64-bit range is past any maximum.
  const bool overflow = __builtin_add_overflow(counter, increment, &next);
  // A maximum of 0 means none. Cycling restarts at the minimum, not at the initial value: from 9
  // with increment 5 and maximum 10, 14 is too high and the minimum comes next. A throw leaves the
  // counter as it was.
  if (settings.max_value != 0 && (overflow || next > settings.max_value)) {
    if (!settings.cycle) {
      throw ERZException::CreateFmt(20160, "Autoinc max value exceeded for field '%s'",
                                    field.Name());
    }
    next = settings.min_value;
  } else if (overflow) {
    throw plat::EIntOverflow();
  }
  counter = next;
  return counter;
}

int64_t TRZBaseFieldManager::GenerateAutoincValue(TRZBaseSession& session, int32_t field_no) {
  const int64_t value = GetNextAutoincValue(field_no);
  session.StoreSequenceValue({field_defs_.GetFieldDef(field_no).ObjectId(), "", value});
  return value;
}

int64_t TRZBaseFieldManager::GetLastAutoincValue(const TRZBaseSession& session, int32_t field_no) {
  const TRZFieldDef& field = field_defs_.GetFieldDef(field_no);
  // The session's own note is read, not the counter, which calls for other sessions may have moved
  // on.
  const TRZSessionNamedObjectSequenceValue* last = session.FindSequenceValueById(field.ObjectId());
  if (last == nullptr) {
    throw ERZException::CreateFmt(
        30012, "No SequenceLastValue in session for sequence '%s'. Call GetNextVal first",
        field.Name());
  }
  return last->value;
}

bool TRZBaseFieldManager::RaiseAutoincCounter(int32_t field_no, int64_t value) {
  if (field_no < 0 || field_no >= static_cast<int32_t>(autoinc_counters_.size())) {
    throw ERZException::CreateFmt(30403, "Field #%d not found", field_no);
  }
  int64_t& counter = autoinc_counters_[static_cast<size_t>(field_no)];
  // The counter only goes up here: at 10, a value of 7 changes nothing.
  if (counter >= value) return false;
  counter = value;
  return true;
}

void TRZBaseFieldManager::ApplyDefaultValues(TRZBaseSession& /*session*/, uint8_t* record) {
  for (int32_t i = 0; i < field_defs_.GetCount(); ++i) {
    const TRZFieldDef& field = field_defs_.GetFieldDef(i);
    if (field.DefaultValue().IsNull()) continue;
    uint8_t* data = record + field.MemoryOffset();
    // Whatever the field held is overwritten, so defaults have to go in before supplied values.
    std::memset(data, 0, field.MemorySize());
    field.DefaultValue().GetDataBuffer(data, field.MemorySize());
    SetBufferBit(false, i, record);
  }
}

void TRZBaseFieldManager::ApplyAutoincValues(TRZBaseSession& session, uint8_t* record) {
  for (int32_t i = 0; i < field_defs_.GetCount(); ++i) {
    const TRZFieldDef& field = field_defs_.GetFieldDef(i);
    if (!IsAutoincAdvancedType(field.AdvancedType())) continue;
    uint8_t* data = record + field.MemoryOffset();
    if (TestBufferBit(i, record)) {
      uint8_t bytes[sizeof(int64_t)];
      StoreValue<int64_t>(GenerateAutoincValue(session, i), bytes);
      // A field shorter than 8 bytes takes only the leading bytes that fit, so the copy cannot run
      // into the next field.
      std::memcpy(data, bytes, std::min<size_t>(field.MemorySize(), sizeof bytes));
      SetBufferBit(false, i, record);
      continue;
    }
    // Every autoincrement type is stored as a whole number.
    const int64_t supplied = *LoadWholeNumber(field.BaseType(), data);
    // A supplied value above the counter raises it: at 10 with increment 1, a supplied 25 is
    // followed by 26, while a supplied 7 leaves counter and session alone.
    if (autoinc_counters_[i] < supplied) {
      autoinc_counters_[i] = supplied;
      session.StoreSequenceValue({field.ObjectId(), "", supplied});
    }
  }
}

void TRZBaseFieldManager::ResetAutoincValues() {
  // Every field gets a counter, 0 for ordinary ones, so that the field number indexes the list.
  // The initial value stands before the first one generated: 0 with increment 1 gives 1.
  autoinc_counters_.assign(field_defs_.GetCount(), 0);
  for (int32_t i = 0; i < field_defs_.GetCount(); ++i) {
    const TRZFieldDef& field = field_defs_.GetFieldDef(i);
    if (IsAutoincAdvancedType(field.AdvancedType())) {
      autoinc_counters_[i] = field.Autoinc().initial_value;
    }
  }
}

void TRZBaseFieldManager::LoadFieldDefsFromStream(plat::TStream& stream) {
  field_defs_.LoadFromStream(stream);
  field_defs_.CalcOffsets();
  ResetAutoincValues();
}

void TRZBaseFieldManager::SaveFieldDefsToStream(plat::TStream& stream) const {
  field_defs_.SaveToStream(stream);
}

void TRZBaseFieldManager::LoadAutoincValues(const std::vector<uint8_t>& buffer, int32_t& offset) {
  const int64_t available = static_cast<int64_t>(buffer.size()) - offset;
  const int32_t count = available >= 4 ? LoadValue<int32_t>(buffer.data() + offset) : -1;
  // A buffer too short for the count arrives here as -1. The 64-bit product keeps a huge count
  // from wrapping past the test; 20 bytes hold at most 2 counters, 4 + 16. Offset and counters
  // change only after it passes.
  if (count < 0 || int64_t{count} * 8 > available - 4) {
    throw ERZException(20035, "Autoinc counters are damaged");
  }
  offset += 4;
  autoinc_counters_.resize(count);
  for (int64_t& counter : autoinc_counters_) {
    counter = LoadValue<int64_t>(buffer.data() + offset);
    offset += 8;
  }
}

void TRZBaseFieldManager::SaveAutoincValues(std::vector<uint8_t>& buffer, int32_t& offset) const {
  const int32_t count = static_cast<int32_t>(autoinc_counters_.size());
  // The buffer only grows, so bytes already beyond this block stay; 3 counters take 4 + 24 bytes.
  buffer.resize(std::max<size_t>(buffer.size(), offset + 4 + size_t{8} * count));
  StoreValue<int32_t>(count, buffer.data() + offset);
  offset += 4;
  for (int64_t counter : autoinc_counters_) {
    StoreValue<int64_t>(counter, buffer.data() + offset);
    offset += 8;
  }
}

void TRZBaseFieldManager::ConvertRecord(const uint8_t* from, uint8_t* to, bool to_memory) const {
  // Every record read passes here. The layouts are laid out back to back
  // and differ only where a field's memory slot is longer than its stored
  // bytes (a BLOB's), so the fields between such slots move as one block
  // and only what a target holds beyond its stored bytes is zeroed.
  const int32_t count = field_defs_.GetCount();
  // The first run opens with the null bitmap. Take a 1-byte bitmap, a 4-byte field, a BLOB of 8
  // stored and 16 memory bytes, and a 4-byte field: to memory, bytes 0 to 12 move as one block,
  // target bytes 13 to 20 are zeroed, and the last field goes from 13 to 21.
  int32_t run_from = 0, run_to = 0, run_bytes = NullBitmapSize(count);
  for (int32_t i = 0; i < count; ++i) {
    const TRZFieldDef& field = field_defs_.GetFieldDef(i);
    const int32_t bytes = field.StoredSize();
    const int32_t source = to_memory ? field.StoredOffset() : field.MemoryOffset();
    const int32_t target = to_memory ? field.MemoryOffset() : field.StoredOffset();
    // On the way to the stored layout a run ends here, at the field after a longer memory slot:
    // the last field of that example lies at 21 in memory but at 13 stored.
    if (source != run_from + run_bytes || target != run_to + run_bytes) {
      std::memcpy(to + run_to, from + run_from, static_cast<size_t>(run_bytes));
      run_from = source;
      run_to = target;
      run_bytes = 0;
    }
    run_bytes += bytes;
    const int32_t target_size = to_memory ? field.MemorySize() : bytes;
    if (target_size > bytes) {
      std::memset(to + target + bytes, 0, static_cast<size_t>(target_size - bytes));
      std::memcpy(to + run_to, from + run_from, static_cast<size_t>(run_bytes));
      run_from = source + bytes;
      run_to = target + target_size;
      run_bytes = 0;
    }
  }
  // The last run is still open after the loop; when no slot is longer, it is the whole record.
  std::memcpy(to + run_to, from + run_from, static_cast<size_t>(run_bytes));
}

void TRZBaseFieldManager::ConvertStoredToMemoryRecord(const uint8_t* stored,
                                                      uint8_t* memory) const {
  ConvertRecord(stored, memory, true);
}

void TRZBaseFieldManager::ConvertMemoryToStoredRecord(const uint8_t* memory,
                                                      uint8_t* stored) const {
  ConvertRecord(memory, stored, false);
}

bool TRZBaseFieldManager::RecordsEqual(const uint8_t* a, const uint8_t* b) const {
  const int32_t count = field_defs_.GetCount();
  if (std::memcmp(a, b, NullBitmapSize(count)) != 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    const TRZFieldDef& field = field_defs_.GetFieldDef(i);
    // Only as many bytes as are stored count; the rest of a longer memory slot may differ.
    if (std::memcmp(a + field.MemoryOffset(), b + field.MemoryOffset(), field.StoredSize()) != 0) {
      return false;
    }
  }
  return true;
}

bool TRZBaseFieldManager::CheckBlobFields() const {
  bool has_blob = false;
  for (int32_t i = 0; i < field_defs_.GetCount(); ++i) {
    const TRZFieldDef& field = field_defs_.GetFieldDef(i);
    if (!IsBlobBaseType(field.BaseType())) continue;
    if (field.Blob().block_size == 0) {
      throw ERZException::CreateFmt(10421, "BLOB block size should be > 0 for field %s",
                                    field.Name());
    }
    // The loop goes on after the first BLOB, so that a later one with block size 0 still raises.
    has_blob = true;
  }
  return has_blob;
}

}  // namespace rz
