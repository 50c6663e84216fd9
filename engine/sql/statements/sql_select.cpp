/*
 * Parses a SELECT, or a tree of SELECTs joined by set operations, and turns the result into
 * relational operators. Parsing happens in the constructors and moves a shared lexer forward;
 * building happens later, in BuildAO, where tables are opened and names can be resolved.
 * Conditions are used up during the build: equalities become join keys, other parts are pushed
 * down into the operators, and what is left shows what could not be placed. The two classes call
 * each other, as a SELECT in FROM is parsed as a set expression whose leaves are SELECTs again.
 */
#include "engine/sql/statements/sql_select.h"

#include <algorithm>
#include <string>

#include "engine/base/rz_exception.h"
#include "engine/sql/operators/forwarding_operators.h"
#include "engine/sql/operators/group_by_operator.h"
#include "engine/sql/operators/table_operator.h"
#include "engine/sql/statements/sql_messages.h"
#include "engine/values/data_types.h"
#include "platform/rtl/convert.h"
#include "platform/text/collation.h"

namespace rz {

namespace {

// Turns bare column names into list items, so that USING and BY lists can be passed where the
// operators take field lists. The order is kept, since USING keys are paired by position; an empty
// table leaves the columns unqualified.
TRZFields ReferencesOf(const std::string& table, const std::vector<std::string>& columns) {
  TRZFields items;
  for (const std::string& column : columns) {
    TRZSelectListItem item;
    item.table_name = table;
    item.column_name = column;
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

TRZSQLSelect::TRZSQLSelect(TRZLexer& lexer, const TRZQuerySettings& query)
    : TRZSQLCursorCommand(lexer, query) {
  Parse();
}

TRZSQLSelect::~TRZSQLSelect() = default;

// Clauses are read in one fixed order. Each step starts on its own keyword and leaves token_ on
// the first token after the clause, which is how the next test sees its word. Tokens after ORDER
// BY are not checked here; that is left to the caller.
void TRZSQLSelect::Parse() {
  if (token_.type == TokenType::tktNone) throw ERZException(30155, "Blank SQL command");
  if (!IsWord(rw::kSelect)) {
    RaiseAtToken(30156, "SQL token expected, but '%s' found at line %d, column %d");
  }
  NextToken();
  if (IsWord(rw::kAll) || IsWord(rw::kDistinct)) {
    // ALL is read and leaves distinct_ false, the same as writing neither word.
    distinct_ = IsWord(rw::kDistinct);
    NextToken();
  }
  if (IsWord(rw::Index("TOP"))) ParseTop();
  ParseSelectList();
  if (IsWord(rw::Index("INTO"))) ParseInto();
  if (!IsWord(rw::kFrom)) RaiseAtToken(30184, kTokenExpected, "FROM");
  ParseFrom();
  if (IsWord(rw::Index("WHERE"))) {
    NextToken();
    where_ = ParseSearchCondition();
  }
  if (IsWord(rw::Index("GROUP"))) {
    NextToken();
    if (!IsWord(rw::Index("BY"))) RaiseAtToken(30185, kTokenExpected, "BY");
    NextToken();
    ParseColumnReferenceList(group_by_);
  }
  if (IsWord(rw::Index("HAVING"))) {
    NextToken();
    having_ = ParseSearchCondition();
  }
  ParseOrderBy();
}

// Reads TOP count[, first row]: TOP 10, 5 sets top_count_ to 10 and first_row_ to 5. Without the
// comma first_row_ keeps its initial value.
void TRZSQLSelect::ParseTop() {
  NextTokenExpect({TokenType::tktInt}, 30158, kIntegerExpected);
  top_count_ = TopNumber(30158);
  NextToken();
  if (token_.text == "," && token_.type == TokenType::tktComma) {
    NextTokenExpect({TokenType::tktInt}, 30159, kIntegerExpected);
    first_row_ = TopNumber(30159);
    NextToken();
  }
}

int32_t TRZSQLSelect::TopNumber(int32_t code) const {
  // The lexer takes any 64-bit number; a count or row beyond 32 bits is
  // no integer this place can hold.
  int32_t number = 0;
  // TOP 3000000000 passes the token type test but does not fit 32 bits, so it fails here with the
  // code of its place: 30158 for the count, 30159 for the first row.
  if (!plat::TryStrToInt(token_.text, number)) RaiseAtToken(code, kIntegerExpected);
  return number;
}

void TRZSQLSelect::ParseSelectList() {
  // The star leaves select_list_ empty and is kept as a flag, so code that walks the list finds
  // nothing and has to test select_star_ itself.
  if (token_.type == TokenType::tktString && token_.text == "*") {
    select_star_ = true;
    NextToken();
    return;
  }
  for (;;) {
    // Catches a list that is empty or ends in a comma, as in SELECT a, FROM t, before the
    // expression parser meets FROM.
    if (token_.type == TokenType::tktNone || IsWord(rw::kFrom)) {
      RaiseAtToken(30160, "Expression expected, but '%s' found at line %d, column %d");
    }
    auto expression = std::make_shared<TRZExpression>();
    expression->SetInMemory(query_.in_memory);
    expression->ParseValueExpression(query_.expr_context, lexer_);
    // The expression parser reads from lexer_ directly, so token_ is out of date until it is
    // fetched again.
    GetCurrentToken();
    TRZSelectListItem item;
    // After AS a name is required. Without AS a name straight after the expression is taken as the
    // alias, as in price * 2 total.
    if (IsWord(rw::kAs)) {
      NextTokenExpect(
          {TokenType::tktString, TokenType::tktQuotedString, TokenType::tktBracketedString}, 30162,
          "Field pseudonym expected, but '%s' found at line %d, column %d");
      item.alias = token_.text;
      NextToken();
    } else if (IsName()) {
      item.alias = token_.text;
      NextToken();
    }
    // A plain column is kept by its names and its parsed expression is dropped, so item.expression
    // is set just when is_expression is true. Code that reads the expression has to test the flag
    // first.
    if (expression->IsFieldReference()) {
      expression->GetFieldReference(item.table_name, item.column_name);
      item.all_columns = item.column_name == "*";
    } else {
      item.is_expression = true;
      item.expression = std::move(expression);
    }
    select_list_.push_back(std::move(item));
    if (token_.type != TokenType::tktComma) return;
    NextToken();
  }
}

void TRZSQLSelect::ParseInto() {
  NextTokenExpect(kNameOrWord, 30165, kTableNameExpected);
  // MEMORY and IMMEDIATE are options in front of the name, and IMMEDIATE is looked for just after
  // MEMORY. The checks accept reserved words as well as names, or these two would be refused here.
  if (IsWord(rw::kMemory)) {
    in_memory_ = true;
    NextTokenExpect(kNameOrWord, 30165, kTableNameExpected);
    if (IsWord(rw::Index("IMMEDIATE"))) {
      immediate_ = true;
      NextTokenExpect(kNameOrWord, 30165, kTableNameExpected);
    }
  }
  into_table_ = token_.text;
  NextToken();
  if (token_.type == TokenType::tktDot) {
    NextTokenExpect(
        {TokenType::tktString, TokenType::tktQuotedString, TokenType::tktBracketedString}, 30166,
        kTableNameExpected);
    // Whether the first name was a database is known once a dot follows: INTO d.t first stores d
    // as the table, then moves it to into_database_ and stores t.
    into_database_ = into_table_;
    into_table_ = token_.text;
    NextToken();
  }
}

void TRZSQLSelect::ParseFrom() {
  const std::initializer_list<TokenType> starts = {
      TokenType::tktString, TokenType::tktQuotedString, TokenType::tktBracketedString,
      TokenType::tktReservedWord, TokenType::tktLeftParenthesis};
  NextTokenExpect(starts, 30180, kTableNameExpected);
  for (;;) {
    auto reference = ParseTableReference();
    if (reference) from_.push_back(std::move(reference));
    if (token_.type != TokenType::tktComma) return;
    NextTokenExpect(starts, 30181, kTableNameExpected);
  }
}

// Reads one table, derived table or parenthesised reference together with the joins that follow
// it. Returns null, with nothing consumed, when the token can start none of these; ParseFrom then
// adds nothing, while ParseJoins raises 30176.
std::unique_ptr<TRZTableReference> TRZSQLSelect::ParseTableReference() {
  std::unique_ptr<TRZTableReference> reference;
  if (token_.type == TokenType::tktLeftParenthesis) {
    NextToken();
    // Past this test the nested call cannot return null, which the access to reference->alias
    // below relies on.
    if (!IsNameOrWord() && token_.type != TokenType::tktLeftParenthesis) {
      RaiseAtToken(30179, "Field name expected, but '%s' found at line %d, column %d");
    }
    reference = ParseTableReference();
    if (token_.type == TokenType::tktRightParenthesis) NextToken();
    // An alias after the closing parenthesis belongs to what was inside: in (SELECT ...) d, the
    // name d ends up on the derived table.
    ParseAlias(reference->alias);
  } else if (IsWord(rw::kSelect)) {
    reference = std::make_unique<TRZTableReference>();
    reference->kind = TRZTableReference::Kind::kDerived;
    // The set expression reads the whole subquery, including a following UNION, from the same
    // lexer but with a token_ of its own, so this object's token has to be fetched again
    // afterwards.
    reference->derived = std::make_unique<TRZSQLUnion>(lexer_, query_);
    GetCurrentToken();
  } else if (IsNameOrWord()) {
    reference = std::make_unique<TRZTableReference>();
    reference->in_memory = query_.in_memory;
    if (IsWord(rw::kMemory)) {
      reference->in_memory = true;
      NextToken();
    }
    reference->table_name = token_.text;
    NextToken();
    if (token_.type == TokenType::tktDot) {
      NextToken();
      // The first name has to be saved as the database before the name after the dot overwrites
      // it.
      reference->database_name = reference->table_name;
      reference->table_name = token_.text;
      NextToken();
    }
    ParseAlias(reference->alias);
    if (IsWord(rw::Index("PASSWORD"))) {
      NextTokenExpect({TokenType::tktQuotedString}, 30178,
                      "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found "
                      "at line %d, column %d");
      reference->password = token_.text;
      NextToken();
    }
  } else {
    return nullptr;
  }
  ParseJoins(reference);
  return reference;
}

// Folds joins into a tree with the reference read so far as the left operand. The right operand
// goes through ParseTableReference, which reads joins too, so the place of ON decides the shape: a
// JOIN b ON x JOIN c ON y gives (a, b) joined with c, while a JOIN b JOIN c ON y ON x joins a with
// (b, c).
void TRZSQLSelect::ParseJoins(std::unique_ptr<TRZTableReference>& reference) {
  const std::initializer_list<TokenType> word = {TokenType::tktReservedWord};
  while (token_.type == TokenType::tktReservedWord) {
    TRZJoinType type = TRZJoinType::kInner;
    bool natural = false;
    bool join_word = false;
    if (IsWord(rw::Index("CROSS"))) {
      type = TRZJoinType::kCross;
      join_word = true;
      NextTokenExpect(word, 30168, kUnexpectedToken);
    } else {
      if (IsWord(rw::Index("NATURAL"))) {
        natural = true;
        join_word = true;
        NextTokenExpect(word, 30169, kUnexpectedToken);
      }
      struct JoinWord {
        int16_t word;
        TRZJoinType type;
        int32_t code;
      };
      static constexpr JoinWord kJoinWords[] = {{rw::Index("INNER"), TRZJoinType::kInner, 30170},
                                                {rw::Index("LEFT"), TRZJoinType::kLeft, 30171},
                                                {rw::Index("RIGHT"), TRZJoinType::kRight, 30172},
                                                {rw::Index("FULL"), TRZJoinType::kFull, 30173}};
      for (const JoinWord& w : kJoinWords) {
        if (!IsWord(w.word)) continue;
        type = w.type;
        join_word = true;
        NextTokenExpect(word, w.code, kUnexpectedToken);
        break;
      }
      if (join_word && IsWord(rw::Index("OUTER"))) NextTokenExpect(word, 30174, kUnexpectedToken);
    }
    // A reserved word that starts no join, such as ON or WHERE, ends the loop unconsumed and is
    // left to the caller. Once a word such as LEFT or NATURAL has been read, JOIN has to follow.
    if (!IsWord(rw::Index("JOIN"))) {
      if (join_word) RaiseAtToken(30175, kTokenExpected, "JOIN");
      return;
    }
    NextToken();
    auto join = std::make_unique<TRZTableReference>();
    join->kind = TRZTableReference::Kind::kJoin;
    join->join_type = type;
    join->natural = natural;
    join->right = ParseTableReference();
    if (!join->right) RaiseAtToken(30176, kTableNameExpected);
    if (IsWord(rw::Index("ON"))) {
      NextToken();
      join->on_condition = ParseSearchCondition();
    } else if (IsWord(rw::Index("USING"))) {
      NextToken();
      if (token_.type != TokenType::tktLeftParenthesis) RaiseAtToken(30167, kTokenExpected, "(");
      NextToken();
      ParseFieldNameList(join->using_list);
      if (token_.type == TokenType::tktRightParenthesis) NextToken();
    }
    // The caller's pointer is replaced by the new join, so the next turn of the loop, and the
    // caller at the end, see the root of the tree.
    join->left = std::move(reference);
    reference = std::move(join);
  }
}

std::unique_ptr<TRZExpression> TRZSQLSelect::ParseSearchCondition() {
  auto condition = std::make_unique<TRZExpression>();
  condition->SetInMemory(query_.in_memory);
  condition->ParseCondition(query_.expr_context, lexer_);
  GetCurrentToken();
  return condition;
}

// A null condition is accepted, so callers can pass a clause the statement does not have. Under
// SELECT * there are no item aliases to resolve.
void TRZSQLSelect::ResolveAliases(TRZExpression* condition,
                                  const std::vector<ExprRelationalOperator*>& from) const {
  // Resolved once the tables are open, as only then is it known which
  // names they have themselves.
  if (condition != nullptr && !select_star_) condition->ResolveSelectListItems(select_list_, from);
}

// Meaningful after BuildAO: conditions shrink as their parts are placed, and not_simple_ is set
// while derived tables are built. Before that, a query with a WHERE reports false.
bool TRZSQLSelect::IsSimpleQuery() {
  return !not_simple_ && (!where_ || where_->IsEmpty()) && (!having_ || having_->IsEmpty());
}

// The index of the last list item, so three items give 2. For SELECT * it is -1, which together
// with an empty list asks an operator for its own columns.
int32_t TRZSQLSelect::HighestItem() const {
  return select_star_ ? -1 : static_cast<int32_t>(select_list_.size()) - 1;
}

// An aggregate in the list needs grouping even without GROUP BY, as in SELECT COUNT(*) FROM t.
bool TRZSQLSelect::NeedsGrouping() const {
  if (!group_by_.empty()) return true;
  if (select_star_) return false;
  for (const TRZSelectListItem& item : select_list_) {
    if (item.is_expression && item.expression->IsAggregated()) return true;
  }
  return false;
}

// ORDER BY can name a computed item by its position or its alias. Positions count from 1 and the
// list from 0: for SELECT id, price * 2 AS total, both ORDER BY 2 and ORDER BY total match the
// item at index 1. Aggregated items are skipped, as the grouping makes those columns.
bool TRZSQLSelect::OrdersByComputedItem() const {
  for (const TRZSortSpecification& order : order_by_items_) {
    const int32_t number = ColumnNumber(order);
    for (size_t i = 0; i < select_list_.size(); ++i) {
      const TRZSelectListItem& item = select_list_[i];
      if (!item.is_expression || item.expression->IsAggregated()) continue;
      const bool by_alias = order.table_name.empty() && !item.alias.empty() &&
                            plat::CompareText(order.column, item.alias, true) == 0;
      if (number == static_cast<int32_t>(i) + 1 || by_alias) return true;
    }
  }
  return false;
}

// Expressions are left out: the caller already copies the rows when the list has a computed item,
// whatever its type.
bool TRZSQLSelect::ShowsBlobColumn(TRZAO& op) const {
  std::vector<int32_t> found;
  if (select_star_) {
    op.FindFields("*", "", false, &found, false);
  } else {
    for (const TRZSelectListItem& item : select_list_) {
      if (item.is_expression) continue;
      op.FindFields(item.all_columns ? "*" : item.column_name, item.table_name, false, &found,
                    false);
    }
  }
  return std::any_of(found.begin(), found.end(), [&op](int32_t index) {
    return IsBlobAdvancedType(op.Columns()[index].data_type);
  });
}

// Hands parts of the condition to op and the operators below it. A part that finds no place stays
// in the condition for a later call higher in the tree; with require set, such a remainder is an
// error.
void TRZSQLSelect::Distribute(std::unique_ptr<TRZExpression>& condition, TRZAO& op,
                              ExprRelationalOperator* outer_op, ExprCursor* outer_cursor,
                              bool require, int32_t code, const char* message) {
  if (!condition) return;
  condition->DistributeToJoins(&op, outer_op, outer_cursor);
  if (require && !condition->IsEmpty()) throw ERZException(code, message);
}

// Builds from the inside out: FROM, computed columns, WHERE, grouping with HAVING, TOP, the select
// list, then the order. WHERE and HAVING are distributed twice, first as low as possible and again
// once the list's columns exist. With allow_unplaced, leftovers stay in the conditions, where
// IsSimpleQuery sees them, and raise nothing.
std::unique_ptr<TRZAO> TRZSQLSelect::BuildAO(bool request_live, ExprRelationalOperator* outer_op,
                                             ExprCursor* outer_cursor, bool allow_unplaced) {
  // Has to be cleared before the FROM operators are built, as a derived table that is not simple
  // sets it there.
  not_simple_ = false;
  std::unique_ptr<TRZAO> op = BuildFromOperator(outer_op, outer_cursor, allow_unplaced);
  ResolveAliases(having_.get(), {op.get()});
  const bool grouping = NeedsGrouping();
  const int32_t highest = HighestItem();
  if (grouping || op->IsBaseTable()) {
    bool computed_key = false;
    bool computed = false;
    for (const TRZSelectListItem& item : select_list_) {
      if (!item.is_expression || item.expression->IsAggregated()) continue;
      computed = true;
      // In SELECT price * 2 AS p, COUNT(*) FROM t GROUP BY p the key p is no column of t. Such a
      // match makes the list be computed below the grouping, which can then find p as a field.
      for (const TRZSelectListItem& key : group_by_) {
        computed_key = computed_key || plat::CompareText(item.alias, key.column_name, true) == 0;
      }
    }
    if (grouping && computed_key) {
      op = std::make_unique<TRZAOTableExpr>(std::move(op));
      // DISTINCT is not passed on here: dropping equal rows before the grouping would change
      // counts and sums.
      op->SetFieldList(select_list_, highest, false);
    } else if (!grouping && (computed || (distinct_ && ShowsBlobColumn(*op)))) {
      // A base table applies DISTINCT along an index, whose keys do not
      // hold a MEMO or BLOB whole: over such a column its rows are copied
      // and compared whole.
      op = std::make_unique<TRZAOTableExpr>(std::move(op));
    }
  }
  // Placed before grouping and TOP are added, so that rows are filtered before they are grouped or
  // counted. Parts that do not fit yet wait for the second call below.
  Distribute(where_, *op, outer_op, outer_cursor, false, 0, "");
  if (grouping) {
    op = std::make_unique<TRZAOGroupBy>(std::move(op), &group_by_, select_list_, highest);
    // HAVING is tried before TOP is put on top; filtering after TOP could leave fewer groups than
    // asked for although more would qualify.
    Distribute(having_, *op, outer_op, outer_cursor, false, 0, "");
  }
  // Aggregates are computed by the grouping alone, and TOP keeps the first
  // rows in the order of its operand's columns: under TOP the grouping, or
  // the operand when the order names a computed column, takes the select
  // list itself, and TOP shows the columns it made.
  const bool list_below_top = top_count_ >= 0 && (grouping || OrdersByComputedItem());
  if (list_below_top) op->SetFieldList(select_list_, highest, false);
  // A negative count stands for a query without TOP, so TOP 0 still gets its operator.
  if (top_count_ >= 0) {
    auto top = std::make_unique<TRZAOSQLTopRowCount>(std::move(op));
    top->SetTopRowCount(first_row_, top_count_);
    op = std::move(top);
  }
  // An operator that already has a field list keeps it: a new one is put above it to take the list
  // set next.
  if (op->FieldListSet()) op = std::make_unique<TRZAOTableExpr>(std::move(op));
  if (list_below_top) {
    TRZFields all;
    op->SetFieldList(all, -1, distinct_);
  } else {
    op->SetFieldList(select_list_, highest, distinct_);
  }
  if (grouping) {
    Distribute(having_, *op, outer_op, outer_cursor, !allow_unplaced, 20244,
               "Having condition is not applicable");
  }
  // The order comes after the list is set, because it can refer to items by alias or position.
  ApplyOrderBy(*op, order_by_items_);
  Distribute(where_, *op, outer_op, outer_cursor, !allow_unplaced, 30144,
             "Search condition is not applicable");
  // A bare table at the root would give the caller the table itself. Operands of set operations
  // and derived tables are built with request_live true to skip this extra layer, as they get an
  // operator above them anyway.
  if (!request_live && op->IsBaseTable()) {
    // The table's list is set: the copy shows its columns as they are,
    // not found again by the items' names, which its aliases may hide.
    op = std::make_unique<TRZAOTableExpr>(std::move(op));
    TRZFields all;
    op->SetFieldList(all, -1, false);
  }
  return op;
}

// Joins the comma-separated references from left to right. For FROM a, b, c WHERE a.id = b.id AND
// b.k = c.k, a and b are joined on id, then that result and c on k. A step for which WHERE gives
// no pair of fields becomes a cross join.
std::unique_ptr<TRZAO> TRZSQLSelect::BuildFromOperator(ExprRelationalOperator* outer_op,
                                                       ExprCursor* outer_cursor,
                                                       bool allow_unplaced) {
  std::vector<std::unique_ptr<TRZAO>> operands;
  for (auto& reference : from_) {
    operands.push_back(BuildReferenceOperator(*reference, outer_op, outer_cursor, allow_unplaced));
  }
  std::vector<ExprRelationalOperator*> from;
  for (const auto& operand : operands) from.push_back(operand.get());
  // WHERE can name columns of several references, so it is resolved against the whole set, and
  // before join fields are taken from it below.
  ResolveAliases(where_.get(), from);
  std::unique_ptr<TRZAO> op;
  for (auto& next : operands) {
    if (!op) {
      op = std::move(next);
      continue;
    }
    TRZFields first_keys;
    TRZFields second_keys;
    if (where_) where_->ExtractJoinFields(op.get(), next.get(), first_keys, second_keys);
    const TRZJoinType type = first_keys.empty() ? TRZJoinType::kCross : TRZJoinType::kInner;
    op = std::make_unique<TRZAOJoin>(std::move(op), std::move(next), type, false, first_keys,
                                     second_keys, nullptr);
  }
  return op;
}

std::unique_ptr<TRZAO> TRZSQLSelect::BuildReferenceOperator(TRZTableReference& reference,
                                                            ExprRelationalOperator* outer_op,
                                                            ExprCursor* outer_cursor,
                                                            bool allow_unplaced) {
  switch (reference.kind) {
    case TRZTableReference::Kind::kJoin:
      return BuildJoinOperator(reference, outer_op, outer_cursor, allow_unplaced);
    case TRZTableReference::Kind::kDerived: {
      auto query = reference.derived->BuildAO(true, outer_op, outer_cursor, allow_unplaced);
      // Has to follow BuildAO, as IsSimpleQuery reads what the build left in the derived query's
      // conditions.
      if (!reference.derived->IsSimpleQuery()) not_simple_ = true;
      // The derived table is an operator of its own over the query's: this
      // SELECT's list, conditions and order apply to it, never to the
      // query's columns (a set operation's are its operands' pairs).
      auto op = std::make_unique<TRZAOTableExpr>(std::move(query));
      op->SetAlias(reference.alias);
      return op;
    }
    case TRZTableReference::Kind::kTable:
      break;
  }
  return BuildTableOperator(reference);
}

std::unique_ptr<TRZAO> TRZSQLSelect::BuildTableOperator(const TRZTableReference& reference) const {
  return std::make_unique<TRZAOTable>(reference.table_name, reference.alias, query_.database_name,
                                      reference.database_name, query_.session_name,
                                      query_.disable_temp_files,
                                      reference.in_memory || query_.in_memory, reference.password);
}

// True when a set operation stands somewhere in FROM, directly or inside nested joins and derived
// tables. FROM a gives false; a joined with (SELECT ... UNION SELECT ...) gives true. Subqueries
// in conditions are not looked at.
bool TRZSQLSelect::ComputesWhileBuilt() const {
  return std::ranges::any_of(from_, [](const auto& reference) {
    return ComputesWhileBuilt(*reference);
  });
}

bool TRZSQLSelect::ComputesWhileBuilt(const TRZTableReference& reference) {
  switch (reference.kind) {
    case TRZTableReference::Kind::kJoin:
      return ComputesWhileBuilt(*reference.left) || ComputesWhileBuilt(*reference.right);
    case TRZTableReference::Kind::kDerived:
      return reference.derived->ComputesWhileBuilt();
    case TRZTableReference::Kind::kTable:
      break;
  }
  return false;
}

// Appends an operator for each table named in FROM, in the order of the text, going into joins and
// derived tables but building no joins or conditions. A table named twice is added twice, and the
// caller's vector owns the operators.
void TRZSQLSelect::OpenFromTables(std::vector<std::unique_ptr<TRZAO>>& tables) const {
  for (const auto& reference : from_) OpenFromTables(*reference, tables);
}

void TRZSQLSelect::OpenFromTables(const TRZTableReference& reference,
                                  std::vector<std::unique_ptr<TRZAO>>& tables) const {
  switch (reference.kind) {
    case TRZTableReference::Kind::kJoin:
      OpenFromTables(*reference.left, tables);
      OpenFromTables(*reference.right, tables);
      return;
    case TRZTableReference::Kind::kDerived:
      reference.derived->OpenFromTables(tables);
      return;
    case TRZTableReference::Kind::kTable:
      tables.push_back(BuildTableOperator(reference));
      return;
  }
}

std::unique_ptr<TRZAO> TRZSQLSelect::BuildJoinOperator(TRZTableReference& reference,
                                                       ExprRelationalOperator* outer_op,
                                                       ExprCursor* outer_cursor,
                                                       bool allow_unplaced) {
  // Both operands are built first: resolving names and finding join fields need their columns.
  auto left = BuildReferenceOperator(*reference.left, outer_op, outer_cursor, allow_unplaced);
  auto right = BuildReferenceOperator(*reference.right, outer_op, outer_cursor, allow_unplaced);
  ResolveAliases(reference.on_condition.get(), {left.get(), right.get()});
  const bool outer = reference.join_type == TRZJoinType::kLeft ||
                     reference.join_type == TRZJoinType::kRight ||
                     reference.join_type == TRZJoinType::kFull;
  TRZFields first_keys;
  TRZFields second_keys;
  // A natural join gets its flag and no keys from here, and a cross join has none.
  if (!reference.natural && reference.join_type != TRZJoinType::kCross) {
    // USING (id) gives id of the left table and id of the right one at the same position of the
    // two key lists.
    if (!reference.using_list.empty()) {
      first_keys = ReferencesOf(reference.left->table_name, reference.using_list);
      second_keys = ReferencesOf(reference.right->table_name, reference.using_list);
    } else if (reference.on_condition) {
      reference.on_condition->ExtractJoinFields(left.get(), right.get(), first_keys, second_keys);
    } else {
      // A join without ON or USING may find its keys in an operand's condition. In a JOIN b JOIN c
      // ON a.id = b.id AND b.k = c.k, the ON belongs to the join of b and c, which cannot place
      // a.id = b.id; the join with a picks it up here.
      for (TRZTableReference* operand : {reference.left.get(), reference.right.get()}) {
        if (!operand->on_condition) continue;
        operand->on_condition->ExtractJoinFields(left.get(), right.get(), first_keys, second_keys);
      }
    }
    // WHERE filters after the join. As a key of an outer join, an equality from WHERE would let
    // rows without a match through with nulls, though WHERE would have removed them, so it is used
    // for inner joins alone.
    if (!outer && where_)
      where_->ExtractJoinFields(left.get(), right.get(), first_keys, second_keys);
  }
  std::unique_ptr<TRZExpression> remainder;
  // What remains of an outer join's ON decides whether rows match and must not filter them, so it
  // goes into the join. Moving it leaves on_condition null, which an enclosing join tests for.
  if (outer && reference.on_condition && !reference.on_condition->IsEmpty()) {
    remainder = std::move(reference.on_condition);
  }
  auto join =
      std::make_unique<TRZAOJoin>(std::move(left), std::move(right), reference.join_type,
                                  reference.natural, first_keys, second_keys, std::move(remainder));
  // For an inner join the rest of ON acts as a plain filter and can be pushed down. A part that
  // fits nowhere stays for an enclosing join to use.
  if (!outer && reference.on_condition) {
    reference.on_condition->DistributeToJoins(join.get(), nullptr, nullptr);
  }
  return join;
}

TRZSQLUnion::TRZSQLUnion(TRZLexer& lexer, const TRZQuerySettings& query)
    : TRZSQLCursorCommand(lexer, query) {
  root_node_ = ParseQueryExpression();
  ParseOrderBy();
  // With a single SELECT at the root the whole command acts as that SELECT, so its INTO target is
  // taken over.
  if (root_node_->kind == TRZQueryExprNode::Kind::kSelect) CopyIntoSettings(*root_node_->select);
}

TRZSQLUnion::~TRZSQLUnion() = default;

// UNION, EXCEPT and MINUS have equal rank and group from the left: A EXCEPT B UNION C is (A EXCEPT
// B) UNION C. Operands are read as terms, so INTERSECT binds tighter: A UNION B INTERSECT C is A
// UNION (B INTERSECT C).
std::unique_ptr<TRZQueryExprNode> TRZSQLUnion::ParseQueryExpression() {
  auto node = ParseQueryTerm();
  for (;;) {
    if (IsWord(rw::Index("UNION"))) {
      node = ParseOperation(std::move(node), TRZQueryExprNode::Kind::kUnion, false);
    } else if (IsWord(rw::Index("EXCEPT")) || IsWord(rw::Index("MINUS"))) {
      node = ParseOperation(std::move(node), TRZQueryExprNode::Kind::kExcept, false);
    } else {
      return node;
    }
  }
}

std::unique_ptr<TRZQueryExprNode> TRZSQLUnion::ParseQueryTerm() {
  auto node = ParseQueryPrimary();
  while (IsWord(rw::Index("INTERSECT"))) {
    node = ParseOperation(std::move(node), TRZQueryExprNode::Kind::kIntersect, true);
  }
  return node;
}

std::unique_ptr<TRZQueryExprNode> TRZSQLUnion::ParseOperation(
    std::unique_ptr<TRZQueryExprNode> left, TRZQueryExprNode::Kind kind, bool term) {
  auto node = std::make_unique<TRZQueryExprNode>();
  node->kind = kind;
  NextToken();
  if (IsWord(rw::kAll)) {
    node->all = true;
    NextToken();
  }
  if (IsWord(rw::Index("CORRESPONDING"))) {
    node->corresponding = true;
    NextToken();
    if (IsWord(rw::Index("BY"))) {
      NextToken();
      if (token_.type != TokenType::tktLeftParenthesis) RaiseAtToken(30193, kTokenExpected, "(");
      NextToken();
      ParseFieldNameList(node->by_list);
      if (token_.type == TokenType::tktRightParenthesis) NextToken();
    }
  }
  node->left = std::move(left);
  // After INTERSECT the right operand is one primary, which makes a chain group from the left;
  // after the other operations it is a term, so a following INTERSECT joins the right operand.
  node->right = term ? ParseQueryPrimary() : ParseQueryTerm();
  return node;
}

// Parentheses add no node, they just shape the tree. A node holds either a SELECT or both
// operands, which the walks below depend on.
std::unique_ptr<TRZQueryExprNode> TRZSQLUnion::ParseQueryPrimary() {
  if (token_.type == TokenType::tktLeftParenthesis) {
    NextToken();
    auto node = ParseQueryExpression();
    if (token_.type == TokenType::tktRightParenthesis) NextToken();
    return node;
  }
  if (!IsWord(rw::kSelect)) RaiseAtToken(30194, kTokenExpected, "SELECT");
  auto node = std::make_unique<TRZQueryExprNode>();
  node->select = std::make_unique<TRZSQLSelect>(lexer_, query_);
  GetCurrentToken();
  return node;
}

bool TRZSQLUnion::NodeIsSimple(TRZQueryExprNode& node) {
  if (node.select) return node.select->IsSimpleQuery();
  return NodeIsSimple(*node.left) && NodeIsSimple(*node.right);
}

bool TRZSQLUnion::IsSimpleQuery() { return NodeIsSimple(*root_node_); }

bool TRZSQLUnion::ComputesWhileBuilt() const {
  // A set operation at the root answers true by itself; a single SELECT passes the question on to
  // its FROM.
  return !root_node_->select || root_node_->select->ComputesWhileBuilt();
}

void TRZSQLUnion::OpenFromTables(std::vector<std::unique_ptr<TRZAO>>& tables) const {
  std::vector<const TRZQueryExprNode*> nodes = {root_node_.get()};
  while (!nodes.empty()) {
    const TRZQueryExprNode* node = nodes.back();
    nodes.pop_back();
    if (node->select) {
      node->select->OpenFromTables(tables);
    } else {
      // The right operand is pushed first so that the left one is popped first, which keeps the
      // tables in the order of the text.
      nodes.push_back(node->right.get());
      nodes.push_back(node->left.get());
    }
  }
}

std::unique_ptr<TRZAO> TRZSQLUnion::BuildAO(bool request_live, ExprRelationalOperator* outer_op,
                                            ExprCursor* outer_cursor, bool allow_unplaced) {
  auto root = BuildNodeOperator(*root_node_, request_live, outer_op, outer_cursor, allow_unplaced);
  // The order applies to the combined rows, so it is set on the root and not on an operand.
  ApplyOrderBy(*root, order_by_items_);
  return root;
}

std::unique_ptr<TRZAO> TRZSQLUnion::BuildNodeOperator(TRZQueryExprNode& node, bool request_live,
                                                      ExprRelationalOperator* outer_op,
                                                      ExprCursor* outer_cursor,
                                                      bool allow_unplaced) {
  if (node.select) {
    // A query of one SELECT passes request_live through and can still give a live table; below a
    // set operation it is replaced by true.
    return node.select->BuildAO(request_live, outer_op, outer_cursor, allow_unplaced);
  }
  auto left = BuildNodeOperator(*node.left, true, outer_op, outer_cursor, allow_unplaced);
  auto right = BuildNodeOperator(*node.right, true, outer_op, outer_cursor, allow_unplaced);
  TRZSetKind kind = TRZSetKind::kUnion;
  if (node.kind == TRZQueryExprNode::Kind::kExcept) kind = TRZSetKind::kExcept;
  if (node.kind == TRZQueryExprNode::Kind::kIntersect) kind = TRZSetKind::kIntersect;
  // This list is a local whose address goes to the operator, so the pointer is valid just while
  // the constructor runs. Without BY a null pointer is passed, not an empty list. Leaving out ALL
  // passes true for the flag before it, the one for dropping duplicates.
  const TRZFields by_list = ReferencesOf("", node.by_list);
  return std::make_unique<TRZAOUnion>(std::move(left), std::move(right), kind, outer_op,
                                      outer_cursor, node.corresponding, !node.all,
                                      node.by_list.empty() ? nullptr : &by_list);
}

}  // namespace rz
