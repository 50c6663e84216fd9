#pragma once

// How the trade code runs the statements it builds: the query's text set
// line by line, prepared, its named parameters given as text, float or
// integer, then opened or executed. Private to app/trade; values typed by
// a user always reach a statement as parameters.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sql/query.h"

namespace app::trade {

struct Param {
  enum class Kind { kText, kFloat, kInteger };
  static Param Text(std::string name, std::string value) {
    return {std::move(name), Kind::kText, std::move(value), 0};
  }
  static Param Float(std::string name, double value) {
    return {std::move(name), Kind::kFloat, {}, value};
  }
  static Param Integer(std::string name, int32_t value) {
    return {std::move(name), Kind::kInteger, {}, static_cast<double>(value)};
  }
  std::string name;
  Kind kind;
  std::string text;
  double number;
};

// Runs a statement that returns rows on the query (left open on its first
// row) or one that writes (`open` false). Engine errors pass.
void RunStatement(rz::TRZQuery& query, const std::vector<std::string>& lines,
                  const std::vector<Param>& params, bool open);

}  // namespace app::trade
