// Runs random statements on this engine's MEMORY database and on a
// database file, each without and with indexes (ascending or descending)
// on the filtered columns, and on SQLite (in memory) over the same random
// tables with NULLs, long text keys and Thai ones, and compares the results
// as multisets (in order where ORDER BY sorts every column shown); UPDATE
// and DELETE, with subqueries, run on the indexed tables and the tables are
// compared after each. Among the statements: columns of one name from two
// tables, constants and repeated columns sorted by position with and
// without TOP over one to three tables, correlated scalar subqueries in
// the select list of joins, IN / NOT IN / ANY / ALL with NULLs, UPDATE
// and DELETE whose subqueries read the changed table itself, ORDER BY the
// bare names a join shows where its tables share column names, DISTINCT
// over a column named three times and more, set operations over joins of
// three and four tables, DISTINCT under equalities and ranges on any of
// its columns over a table past 4 096 rows, conditions and text functions
// on a MEMO column, on the files also inside a transaction that added a
// row, select-list aliases named like other columns of the tables read,
// qualified names of a derived table over a join, UPDATE setting columns
// from the row's MEMO, and numbers an INTEGER cannot hold or with a
// fraction against the indexed columns, as constants and as a kept
// statement's parameters. The peer's statements spell out the dialect's
// rules (see Sql and BeforeChange). Left out because the dialects differ
// by design: AVG (integer vs. float results), ROUND halving and the
// case-sensitivity of LIKE (only lower-case text is generated). Set
// RZ_SQL_DIFF_STATEMENTS for a longer run (a tenth of it on the large
// table), which adds derived tables with conditions at both levels, set
// operations read alone as derived tables, items named like other items'
// columns and DISTINCT over the MEMO column, alone and joined.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "engine/sql/ddl_test_support.h"
#include "engine/sql/operator_test_support.h"
#include "engine/sql/query.h"
#include "engine/sql/sql_processor.h"
#include "engine/sql/sqlite_peer_test_support.h"

namespace rz {
namespace {

// A statement in the engine's dialect and its translation for the peer.
// The dialect's NULL rules (documented with the predicates) are spelled out
// for SQLite: a comparison with a NULL operand is false, except "<>" which
// is true; IN over a subquery is "= ANY" and NOT IN "<> ALL", each row
// compared by that rule, so a NULL value is in no result and NOT IN every
// one, and a NULL row equals no value. ALL over no rows holds.
struct Sql {
  std::string engine;
  std::string peer;
};

Sql operator+(const Sql& a, const Sql& b) { return {a.engine + b.engine, a.peer + b.peer}; }
Sql operator+(const Sql& a, const std::string& b) { return {a.engine + b, a.peer + b}; }
Sql operator+(const std::string& a, const Sql& b) { return {a + b.engine, a + b.peer}; }

Sql Same(const std::string& text) { return {text, text}; }

// The peer's sort key that puts Thai text before Latin text, as the Thai
// collation does; within a script the generated texts sort by their bytes.
std::string ThaiFirst(const std::string& text) { return "(" + text + " < CAST(X'A0' AS TEXT))"; }

Sql Comparison(const std::string& left, const std::string& op, const std::string& right) {
  const std::string text = left + " " + op + " " + right;
  return {text, "COALESCE(" + text + ", " + (op == "<>" ? "1" : "0") + ")"};
}

// value op ANY or ALL (SELECT column FROM source WHERE condition); IN is
// "= ANY" and NOT IN "<> ALL". The peer asks for a row where the
// comparison holds (ANY) or fails (ALL).
Sql Quantified(const std::string& value, const std::string& op, const std::string& quantifier,
               const std::string& column, const std::string& source, const Sql& condition) {
  std::string written = " " + op + " " + quantifier + " ";
  if (op == "=" && quantifier == "ANY") written = " IN ";
  if (op == "<>" && quantifier == "ALL") written = " NOT IN ";
  const bool all = quantifier == "ALL";
  const Sql holds = Comparison(value, op, column);
  return {value + written + "(SELECT " + column + " FROM " + source + " WHERE " + condition.engine +
              ")",
          std::string(all ? "NOT " : "") + "EXISTS (SELECT 1 FROM " + source + " WHERE (" +
              condition.peer + ") AND " + (all ? "NOT " : "") + holds.peer + ")"};
}

// An UPDATE or DELETE of the table whose condition reads the table again.
// The peer changes a row as soon as it has tested it, so later tests may
// see the change; the rows it changes are found first, as the dialect's
// statement finds them.
Sql BeforeChange(const std::string& change, const std::string& table, const Sql& condition) {
  return {change + " WHERE " + condition.engine, change + " WHERE rowid IN (SELECT rowid FROM " +
                                                     table + " WHERE " + condition.peer + ")"};
}

// value IN (SELECT column FROM source WHERE condition); with negated, NOT IN.
Sql InSubquery(const std::string& value, bool negated, const std::string& column,
               const std::string& source, const Sql& condition) {
  return Quantified(value, negated ? "<>" : "=", negated ? "ALL" : "ANY", column, source,
                    condition);
}

class Generator {
 public:
  // The long form adds shapes of its own after the others, so the short
  // form's statements stay the same.
  Generator(uint32_t seed, bool long_form) : random_(seed), long_form_(long_form) {}

  int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Int(0, static_cast<int>(items.size()) - 1)];
  }

  // A cell: NULL about one time in six.
  std::string Cell(const std::string& value) { return Int(0, 5) == 0 ? "NULL" : value; }
  std::string Number() { return std::to_string(Int(0, 6)); }
  // Beyond an INTEGER's range, or with a fraction.
  std::string NumberBeyondInteger() {
    return Pick<std::string>({"4294967301", "-4294967295", "2147483648", "-2147483649", "5.5",
                              "-0.5", "2.0", "1E19", "-1E19"});
  }
  std::string Text() { return Pick(kTexts); }
  std::string TextLiteral() {
    const std::string text = Cell(Text());
    return text == "NULL" ? text : "'" + text + "'";
  }

