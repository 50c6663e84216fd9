#pragma once

// The one way a window runs a statement it builds at run time: the query is
// closed, its text set line by line, prepared, its parameters given as text,
// number or date, then opened (rows) or executed (a write). Every value a
// user typed reaches the statement as a parameter, never as SQL text.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sql/query.h"
#include "platform/data/dataset.h"
#include "platform/rtl/date_time.h"

namespace app {

// One named parameter (the name without its colon) and its value.
struct SqlParam {
  enum class Kind { kText, kNumber, kInteger, kDate };

  static SqlParam Text(std::string name, std::string value);  // code page 874
  static SqlParam Number(std::string name, double value);
  static SqlParam Integer(std::string name, int32_t value);
  static SqlParam Date(std::string name, plat::TDateTime value);

  std::string name;
  Kind kind = Kind::kText;
  std::string text;
  double number = 0;
};

// Runs a statement that returns rows; the query stands on its first row.
// Engine errors (a bad statement, a lock) pass to the caller.
void OpenStatement(rz::TRZQuery& query, const std::vector<std::string>& lines,
                   const std::vector<SqlParam>& params);

// Runs a statement that writes and returns the number of rows it changed.
// Engine errors pass to the caller; a refused statement changed nothing.
int32_t ExecStatement(rz::TRZQuery& query, const std::vector<std::string>& lines,
                      const std::vector<SqlParam>& params);

// Whether the statement returns at least one row; the query is closed again.
bool StatementHasRows(rz::TRZQuery& query, const std::vector<std::string>& lines,
                      const std::vector<SqlParam>& params);

// After a write: the browse dataset is read again and moved to the row whose
// `key_column` equals `key`, else to the first that equals it without regard
// to case; false (on the first row) when there is none.
bool RefreshAndLocate(plat::TDataSet& browse, const std::string& key_column,
                      const std::string& key);

}  // namespace app
