/*
 * Drives one scratch table through random statements while logging the state expected after each,
 * and later compares the file with those notes. ScratchTable::Run is the one path for the worker's
 * changes: it logs the next state, executes the SQL, and takes that state over on success.
 * CheckScratchTables reads the last two notes of a table back through ParseState, loads the real
 * table with ReadState and accepts it when Matches agrees with one of them. Both sides depend on
 * the same text form of a state, so Line and ParseState must change together, and so must the
 * column spellings used by the worker and ReadState.
 */
#include "tests/torture/scratch_table.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "engine/components/rz_table.h"
#include "engine/sql/query.h"
#include "engine/values/data_types.h"
#include "tests/torture/shop_ledger.h"

namespace rz::torture {

namespace {

// Every row's QTY while the column exists.
constexpr int64_t kQuantity = 7;
// Stands between name and id in a noted row, as in n6=6. ParseState cuts at the first one, so row
// names must not contain it.
constexpr char kNoted = '=';

void Exec(const std::string& alias, const std::string& sql) {
  TRZQuery query;
  query.SetDatabaseName(alias);
  query.SetSQL(sql);
  query.ExecSQL();
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  // getline yields no part after a closing separator. The note of a dropped table, such as
  // T|0|0|||, would give 5 parts and be taken as unreadable; the added empty part makes the 6 that
  // ParseState asks for.
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

std::string Joined(const std::vector<std::string>& parts, char separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

// Reverses ScratchState::Line, apart from the table name, which the caller cuts out itself. Rows
// are added to what state already has, so it must come in fresh. The number of fields is the one
// thing checked.
bool ParseState(const std::string& line, ScratchState& state) {
  const std::vector<std::string> parts = Split(line, '|');
  if (parts.size() != 6) return false;
  state.exists = parts[1] == "1";
  state.top_id = std::atoll(parts[2].c_str());
  state.columns = parts[3].empty() ? std::vector<std::string>{} : Split(parts[3], ';');
  state.indexes = parts[4].empty() ? std::vector<std::string>{} : Split(parts[4], ';');
  for (const std::string& row :
       parts[5].empty() ? std::vector<std::string>{} : Split(parts[5], ',')) {
    const size_t at = row.find(kNoted);
    state.rows[row.substr(0, at)] = std::atoll(row.c_str() + at + 1);
  }
  return true;
}

// The table as the file holds it; the rows' QTY must all be kQuantity.
ScratchState ReadState(const std::string& alias, const std::string& name,
                       std::vector<std::string>& violations) {
  // top_id stays 0 here, because deleted ids cannot be seen from the rows; Matches therefore does
  // not compare it.
  ScratchState state;
  state.exists = true;
  TRZTable table;
  table.SetDatabaseName(alias);
  table.SetTableName(name);
  table.Open();
  const TRZAdvFieldDefs& fields = table.RestructureFieldDefs();
  for (int32_t i = 0; i < fields.GetCount(); ++i) {
    const TRZAdvFieldDef& def = fields.GetItem(i);
    // Columns are compared as text, so this must give the spelling the worker notes: NAME
    // STRING(20) with a size, QTY INTEGER without one.
    std::string column = def.name + " " + AdvancedFieldTypeName(def.data_type);
    if (def.size != 0) column += "(" + std::to_string(def.size) + ")";
    state.columns.push_back(column);
  }
  TRZAdvIndexDefs indexes;
  indexes.Assign(table.RestructureIndexDefs(), true);
  for (int32_t i = 0; i < indexes.GetCount(); ++i) {
    const TRZAdvIndexDef& def = indexes.GetItem(i);
    if ((def.options & plat::ixPrimary) == 0) state.indexes.push_back(def.name);
  }
  std::sort(state.indexes.begin(), state.indexes.end());
  plat::TField* quantity = table.FindField("QTY");
  for (table.First(); !table.Eof(); table.Next()) {
    const int64_t id = table.FieldByName("ID")->AsLargeInt();
    state.rows[table.FieldByName("NAME")->AsString()] = id;
    if (quantity != nullptr && (quantity->IsNull() || quantity->AsLargeInt() != kQuantity)) {
      violations.push_back(name + ": row " + std::to_string(id) + " lost its QTY");
    }
  }
  table.Close();
  return state;
}

// Whether the file's table is the noted state: same columns, indexes and
// rows, a row being inserted with any id above the top.
bool Matches(const ScratchState& found, const ScratchState& noted) {
  if (found.exists != noted.exists) return false;
  if (!found.exists) return true;
  if (found.columns != noted.columns || found.indexes != noted.indexes) return false;
  if (found.rows.size() != noted.rows.size()) return false;
  for (const auto& [name, id] : noted.rows) {
    const auto row = found.rows.find(name);
    if (row == found.rows.end()) return false;
    // A noted id of 0 means the insert's id was not yet known. With top_id 5 and a noted n6=0, a
    // found id of 6 or 9 matches and 5 does not; a known id must be equal.
    if (id != 0 ? row->second != id : row->second <= noted.top_id) return false;
  }
  return true;
}

}  // namespace

std::string ScratchState::Line(const std::string& table) const {
  std::vector<std::string> listed;
  for (const auto& [name, id] : rows) listed.push_back(name + kNoted + std::to_string(id));
  return table + "|" + (exists ? "1" : "0") + "|" + std::to_string(top_id) + "|" +
         Joined(columns, ';') + "|" + Joined(indexes, ';') + "|" + Joined(listed, ',');
}

ScratchTable::ScratchTable(std::string alias, std::string name, SideLog& log)
    : alias_(std::move(alias)), name_(std::move(name)), log_(log) {}

void ScratchTable::RunRandomStep(std::minstd_rand& random) {
  if (stopped_) return;
  if (!state_.exists) {
    // The new state starts with top_id 0, so a table made anew may count its ids from the
    // beginning. names_given_ is not reset, so row names do not repeat across drops.
    ScratchState made;
    made.exists = true;
    // The type is noted as STRING although the statement says VARCHAR, because ReadState spells it
    // with the engine's type name.
    made.columns = {"ID AUTOINC", "NAME STRING(20)"};
    Run("CREATE TABLE " + name_ + " (ID AUTOINC, NAME VARCHAR(20), PRIMARY KEY (ID))", made);
    return;
  }
  switch (random() % 8) {
    case 0:
    case 1:
    case 2:
      Insert();
      break;
    case 3:
      DeleteNewest();
      break;
    case 4:
    case 5:
      Restructure();
      break;
    case 6:
      MakeOrDropIndex();
      break;
    default:
      Run("DROP TABLE " + name_, ScratchState{});
      break;
  }
}

void ScratchTable::Run(const std::string& sql, const ScratchState& next) {
  // The note must come before the statement: a kill during Exec then leaves the old and the new
  // state as the last two notes, whichever the file holds. On failure the old state is noted
  // again, so the pair still names both. state_ changes only after success, so next must be a
  // separate copy.
  log_.Append(next.Line(name_));
  try {
    Exec(alias_, sql);
  } catch (const std::exception& e) {
    // The statement is whole or not done at all: the file holds the state
    // before or the one noted. After a lock conflict it is the one before;
    // other failures may have come after the commit, so no statement may
    // follow on the state the worker believes.
    log_.Append(state_.Line(name_));
    stopped_ = !IsLockConflict(ConflictCode(e));
    throw;
  }
  state_ = next;
}

void ScratchTable::Insert() {
  const std::string name = Tagged('n', ++names_given_);
  const bool quantity = std::find(state_.columns.begin(), state_.columns.end(), "QTY INTEGER") !=
                            state_.columns.end() ||
                        std::find(state_.columns.begin(), state_.columns.end(), "QTY LARGEINT") !=
                            state_.columns.end();
  ScratchState next = state_;
  // The id is given out by the engine, so the first note carries 0 for it. The query below finds
  // the real id by the row's name, which works because names are not reused.
  next.rows[name] = 0;
  Run("INSERT INTO " + name_ + (quantity ? " (NAME, QTY)" : " (NAME)") + " VALUES ('" + name +
          (quantity ? "', " + std::to_string(kQuantity) + ")" : "')"),
      next);
  int64_t id = 0;
  try {
    id = QueryScalar(alias_, "SELECT ID FROM " + name_ + " WHERE NAME = '" + name + "'");
  } catch (...) {
    stopped_ = true;  // the row's id stays above the top, as noted
    throw;
  }
  if (id <= state_.top_id) {
    throw std::logic_error(name_ + " handed out id " + std::to_string(id) + " again: ids up to " +
                           std::to_string(state_.top_id) + " were given");
  }
  // The second note replaces the 0 by the real id and raises the top. A kill between the two notes
  // is covered, since the first accepts any id above the old top.
  state_.rows[name] = state_.top_id = id;
  log_.Append(state_.Line(name_));
}

void ScratchTable::DeleteNewest() {
  if (state_.rows.empty()) return;
  // Deleting the highest id tests that the engine remembers it. With rows 1 to 5 and 5 deleted, a
  // counter rebuilt from the remaining rows would give 5 again; top_id is still 5, so Insert would
  // throw.
  const auto newest =
      std::max_element(state_.rows.begin(), state_.rows.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
  ScratchState next = state_;
  next.rows.erase(newest->first);
  Run("DELETE FROM " + name_ + " WHERE ID = " + std::to_string(newest->second), next);
}

// QTY goes through added (INTEGER), widened (LARGEINT) and dropped; the
// rows are copied into the rebuilt table each time.
void ScratchTable::Restructure() {
  // The copy keeps the rows, the index and top_id, so the rebuilt table has to carry all of them
  // over. The column is noted last because columns are compared in table order.
  ScratchState next = state_;
  auto quantity = std::find_if(next.columns.begin(), next.columns.end(),
                               [](const std::string& c) { return c.starts_with("QTY "); });
  if (quantity == next.columns.end()) {
    next.columns.push_back("QTY INTEGER");
    Run("ALTER TABLE " + name_ + " ADD (QTY INTEGER DEFAULT " + std::to_string(kQuantity) + ")",
        next);
  } else if (*quantity == "QTY INTEGER") {
    *quantity = "QTY LARGEINT";
    Run("ALTER TABLE " + name_ + " MODIFY (QTY LARGEINT)", next);
  } else {
    next.columns.erase(quantity);
    Run("ALTER TABLE " + name_ + " DROP COLUMN QTY", next);
  }
}

void ScratchTable::MakeOrDropIndex() {
  ScratchState next = state_;
  if (next.indexes.empty()) {
    next.indexes = {"BY_NAME"};
    Run("CREATE INDEX BY_NAME ON " + name_ + " (NAME)", next);
  } else {
    next.indexes.clear();
    Run("DROP INDEX " + name_ + ".BY_NAME", next);
  }
}

std::vector<std::string> CheckScratchTables(const std::string& alias,
                                            const std::vector<std::string>& table_names,
                                            const std::vector<std::string>& lines) {
  // The last two lines of each table; a table's first line may also find
  // it not yet made.
  std::map<std::string, std::vector<std::string>> noted;
  for (const std::string& line : lines) {
    auto& last = noted[line.substr(0, line.find('|'))];
    last.push_back(line);
    if (last.size() > 2) last.erase(last.begin());
  }
  std::vector<std::string> violations;
  for (const auto& [name, last] : noted) {
    // With a single note the list starts with a default state, meaning no table, since the CREATE
    // may not have happened. With two notes the older one already describes the state before.
    std::vector<ScratchState> allowed(last.size() == 1 ? 1 : 0);
    bool readable = true;
    for (const std::string& line : last) {
      // ParseState stands first in the expression so that it also runs for the second line after
      // an unreadable first one.
      readable = ParseState(line, allowed.emplace_back()) && readable;
    }
    if (!readable) {
      violations.push_back(name + ": unreadable note " + last.back());
      continue;
    }
    const bool exists =
        std::find(table_names.begin(), table_names.end(), name) != table_names.end();
    const ScratchState found = exists ? ReadState(alias, name, violations) : ScratchState{};
    const auto match = std::find_if(allowed.begin(), allowed.end(),
                                    [&](const ScratchState& s) { return Matches(found, s); });
    if (match == allowed.end()) {
      violations.push_back(name + " is " + found.Line(name) + ", noted " + last.back());
      continue;
    }
    if (!exists) continue;
    // The match may be the note with the unknown id, so the rows found count too. With top_id 5
    // and the new row found as 6, the probe must get at least 7.
    int64_t top = match->top_id;
    for (const auto& [row, id] : found.rows) top = std::max(top, id);
    Exec(alias, "INSERT INTO " + name + " (NAME) VALUES ('probe')");
    const int64_t id = QueryScalar(alias, "SELECT ID FROM " + name + " WHERE NAME = 'probe'");
    // A table kept for a violation is compared again after the next round.
    Exec(alias, "DELETE FROM " + name + " WHERE NAME = 'probe'");
    if (id <= top) {
      violations.push_back(name + " handed out id " + std::to_string(id) + " again: ids up to " +
                           std::to_string(top) + " were given");
    }
  }
  return violations;
}

}  // namespace rz::torture
