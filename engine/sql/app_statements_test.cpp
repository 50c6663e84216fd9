// The shop's own statements, as its windows write them, on a MEMORY copy
// of the tables they read (only the columns the statements name).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/sql/query.h"
#include "platform/rtl/date_time.h"

namespace rz {
namespace {

using Rows = std::vector<std::string>;
using SetParams = std::function<void(TRZQuery&)>;

// One column as Create hands it to FieldDefs().Add. The size is the text length for ftString; the
// tables below give 0 for the other types.
struct Column {
  const char* name;
  plat::TFieldType type;
  int32_t size;
};

// Each test gets its own five tables, created and filled in SetUp and dropped in TearDown, so a
// test may change rows without touching the next one.
class AppStatementsTest : public ::testing::Test {
 protected:
  // The tables must exist before the inserts run. Several inserts name no columns, so their values
  // follow the column order given here; moving a column means changing those inserts too.
  void SetUp() override {
    constexpr auto kText = plat::TFieldType::ftString;
    constexpr auto kFloat = plat::TFieldType::ftFloat;
    Create("product",
           {{"PRO_NO", kText, 15},
            {"PRO_NAME", kText, 50},
            {"PRO_GROUP", kText, 5},
            {"PRO_RPRICE", kFloat, 0}},
           "PRO_NO");
    Create("grade", {{"GRADE", kText, 1}, {"OTHER_UNIT", kFloat, 0}, {"DISC_PER", kFloat, 0}},
           "GRADE");
    Create("v_rent",
           {{"AUTO", plat::TFieldType::ftAutoInc, 0},
            {"V_BILL", kText, 11},
            {"V_CODE", kText, 13},
            {"V_NAME", kText, 80},
            {"M_CODE", kText, 13},
            {"D_BORROW", plat::TFieldType::ftDate, 0},
            {"QTY", kFloat, 0},
            {"STK_POST", kFloat, 0},
            {"F_END", kText, 1}},
           "AUTO");
    // INV_DATE is text written day/month/year, which does not sort by date. The joined statement
    // therefore rebuilds it as year, month, day before comparing.
    Create("invoice",
           {{"INV_NO", kText, 11},
            {"INV_DATE", kText, 10},
            {"CUST_DISC", kFloat, 0},
            {"DISCOUNT", kFloat, 0},
            {"TOTAL", kFloat, 0}},
           "INV_NO");
    // INV_NO, DISCOUNT and TOTAL are also columns of invoice. In the joined result, the ones from
    // this table are expected under the names INV_NO_1, DISCOUNT_1 and TOTAL_1.
    Create("invoice1",
           {{"AUTO", plat::TFieldType::ftAutoInc, 0},
            {"INV_NO", kText, 11},
            {"PRO_NO", kText, 15},
            {"PRO_QTY", kFloat, 0},
            {"STK_POST", kFloat, 0},
            {"DISCOUNT", kFloat, 0},
            {"TOTAL", kFloat, 0}},
           "AUTO");
    // One ExecSQL runs all of these inserts: each later statement begins with the semicolon that
    // ends the one before. C001 is given no group, so its PRO_GROUP is NULL, which the NOT LIKE
    // case needs.
    Exec({"insert into product values ('B001', 'Alpha', 'G1', 10)",
          "; insert into product values ('B002', 'Beta', 'G2', 20)",
          "; insert into product (pro_no, pro_name, pro_rprice) values ('C001', 'Gamma', 15)",
          "; insert into grade values ('A', 2, 10)", "; insert into grade values ('B', 1, 0)",
          "; insert into invoice values ('S6801-001', '15/01/2568', 5, 1, 100)",
          "; insert into invoice values ('S6802-001', '03/02/2568', 0, 2, 200)",
          "; insert into invoice1 (inv_no, pro_no, pro_qty, stk_post, discount, total) values "
          "('S6801-001', 'B001', 2, 1, 0, 20)",
          "; insert into invoice1 (inv_no, pro_no, pro_qty, stk_post, discount, total) values "
          "('S6801-001', 'B002', 1, 1, 0, 20)",
          "; insert into invoice1 (inv_no, pro_no, pro_qty, stk_post, discount, total) values "
          "('S6802-001', 'B001', 3, 1, 0, 30)"});
    // The counter's insert, one rental line per call; F_END comes as a
    // float for the third line and is stored as its text.
    RentLine("R6801-0001", "B001", "Alpha", "M1", plat::EncodeDate(2025, 1, 10), 1, 1, "1");
    // The quantity 4 puts B002 first when the sums are ordered downwards: 4 for B002, 3 for C001,
    // and 1 + 1 = 2 for B001.
    RentLine("R6801-0001", "B002", "Beta", "M1", plat::EncodeDate(2025, 1, 10), 4, 1, "1");
    // This is the one line that starts with STK_POST 0, so sums over posted lines leave it out
    // from the beginning.
    RentLine("R6801-0002", "B001", "Alpha", "M2", plat::EncodeDate(2025, 1, 12), 1, 0, "");
    RentLine("R6802-0001", "C001", "Gamma", "M1", plat::EncodeDate(2025, 2, 1), 3, 1, "1");
  }

