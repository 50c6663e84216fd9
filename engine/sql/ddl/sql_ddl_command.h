#pragma once

// What the table and index definition statements share: the table name as
// they write it, the table component a statement works through, numbers
// and literal values, and the column and key definitions of CREATE TABLE
// and ALTER TABLE.
//
// Every parse step leaves the current token on the first token after what
// it read. A column definition is strict: a word that is no clause of it is
// an error naming the word, so a misspelt constraint is never dropped.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "engine/sql/ddl/sql_ddl_defs.h"
#include "engine/sql/statements/sql_command.h"
#include "platform/rtl/checked_format.h"

namespace rz {

// [MEMORY] name, or database-file . name.
struct TRZDDLTableName {
  bool in_memory = false;
  // The file of an extra database opened for the statement; empty for the
  // query's own database.
  std::string database_file;
  std::string name;
};

// The table component a statement changes its table through, with the
// private database component a database file in the table name needs.
// Both live as long as this object.
class TRZDDLTable {
 public:
  TRZDDLTable(const TRZDDLTableName& name, const TRZQuerySettings& query);
  TRZTable& Table() { return table_; }
  // Opens the table, runs action and closes the table, also on failure.
  void WhileOpen(const std::function<void()>& action);

 private:
  // Declared first: the table detaches before its database goes.
  std::unique_ptr<TRZDatabase> database_;
  TRZTable table_;
};

// Runs action; any failure is raised as code with format quoting the
// failure's message.
void RaiseFailureAs(int32_t code, plat::CheckedFormat<std::string> format,
                    const std::function<void()>& action);

class TRZDDLCommand : public TRZSQLCommand {
 public:
  using TRZSQLCommand::TRZSQLCommand;

 protected:
  // The table name at the current token; missing_code when there is none,
  // memory_code when none follows MEMORY. A database file is read only
  // where allow_file says so.
  void ParseTableName(TRZDDLTableName& table, int32_t missing_code, int32_t memory_code,
                      bool allow_file);
  // Requires the current token to be the reserved word, raising code
  // "Token '<text>' expected" otherwise, and moves past it.
  void ExpectWord(int16_t word, std::string_view text, int32_t code);
  // The signed decimal integer after the current token: not_integer_code
  // when there is none, overflow_code when it does not fit 64 bits,
  // end_code (as an early end) when the command ends first.
  int64_t NextInteger(int32_t not_integer_code, int32_t overflow_code, int32_t end_code = 30161);
  // NextInteger within [low, high]; outside raises overflow_code.
  int64_t NextIntegerIn(int64_t low, int64_t high, int32_t not_integer_code, int32_t overflow_code);
  // The literal after the current token: NULL; a signed integer (64-bit) or
  // decimal number (double); with numbers_only nothing else, otherwise any
  // other word or text as text. A symbol raises 30294.
  void NextValue(TRZVariant& value, bool numbers_only);
  // "(" column [ASC|DESC|CASE|NOCASE]... {, ...} ")" at the current token.
  // A column that is no name raises 30274; a column followed by something
  // else than "," or ")" raises separator_code. password, when given,
  // accepts PASSWORD 'text' after a column.
  void ParseKeyColumns(std::vector<TRZIndexField>& columns, int32_t separator_code,
                       std::string* password = nullptr);
};

// Base of the statements that define a table's columns and keys.
class TRZDDLTableManipulation : public TRZDDLCommand {
 public:
  using TRZDDLCommand::TRZDDLCommand;

 protected:
  // "(" element {, element} ")" at the current token (30226 without "(").
  void ParseElementList();
  // The table name (30230, 30231) of DROP TABLE and TRUNCATE: one token
  // after it is passed over, a second one raises 30246.
  void ParseTableNameToEnd();
  // The key and index clauses, added to the table's advanced and
  // restructure index definitions (its IndexDefs cleared first).
  void ApplyIndexes(TRZTable& table) const;

  TRZDDLTableName table_;
  TSQLFieldDefs columns_;
  std::vector<TRZDDLIndex> indexes_;

 private:
  void ParseElement();
  void ParseKeyClause();
  void ParseColumnDefinition();
  // The type, its size and the autoincrement options.
  void ParseColumnType(TSQLFieldDef& column);
  void ParseAutoincOptions(TSQLFieldDef& column);
  // The clauses after the type, up to the "," or ")" that ends the column.
  void ParseColumnOptions(TSQLFieldDef& column);
  void AddColumnKey(const std::string& column, bool primary);
};

}  // namespace rz
