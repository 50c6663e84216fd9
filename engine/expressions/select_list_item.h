#pragma once

#include <memory>
#include <string>

namespace rz {

class TRZExpression;

// One select-list entry, or one column reference of a list: the qualifier
// and column as written ("*" for all columns), or a computed expression,
// with its alias. Copies share the expression.
struct TRZSelectListItem {
  std::string table_name;
  bool all_columns = false;
  std::string column_name;
  bool is_expression = false;
  std::shared_ptr<TRZExpression> expression;
  std::string alias;
};

}  // namespace rz