  // Rows of K, X (or Y), S and, with memo, M.
  std::vector<std::vector<std::string>> Rows(bool memo) {
    std::vector<std::vector<std::string>> rows(Int(0, 12));
    for (auto& row : rows) {
      row = {Cell(Number()), Cell(Number()), Cell(Text())};
      if (memo) row.push_back(Cell(Text()));
    }
    return rows;
  }

  // A condition on the MEMO column m.
  Sql MemoCondition(const std::string& m) {
    switch (Int(0, 3)) {
      case 0:
        return Same(m + Pick<std::string>({" IS NULL", " IS NOT NULL"}));
      case 1:
        return Same(m + Pick<std::string>({" LIKE ", " NOT LIKE "}) +
                    Pick<std::string>({"'a%'", "'%b'", "'%a%'", "'abc'", "'%\xA2%'"}));
      case 2:
        return Comparison(m, Pick<std::string>({"=", "<>"}), "'" + Text() + "'");
      default: {
        // The pattern has the case of the text it meets (LIKE's case).
        const int pattern = Int(0, 2);
        if (Int(0, 2) == 0) {
          return Same("UPPER(" + m + ") LIKE " +
                      std::vector<std::string>{"'A%'", "'%B'", "'%C%'"}[pattern]);
        }
        return Same(Pick<std::string>({"LOWER(", "TRIM("}) + m + ") LIKE " +
                    std::vector<std::string>{"'a%'", "'%b'", "'%c%'"}[pattern]);
      }
    }
  }

  // A condition over the integer columns c1, c2 and the text column s.
  Sql Condition(const std::string& c1, const std::string& c2, const std::string& s, int depth = 0) {
    const std::string n = Number();
    switch (Int(0, depth < 2 ? 10 : 7)) {
      case 0:
        return Comparison(c1, Pick<std::string>({"=", "<>", "<", "<=", ">", ">="}), n);
      case 1:
        return Comparison(c1, Pick<std::string>({"=", "<", ">=", "<>"}), c2);
      case 2:
        return Same(c2 + " BETWEEN " + n + " AND " + Number());
      case 3:
        return Same(c1 + " IN (" + n + ", " + Number() + ")");
      case 4:
        return Same(s + Pick<std::string>({" LIKE ", " NOT LIKE "}) +
                    Pick<std::string>({"'a%'", "'%b'", "'_b%'", "'%a%'", "'abc'", "'%\xA2%'"}));
      case 5: {
        const std::string text = "'" + Text().substr(0, Int(1, 24)) + "'";
        if (Int(0, 1) == 0) return Comparison(s, Pick<std::string>({"=", "<>"}), text);
        // A text's leading part, cut by bytes on the peer (code page 874 is
        // not UTF-8 to it).
        const std::string length = std::to_string(Int(0, 24));
        return {"SUBSTRING(" + s + " FROM 1 FOR " + length + ") = " + text,
                "COALESCE(substr(CAST(" + s + " AS BLOB), 1, " + length + ") = CAST(" + text +
                    " AS BLOB), 0)"};
      }
      case 6:
        return Same(Pick<std::string>({c1, c2, s}) +
                    Pick<std::string>({" IS NULL", " IS NOT NULL"}));
      case 7:
        // A term with a sign of its own after an operator.
        return Comparison(c1 + Pick<std::string>({" + -", " - -", " - +"}) + n,
                          Pick<std::string>({"=", "<", ">="}), c2);
      case 8:
        return "NOT (" + Condition(c1, c2, s, depth + 1) + ")";
      default:
        return "(" + Condition(c1, c2, s, depth + 1) + Pick<std::string>({" AND ", " OR "}) +
               Condition(c1, c2, s, depth + 1) + ")";
    }
  }

