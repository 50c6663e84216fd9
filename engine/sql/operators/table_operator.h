#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/components/database.h"
#include "engine/sql/operators/relational_operator.h"

namespace rz {

// A leaf of the operator tree: one table named in FROM, read directly
// through its table component, whose cursor evaluates the conditions placed
// on the operator (and so can use indexes). Never materialised, never
// dropped.
class TRZAOTable : public TRZAO {
 public:
  // Opens the table; any failure raises 10303. With a file name the table
  // is read from that database file through a private database component
  // (the password serves only there). One hidden column per table field,
  // in field order.
  TRZAOTable(const std::string& table_name, const std::string& alias,
             const std::string& database_name, const std::string& other_file_name,
             const std::string& session_name, bool disable_temp_files, bool in_memory,
             const std::string& password);
  // Closes the table before its private database component goes.
  ~TRZAOTable() override;

  // Applies ORDER BY (and DISTINCT as an index with a distinct key count)
  // and the condition to the table's cursor.
  void Open(bool open_cursor, ExprRelationalOperator* outer_op, ExprCursor* outer_cursor) override;
  // Opens the table's rows again for another run of a kept statement: the
  // condition's parameters take their current values and the cursor
  // computes its index range and its rows from them at its next read.
  void Reopen();
  // Whether the table still has the indexes it had when the operator
  // opened: the order, DISTINCT and the index choice of a kept statement
  // were planned with those, and a dropped or new index wants a new plan.
  // False for a table closed since.
  bool IndexesKept() const;
  // A qualifier naming neither the table nor its alias raises 30327; t.*
  // keeps all fields. The cursor shows the items under their aliases.
  void SetFieldList(TRZFields& items, int32_t highest, bool distinct) override;

 private:
  // The object IDs of the table's indexes, temporary ones included.
  std::vector<int32_t> IndexIds() const;

  std::unique_ptr<TRZDatabase> other_database_;
  std::vector<int32_t> opened_indexes_;
};

}  // namespace rz
