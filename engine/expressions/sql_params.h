#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/values/rz_variant.h"

namespace rz {

// A named value for a parameter marker of an SQL text.
class TRZSQLParam : public TRZVariant {
 public:
  const std::string& Name() const { return name_; }
  void SetName(std::string_view name);

 private:
  friend class TRZSQLParams;
  std::string name_;
  // The name under the locale's upper-casing, for lookups by name.
  std::string upper_name_;
};

// The parameters a query hands to its lexer; owns them.
class TRZSQLParams {
 public:
  int32_t Count() const { return static_cast<int32_t>(params_.size()); }
  // Raises the list index error outside 0 .. Count() - 1.
  TRZSQLParam& Items(int32_t index) const;
  // A new parameter with a NULL value, appended.
  TRZSQLParam& Add();
  void Clear() { params_.clear(); }
  // The first parameter whose name equals name under the locale's
  // upper-casing; null when none.
  TRZSQLParam* FindParam(std::string_view name) const;

 private:
  std::vector<std::unique_ptr<TRZSQLParam>> params_;
};

}  // namespace rz
