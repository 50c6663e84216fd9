#pragma once

// A crash-torture connection's scratch table and what the worker noted
// about it. The table (ID autoincrement, NAME, at times QTY) gets rows,
// loses its newest ones, has QTY added, widened and dropped by ALTER
// TABLE, an index made and dropped, and is dropped and made anew; every
// statement runs auto-committed. Before a statement runs, the state it
// leads to is noted in the worker's scratch log, so after a kill the file
// must hold the last noted state or the one before it: a restructure lost
// or done in half shows as other columns, indexes or rows. The noted state
// keeps the highest id ever handed out, deleted rows included; an id
// handed out again (the worker's own inserts, or the checker's probe row)
// is reported.

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/torture/side_log.h"

namespace rz::torture {

struct ScratchState {
  bool exists = false;
  // "NAME TYPE" or "NAME TYPE(size)", in table order.
  std::vector<std::string> columns;
  // Secondary index names.
  std::vector<std::string> indexes;
  int64_t top_id = 0;
  // NAME -> ID; 0 for the row being inserted, whose id is not known yet
  // and must be above top_id.
  std::map<std::string, int64_t> rows;

  // One line of the scratch log: "table|exists|top|columns|indexes|rows".
  std::string Line(const std::string& table) const;
};

class ScratchTable {
 public:
  ScratchTable(std::string alias, std::string name, SideLog& log);

  bool Exists() const { return state_.exists; }
  // One random statement. A lock conflict leaves the state as it was; after
  // any other failure the table must be found as before the statement or
  // after it, and is no longer changed. An id handed out again raises
  // std::logic_error.
  void RunRandomStep(std::minstd_rand& random);

 private:
  void Run(const std::string& sql, const ScratchState& next);
  void Insert();
  void DeleteNewest();
  void Restructure();
  void MakeOrDropIndex();

  std::string alias_;
  std::string name_;
  SideLog& log_;
  ScratchState state_;
  int64_t names_given_ = 0;
  bool stopped_ = false;
};

// Compares every scratch table the lines (of the scratch logs, each log's
// in order) name with the file open under alias, whose tables are
// table_names; then hands out an id in each to see it above every id ever
// handed out. Returns the violations.
std::vector<std::string> CheckScratchTables(const std::string& alias,
                                            const std::vector<std::string>& table_names,
                                            const std::vector<std::string>& lines);

}  // namespace rz::torture
