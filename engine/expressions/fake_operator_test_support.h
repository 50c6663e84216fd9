/*
 * Lets field nodes be bound and evaluated against columns held in memory. A name is resolved to a
 * column position by FindFields, and that same position then selects the type, size and value. A
 * test can change a value between evaluations, and can read back a condition that was pushed into
 * the operator. The operands are borrowed and must outlive it.
 */
#pragma once

// A relational operator for tests: named columns with values, optional
// operands, and the condition it was given.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/expressions/expression.h"

namespace rz {

class FakeOperator : public ExprRelationalOperator {
 public:
  struct Column {
    std::string table;
    std::string name;
    AdvancedFieldType type = AdvancedFieldType::kInteger;
    int32_t size = 0;
  };

  explicit FakeOperator(std::vector<Column> columns, FakeOperator* left = nullptr,
                        FakeOperator* right = nullptr, bool outer_join = false)
      : columns_(std::move(columns)),
        values_(columns_.size()),
        left_(left),
        right_(right),
        outer_join_(outer_join) {}

  TRZVariant& Value(int32_t column) { return values_[column]; }
  TRZExpression* Condition() const { return condition_.get(); }

  // A table name must match when given; names compare as written.
  int32_t FindFields(std::string_view table_name, std::string_view field_name, bool,
                     int32_t& column) const override {
    // Counts every match but reports the position of the first. With columns t.a and u.a, an
    // unqualified a returns 2 and column 0, which a field node treats as not bound; without a
    // match, column is left untouched.
    int32_t found = 0;
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (columns_[i].name != field_name) continue;
      if (!table_name.empty() && columns_[i].table != table_name) continue;
      if (found++ == 0) column = static_cast<int32_t>(i);
    }
    return found;
  }
  AdvancedFieldType GetFieldType(int32_t column) const override { return columns_[column].type; }
  int32_t GetFieldSize(int32_t column) const override { return columns_[column].size; }
  int32_t GetFieldExtra(int32_t) const override { return 0; }
  const TRZVariant& GetFieldValue(int32_t column) const override { return values_[column]; }
  bool IsGroupBy() const override { return false; }
  ExprRelationalOperator* LeftOperand() const override { return left_; }
  ExprRelationalOperator* RightOperand() const override { return right_; }
  bool IsOuterJoin() const override { return outer_join_; }
  void SetCondition(std::unique_ptr<TRZExpression> condition) override {
    condition_ = std::move(condition);
  }

 private:
  // Has to stay declared before values_: members are initialised in declaration order, and values_
  // takes its length from this vector after the constructor's argument has been moved into it.
  std::vector<Column> columns_;
  std::vector<TRZVariant> values_;
  FakeOperator* left_;
  FakeOperator* right_;
  bool outer_join_;
  std::unique_ptr<TRZExpression> condition_;
};

}  // namespace rz
