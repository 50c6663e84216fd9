/*
 * Keeps a column's type, sizes and settings, saves and loads them, and lays a table's columns out
 * in two record forms, one for memory and one for storage. SetDataType and LoadFromStream set the
 * storage type and declared size and then call CalcSizes, which derives the two slot sizes. The
 * field list turns those sizes into offsets with CalcOffsets, which must run after every field has
 * its sizes. Sizes and offsets are never written to the stream, so a load has to compute them
 * again.
 */
#include "engine/schema/field_def.h"

#include "engine/base/rz_exception.h"
#include "engine/schema/record_layout.h"
#include "engine/schema/schema_stream.h"
#include "platform/rtl/checked_math.h"

namespace rz {
namespace {

// A BLOB field's slot keeps only its first 6 bytes in the stored record.
constexpr int32_t kBlobStoredSize = 6;

}  // namespace

void TRZFieldDef::Assign(const TRZMetaObjectDef& source) {
  // The base part is copied for any source; the rest only when the source is a field too.
  // Self-assignment ends at the check below. The field number is left alone because it is not
  // among the copied members.
  TRZMetaObjectDef::Assign(source);
  const auto* field = dynamic_cast<const TRZFieldDef*>(&source);
  if (field == nullptr || field == this) return;
  base_type_ = field->base_type_;
  advanced_type_ = field->advanced_type_;
  size_ = field->size_;
  stored_size_ = field->stored_size_;
  memory_size_ = field->memory_size_;
  stored_offset_ = field->stored_offset_;
  memory_offset_ = field->memory_offset_;
  default_value_.Assign(field->default_value_, true);
  blob_ = field->blob_;
  autoinc_ = field->autoinc_;
}

void TRZFieldDef::SetDataType(AdvancedFieldType type, int32_t size) {
  // Both checks run before any member is written, so a refused type or size leaves the field as it
  // was.
  const BaseFieldType base_type = AdvancedToBaseFieldType(type);
  if (base_type == BaseFieldType::kNone) {
    throw ERZException::CreateFmt(30007, "Unsupported data type '%s'", AdvancedFieldTypeName(type));
  }
  // A negative length would give a negative slot that record copies overrun.
  if (size < 0) {
    throw ERZException::CreateFmt(30007, "Invalid size %d of data type '%s'", size,
                                  AdvancedFieldTypeName(type));
  }
  advanced_type_ = type;
  size_ = size;
  base_type_ = base_type;
  CalcSizes();
}

void TRZFieldDef::CalcSizes() {
  // An INTEGER takes 4 bytes in both forms, while a BLOB takes 10 in memory and 6 stored. Call
  // this again whenever the storage type or declared size changes, and then redo the list's
  // offsets.
  memory_size_ = GetDataTypeSize(base_type_, size_);
  stored_size_ = IsBlobBaseType(base_type_) ? kBlobStoredSize : memory_size_;
}

void TRZFieldDef::SaveToStream(plat::TStream& stream) const {
  TRZMetaObjectDef::SaveToStream(stream);
  // The order here is the stream format, and LoadFromStream must read in the same order with the
  // same widths.
  WriteField(static_cast<uint8_t>(base_type_), stream, 10170);
  WriteField(static_cast<uint8_t>(advanced_type_), stream, 10171);
  WriteField(size_, stream, 10172);
  // The BLOB settings are present only for BLOB types. The reader makes the same test on the
  // storage type it has just read, so changing one side alone would misplace every later value.
  if (IsBlobBaseType(base_type_)) {
    WriteField(blob_.compression_algorithm, stream, 10175);
    WriteField(blob_.compression_mode, stream, 10176);
    WriteField(blob_.block_size, stream, 10177);
  }
  // The autoincrement settings are written for every type, so the reader needs no test for them.
  WriteField(autoinc_.increment, stream, 30412);
  WriteField(autoinc_.initial_value, stream, 30413);
  WriteField(autoinc_.min_value, stream, 30414);
  WriteField(autoinc_.max_value, stream, 30415);
  WriteFlag(autoinc_.cycle, stream, 30416);
  default_value_.SaveToStream(stream);
}

void TRZFieldDef::LoadFromStream(plat::TStream& stream) {
  TRZMetaObjectDef::LoadFromStream(stream);
  base_type_ = static_cast<BaseFieldType>(ReadField<uint8_t>(stream, 10187));
  advanced_type_ = static_cast<AdvancedFieldType>(ReadField<uint8_t>(stream, 10188));
  size_ = ReadField<int32_t>(stream, 10189);
  // Refused before CalcSizes, since a negative size would otherwise enter the slot sizes. For
  // other than BLOB types, the settings below keep the values they had.
  if (size_ < 0) throw ERZException::CreateFmt(10189, "Invalid field size = %d", size_);
  if (IsBlobBaseType(base_type_)) {
    blob_.compression_algorithm = ReadField<uint8_t>(stream, 10192);
    blob_.compression_mode = ReadField<uint8_t>(stream, 10193);
    blob_.block_size = ReadField<int32_t>(stream, 10194);
  }
  autoinc_.increment = ReadField<int64_t>(stream, 30407);
  autoinc_.initial_value = ReadField<int64_t>(stream, 30408);
  autoinc_.min_value = ReadField<int64_t>(stream, 30409);
  autoinc_.max_value = ReadField<int64_t>(stream, 30410);
  autoinc_.cycle = ReadFlag(stream, 30411);
  default_value_.LoadFromStream(stream);
  // A stored size too large for a record is damage, not an overflow.
  try {
    CalcSizes();
  } catch (const plat::EIntOverflow&) {
    throw ERZException::CreateFmt(10189, "Invalid field size = %d", size_);
  }
}

TRZFieldDef& TRZFieldDefs::InternalAddCreated() { return Add(std::make_unique<TRZFieldDef>()); }

void TRZFieldDefs::LoadFromStream(plat::TStream& stream) {
  // Each field computes its own sizes while it loads, so the offsets can only follow afterwards.
  // Fields that fit one by one can still overflow together, and that is reported as 10189 as well.
  TRZMetaObjectDefs::LoadFromStream(stream);
  try {
    CalcOffsets();
  } catch (const plat::EIntOverflow&) {
    throw ERZException(10189, "Invalid record size");
  }
}

void TRZFieldDefs::CalcOffsets() {
  // Both forms start with the same null bitmap, whose size depends on the field count, so adding
  // or removing a field can move every offset. With an INTEGER and a BLOB the bitmap is 1 byte:
  // both start the INTEGER at 1 and the BLOB at 5, and they end at 15 in memory and 11 stored.
  int32_t memory_offset = NullBitmapSize(GetCount());
  int32_t stored_offset = memory_offset;
  for (int32_t i = 0; i < GetCount(); ++i) {
    TRZFieldDef& field = GetFieldDef(i);
    field.SetOffsets(memory_offset, stored_offset);
    // The sum is also checked after the last field, so the whole record size must fit in an
    // int32_t, not just the offsets.
    memory_offset = plat::CheckedAdd(memory_offset, field.MemorySize());
    stored_offset = plat::CheckedAdd(stored_offset, field.StoredSize());
  }
}

int32_t TRZFieldDefs::RecordSize(int32_t (TRZFieldDef::*field_size)() const) const {
  // Adds up the sizes through the getter passed in and does not use the offsets, so it is right
  // even before CalcOffsets has run. An overflow reaches the caller as EIntOverflow.
  int32_t size = NullBitmapSize(GetCount());
  for (int32_t i = 0; i < GetCount(); ++i) {
    size = plat::CheckedAdd(size, (GetFieldDef(i).*field_size)());
  }
  return size;
}

int32_t TRZFieldDefs::GetMemoryRecordSize() const { return RecordSize(&TRZFieldDef::MemorySize); }

int32_t TRZFieldDefs::GetStoredRecordSize() const { return RecordSize(&TRZFieldDef::StoredSize); }

}  // namespace rz
