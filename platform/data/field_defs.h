#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/data/db_types.h"
#include "platform/data/field.h"

namespace plat {

class TDataSet;

// The description of one column of the data (not a field object): name,
// type, size, required; FieldNo is its position from 1.
class TFieldDef {
 public:
  std::string Name;
  TFieldType DataType = TFieldType::ftUnknown;
  int32_t Size = 0;
  bool Required = false;
  int32_t FieldNo = 0;

  // A field object for this column (FieldName, Size, Required, FieldNo set),
  // not attached to any dataset; the caller owns it.
  std::unique_ptr<TField> CreateField() const;
};

// A dataset's column descriptions, in column order, no two of the same
// name (without regard to case). Updated tells whether they were read from
// the data since they were marked out of date; Update has the dataset read
// them when they are not. Names are indexed as Add and Assign set them: a
// Name changed afterwards may not be found by IndexOf.
class TFieldDefs {
 public:
  explicit TFieldDefs(TDataSet* dataset = nullptr) : dataset_(dataset) {}

  int32_t Count() const { return static_cast<int32_t>(defs_.size()); }
  TFieldDef& operator[](int32_t index) { return *defs_.at(index); }
  const TFieldDef& operator[](int32_t index) const { return *defs_.at(index); }
  TFieldDef& Add(const std::string& name, TFieldType type, int32_t size = 0, bool required = false);
  // -1 when no definition has the name (without regard to case).
  int32_t IndexOf(const std::string& name) const;
  // Raises EDatabaseError "Field '%s' not found".
  TFieldDef& Find(const std::string& name);
  void Clear();
  void Assign(const TFieldDefs& source);

  bool Updated() const { return updated_; }
  void SetUpdated(bool updated) { updated_ = updated; }
  void Update();

 private:
  // Datasets are opened again and again, each time making their
  // definitions and checking every name against the others: beside each
  // name of printable ASCII a hash of its upper-cased form, so that only
  // the rare names of other characters and equal hashes are compared.
  TDataSet* dataset_;
  std::vector<std::unique_ptr<TFieldDef>> defs_;
  std::vector<uint64_t> name_hashes_;
  bool updated_ = false;
};

}  // namespace plat