  // One query over tables a (K, X, S, M) and b (K, Y, S).
  Sql Query(const std::string& a, const std::string& b) {
    const std::string set_operation =
        " " + Pick<std::string>({"UNION", "UNION ALL", "INTERSECT", "EXCEPT"}) + " ";
    switch (Int(0, long_form_ ? 30 : 26)) {
      case 0:
        return "SELECT K, X, S FROM " + a + " WHERE " + Condition("K", "X", "S");
      case 1:
        return "SELECT DISTINCT X FROM " + a + " WHERE " + Condition("K", "X", "S");
      case 2:
        return Same("SELECT X, COUNT(*), SUM(K), MIN(K), MAX(X) FROM " + a + " GROUP BY X" +
                    (Int(0, 1) ? " HAVING COUNT(*) > " + std::to_string(Int(0, 2)) : ""));
      case 3:
        return "SELECT " + a + ".K, " + b + ".Y FROM " + a + ", " + b + " WHERE " + a +
               ".K = " + b + ".K AND " + Condition(a + ".X", b + ".Y", a + ".S");
      case 4:
        return "SELECT K FROM " + a + " WHERE " + Condition("K", "X", "S") + set_operation +
               "SELECT K FROM " + b + " WHERE " + Condition("K", "Y", "S");
      case 5:
        return Same("SELECT " + a + ".K, " + b + ".Y FROM " + a + " LEFT JOIN " + b + " ON " + a +
                    ".K = " + b + ".K");
      case 6:
        return "SELECT K, S FROM " + a + " WHERE " +
               InSubquery(a + ".X", Int(0, 1) == 1, "Y", b, Condition("K", "Y", "S"));
      case 7:
        return "SELECT K FROM " + a + " WHERE " + Pick<std::string>({"", "NOT "}) +
               "EXISTS (SELECT Y FROM " + b + " WHERE " + Comparison(b + ".K", "=", a + ".X") + ")";
      case 8:
        // A join as an operand of a set operation.
        return "SELECT " + a + ".K FROM " + a + " JOIN " + b + " ON " + a + ".X = " + b +
               ".K WHERE " + Condition(a + ".K", b + ".Y", b + ".S") + set_operation +
               "SELECT K FROM " + b;
      case 9:
        // The same column twice, also under two names.
        return "SELECT K, K, X AS C1, X AS C2 FROM " + a + " WHERE " + Condition("K", "X", "S");
      case 10: {
        // TOP over a computed column; only the ordered values are shown,
        // so ties leave the result the same.
        const std::string count = std::to_string(Int(0, 4));
        const std::string rest =
            " K + X FROM " + a + " ORDER BY 1" + Pick<std::string>({"", " DESC"});
        return {"SELECT TOP " + count + rest, "SELECT" + rest + " LIMIT " + count};
      }
      case 11:
        // A subquery whose condition reads only outer columns.
        return "SELECT K FROM " + a + " WHERE " + std::to_string(Int(0, 2)) +
               " <= (SELECT COUNT(*) FROM " + b + " WHERE " +
               Condition(a + ".K", a + ".X", a + ".S") + ")";
      case 12:
        // One column sorted twice: the second key only breaks ties.
        return Same("SELECT X, X, K FROM " + a + " ORDER BY 1, 2 DESC, 3");
      case 13: {
        const std::string direction = Pick<std::string>({"", " DESC"});
        const std::string select = "SELECT S, K FROM " + a + " ORDER BY ";
        return {select + "1" + direction + ", 2",
                select + ThaiFirst("S") + direction + ", 1" + direction + ", 2"};
      }
      case 14:
        return "SELECT X, UPPER(S), K * 2 + 1 FROM " + a + " WHERE " + Condition("K", "X", "S") +
               Sql{" ORDER BY 3, 2, 1", " ORDER BY 3, " + ThaiFirst("UPPER(S)") + ", 2, 1"};
      case 15:
        return Same(SameNamesFromTwoTables(a, b));
      case 16:
        return ConstantsAndRepeatsInOrder(a, b);
      case 17:
        return Same(ScalarSubqueryOverJoin(a, b));
      case 18:
        return "SELECT K FROM " + a + " WHERE " +
               Quantified(a + ".X", Pick<std::string>({"=", "<>", "<", ">="}),
                          Pick<std::string>({"ANY", "ALL"}), "Y", b, Condition("K", "Y", "S"));
      case 20:
        return OrderBySharedNamesInAJoin(a, b);
      case 21:
        return Same(RepeatsUnderDistinct(a, b));
      case 22:
        return SetOperationOverAThreeTableJoin(a, b, set_operation);
      case 23:
        return "SELECT K, M, UPPER(M), LOWER(M), TRIM(M) FROM " + a + " WHERE " +
               MemoCondition("M") + Pick<std::string>({" AND ", " OR "}) + Condition("K", "X", "S");
      case 24:
        return AliasesNamedLikeColumns(a, b, set_operation);
      case 25:
        return QualifiedColumnsOfADerivedJoin(a, b);
      case 26: {
        // A number the indexed whole-number columns cannot hold, or one
        // with a fraction, on either side.
        const std::string column = Pick<std::string>({"K", "X"});
        const std::string op = Pick<std::string>({"=", "<>", "<", "<=", ">", ">="});
        const std::string number = NumberBeyondInteger();
        return "SELECT K, X FROM " + a + " WHERE " +
               (Int(0, 1) == 0 ? Comparison(column, op, number) : Comparison(number, op, column));
      }
      case 27:
        return ConditionsAtBothLevelsOfADerivedTable(a, b);
      case 28:
        return SetOperationReadAlone(a, b, set_operation);
      case 29:
        return ItemsNamedLikeShownColumns(a, b);
      case 30:
        return DistinctAndJoinsOverMemo(a, b);
      default:
        // A table of the query read again in its subquery, under an alias.
        return "SELECT K, X FROM " + a + " WHERE " +
               InSubquery(a + ".K", Int(0, 1) == 1, "a1.X", a + " a1",
                          Condition("a1.K", "a1.X", "a1.S"));
    }
  }

  // Columns of one name from both tables, in either order, by name and
  // alias, through a comma list or a join.
  std::string SameNamesFromTwoTables(const std::string& a, const std::string& b) {
    const bool aliased = Int(0, 1) == 1;
    const std::string p = aliased ? "a1" : a;
    const std::string q = aliased ? "a2" : b;
    const std::string from = aliased ? a + " a1" : a;
    const std::string to = aliased ? b + " a2" : b;
    const std::string list = Pick<std::string>({q + ".K, " + p + ".K, " + p + ".S, " + q + ".S",
                                                p + ".S, " + q + ".K, " + q + ".S, " + p + ".K",
                                                q + ".K, " + p + ".K, " + q + ".K"});
    if (Int(0, 1) == 1) {
      return "SELECT " + list + " FROM " + from + " INNER JOIN " + to + " ON " + p + ".X = " + q +
             ".Y";
    }
    return "SELECT " + list + " FROM " + from + ", " + to + " WHERE " + p + ".K = " + q + ".K";
  }

  // Constants and repeated columns among the select list of one to three
  // tables, sorted by every position (each shown value decides, so ties
  // show the same rows), with or without TOP.
  Sql ConstantsAndRepeatsInOrder(const std::string& a, const std::string& b) {
    const int tables = Pick<int>({1, 1, 2, 3});
    std::vector<std::string> columns = {"a1.K", "a1.X"};
    std::string from = a + " a1";
    if (tables >= 2) {
      columns.insert(columns.end(), {"a2.K", "a2.Y"});
      from += ", " + b + " a2";
    }
    if (tables == 3) {
      columns.push_back("a3.K");
      from += ", " + a + " a3";
    }
    std::vector<std::string> items;
    const int count = Int(2, 4);
    for (int i = 0; i < count; ++i) {
      items.push_back(Int(0, 2) == 0 ? Pick<std::string>({"'c'", "1", "0.5"}) : Pick(columns));
    }
    if (items[0].find('.') == std::string::npos) items[Int(0, count - 1)] = Pick(columns);
    std::vector<int> positions;
    for (int i = 1; i <= count; ++i) positions.push_back(i);
    std::shuffle(positions.begin(), positions.end(), random_);
    std::string list;
    std::string order;
    for (int i = 0; i < count; ++i) {
      list += (i == 0 ? "" : ", ") + items[i];
      order +=
          (i == 0 ? "" : ", ") + std::to_string(positions[i]) + (Int(0, 1) == 1 ? " DESC" : "");
    }
    const std::string rest = " " + list + " FROM " + from + " ORDER BY " + order;
    if (Int(0, 1) == 0) return Same("SELECT" + rest);
    const std::string top = std::to_string(Int(0, 4));
    return {"SELECT TOP " + top + rest, "SELECT" + rest + " LIMIT " + top};
  }

