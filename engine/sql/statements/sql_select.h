#pragma once

// SELECT and query expressions (SELECTs joined by UNION, EXCEPT/MINUS and
// INTERSECT): their grammar and their compilation into operator trees.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/operators/join_operator.h"
#include "engine/sql/operators/set_operator.h"
#include "engine/sql/statements/sql_command.h"

namespace rz {

class TRZSQLUnion;

// One FROM item: a table, a join of two items, or a derived table.
struct TRZTableReference {
  enum class Kind : uint8_t { kTable = 0, kJoin = 1, kDerived = 2 };

  Kind kind = Kind::kTable;
  std::string database_name;
  std::string table_name;
  std::string alias;
  std::string password;
  bool in_memory = false;
  bool natural = false;
  TRZJoinType join_type = TRZJoinType::kCross;
  std::unique_ptr<TRZTableReference> left;
  std::unique_ptr<TRZTableReference> right;
  std::vector<std::string> using_list;
  std::unique_ptr<TRZExpression> on_condition;
  std::unique_ptr<TRZSQLUnion> derived;
};

class TRZSQLSelect : public TRZSQLCursorCommand {
 public:
  // Parses from the lexer's current SELECT token (30155, 30156 and the
  // clause errors).
  TRZSQLSelect(TRZLexer& lexer, const TRZQuerySettings& query);
  ~TRZSQLSelect() override;

  bool IsSimpleQuery() override;
  std::unique_ptr<TRZAO> BuildAO(bool request_live, ExprRelationalOperator* outer_op,
                                 ExprCursor* outer_cursor, bool allow_unplaced) override;
  bool ComputesWhileBuilt() const override;
  void OpenFromTables(std::vector<std::unique_ptr<TRZAO>>& tables) const override;

 private:
  void Parse();
  void ParseTop();
  // The current integer token as a TOP count or first row; code (with the
  // token) when it does not fit.
  int32_t TopNumber(int32_t code) const;
  void ParseSelectList();
  void ParseInto();
  void ParseFrom();
  std::unique_ptr<TRZTableReference> ParseTableReference();
  void ParseJoins(std::unique_ptr<TRZTableReference>& reference);
  // WHERE, HAVING and ON.
  std::unique_ptr<TRZExpression> ParseSearchCondition();
  // Lets the condition name select-list aliases of columns where the
  // operators read have no column of the name.
  void ResolveAliases(TRZExpression* condition,
                      const std::vector<ExprRelationalOperator*>& from) const;

  std::unique_ptr<TRZAO> BuildFromOperator(ExprRelationalOperator* outer_op,
                                           ExprCursor* outer_cursor, bool allow_unplaced);
  std::unique_ptr<TRZAO> BuildReferenceOperator(TRZTableReference& reference,
                                                ExprRelationalOperator* outer_op,
                                                ExprCursor* outer_cursor, bool allow_unplaced);
  std::unique_ptr<TRZAO> BuildTableOperator(const TRZTableReference& reference) const;
  // What ComputesWhileBuilt and OpenFromTables ask of one FROM item.
  static bool ComputesWhileBuilt(const TRZTableReference& reference);
  void OpenFromTables(const TRZTableReference& reference,
                      std::vector<std::unique_ptr<TRZAO>>& tables) const;
  std::unique_ptr<TRZAO> BuildJoinOperator(TRZTableReference& reference,
                                           ExprRelationalOperator* outer_op,
                                           ExprCursor* outer_cursor, bool allow_unplaced);
  int32_t HighestItem() const;
  bool NeedsGrouping() const;
  // Whether ORDER BY names a computed select-list item, by number or alias.
  bool OrdersByComputedItem() const;
  // Whether the select list shows a MEMO or BLOB column of the operator.
  bool ShowsBlobColumn(TRZAO& op) const;
  // Moves the condition's conjuncts into the tree; with require, a
  // conjunct left over raises code.
  static void Distribute(std::unique_ptr<TRZExpression>& condition, TRZAO& op,
                         ExprRelationalOperator* outer_op, ExprCursor* outer_cursor, bool require,
                         int32_t code, const char* message);

  bool distinct_ = false;
  int32_t top_count_ = -1;
  int32_t first_row_ = -1;
  bool select_star_ = false;
  TRZFields select_list_;
  std::vector<std::unique_ptr<TRZTableReference>> from_;
  std::unique_ptr<TRZExpression> where_;
  TRZFields group_by_;
  std::unique_ptr<TRZExpression> having_;
  bool not_simple_ = false;
};

struct TRZQueryExprNode {
  enum class Kind : uint8_t { kSelect = 0, kUnion = 1, kExcept = 2, kIntersect = 3 };

  Kind kind = Kind::kSelect;
  std::unique_ptr<TRZQueryExprNode> left;
  std::unique_ptr<TRZQueryExprNode> right;
  bool all = false;
  bool corresponding = false;
  std::vector<std::string> by_list;
  std::unique_ptr<TRZSQLSelect> select;
};

class TRZSQLUnion : public TRZSQLCursorCommand {
 public:
  // Parses from the current SELECT or "(" (30193, 30194), then ORDER BY for
  // the whole.
  TRZSQLUnion(TRZLexer& lexer, const TRZQuerySettings& query);
  ~TRZSQLUnion() override;

  bool IsSimpleQuery() override;
  std::unique_ptr<TRZAO> BuildAO(bool request_live, ExprRelationalOperator* outer_op,
                                 ExprCursor* outer_cursor, bool allow_unplaced) override;
  bool ComputesWhileBuilt() const override;
  void OpenFromTables(std::vector<std::unique_ptr<TRZAO>>& tables) const override;

 private:
  std::unique_ptr<TRZQueryExprNode> ParseQueryExpression();
  std::unique_ptr<TRZQueryExprNode> ParseQueryTerm();
  std::unique_ptr<TRZQueryExprNode> ParseQueryPrimary();
  // ALL and CORRESPONDING [BY (...)] after a set operator, then the right
  // operand.
  std::unique_ptr<TRZQueryExprNode> ParseOperation(std::unique_ptr<TRZQueryExprNode> left,
                                                   TRZQueryExprNode::Kind kind, bool term);
  std::unique_ptr<TRZAO> BuildNodeOperator(TRZQueryExprNode& node, bool request_live,
                                           ExprRelationalOperator* outer_op,
                                           ExprCursor* outer_cursor, bool allow_unplaced);
  static bool NodeIsSimple(TRZQueryExprNode& node);

  std::unique_ptr<TRZQueryExprNode> root_node_;
};

}  // namespace rz
