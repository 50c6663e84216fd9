/*
 * Runs SQL given as lines of text with a list of named values. Opening and executing share one
 * preparation step, which replaces whatever the caller's query held before, so a query can be
 * reused from call to call. The row check builds on opening and closes the query afterwards.
 * Refreshing a browse dataset stands apart and follows a write made by the caller.
 */
#include "app/shop/database/sql_statement.h"

#include "platform/data/variant_convert.h"

namespace app {
namespace {

void PrepareStatement(rz::TRZQuery& query, const std::vector<std::string>& lines,
                      const std::vector<SqlParam>& params) {
  query.Close();
  // Holds back change notices until EndUpdate, so the query reacts to the whole text and not to
  // each half-built line.
  query.SQL().BeginUpdate();
  query.SQL().Clear();
  for (const std::string& line : lines) query.SQL().Add(line);
  query.SQL().EndUpdate();
  query.Prepare();
  for (const SqlParam& param : params) {
    plat::TParam& target = query.ParamByName(param.name);
    switch (param.kind) {
      case SqlParam::Kind::kText:
        target.SetAsString(param.text);
        break;
      case SqlParam::Kind::kNumber:
        target.SetAsFloat(param.number);
        break;
      case SqlParam::Kind::kInteger:
        target.SetAsInteger(static_cast<int32_t>(param.number));
        break;
      case SqlParam::Kind::kDate:
        target.SetAsDate(param.number);
        break;
    }
  }
}

}  // namespace

SqlParam SqlParam::Text(std::string name, std::string value) {
  return {std::move(name), Kind::kText, std::move(value), 0};
}
SqlParam SqlParam::Number(std::string name, double value) {
  return {std::move(name), Kind::kNumber, {}, value};
}
SqlParam SqlParam::Integer(std::string name, int32_t value) {
  // A double holds every 32-bit integer exactly, so the cast back in PrepareStatement loses
  // nothing.
  return {std::move(name), Kind::kInteger, {}, static_cast<double>(value)};
}
SqlParam SqlParam::Date(std::string name, plat::TDateTime value) {
  return {std::move(name), Kind::kDate, {}, value};
}

void OpenStatement(rz::TRZQuery& query, const std::vector<std::string>& lines,
                   const std::vector<SqlParam>& params) {
  PrepareStatement(query, lines, params);
  query.Open();
}

int32_t ExecStatement(rz::TRZQuery& query, const std::vector<std::string>& lines,
                      const std::vector<SqlParam>& params) {
  PrepareStatement(query, lines, params);
  query.ExecSQL();
  return query.RowsAffected();
}

bool StatementHasRows(rz::TRZQuery& query, const std::vector<std::string>& lines,
                      const std::vector<SqlParam>& params) {
  OpenStatement(query, lines, params);
  // Read before Close, which gives up the rows.
  const bool found = !query.IsEmpty();
  query.Close();
  return found;
}

bool RefreshAndLocate(plat::TDataSet& browse, const std::string& key_column,
                      const std::string& key) {
  browse.Refresh();
  // Codes may differ in case only: the row holding the key as written is
  // the one saved.
  const std::vector<plat::Variant> value = {plat::VarFromString(key)};
  // With "ab01" stored before "AB01", the key "AB01" passes over the first and stops at the
  // second. The key "c01" has no exact match, so the second search finds "C01". Neither search
  // allows partial keys, so "ab0" finds nothing.
  return browse.Locate(key_column, value, 0) ||
         browse.Locate(key_column, value, plat::loCaseInsensitive);
}

}  // namespace app