  // A correlated scalar subquery in the select list of a two- or three-way
  // join.
  std::string ScalarSubqueryOverJoin(const std::string& a, const std::string& b) {
    std::string from = a + " a1, " + b + " a2";
    std::string where = "a1.K = a2.K";
    if (Int(0, 1) == 1) {
      from += ", " + a + " a3";
      where += " AND a2.K = a3.X";
    }
    const std::string inner = Pick<std::string>({"COUNT(*)", "SUM(a5.K)", "SUM(1)"}) + " FROM " +
                              b + " a5 WHERE " +
                              Pick<std::string>({"a5.Y = a1.X", "1 = a1.K", "a5.K < a2.Y"});
    return "SELECT a1.K, (SELECT " + inner + "), a2.Y FROM " + from + " WHERE " + where;
  }

  // A join of two or three tables that share the names K and S, shown
  // columns taken mostly from the later tables, sorted by the bare names
  // the result shows them under (every shown column, so ties show the same
  // rows): a shown name means the shown column, not a hidden one of that
  // name in an earlier table. The peer sorts by the columns themselves.
  Sql OrderBySharedNamesInAJoin(const std::string& a, const std::string& b) {
    std::string from = a + " p JOIN " + b + " q ON p.X = q.Y";
    std::vector<std::string> columns = {"q.K", "q.S", "q.Y", "p.X"};
    if (Int(0, 1) == 1) {
      from += " JOIN " + a + " r ON r.K = q.K";
      columns = {"r.K", "r.S", "r.X", "q.S", "q.Y"};
    }
    std::shuffle(columns.begin(), columns.end(), random_);
    columns.resize(Int(1, 3));
    if (Int(0, 3) == 0) columns.push_back("p.K");
    std::string list;
    std::vector<std::string> shown;
    for (const std::string& column : columns) {
      list += (list.empty() ? "" : ", ") + column;
      const std::string name = column.substr(2);
      const auto earlier = std::count_if(columns.begin(), columns.begin() + shown.size(),
                                         [&](const std::string& c) { return c.substr(2) == name; });
      shown.push_back(earlier == 0 ? name : name + "_" + std::to_string(earlier));
    }
    std::vector<size_t> order(columns.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random_);
    Sql by{" ORDER BY ", " ORDER BY "};
    for (size_t i = 0; i < order.size(); ++i) {
      const std::string direction = Int(0, 1) == 1 ? " DESC" : "";
      const std::string& column = columns[order[i]];
      const std::string separator = i == 0 ? "" : ", ";
      by.engine += separator + shown[order[i]] + direction;
      by.peer += separator + (column.substr(2) == "S" ? ThaiFirst(column) + direction + ", " : "") +
                 column + direction;
    }
    return "SELECT " + list + " FROM " + from + by;
  }

  // DISTINCT over a select list that names a column three times or more,
  // from one table or from a join.
  std::string RepeatsUnderDistinct(const std::string& a, const std::string& b) {
    const bool joined = Int(0, 1) == 1;
    const std::vector<std::string> columns =
        joined ? std::vector<std::string>{"a1.K", "a2.K", "a1.X", "a2.S"}
               : std::vector<std::string>{"K", "X", "S"};
    const std::string repeated = Pick(columns);
    std::vector<std::string> items(Int(3, 4), repeated);
    if (Int(0, 1) == 1) items[Int(0, static_cast<int>(items.size()) - 1)] = Pick(columns);
    std::string list;
    for (const std::string& item : items) list += (list.empty() ? "" : ", ") + item;
    if (!joined) return "SELECT DISTINCT " + list + " FROM " + a;
    return "SELECT DISTINCT " + list + " FROM " + a + " a1, " + b + " a2 WHERE a1.K = a2.K";
  }

  // A set operation whose operands (one or both) join three or more tables
  // that share column names; the shown column has the name of a column of
  // an earlier table that the operand does not show.
  Sql SetOperationOverAThreeTableJoin(const std::string& a, const std::string& b,
                                      const std::string& set_operation) {
    auto join = [&] {
      std::string from = a + " p JOIN " + b + " q ON p.X = q.Y JOIN " + a + " r ON r.K = q.K";
      if (Int(0, 2) == 0) from += " JOIN " + b + " t ON t.S = r.S";
      return "SELECT r.K, q.S FROM " + from + " WHERE " + Condition("r.X", "p.K", "r.S");
    };
    const Sql left = join();
    const Sql right = Int(0, 1) == 1 ? join() : Same("SELECT K, S FROM " + b);
    return Int(0, 1) == 1 ? left + set_operation + right : right + set_operation + left;
  }

