#pragma once

// Running statements through a query component and describing the
// structure of the tables they make, for the data definition tests.

#include <functional>
#include <string>
#include <vector>

#include "engine/base/rz_exception.h"
#include "engine/components/rz_table.h"
#include "engine/sql/query.h"
#include "engine/values/data_types.h"

namespace rz {

// Every row of an open dataset from its first, fields joined by "|",
// "NULL" for NULL.
inline std::vector<std::string> DatasetRows(plat::TDataSet& dataset) {
  std::vector<std::string> rows;
  for (dataset.First(); !dataset.Eof(); dataset.Next()) {
    std::string row;
    for (int32_t i = 0; i < dataset.Fields().Count(); ++i) {
      plat::TField* field = dataset.Fields()[i];
      row += (i == 0 ? "" : "|") + (field->IsNull() ? std::string("NULL") : field->AsString());
    }
    rows.push_back(row);
  }
  return rows;
}

class DdlRunner {
 public:
  explicit DdlRunner(std::string database) : database_(std::move(database)) {}

  void Exec(const std::string& sql) {
    TRZQuery query;
    query.SetDatabaseName(database_);
    query.SetSQL(sql);
    query.ExecSQL();
  }

  // The native code the statement raises, -1 for another error, 0 when it
  // runs.
  int32_t ErrorOf(const std::string& sql) {
    try {
      Exec(sql);
    } catch (const ERZException& e) {
      return e.NativeError();
    } catch (const std::exception&) {
      return -1;
    }
    return 0;
  }

  // Every row of the statement's result, fields joined by "|".
  std::vector<std::string> Rows(const std::string& sql) {
    TRZQuery query;
    query.SetDatabaseName(database_);
    query.SetSQL(sql);
    query.Open();
    std::vector<std::string> rows = DatasetRows(query);
    query.Close();
    return rows;
  }

  // One line per column ("NAME TYPE(size) NOT NULL DEFAULT v INCREMENT n")
  // and per stored index ("INDEX name (fields) PRIMARY UNIQUE DESC(..)
  // NOCASE(..)").
  std::vector<std::string> Structure(const std::string& table_name) {
    TRZTable table;
    table.SetDatabaseName(database_);
    table.SetTableName(table_name);
    table.Open();
    table.Close();
    std::vector<std::string> lines;
    const TRZAdvFieldDefs& fields = table.RestructureFieldDefs();
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
      const TRZAdvFieldDef& def = fields.GetItem(i);
      std::string line = def.name + " " + AdvancedFieldTypeName(def.data_type);
      if (def.size != 0) line += "(" + std::to_string(def.size) + ")";
      if (def.required) line += " NOT NULL";
      if (!def.default_value.IsNull()) line += " DEFAULT " + def.default_value.GetAsString();
      if (!def.min_value.IsNull()) line += " MIN " + def.min_value.GetAsString();
      if (!def.max_value.IsNull()) line += " MAX " + def.max_value.GetAsString();
      if (IsAutoincAdvancedType(def.data_type)) {
        line += " INCREMENT " + std::to_string(def.autoinc.increment);
      }
      lines.push_back(line);
    }
    // Indexes the session built for its own sorting are left out.
    TRZAdvIndexDefs indexes;
    indexes.Assign(table.RestructureIndexDefs(), true);
    for (int32_t i = 0; i < indexes.GetCount(); ++i) {
      const TRZAdvIndexDef& def = indexes.GetItem(i);
      std::string line = "INDEX " + def.name + " (" + def.fields + ")";
      if (def.options & plat::ixPrimary) line += " PRIMARY";
      if (def.options & plat::ixUnique) line += " UNIQUE";
      if (!def.desc_fields.empty()) line += " DESC(" + def.desc_fields + ")";
      if (!def.case_ins_fields.empty()) line += " NOCASE(" + def.case_ins_fields + ")";
      lines.push_back(line);
    }
    return lines;
  }

  bool Exists(const std::string& table_name) {
    TRZTable table;
    table.SetDatabaseName(database_);
    table.SetTableName(table_name);
    return table.Exists();
  }

 private:
  std::string database_;
};

}  // namespace rz
