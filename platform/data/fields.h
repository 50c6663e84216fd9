#pragma once

#include <string>
#include <vector>

#include "platform/data/field.h"

namespace plat {

// The ordered list of a dataset's fields (borrowed: persistent fields
// belong to their owner, default fields to the dataset). Names are found
// without regard to case.
class TFields {
 public:
  int32_t Count() const { return static_cast<int32_t>(fields_.size()); }
  TField* operator[](int32_t index) const { return fields_.at(index); }
  TField* FindField(const std::string& name) const;
  // Raises EDatabaseError "Field '%s' not found".
  TField* FieldByName(const std::string& name) const;
  // The data field with that FieldNo, or nullptr.
  TField* FieldByNumber(int32_t field_no) const;
  int32_t IndexOf(const TField* field) const;

  void Add(TField* field);
  void Remove(TField* field);

 private:
  friend class TDataSet;
  // Add for a field whose name the caller knows is not taken.
  void AddDistinct(TField* field);

  std::vector<TField*> fields_;
  TDataSet* dataset_ = nullptr;
};

}  // namespace plat