  // Shown columns under the names of other columns of the tables read, or
  // of their own: WHERE, ON and the other items mean the columns. A name
  // no table has means the aliased column (the dialect's rule and the
  // peer's).
  Sql AliasesNamedLikeColumns(const std::string& a, const std::string& b,
                              const std::string& set_operation) {
    std::vector<std::string> names = {"K", "X", "S"};
    std::vector<std::string> aliases = names;
    std::shuffle(aliases.begin(), aliases.end(), random_);
    std::string list;
    const int count = Int(1, 3);
    for (int i = 0; i < count; ++i) {
      list += (i == 0 ? "" : ", ") + names[i] + (Int(0, 3) == 0 ? "" : " AS " + aliases[i]);
    }
    switch (Int(0, 4)) {
      case 0:
        return "SELECT " + list + " FROM " + a + " WHERE " + Condition("K", "X", "S");
      case 1:
        return Same("SELECT K AS X, X + 1, S AS K FROM " + a + " WHERE X > " + Number());
      case 2:
        // The alias names the other table's column that ON compares.
        return "SELECT q.S AS K, p.K AS Y FROM " + a + " p JOIN " + b + " q ON p.X = q.K WHERE " +
               Condition("p.K", "q.Y", "p.S");
      case 3:
        return "SELECT " + names[0] + " AS " + aliases[0] + " FROM " + a + " WHERE " +
               Condition("K", "X", "S") + set_operation + "SELECT K FROM " + b;
      default:
        return Same("SELECT X AS XX FROM " + a + " WHERE XX >= " + Number());
    }
  }

  // Columns of a derived table over a join, by its qualified names, one of
  // them a name both joined tables have.
  Sql QualifiedColumnsOfADerivedJoin(const std::string& a, const std::string& b) {
    const std::string list = Pick<std::string>({"q.S, p.K", "p.X, q.S, q.K", "q.K, p.S"});
    const std::string shown = list.find("p.X") != std::string::npos ? "d.S, d.K, d.X" : "d.S, d.K";
    return "SELECT " + shown + " FROM (SELECT " + list + " FROM " + a + " p JOIN " + b +
           " q ON p.X = q.Y) d WHERE " + Condition("d.K", "d.K", "d.S");
  }

  // A derived table, of one table or a join, with a WHERE inside and one
  // outside, the outer one sometimes naming no column.
  Sql ConditionsAtBothLevelsOfADerivedTable(const std::string& a, const std::string& b) {
    const Sql outer = Int(0, 3) == 0 ? Same(Pick<std::string>({"1 = 1", "1 = 2", "2 > 1"}))
                                     : Condition("d.K", "d.X", "d.S");
    if (Int(0, 1) == 1) {
      return "SELECT d.K, d.X FROM (SELECT K, X, S FROM " + a + " WHERE " +
             Condition("K", "X", "S") + ") d WHERE " + outer;
    }
    const std::string on = " p JOIN " + b + " q ON p.K = q.K";
    const Sql inner = Int(0, 1) == 1 ? " AND " + Condition("p.X", "p.K", "p.S")
                                     : " WHERE " + Condition("p.X", "q.Y", "p.S");
    return "SELECT d.K, d.S FROM (SELECT p.K, p.X, q.S FROM " + a + on + inner + ") d WHERE " +
           outer;
  }

  // A set operation as the only FROM item: some of its columns, all, a
  // constant, DISTINCT, a grouping or a condition over it; or joined to a
  // table with a condition naming no column.
  Sql SetOperationReadAlone(const std::string& a, const std::string& b,
                            const std::string& set_operation) {
    const Sql set = "(SELECT K, S FROM " + a + " WHERE " + Condition("K", "X", "S") +
                    set_operation + "SELECT K, S FROM " + b + " WHERE " +
                    Condition("K", "Y", "S") + ") u";
    switch (Int(0, 5)) {
      case 0:
        return "SELECT u.K FROM " + set;
      case 1:
        return "SELECT 5 FROM " + set;
      case 2:
        return "SELECT DISTINCT u.S FROM " + set +
               (Int(0, 1) == 1 ? Same("") : Sql{" ORDER BY 1", " ORDER BY " + ThaiFirst("S") + ", 1"});
      case 3:
        return "SELECT * FROM " + set + " WHERE " + Condition("u.K", "u.K", "u.S");
      case 4:
        return "SELECT S, COUNT(*) FROM " + set + " GROUP BY S";
      default:
        return "SELECT u.K, c.X FROM " + set + " JOIN " + a + " c ON u.K = c.K WHERE " +
               Pick<std::string>({"1 = 2", "1 = 1", "c.X > 2"});
    }
  }

  // Items shown under names other items' columns have, over one table, a
  // grouping, a join under DISTINCT, and a derived table whose shown names
  // are its tables' other columns; the column before the alias or after
  // it, once or twice, by its bare or its qualified name.
  Sql ItemsNamedLikeShownColumns(const std::string& a, const std::string& b) {
    switch (Int(0, 5)) {
      case 0:
        return "SELECT K AS X, " + Pick<std::string>({"1", "X + 1", "K * 2"}) + " AS K FROM " + a +
               " WHERE " + Condition("K", "X", "S");
      case 4:
        return "SELECT " + Pick<std::string>({"1", "X + 1", "K * 2"}) + " AS K, " +
               Pick<std::string>({"K", a + ".K"}) + " AS X" +
               Pick<std::string>({"", ", K AS Y", ", K"}) + " FROM " + a + " WHERE " +
               Condition("K", "X", "S");
      case 5:
        return "SELECT DISTINCT q.Y + 1 AS K, p.K AS X FROM " + a + " p JOIN " + b +
               " q ON p.X = q.K WHERE " + Condition("p.K", "q.Y", "q.S");
      case 1:
        return Same("SELECT X AS K, MIN(K) AS X FROM " + a + " GROUP BY X");
      case 2:
        return "SELECT DISTINCT p.K AS X, q.Y + 1 AS " + Pick<std::string>({"K", "S", "Y"}) +
               " FROM " + a + " p JOIN " + b + " q ON p.X = q.K WHERE " +
               Condition("p.K", "q.Y", "q.S");
      default:
        return "SELECT K, X FROM (SELECT p.K AS X, p.X AS K, p.S FROM " + a + " p" +
               Pick<std::string>({"", " JOIN " + b + " q ON p.K = q.K"}) + ") d WHERE " +
               Condition("K", "X", "S");
    }
  }

