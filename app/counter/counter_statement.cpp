/*
 * Runs a statement in two stages: one helper closes the query, replaces its text, prepares it and
 * fills in the typed parameters; the public functions then open or execute it. Preparing comes
 * before the values, which are looked up by parameter name.
 */
#include "app/counter/counter_statement.h"

namespace app {
namespace {

void PrepareStatement(rz::TRZQuery& query, StatementLines lines, CounterParams params) {
  query.Close();
  query.SQL().Clear();
  for (const char* line : lines) query.SQL().Add(line);
  query.Prepare();
  for (const CounterParam& param : params) {
    plat::TParam& target = query.ParamByName(param.name);
    switch (param.kind) {
      case CounterParam::Kind::kText:
        target.SetAsString(param.text);
        break;
      case CounterParam::Kind::kNumber:
        target.SetAsFloat(param.number);
        break;
      case CounterParam::Kind::kInteger:
        // A double holds each int32_t exactly, so the value stored by Integer() comes back
        // unchanged.
        target.SetAsInteger(static_cast<int32_t>(param.number));
        break;
      case CounterParam::Kind::kDate:
        target.SetAsDateTime(param.number);
        break;
    }
  }
}

}  // namespace

void OpenStatement(rz::TRZQuery& query, StatementLines lines, CounterParams params) {
  PrepareStatement(query, lines, params);
  query.Open();
}

int32_t ExecStatement(rz::TRZQuery& query, StatementLines lines, CounterParams params) {
  PrepareStatement(query, lines, params);
  query.ExecSQL();
  return query.RowsAffected();
}

// Starts again from the first row, wherever the query stood; with no rows the sum is 0.
double SumOf(rz::TRZQuery& query, const char* column) {
  double sum = 0;
  for (query.First(); !query.Eof(); query.Next()) sum += query.FieldByName(column)->AsFloat();
  return sum;
}

}  // namespace app
