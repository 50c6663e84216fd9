#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

#include "engine/values/data_types.h"
#include "engine/schema/meta_object_def.h"
#include "engine/values/rz_variant.h"

namespace rz {

// How the BLOB data of a field are kept (BLOB types only).
struct TRZBlobSettings {
  uint8_t compression_algorithm = 0;  // 0 none, 1 zlib, 2 bzip2, 3 PPM
  uint8_t compression_mode = 0;       // 0-9
  int32_t block_size = 102400;
};

struct TRZAutoincSettings {
  int64_t increment = 1;
  int64_t initial_value = 0;
  int64_t min_value = 0;
  int64_t max_value = std::numeric_limits<int64_t>::max();
  bool cycle = false;
};

// A column: its declared type and size, its place in the two record layouts,
// its default value and its BLOB and autoincrement settings.
class TRZFieldDef : public TRZMetaObjectDef {
 public:
  TRZFieldDef() : TRZMetaObjectDef(-1) {}

  // Everything but the field number.
  void Assign(const TRZMetaObjectDef& source) override;
  void LoadFromStream(plat::TStream& stream) override;
  void SaveToStream(plat::TStream& stream) const override;

  // Raises 30007 for a type without a storage type.
  void SetDataType(AdvancedFieldType type, int32_t size);
  // Memory and stored size from the storage type and the declared size.
  void CalcSizes();

  BaseFieldType BaseType() const { return base_type_; }
  AdvancedFieldType AdvancedType() const { return advanced_type_; }
  int32_t Size() const { return size_; }
  int32_t StoredSize() const { return stored_size_; }
  int32_t MemorySize() const { return memory_size_; }
  int32_t StoredOffset() const { return stored_offset_; }
  int32_t MemoryOffset() const { return memory_offset_; }
  void SetOffsets(int32_t memory_offset, int32_t stored_offset) {
    memory_offset_ = memory_offset;
    stored_offset_ = stored_offset;
  }
  int32_t FieldNo() const { return field_no_; }
  void SetFieldNo(int32_t field_no) { field_no_ = field_no; }

  TRZVariant& DefaultValue() { return default_value_; }
  const TRZVariant& DefaultValue() const { return default_value_; }
  TRZBlobSettings& Blob() { return blob_; }
  const TRZBlobSettings& Blob() const { return blob_; }
  TRZAutoincSettings& Autoinc() { return autoinc_; }
  const TRZAutoincSettings& Autoinc() const { return autoinc_; }

 private:
  BaseFieldType base_type_ = BaseFieldType::kNone;
  AdvancedFieldType advanced_type_ = AdvancedFieldType::kNone;
  int32_t size_ = 0;
  int32_t stored_size_ = 0;
  int32_t memory_size_ = 0;
  int32_t stored_offset_ = 0;
  int32_t memory_offset_ = 0;
  int32_t field_no_ = 0;
  TRZVariant default_value_;
  TRZBlobSettings blob_;
  TRZAutoincSettings autoinc_;
};

// A table's columns in definition order, with the record layouts they make.
class TRZFieldDefs : public TRZMetaObjectDefsOf<TRZFieldDef> {
 public:
  TRZFieldDefs() : TRZMetaObjectDefsOf("TRZFieldDefs") {}

  TRZFieldDef& InternalAddCreated() override;
  void LoadFromStream(plat::TStream& stream) override;

  TRZFieldDef& GetFieldDef(int32_t index) const { return GetItem(index); }
  TRZFieldDef& AddFieldDef() { return InternalAddCreated(); }
  TRZFieldDef* FindFieldDef(std::string_view name) const { return FindByName(name); }

  // Lays the fields out after the null bitmap in both layouts.
  void CalcOffsets();
  // Null bitmap plus every field's memory (stored) size.
  int32_t GetMemoryRecordSize() const;
  int32_t GetStoredRecordSize() const;

 private:
  int32_t RecordSize(int32_t (TRZFieldDef::*field_size)() const) const;
};

}  // namespace rz