  // DISTINCT over the MEMO column, alone or with a joined table's column.
  Sql DistinctAndJoinsOverMemo(const std::string& a, const std::string& b) {
    if (Int(0, 1) == 1) {
      return "SELECT DISTINCT M" + Pick<std::string>({"", ", X"}) + " FROM " + a + " WHERE " +
             Condition("K", "X", "S");
    }
    return Same("SELECT DISTINCT p.M, q.S FROM " + a + " p JOIN " + b + " q ON p.K = q.K");
  }

  // One UPDATE or DELETE of table a (K, X, S, M), b (K, Y, S) in its
  // subqueries; the changed text keys take every length.
  Sql Change(const std::string& a, const std::string& b) {
    const std::string text = TextLiteral();
    switch (Int(0, 9)) {
      case 0:
        return "UPDATE " + a + " SET S = " + text + " WHERE " + Condition("K", "X", "S");
      case 9: {
        // New values read from the row's MEMO; LENGTH counts its bytes.
        const Sql where = " WHERE M IS NOT NULL AND " + Condition("K", "X", "S");
        if (Int(0, 1) == 0) return "UPDATE " + a + " SET S = M" + where;
        return Sql{"UPDATE " + a + " SET S = TRIM(M), X = LENGTH(M)",
                   "UPDATE " + a + " SET S = TRIM(M), X = length(CAST(M AS BLOB))"} +
               where;
      }
      case 1:
        return "DELETE FROM " + a + " WHERE " + Condition("K", "X", "S");
      case 2:
        return "UPDATE " + a + " SET X = X + 1, S = " + text + " WHERE " +
               InSubquery(a + ".K", Int(0, 1) == 1, "K", b, Condition("K", "Y", "S"));
      case 3:
        return "DELETE FROM " + a + " WHERE " +
               InSubquery(a + ".K", Int(0, 1) == 1, "K", b, Condition("K", "Y", "S"));
      // Subqueries over the changed table itself read it as it was before
      // the statement.
      case 4:
        return BeforeChange("UPDATE " + a + " SET X = " + Number() + ", S = " + a + ".S", a,
                            "EXISTS (SELECT 1 FROM " + a + " a1 WHERE " +
                                Comparison("a1.X", "=", a + ".K") + " AND " +
                                Condition("a1.K", "a1.X", "a1.S") + ")");
      case 5:
        return BeforeChange("DELETE FROM " + a, a,
                            InSubquery(a + ".K", Int(0, 1) == 1, "a1.X", a + " a1",
                                       Condition("a1.K", "a1.X", "a1.S")));
      case 6:
        return BeforeChange(
            "UPDATE " + a + " SET X = X + 1", a,
            Comparison(a + ".X", "<",
                       "(SELECT MAX(a1.X) FROM " + a + " a1 WHERE a1.K > " + a + ".K)"));
      case 7:
        return Pick<std::string>({"DELETE FROM " + a, "UPDATE " + a + " SET X = X + 1"}) +
               " WHERE " + MemoCondition("M");
      default:
        return "UPDATE " + a + " SET S = " + text + " WHERE " + Pick<std::string>({"", "NOT "}) +
               "EXISTS (SELECT K FROM " + b + " WHERE " + Comparison(b + ".K", "=", a + ".K") +
               " AND " + Condition(b + ".K", b + ".Y", b + ".S") + ")";
    }
  }

 private:
  // Text keys longer than the indexes keep (20 characters), ties on those
  // 20 among them, and Thai (code page 874) whose order is the same by
  // collation and by bytes: consonants in alphabet order, no leading vowel.
  static inline const std::vector<std::string> kTexts = {
      "a",
      "b",
      "ab",
      "ba",
      "abc",
      "c",
      "abcdefghijklmnopqrs",
      "abcdefghijklmnopqrst",
      "abcdefghijklmnopqrstu",
      "abcdefghijklmnopqrstuvwxyzabcdefghijklmn",
      "abcdefghijklmnopqrstuvwxyzabcdzfghijklmn",
      "\xA1\xA2",
      "\xA1\xA4\xA7",
      "\xA2\xA1",
      "\xA1\xA2\xA4\xA7\xA8\xA1\xA2\xA4\xA7\xA8\xA1\xA2\xA4\xA7\xA8\xA1\xA2\xA4\xA7\xA8\xA1\xA2",
      "\xA1\xA2\xA4\xA7\xA8\xA1\xA2\xA4\xA7\xA8\xA1\xA2\xA4\xA7\xA8\xA1\xA2\xA4\xA7\xA8\xA4\xA1"};
  std::mt19937 random_;
  bool long_form_;
};

TestRows EngineRows(TRZSQLProcessor& processor, const std::string& sql) {
  processor.SetSQLText(sql);
  processor.Execute();
  return TableRows(static_cast<TRZOperatorTable&>(*processor.ResultTable()));
}

// Reports where the engine's rows part from the peer's, up to ten times:
// a fault usually shows in many statements at once. The long form goes on
// to the end, so that its figures count every statement.
class PeerComparison {
 public:
  explicit PeerComparison(bool long_form = false) : limit_(long_form ? INT32_MAX : 10) {}
  bool Done() const { return failures_ >= limit_; }
  int Failures() const { return failures_; }

  void Fail(bool indexed, const Sql& sql, const std::string& text) {
    ++failures_;
    ADD_FAILURE() << (indexed ? "indexed: " : "") << sql.engine << "\npeer: " << sql.peer << "\n"
                  << text;
  }

  // Whether the rows agree, in order or as multisets.
  bool Agree(bool indexed, const Sql& sql, TestRows actual, TestRows expected, bool ordered) {
    if (!ordered) {
      std::sort(expected.begin(), expected.end());
      std::sort(actual.begin(), actual.end());
    }
    if (actual == expected) return true;
    Fail(indexed, sql,
         "engine: " + ::testing::PrintToString(actual) +
             "\npeer:   " + ::testing::PrintToString(expected));
    return false;
  }

