#pragma once

// How the rental counter and its slips run the statements they build: the
// query is closed, its text set line by line, prepared, its parameters set
// as text, number, integer or date, then opened or executed. Typed values
// reach a statement only as parameters. Private to the rental side.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/sql/query.h"
#include "platform/rtl/date_time.h"

namespace app {

struct CounterParam {
  enum class Kind { kText, kNumber, kInteger, kDate };

  static CounterParam Text(const char* name, std::string value) {
    return {name, Kind::kText, std::move(value), 0};
  }
  static CounterParam Number(const char* name, double value) {
    return {name, Kind::kNumber, {}, value};
  }
  static CounterParam Integer(const char* name, int32_t value) {
    return {name, Kind::kInteger, {}, static_cast<double>(value)};
  }
  static CounterParam Date(const char* name, plat::TDateTime value) {
    return {name, Kind::kDate, {}, value};
  }

  const char* name;
  Kind kind;
  std::string text;
  double number;
};

using StatementLines = std::initializer_list<const char*>;
using CounterParams = std::initializer_list<CounterParam>;

// Runs a statement that returns rows; the query stands on its first row.
// Engine errors pass to the caller.
void OpenStatement(rz::TRZQuery& query, StatementLines lines, CounterParams params = {});

// Runs a statement that writes; the number of rows it changed. Engine
// errors pass to the caller, with nothing changed.
int32_t ExecStatement(rz::TRZQuery& query, StatementLines lines, CounterParams params = {});

// The sum of a numeric column over the rows of an open query, which is left
// on its last row.
double SumOf(rz::TRZQuery& query, const char* column);

}  // namespace app
