#pragma once

// A query for tests: a subquery's text runs to the ")" that closes the
// parenthesis it stands in, or to the end, and running it delivers the
// rows the test set, counting the runs.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/expressions/expr_bindings.h"
#include "engine/expressions/sql_lexer.h"

namespace rz {

class StubRows : public ExprSubqueryResult {
 public:
  StubRows(int32_t field_count, const std::vector<const TRZVariant*>& rows)
      : field_count_(field_count), rows_(rows) {}
  int32_t FieldCount() const override { return field_count_; }
  int64_t RecordCount() const override { return static_cast<int64_t>(rows_.size()); }
  bool FindInFirstColumn(const std::function<bool(const TRZVariant&)>& visit) override {
    for (const TRZVariant* row : rows_) {
      if (visit(*row)) return true;
    }
    return false;
  }

 private:
  int32_t field_count_;
  std::vector<const TRZVariant*> rows_;
};

class StubQuery : public ExprQueryContext {
 public:
  std::string DatabaseName() const override { return "shop"; }
  void SkipQueryExpression(TRZLexer& lexer) override {
    TToken token;
    int depth = 0;
    for (bool more = lexer.GetCurrentToken(token); more; more = lexer.GetNextToken(token)) {
      if (token.type == TokenType::tktLeftParenthesis) ++depth;
      if (token.type == TokenType::tktRightParenthesis && depth-- == 0) return;
    }
  }
  std::unique_ptr<ExprSubqueryResult> RunSubquery(const ExprSubqueryRequest& request) override {
    ++runs;
    last_request = request;
    std::vector<const TRZVariant*> rows;
    for (const TRZVariant& value : values) rows.push_back(&value);
    return std::make_unique<StubRows>(field_count, rows);
  }
  bool IsSubquerySimple(const ExprSubqueryPlace&, ExprRelationalOperator* outer_op) override {
    return outer_op != nullptr || !depends_on_outer;
  }
  AdvancedFieldType SubqueryFieldType(const ExprSubqueryPlace&) override { return field_type; }
  int32_t SubqueryFieldSize(const ExprSubqueryPlace&) override { return 7; }
  std::unique_ptr<ExprAutoincTable> OpenAutoincTable(std::string_view table_name,
                                                     bool in_memory) override;

  // The rows' first column; each row has field_count columns.
  std::vector<TRZVariant> values;
  int32_t field_count = 1;
  AdvancedFieldType field_type = AdvancedFieldType::kInteger;
  // A correlated subquery compiles fully only with its outer operator.
  bool depends_on_outer = false;
  int32_t runs = 0;
  ExprSubqueryRequest last_request;
  // Tables LASTAUTOINC may open: name (with " MEMORY" when in memory) to
  // the last value of their one field ID, a LARGEINT autoincrement.
  std::map<std::string, int64_t> autoinc_tables;
  int32_t opened_tables = 0;
};

class StubAutoincTable : public ExprAutoincTable {
 public:
  explicit StubAutoincTable(int64_t last_value) : last_value_(last_value) {
    TRZFieldDef& def = defs_.AddFieldDef();
    def.SetName("ID");
    def.SetDataType(AdvancedFieldType::kAutoincLargeint, 0);
  }
  const TRZFieldDef* FindFieldDef(std::string_view name) const override {
    return defs_.FindFieldDef(name);
  }
  int64_t LastAutoincValue(int32_t) const override { return last_value_; }

 private:
  TRZFieldDefs defs_;
  int64_t last_value_;
};

inline std::unique_ptr<ExprAutoincTable> StubQuery::OpenAutoincTable(std::string_view table_name,
                                                                     bool in_memory) {
  ++opened_tables;
  const std::string key = std::string(table_name) + (in_memory ? " MEMORY" : "");
  return std::make_unique<StubAutoincTable>(autoinc_tables.at(key));
}

}  // namespace rz