  // Each query on both sides; rows in order where the query orders them.
  void Queries(TRZSQLProcessor& processor, SqlitePeer& peer, const std::vector<Sql>& queries,
               bool indexed) {
    for (const Sql& sql : queries) {
      if (Done()) return;
      TestRows actual;
      try {
        actual = EngineRows(processor, sql.engine);
      } catch (const std::exception& e) {
        Fail(indexed, sql, e.what());
        continue;
      }
      Agree(indexed, sql, std::move(actual), peer.Rows(sql.peer),
            sql.engine.find("ORDER BY") != std::string::npos);
    }
  }

 private:
  int32_t limit_;
  int failures_ = 0;
};

// A kept statement comparing an indexed whole-number column with its
// parameter, run with numbers the column's type cannot hold and with ones
// it can; each run gives the peer's rows for the number written out.
void KeptStatementRuns(const std::string& database, SqlitePeer& peer, const std::string& a,
                       Generator& generator, PeerComparison& compare, bool indexed) {
  const std::string column = generator.Pick<std::string>({"K", "X"});
  const std::string op = generator.Pick<std::string>({"=", "<>", "<", "<=", ">", ">="});
  TRZQuery query;
  query.SetDatabaseName(database);
  query.SetSQL("SELECT K, X FROM " + a + " WHERE " + column + " " + op + " :P");
  query.Prepare();
  for (int run = 0; run < 3 && !compare.Done(); ++run) {
    const std::string number =
        generator.Int(0, 1) == 0 ? generator.NumberBeyondInteger() : generator.Number();
    const Sql sql = "SELECT K, X FROM " + a + " WHERE " + Comparison(column, op, number);
    TestRows actual;
    try {
      plat::TParam& param = query.ParamByName("P");
      if (number.find_first_of(".E") != std::string::npos) {
        param.SetAsFloat(std::stod(number));
      } else {
        param.SetAsLargeInt(std::stoll(number));
      }
      query.Open();
      actual = DatasetRows(query);
      query.Close();
    } catch (const std::exception& e) {
      compare.Fail(indexed, sql, e.what());
      return;
    }
    compare.Agree(indexed, sql, std::move(actual), peer.Rows(sql.peer), false);
  }
}

// An index on each column the conditions filter on, ascending or
// descending, and one on the first two together; the second pass of every
// query reads through them where the planner picks them.
void IndexFilteredColumns(const std::string& database, const std::string& table,
                          const std::vector<std::string>& columns, Generator& generator) {
  TRZTable component;
  component.SetDatabaseName(database);
  component.SetTableName(table);
  for (const std::string& column : columns) {
    component.AddIndex("IX_" + column, column, "", generator.Int(0, 1) == 1 ? column : "");
  }
  component.AddIndex("IX_" + columns[0] + "_" + columns[1], columns[0] + ";" + columns[1], "",
                     generator.Int(0, 1) == 1 ? columns[0] : "");
}

// The parameter names the database: MEMORY, or a database file made for
// the test, connected single-user (DiffDisk) or multi-user (DiffShared).
class SqlDifferentialTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!OnDisk()) return;
    folder_ = (std::filesystem::temp_directory_path() / "rz_sql_diff_XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder_.data()), nullptr);
    file_database_.SetDatabaseName(GetParam());
    file_database_.SetDatabaseFileName(folder_ + "/dat_rent.abs");
    file_database_.SetMultiUser(std::string(GetParam()) == "DiffShared");
    file_database_.CreateDatabase();
    file_database_.Open();
  }
  void TearDown() override {
    if (!OnDisk()) return;
    file_database_.Close();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  bool OnDisk() const { return std::string(GetParam()) != "MEMORY"; }

  std::string folder_;
  TRZDatabase file_database_;
};

