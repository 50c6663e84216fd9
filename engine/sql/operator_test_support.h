#pragma once

// Small MEMORY tables and readers of operator results for the operator
// tests. Columns are "NAME:I" (integer) or "NAME:S" (string of 20
// characters; "NAME:S40" for 40); cells are text, "NULL" for NULL.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/expressions/expression.h"
#include "engine/sql/operators/relational_operator.h"
#include "engine/sql/operators/table_operator.h"
#include "platform/data/variant_convert.h"

namespace rz {

using TestRows = std::vector<std::string>;

// Tables made on the MEMORY database, or on the one named, and deleted at
// the end.
class MemoryTables {
 public:
  explicit MemoryTables(std::string database = "MEMORY") : database_(std::move(database)) {}
  ~MemoryTables() {
    for (const std::string& name : names_) {
      TRZTable table;
      table.SetDatabaseName(database_);
      table.SetTableName(name);
      table.DeleteTable();
    }
  }
  // Creates the table under a fresh name and returns the name; with a
  // primary key, a primary index on that column. Columns are "name:type":
  // I an integer, M a MEMO, S a string of 20 characters, Sn of n.
  std::string Make(std::string_view base_name, const std::vector<std::string>& columns,
                   const std::vector<std::vector<std::string>>& rows,
                   const std::string& primary_key = "") {
    static int serial = 0;
    const std::string name = std::string(base_name) + "_" + std::to_string(++serial);
    TRZTable table;
    table.SetDatabaseName(database_);
    table.SetTableName(name);
    for (const std::string& column : columns) {
      const size_t colon = column.find(':');
      const std::string type = column.substr(colon + 1);
      const plat::TFieldType field_type = type == "I"   ? plat::TFieldType::ftInteger
                                          : type == "M" ? plat::TFieldType::ftMemo
                                                        : plat::TFieldType::ftString;
      table.FieldDefs().Add(column.substr(0, colon), field_type,
                            type == "I" || type == "M" ? 0
                            : type.size() > 1          ? std::stoi(type.substr(1))
                                                       : 20);
    }
    if (!primary_key.empty()) table.IndexDefs().Add("PK_" + name, primary_key, plat::ixPrimary);
    table.CreateTable();
    names_.push_back(name);
    Append(name, rows);
    return name;
  }

  // Appends the rows ("NULL" for NULL) to a table Make made; a caller may
  // wrap it in a transaction of the database, which CreateTable refuses.
  void Append(const std::string& name, const std::vector<std::vector<std::string>>& rows) {
    TRZTable table;
    table.SetDatabaseName(database_);
    table.SetTableName(name);
    table.Open();
    for (const std::vector<std::string>& row : rows) {
      std::vector<plat::Variant> values;
      for (size_t i = 0; i < row.size(); ++i) {
        if (row[i] == "NULL") {
          values.push_back(plat::VarNull());
        } else if (table.FieldDefs()[static_cast<int32_t>(i)].DataType ==
                   plat::TFieldType::ftInteger) {
          values.push_back(plat::VarFromInt(std::stoll(row[i])));
        } else {
          values.push_back(plat::VarFromString(row[i]));
        }
      }
      table.AppendRecord(values);
    }
    table.Close();
  }

 private:
  std::string database_;
  std::vector<std::string> names_;
};

inline std::unique_ptr<TRZAO> ScanOf(const std::string& table, const std::string& alias = "") {
  return std::make_unique<TRZAOTable>(table, alias, "MEMORY", "", "", false, false, "");
}

// A parsed condition or value expression, not yet bound.
inline std::unique_ptr<TRZExpression> Parsed(std::string_view text, bool condition) {
  TRZLexer lexer(text, nullptr);
  lexer.NextCommand();
  auto expression = std::make_unique<TRZExpression>();
  if (condition) {
    expression->ParseCondition(nullptr, lexer);
  } else {
    expression->ParseValueExpression(nullptr, lexer);
  }
  return expression;
}

inline std::unique_ptr<TRZExpression> Condition(std::string_view text) {
  return Parsed(text, true);
}

// Select-list items: "T.A", "A", "*", "T.*", each optionally followed by
// " AS X"; "=expr" (optionally " AS X") for an expression.
inline TRZFields Items(const std::vector<std::string>& texts) {
  TRZFields items;
  for (std::string text : texts) {
    TRZSelectListItem item;
    const size_t as = text.find(" AS ");
    if (as != std::string::npos) {
      item.alias = text.substr(as + 4);
      text = text.substr(0, as);
    }
    if (text[0] == '=') {
      item.is_expression = true;
      item.expression = Parsed(text.substr(1), false);
    } else {
      const size_t dot = text.find('.');
      if (dot != std::string::npos) {
        item.table_name = text.substr(0, dot);
        text = text.substr(dot + 1);
      }
      item.all_columns = text == "*";
      item.column_name = text;
    }
    items.push_back(std::move(item));
  }
  return items;
}

// Every row of the opened operator: its select-list columns (without one,
// its non-hidden columns in column order) joined by "|".
inline TestRows ResultRows(TRZAO& op) {
  std::vector<int32_t> shown = op.VisibleColumns();
  if (shown.empty()) {
    for (int32_t i = 0; i < static_cast<int32_t>(op.Columns().size()); ++i) {
      if (!op.Columns()[i].hidden) shown.push_back(i);
    }
  }
  // A base table without select list: all its (hidden) columns.
  if (shown.empty() && op.IsBaseTable()) {
    for (int32_t i = 0; i < static_cast<int32_t>(op.Columns().size()); ++i) shown.push_back(i);
  }
  TestRows rows;
  for (op.First(); !op.Eof(); op.Next()) {
    std::string row;
    for (int32_t i : shown) {
      TRZVariant value;
      op.GetFieldValue(value, i, true);
      if (!row.empty()) row += "|";
      row += value.IsNull() ? "NULL" : value.GetAsString();
    }
    rows.push_back(row);
  }
  return rows;
}

// Every row of a result table: its visible fields joined by "|".
inline TestRows TableRows(TRZOperatorTable& table) {
  const int32_t count = table.Cursor()->VisibleFieldDefs().GetCount();
  TestRows rows;
  for (table.RowFirst(); !table.RowEof(); table.RowNext()) {
    std::string row;
    for (int32_t i = 0; i < count; ++i) {
      TRZVariant value;
      table.ReadValue(value, i, false);
      row += (i == 0 ? "" : "|") + (value.IsNull() ? std::string("NULL") : value.GetAsString());
    }
    rows.push_back(row);
  }
  return rows;
}

// The names the result table shows.
inline std::vector<std::string> ResultNames(TRZAO& op) {
  std::vector<std::string> names;
  const TRZFieldDefs& fields = op.ResultTable().Cursor()->VisibleFieldDefs();
  for (int32_t i = 0; i < fields.GetCount(); ++i) names.push_back(fields.GetFieldDef(i).Name());
  return names;
}

}  // namespace rz