  // The tables are dropped by name through new TRZTable objects, as the ones that created them are
  // gone by now.
  void TearDown() override {
    for (const std::string& name : tables_) {
      TRZTable table;
      table.SetDatabaseName("MEMORY");
      table.SetTableName(name);
      table.DeleteTable();
    }
  }

  // Builds an empty table with a primary index over the key. A table of the same name left in
  // MEMORY is deleted first, so CreateTable does not meet it.
  void Create(const std::string& name, const std::vector<Column>& columns, const std::string& key) {
    TRZTable table;
    table.SetDatabaseName("MEMORY");
    table.SetTableName(name);
    if (table.Exists()) table.DeleteTable();
    for (const Column& column : columns) {
      table.FieldDefs().Add(column.name, column.type, column.size);
    }
    // The index has to be defined before CreateTable to become part of the new table. On product
    // it is what refuses a second B001.
    table.IndexDefs().Add("PK_" + name, key, plat::ixPrimary);
    table.CreateTable();
    // The name is noted only after CreateTable has succeeded, so TearDown does not try to drop a
    // table that was never made.
    tables_.push_back(name);
  }

  // Adds the text line by line, as the windows do, and runs it without a result set. The
  // parameters are set after the last line, when the text naming them is complete.
  void Exec(const std::vector<std::string>& lines, const SetParams& params = {}) {
    TRZQuery query;
    query.SetDatabaseName("MEMORY");
    for (const std::string& line : lines) query.SQL().Add(line);
    if (params) params(query);
    query.ExecSQL();
  }

  // AUTO is left out of the column list so that the engine numbers the line. The parameters cover
  // text, date-time and float values in one statement.
  void RentLine(const char* bill, const char* code, const char* name, const char* member,
                plat::TDateTime borrowed, double qty, double stk_post, const char* state) {
    Exec({" insert into v_rent ", " (V_BILL, V_CODE,V_NAME,M_CODE,D_BORROW, ",
          " QTY, STK_POST,F_END ) ", " values ", " (:pV_BILL, ",
          " :pV_CODE,:pV_NAME,:pM_CODE,:pD_BORROW, ", " :pQTY, :pSTK_POST,:pF_END ) "},
         [&](TRZQuery& q) {
           q.ParamByName("pV_BILL").SetAsString(bill);
           q.ParamByName("pV_CODE").SetAsString(code);
           q.ParamByName("pV_NAME").SetAsString(name);
           q.ParamByName("pM_CODE").SetAsString(member);
           // The time of day is added on purpose although D_BORROW is a DATE column. The line
           // borrowed on 12 January must still match a range ending at midnight that day, which it
           // would miss if 9:30 were kept.
           q.ParamByName("pD_BORROW").SetAsDateTime(borrowed + plat::EncodeTime(9, 30, 0, 0));
           q.ParamByName("pQTY").SetAsFloat(qty);
           q.ParamByName("pSTK_POST").SetAsFloat(stk_post);
           // The third rental line takes this branch: a float bound to a text column, read back
           // later as the text 2 without decimals.
           if (*state == '\0') {
             q.ParamByName("pF_END").SetAsFloat(2);
           } else {
             q.ParamByName("pF_END").SetAsString(state);
           }
         });
  }

