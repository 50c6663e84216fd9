#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/schema/meta_object_def.h"
#include "engine/values/rz_variant.h"

namespace rz {

enum class TRZConstraintType : uint8_t {
  kPrimaryKey = 0,
  kUnique = 2,
  kNotNull = 3,
  kCheck = 4,
};

// A schema object a constraint refers to, by name and object ID.
struct TRZObjectRef {
  std::string name;
  int32_t object_id = 0;
};

// How a constraint kind lays out its references in the stream; defined with
// the kinds.
struct TRZConstraintStreamLayout;

// Every constraint holds three references: two reserved ones, which stay
// empty but are kept, and its subject: the constrained field (NOT NULL,
// CHECK) or the index that enforces it (UNIQUE, PRIMARY KEY).
class TRZConstraintDef : public TRZMetaObjectDef {
 public:
  static constexpr int kRefCount = 3;
  static constexpr int kSubjectRef = 2;

  // The base part and, from a constraint, its references.
  void Assign(const TRZMetaObjectDef& source) override;
  // The type is not part of this form: the list writes it.
  void LoadFromStream(plat::TStream& stream) override;
  void SaveToStream(plat::TStream& stream) const override;

  TRZConstraintType ConstraintType() const { return type_; }
  const TRZObjectRef& GetRef(int index) const {
    CheckListIndex(index, kRefCount);
    return refs_[index];
  }
  // NOT NULL and CHECK refuse a name of more than 254 characters, which
  // their stream form cannot hold, with the code of the write it would
  // break.
  void SetRef(int index, std::string_view name, int32_t object_id);
  const TRZObjectRef& Subject() const { return refs_[kSubjectRef]; }
  void SetSubject(std::string_view name, int32_t object_id) {
    SetRef(kSubjectRef, name, object_id);
  }

 protected:
  TRZConstraintDef(TRZConstraintType type, int32_t object_id,
                   const TRZConstraintStreamLayout& layout);

 private:
  TRZConstraintType type_;
  const TRZConstraintStreamLayout& layout_;
  std::array<TRZObjectRef, kRefCount> refs_;
};

class TRZConstraintDefNotNull : public TRZConstraintDef {
 public:
  TRZConstraintDefNotNull();
};

// Bounds of the constrained field's value; a NULL bound is no bound.
class TRZConstraintDefCheck : public TRZConstraintDef {
 public:
  TRZConstraintDefCheck();

  void Assign(const TRZMetaObjectDef& source) override;
  void LoadFromStream(plat::TStream& stream) override;
  void SaveToStream(plat::TStream& stream) const override;

  TRZVariant& MinValue() { return min_value_; }
  const TRZVariant& MinValue() const { return min_value_; }
  TRZVariant& MaxValue() { return max_value_; }
  const TRZVariant& MaxValue() const { return max_value_; }

 private:
  TRZVariant min_value_;
  TRZVariant max_value_;
};

// The columns are (field name, field ID) references, in key order.
class TRZConstraintDefUnique : public TRZConstraintDef {
 public:
  TRZConstraintDefUnique() : TRZConstraintDefUnique(TRZConstraintType::kUnique) {}

  void Assign(const TRZMetaObjectDef& source) override;
  void LoadFromStream(plat::TStream& stream) override;
  void SaveToStream(plat::TStream& stream) const override;

  std::vector<TRZObjectRef>& Columns() { return columns_; }
  const std::vector<TRZObjectRef>& Columns() const { return columns_; }

 protected:
  explicit TRZConstraintDefUnique(TRZConstraintType type);

 private:
  std::vector<TRZObjectRef> columns_;
};

class TRZConstraintDefPrimary : public TRZConstraintDefUnique {
 public:
  TRZConstraintDefPrimary() : TRZConstraintDefUnique(TRZConstraintType::kPrimaryKey) {}
};

class TRZConstraintDefs : public TRZMetaObjectDefsOf<TRZConstraintDef> {
 public:
  TRZConstraintDefs() : TRZMetaObjectDefsOf("TRZConstraintDefs") {}

  TRZConstraintDefNotNull& AddNotNull() { return AddNew<TRZConstraintDefNotNull>(); }
  TRZConstraintDefCheck& AddCheck() { return AddNew<TRZConstraintDefCheck>(); }
  TRZConstraintDefPrimary& AddPrimary() { return AddNew<TRZConstraintDefPrimary>(); }
  TRZConstraintDefUnique& AddUnique() { return AddNew<TRZConstraintDefUnique>(); }
  TRZConstraintDef& GetConstraintDef(int32_t index) const { return GetItem(index); }

  // A copy of each source constraint, of its own kind; raises 30035 for an
  // item that is not a constraint of a known kind.
  void Assign(const TRZMetaObjectDefs& source) override;
  // Each constraint's form is preceded by its type byte.
  void SaveToStream(plat::TStream& stream) const override;
  // Raises 30316 for an unknown type byte.
  void LoadFromStream(plat::TStream& stream) override;

 private:
  template <class Kind>
  Kind& AddNew() {
    auto item = std::make_unique<Kind>();
    Kind& added = *item;
    Add(std::move(item));
    return added;
  }
};

// The name an unnamed NOT NULL or CHECK constraint of the table takes:
// "$C_NotNull$" or "$C_Check$", the table's name, "$" and the field's name;
// empty for the other kinds.
std::string ColumnConstraintName(const TRZConstraintDef& constraint, std::string_view table_name);

}  // namespace rz
