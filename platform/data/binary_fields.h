#pragma once

#include <string>

#include "platform/data/field.h"

namespace plat {

// Raw bytes, read and written through AsString as a byte string.
// ftBytes: exactly Size bytes (a shorter value is padded with zeros, a
// longer one cut); ftVarBytes: a 16-bit length and up to Size bytes.
class TBytesField : public TField {
 public:
  explicit TBytesField(TComponent* owner, TFieldType type = TFieldType::ftBytes);

  int32_t DataSize() const override;
  std::string AsString() override;
  void SetAsString(const std::string& value) override;
  Variant AsVariant() override;
};

class TVarBytesField : public TBytesField {
 public:
  explicit TVarBytesField(TComponent* owner) : TBytesField(owner, TFieldType::ftVarBytes) {}
};

// A BLOB: its content is not in the record buffer but read and written
// through TDataSet::CreateBlobStream. AsString is the whole content;
// setting it replaces the content. An empty BLOB counts as Null.
class TBlobField : public TField {
 public:
  explicit TBlobField(TComponent* owner, TFieldType type = TFieldType::ftBlob);

  int32_t DataSize() const override { return 0; }
  int64_t BlobSize();
  std::string AsString() override;
  void SetAsString(const std::string& value) override;
  Variant AsVariant() override;
};

class TMemoField : public TBlobField {
 public:
  explicit TMemoField(TComponent* owner, TFieldType type = TFieldType::ftMemo)
      : TBlobField(owner, type) {}
};

class TGraphicField : public TBlobField {
 public:
  explicit TGraphicField(TComponent* owner) : TBlobField(owner, TFieldType::ftGraphic) {}
};

}  // namespace plat