  // The named columns of every row, "|"-joined.
  Rows Open(const std::vector<std::string>& lines, const SetParams& params,
            const std::vector<std::string>& columns) {
    TRZQuery query;
    query.SetDatabaseName("MEMORY");
    for (const std::string& line : lines) query.SQL().Add(line);
    if (params) params(query);
    // Unlike Exec, this opens a result set, and the loop walks it once from the first row to the
    // end.
    query.Open();
    Rows rows;
    for (; !query.Eof(); query.Next()) {
      std::string row;
      for (const std::string& column : columns) {
        row += (row.empty() ? "" : "|") + query.FieldByName(column)->AsString();
      }
      rows.push_back(row);
    }
    // The count the query reports must agree with the rows actually walked. The check does not
    // stop the test, so the rows are still returned and compared.
    EXPECT_EQ(query.RecordCount(), static_cast<int32_t>(rows.size()));
    return rows;
  }

  // Names of the tables made by Create, in order of creation; TearDown goes through them.
  std::vector<std::string> tables_;
};

// Makes the setter for a statement with a single text parameter. The lambda copies the two
// pointers and not the characters, so the strings must live until it runs; the callers pass
// literals.
SetParams Text(const char* name, const char* value) {
  return [=](TRZQuery& q) { q.ParamByName(name).SetAsString(value); };
}

// One table of cases drives the whole test. All of them only read, so they share the rows of SetUp
// and do not depend on each other's order.
TEST_F(AppStatementsTest, ReadingStatementsGiveTheRowsTheWindowsExpect) {
  // The lines of a statement, its parameters, the columns to compare and the rows expected, each
  // joined as Open joins them. A case without parameters leaves params empty, and Open then skips
  // the call.
  struct Case {
    std::vector<std::string> sql;
    SetParams params;
    std::vector<std::string> columns;
    Rows rows;
  };
  const Case cases[] = {
      {{" select * from product", " where pro_no =:p_pro_no "},
       Text("p_pro_no", "B002"),
       {"PRO_NAME", "PRO_RPRICE"},
       {"Beta|20"}},
      {{" select * from product where pro_no = \"z4qj27895\" "}, {}, {"PRO_NO"}, {}},
      {{" select grade, other_unit , disc_per from grade ", " where grade =:p_grade "},
       Text("p_grade", "A"),
       {"GRADE", "OTHER_UNIT", "DISC_PER"},
       {"A|2|10"}},
      // Document numbers of one head: distinct, in text order.
      {{" select distinct(v_bill) from v_rent where ",
        " substring(v_bill from 1 for 5) = :head_bill ", " order by v_bill "},
       Text("head_bill", "R6801"),
       {"V_BILL"},
       {"R6801-0001", "R6801-0002"}},
      // Stored order: the line inserted last comes last.
      {{"select * from v_rent"}, {}, {"V_CODE", "F_END"}, {"B001|1", "B002|1", "B001|2", "C001|1"}},
      {{"select * from v_rent", " Where (f_end = \"1\") and (m_code = :mEdit) ", " order by AUTO "},
       Text("mEdit", "M1"),
       {"V_CODE", "QTY"},
       {"B001|1", "B002|4", "C001|3"}},
      {{" select v_code, sum(qty)  as mycount  from v_rent group by v_code ",
        " order by mycount DESC "},
       {},
       {"V_CODE", "MYCOUNT"},
       {"B002|4", "C001|3", "B001|2"}},
      {{" select Pro_No , sum(Pro_Qty) as s_qty  from invoice1 where stk_post = 1.00 group by "
        "pro_no "},
       {},
       {"PRO_NO", "S_QTY"},
       {"B001|5", "B002|1"}},
      // A date-time compared with a DATE column keeps its time of day; the
      // column's value counts as midnight.
      {{"select * from v_rent ", " where (D_Borrow ", " between :mBegin and :mEnd) "},
       [](TRZQuery& q) {
         // The lower bound, 9 January 10:00, lies before midnight of the 10th, so both lines
         // borrowed on the 10th belong to the range.
         q.ParamByName("mBegin").SetAsDateTime(plat::EncodeDate(2025, 1, 9) +
                                               plat::EncodeTime(10, 0, 0, 0));
         // The upper bound is exactly midnight of the 12th. BETWEEN includes its ends, so the line
         // of that day is in and the one of 1 February is out.
         q.ParamByName("mEnd").SetAsDateTime(plat::EncodeDate(2025, 1, 12) +
                                             plat::EncodeTime(0, 0, 0, 0));
       },
       {"V_BILL", "V_CODE"},
       {"R6801-0001|B001", "R6801-0001|B002", "R6801-0002|B001"}},
      {{"select * from Product where pro_name like :mspr_no"},
       Text("mspr_no", "_eta"),
       {"PRO_NO"},
       {"B002"}},
      {{"select * from Product where pro_name like :mspr_no"},
       Text("mspr_no", "Alph"),
       {"PRO_NO"},
       {}},
      {{"select * from Product where pro_name like :mspr_no"},
       Text("mspr_no", "%a%"),
       {"PRO_NO"},
       {"B001", "B002", "C001"}},
      // NOT LIKE leaves out the item without a group.
      {{"select * from Product where pro_group not like :mspr_no "},
       Text("mspr_no", "G1"),
       {"PRO_NO"},
       {"B002"}},
      {{" select invoice.inv_no, invoice.inv_date, invoice.cust_disc , invoice1.* ",
        " from  invoice , invoice1 where invoice.inv_no = invoice1.inv_no ",
        " and substring(Inv_date from 7 for 4)+ ", " substring(Inv_date from 4 for 2)+ ",
        " substring(Inv_date from 1 for 2)  ", " between :mBegin and :mEnd "},
       [](TRZQuery& q) {
         // The bounds have the form the statement builds: 15/01/2568 becomes 25680115 and lies
         // inside, while 03/02/2568 becomes 25680203 and lies above 25680131. Only the two lines
         // of the first invoice remain.
         q.ParamByName("mBegin").SetAsString("25680101");
         q.ParamByName("mEnd").SetAsString("25680131");
       },
       {"INV_NO", "CUST_DISC", "INV_NO_1", "PRO_NO", "DISCOUNT_1", "TOTAL_1"},
       {"S6801-001|5|S6801-001|B001|0|20", "S6801-001|5|S6801-001|B002|0|20"}},
  };
  for (const Case& c : cases) {
    // A failure names the statement by its first line, since all cases share the same checks.
    SCOPED_TRACE(c.sql.front());
    Rows rows = Open(c.sql, c.params, c.columns);
    bool ordered = false;
    for (const std::string& line : c.sql) {
      // Rows are compared in the order received when the statement has an ORDER BY or reads v_rent
      // with a star, where stored order is expected. The search is case-sensitive, so a new case
      // must write these words in lower case.
      ordered = ordered || line.find("order by") != std::string::npos ||
                line.find("select * from v_rent") != std::string::npos;
    }
    // For the other statements the order is left open. Both sides must then be sorted, so their
    // expected rows have to be listed in text order.
    if (!ordered) std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, c.rows);
  }
}

// Changes lines by their AUTO number and checks the sums afterwards, then checks that a refused
// insert leaves product as it was.
TEST_F(AppStatementsTest, ChangingStatementsWriteWhatTheWindowsExpect) {
  Exec({" update v_rent ", " set f_end =:pf_end, stk_post =:pstk_post ", " where auto =:pauto "},
       [](TRZQuery& q) {
         q.ParamByName("pf_end").SetAsString("2");
         q.ParamByName("pstk_post").SetAsFloat(0);
         q.ParamByName("pauto").SetAsInteger(2);
       });
  Exec({" delete from v_rent where auto =:pauto "},
       [](TRZQuery& q) { q.ParamByName("pauto").SetAsInteger(4); });
  EXPECT_EQ(Open({" select V_Code , sum(Qty) as s_qty  from V_Rent where stk_post = 1.00 group by "
                  "V_Code "},
                 {}, {"V_CODE", "S_QTY"}),
            Rows{"B001|1"});
  // The key refuses a second item with a code, and nothing is written.
  EXPECT_ANY_THROW(
      Exec({" insert into product (pro_no, pro_name) values (:p1, :p2)"}, [](TRZQuery& q) {
        // B001 is already a key in product, so this insert has to throw.
        q.ParamByName("p1").SetAsString("B001");
        q.ParamByName("p2").SetAsString("Again");
      }));
  EXPECT_EQ(Open({"select * from product"}, {}, {"PRO_NO"}), (Rows{"B001", "B002", "C001"}));
}

}  // namespace
}  // namespace rz
