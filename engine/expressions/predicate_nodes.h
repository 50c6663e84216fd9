#pragma once

#include <optional>

#include "engine/expressions/expr_node.h"
#include "platform/text/collation_prefix.h"

namespace rz {

class TRZExprNodeField;

// How a comparison meets a subquery's rows.
enum class Quantifier : uint8_t { kNone = 0, kAll = 1, kAny = 2 };

// One of the six comparisons, plain or against a subquery (ALL, ANY, SOME).
// Null-aware (SQL): a NULL operand makes "<>" true and the rest false.
// Otherwise NULL sorts first and equals NULL. The result is never NULL.
class TRZExprNodeComparison : public TRZExprNode {
 public:
  TRZExprNodeComparison(ExprOperator op, bool case_insensitive, bool partial, bool null_aware,
                        Quantifier quantifier, std::unique_ptr<TRZExprNode> left,
                        std::unique_ptr<TRZExprNode> right);

  bool NullAware() const { return null_aware_; }
  Quantifier GetQuantifier() const { return quantifier_; }

  // A wide text constant compared with a narrow text or GUID field becomes
  // narrow text once, not per row. A partial comparison with a text longer
  // than the field holds compares the whole text, which no value begins
  // with.
  void Prepare() override;
  TRZVariant& GetValue() override;
  // Whether left op right holds under this node's flags.
  bool Holds(const TRZVariant& left, const TRZVariant& right) const;
  AdvancedFieldType GetDataType() override { return AdvancedFieldType::kLogical; }
  bool IsJoinCondition(ExprRelationalOperator* left, ExprRelationalOperator* right) override;

  // A column (not an outer reference) against a constant or an outer
  // reference; "<>", partial comparisons and, in SQL, a NULL value use no
  // index. SUBSTRING(column FROM 1 FOR n) = text walks the key range of the
  // texts beginning with that text (see BoundsOfPrefix), and text equal
  // under another case rule than the index column's the key range of the
  // texts it begins; both test the comparison on every row.
  // AddScanConditions raises 20055 when an operand is missing, 20054 when
  // the column is not bound to a cursor and 20057 for an index without
  // columns.
  bool CanUseIndex(int32_t key_column, TRZScanConditionCode code, int32_t session_id,
                   const TRZIndexDef& index_def) override;
  void AddScanConditions(TRZScanSearchConditionArray& conditions, const TRZIndexDef& index_def,
                         TRZExpression* expression) override;
  void ExtendScanCondition(TRZScanSearchCondition& condition, const TRZIndexDef& index_def,
                           TRZExpression* expression) override;

 protected:
  std::string TreeLabel() const override;

 private:
  // The operand that is a column of the scanned table and the one that
  // gives the key value; null when there is none. When both operands
  // qualify for a role, the second takes it.
  TRZExprNodeField* KeyField() const;
  TRZExprNode* KeyValue() const;
  // The column of a SUBSTRING(column FROM 1 ..) operand against one that
  // gives the key value; null where there is none.
  TRZExprNodeField* PrefixedField() const;
  // The keys enclosing every column text whose first characters can equal
  // the text compared with; none where this is no such "=".
  std::optional<plat::PrefixBounds> SubstringKeyRange(const TRZIndexDef& index_def) const;
  // For an equality with a text whose case rule is not the index's first
  // column's: the keys enclosing every text it can match, in the index's
  // order; none where there are no such keys.
  std::optional<plat::PrefixBounds> OtherCaseKeyRange(const TRZIndexDef& index_def) const;

  bool null_aware_;
  Quantifier quantifier_;
  // Prepare runs before every row of a scan: which operand is a field
  // against a constant is found once (the operands never change).
  bool operands_sorted_ = false;
  TRZExprNodeField* field_against_constant_ = nullptr;
  TRZExprNodeConst* constant_against_field_ = nullptr;
  // A partial comparison with a text longer than the field's width.
  bool text_wider_than_column_ = false;
};

// NOT, AND (any number of operands), OR, IN, NOT IN, EXISTS, BETWEEN, NOT
// BETWEEN, LIKE, NOT LIKE, IS NULL, IS NOT NULL. AND, OR and NOT are
// three-valued.
class TRZExprNodeBoolean : public TRZExprNode {
 public:
  TRZExprNodeBoolean(ExprOperator op, bool case_insensitive, Children children = {})
      : TRZExprNode(op, case_insensitive, false, std::move(children)) {}

  // IN compares without regard to case, and a NULL tested value gives NULL;
  // IN with a subquery compares as "=" does. BETWEEN ignores case; LIKE
  // raises 30120 unless both operands are text. Any other code raises
  // 30116.
  TRZVariant& GetValue() override;
  AdvancedFieldType GetDataType() override { return AdvancedFieldType::kLogical; }

  // IS NULL and IS NOT NULL of a column of the scanned table; LIKE of such
  // a text column with a pattern that starts with characters whose matches
  // lie together in the index's order (see BoundsOfPrefix), and BETWEEN of
  // such a whole-number column with bounds the column's type holds: the
  // scan then walks that key range, testing the predicate on every row.
  // AddScanConditions raises 20254 when the column is not bound to a cursor
  // and 20255 for an index without columns.
  bool CanUseIndex(int32_t key_column, TRZScanConditionCode code, int32_t session_id,
                   const TRZIndexDef& index_def) override;
  void AddScanConditions(TRZScanSearchConditionArray& conditions, const TRZIndexDef& index_def,
                         TRZExpression* expression) override;
  void ExtendScanCondition(TRZScanSearchCondition& condition, const TRZIndexDef& index_def,
                           TRZExpression* expression) override;

 private:
  TRZExprNodeField* NullTestedField() const;
  // The keys enclosing every text LIKE can match, in the order of the
  // index's first column; none where this is no such LIKE.
  std::optional<plat::PrefixBounds> LikeKeyRange(const TRZIndexDef& index_def) const;
  // The column of a BETWEEN whose bounds can be keys of the index; null
  // where this is no such BETWEEN.
  TRZExprNodeField* BetweenKeyField(const TRZIndexDef& index_def) const;
  void AddKeyRange(TRZScanSearchConditionArray& conditions, const TRZIndexDef& index_def);
  // NULL when any operand is NULL; otherwise the answer, negated for the
  // NOT forms.
  TRZVariant& SetPredicateResult(bool is_null, bool answer);
};

}  // namespace rz