INSTANTIATE_TEST_SUITE_P(Databases, SqlDifferentialTest,
                         ::testing::Values("MEMORY", "DiffDisk", "DiffShared"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(SqlDifferentialTest, RandomStatementsMatchThePeerWithAndWithoutIndexes) {
  const char* requested = std::getenv("RZ_SQL_DIFF_STATEMENTS");
  // The file's run is shorter: its commits cost more than the queries.
  const int statements = requested != nullptr ? std::atoi(requested) : OnDisk() ? 500 : 1500;
  Generator generator(20261212, requested != nullptr);
  TRZQuerySettings settings;
  settings.database_name = GetParam();
  int run = 0;
  PeerComparison compare(requested != nullptr);
  while (run < statements && !compare.Done()) {
    MemoryTables tables(GetParam());
    SqlitePeer peer;
    const auto a_rows = generator.Rows(true);
    const auto b_rows = generator.Rows(false);
    const std::string a = tables.Make("A", {"K:I", "X:I", "S:S40", "M:M"}, a_rows);
    const std::string b = tables.Make("B", {"K:I", "Y:I", "S:S40"}, b_rows);
    peer.Exec("CREATE TABLE " + a + " (K INTEGER, X INTEGER, S TEXT, M TEXT)");
    peer.Exec("CREATE TABLE " + b + " (K INTEGER, Y INTEGER, S TEXT)");
    auto peer_insert = [&](const std::string& name, const std::vector<std::string>& row) {
      std::string values;
      for (size_t i = 0; i < row.size(); ++i) {
        const bool text = i >= 2 && row[i] != "NULL";
        values += (i == 0 ? "" : ", ") + (text ? "'" + row[i] + "'" : row[i]);
      }
      peer.Exec("INSERT INTO " + name + " VALUES (" + values + ")");
    };
    for (const auto& row : a_rows) peer_insert(a, row);
    for (const auto& row : b_rows) peer_insert(b, row);
    std::vector<Sql> queries;
    for (int i = 0; i < 40 && run < statements; ++i, ++run)
      queries.push_back(generator.Query(a, b));
    // Changes run once, on the indexed tables, each followed by a look at
    // the whole table.
    std::vector<Sql> changes;
    for (int i = 0; i < 10 && run < statements; ++i, ++run)
      changes.push_back(generator.Change(a, b));
    for (const bool indexed : {false, true}) {
      if (indexed) {
        IndexFilteredColumns(GetParam(), a, {"K", "X", "S"}, generator);
        IndexFilteredColumns(GetParam(), b, {"K", "Y", "S"}, generator);
      }
      // On a file the indexed pass runs inside a transaction that added a
      // row first, so that its values are the session's own uncommitted
      // ones, a MEMO's among them; it commits after the changes.
      const bool in_transaction = indexed && OnDisk();
      if (in_transaction) {
        const std::vector<std::string> added = {generator.Number(), generator.Number(),
                                                generator.Text(), generator.Text()};
        file_database_.StartTransaction();
        tables.Append(a, {added});
        peer_insert(a, added);
      }
      // A processor per pass: its last result may hold a table open,
      // which adding an index would wait for.
      TRZLocalSQLProcessor processor(settings);
      compare.Queries(processor, peer, queries, indexed);
      KeptStatementRuns(GetParam(), peer, a, generator, compare, indexed);
      if (!indexed) continue;
      const Sql whole = Same("SELECT K, X, S, M FROM " + a);
      for (const Sql& change : changes) {
        if (compare.Done()) break;
        peer.Exec(change.peer);
        TestRows actual;
        try {
          processor.SetSQLText(change.engine);
          processor.Execute();
          actual = EngineRows(processor, whole.engine);
        } catch (const std::exception& e) {
          compare.Fail(indexed, change, e.what());
          break;
        }
        if (!compare.Agree(indexed, change, std::move(actual), peer.Rows(whole.peer), false)) break;
      }
      if (in_transaction) file_database_.Commit(false);
    }
  }
  // Each query ran twice, without and with indexes.
  if (requested != nullptr) {
    std::printf("%s: %d statements, %d mismatches\n", GetParam(), run, compare.Failures());
  }
}

// DISTINCT over a table past 4 096 rows (its index spans many pages) under
// equalities and ranges on any of its columns, so the walk from one
// distinct key to the next meets the WHERE's own key conditions on the
// same index; first without indexes, then with indexes on the filtered
// columns and on pairs of them.
TEST_P(SqlDifferentialTest, DistinctUnderConditionsOverALargeTableMatchesThePeer) {
  const char* requested = std::getenv("RZ_SQL_DIFF_STATEMENTS");
  const int statements = requested != nullptr ? std::atoi(requested) / 10 : 30;
  Generator generator(20261214, false);
  const std::vector<std::string> texts = {"a", "b", "ab", "ba", "c"};
  std::vector<std::vector<std::string>> rows(5000);
  for (auto& row : rows) {
    row = {generator.Cell(std::to_string(generator.Int(0, 9))),
           generator.Cell(std::to_string(generator.Int(0, 30))),
           generator.Cell(generator.Pick(texts))};
  }
  MemoryTables tables(GetParam());
  const std::string t = tables.Make("L", {"G:I", "H:I", "S:S10"}, {});
  // One commit for the rows, not one each.
  if (OnDisk()) file_database_.StartTransaction();
  tables.Append(t, rows);
  if (OnDisk()) file_database_.Commit(false);
  SqlitePeer peer;
  peer.Exec("CREATE TABLE " + t + " (G INTEGER, H INTEGER, S TEXT)");
  peer.Exec("BEGIN");
  for (const auto& row : rows) {
    const std::string text = row[2] == "NULL" ? row[2] : "'" + row[2] + "'";
    peer.Exec("INSERT INTO " + t + " VALUES (" + row[0] + ", " + row[1] + ", " + text + ")");
  }
  peer.Exec("COMMIT");
  // A condition on one column: an equality, a bound, a range or NULL.
  auto condition = [&](const std::string& column) {
    const std::string value = column == "S"   ? "'" + generator.Pick(texts) + "'"
                              : column == "G" ? std::to_string(generator.Int(0, 9))
                                              : std::to_string(generator.Int(0, 30));
    switch (generator.Int(0, 5)) {
      case 0:
      case 1:
        return Comparison(column, "=", value);
      case 2:
        return Comparison(column, generator.Pick<std::string>({"<", "<=", ">", ">="}), value);
      case 3:
        return Comparison(column, ">=", value) + " AND " + Comparison(column, "<=", value);
      case 4:
        return Same(column + " BETWEEN " + value + " AND " + value);
      default:
        return Same(column + generator.Pick<std::string>({" IS NULL", " IS NOT NULL"}));
    }
  };
  std::vector<Sql> queries;
  for (int i = 0; i < statements; ++i) {
    std::vector<std::string> columns = {"G", "H", "S"};
    std::shuffle(columns.begin(), columns.end(), std::mt19937(generator.Int(0, 1 << 30)));
    columns.resize(generator.Int(1, 3));
    std::string list;
    for (const std::string& column : columns) list += (list.empty() ? "" : ", ") + column;
    Sql where = condition(generator.Pick<std::string>({"G", "H", "S"}));
    if (generator.Int(0, 1) == 1) {
      where = where + " AND " + condition(generator.Pick<std::string>({"G", "H", "S"}));
    }
    Sql sql = "SELECT DISTINCT " + list + " FROM " + t + " WHERE " + where;
    if (generator.Int(0, 1) == 1) {
      std::string order;
      for (const std::string& column : columns) {
        order += (order.empty() ? "" : ", ") + column + (generator.Int(0, 1) == 1 ? " DESC" : "");
      }
      sql = sql + " ORDER BY " + order;
    }
    queries.push_back(sql);
  }
  TRZQuerySettings settings;
  settings.database_name = GetParam();
  PeerComparison compare;
  for (const bool indexed : {false, true}) {
    if (indexed) {
      IndexFilteredColumns(GetParam(), t, {"G", "H", "S"}, generator);
      TRZTable component;
      component.SetDatabaseName(GetParam());
      component.SetTableName(t);
      component.AddIndex("IX_H_G_S", "H;G;S", "", generator.Int(0, 1) == 1 ? "G" : "");
    }
    TRZLocalSQLProcessor processor(settings);
    compare.Queries(processor, peer, queries, indexed);
  }
}

}  // namespace
}  // namespace rz
