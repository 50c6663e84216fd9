// The application's schema script creates every table of the shop with the
// keys and assigned columns the windows rely on, and the tables take rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/sql/ddl_test_support.h"

namespace rz {
namespace {

using Lines = std::vector<std::string>;

// Returns the whole script as one string. A file that cannot be opened gives an empty string
// rather than an error here; the tests then fail for want of tables.
std::string ReadScript() {
  std::ifstream file(RZ_APP_SCHEMA_SCRIPT);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// What one table of the script must look like and the rows it must accept. The same entry drives
// the structure check, the inserts, the row count and the final DROP.
struct TableCase {
  const char* table;
  // Columns only; index lines are not counted.
  int32_t column_count;
  // Structure lines the table must have (keys, assigned and typed columns).
  Lines required;
  // Rows to add; the first column of each row is checked back.
  Lines inserts;
};

// Required lines are compared as whole strings, so type, size and NOT NULL must match exactly, but
// a table may have columns that are not listed. The rows stay in place after the loop of the first
// test: its duplicate-key checks and its stock sums depend on these very codes and quantities, so
// a change to the product, invoice1, order1 or v_rent rows can alter the results expected there.
const TableCase kTables[] = {
    {"product",
     30,
     {"PRO_NO STRING(15) NOT NULL", "PRO_NAME STRING(50)", "PRO_TOTAL FLOAT", "IN_STOCK STRING(1)",
      "INDEX C_PK$PRO_NO (PRO_NO) PRIMARY"},
     {"INSERT INTO product (PRO_NO, PRO_NAME, PRO_TOTAL, RENT_D) VALUES ('9741234567890', "
      "'book', 10, 3)",
      "INSERT INTO product (PRO_NO, PRO_NAME, PRO_TOTAL) VALUES ('A1', 'other', 1)"}},
    {"type",
     3,
     {"TYPE_AUTO AUTOINC INCREMENT 1", "TYPE_NO STRING(2)", "TYPE_NAME STRING(50)",
      "INDEX C_PK$TYPE_AUTO (TYPE_AUTO) PRIMARY"},
     {"INSERT INTO type (TYPE_NO, TYPE_NAME) VALUES ('01', 'novel')",
      "INSERT INTO type (TYPE_NO, TYPE_NAME) VALUES ('02', 'comic')"}},
    {"grade",
     27,
     {"GRADE STRING(1) NOT NULL", "OTHER_UNIT FLOAT", "DISC_PER FLOAT", "OTHER_FINE FLOAT",
      "INDEX C_PK$GRADE (GRADE) PRIMARY"},
     {"INSERT INTO grade (GRADE, OTHER_UNIT, DISC_PER) VALUES ('A', 3, 10)"}},
    {"customer_rent",
     25,
     {"CUST_NO STRING(13) NOT NULL", "CUST_NAME STRING(100)", "CUST_ADD4 STRING(80)",
      "CUST_DISC FLOAT", "INDEX C_PK$CUST_NO (CUST_NO) PRIMARY"},
     {"INSERT INTO customer_rent (CUST_NO, CUST_NAME, CUST_GROUP) VALUES ('M000000000001', "
      "'member', 'A')"}},
    {"v_rent",
     29,
     {"AUTO AUTOINC INCREMENT 1", "V_BILL STRING(11)", "D_BORROW DATE", "D_RETURN DATE",
      "QTY FLOAT", "F_OK STRING(1)", "INDEX C_PK$AUTO (AUTO) PRIMARY"},
     {"INSERT INTO v_rent (V_BILL, V_CODE, M_CODE, QTY, STK_POST, F_END) VALUES ('R6700000001', "
      "'9741234567890', 'M000000000001', 2, 1, '1')",
      "INSERT INTO v_rent (V_BILL, V_CODE, QTY, STK_POST, F_END) VALUES ('R6700000001', "
      "'9741234567890', 1, 0, '2')"}},
    {"scale",
     10,
     {"AUTO STRING(5) NOT NULL", "SCALE8 FLOAT", "INDEX C_PK$AUTO (AUTO) PRIMARY"},
     {"INSERT INTO scale (AUTO, SCALE1, SCALE5) VALUES ('1', 10, 50)"}},
    {"invoice",
     39,
     {"INV_NO STRING(11) NOT NULL", "CUST_NO STRING(5)", "SALE_NO STRING(13)", "FG_BILL SMALLINT",
      "FG_OK SMALLINT", "FG_BYE STRING(1)", "INDEX C_PK$INV_NO (INV_NO) PRIMARY",
      "INDEX i$CUST_NO (CUST_NO)", "INDEX i$SALE_NO (SALE_NO)"},
     {"INSERT INTO invoice (INV_NO, INV_TYPE, CUST_NO, SUM_TOTAL, FG_OK) VALUES ('INV11000001', "
      "'1', '00017', 107, 0)"}},
    {"order0",
     39,
     {"INV_NO STRING(11) NOT NULL", "P_BILL STRING(11)", "FG_OK SMALLINT",
      "INDEX C_PK$INV_NO (INV_NO) PRIMARY", "INDEX i$SALE_NO (SALE_NO)"},
     {"INSERT INTO order0 (INV_NO, INV_TYPE, CUST_NO) VALUES ('ORD13000001', '3', '00001')"}},
    {"invoice1",
     22,
     {"AUTO AUTOINC INCREMENT 1", "INV_NO STRING(11)", "PRO_NO STRING(15)", "ATTRIB STRING(40)",
      "FG_BILL SMALLINT", "STK_POST FLOAT", "INDEX C_PK$AUTO (AUTO) PRIMARY"},
     {"INSERT INTO invoice1 (INV_NO, PRO_NO, PRO_QTY, STK_POST) VALUES ('INV11000001', "
      "'9741234567890', 3, 1)"}},
    {"order1",
     22,
     {"AUTO AUTOINC INCREMENT 1", "INV_NO STRING(11)", "STK_POST FLOAT",
      "INDEX C_PK$AUTO (AUTO) PRIMARY"},
     {"INSERT INTO order1 (INV_NO, PRO_NO, PRO_QTY, STK_POST) VALUES ('ORD13000001', "
      "'9741234567890', 5, 2)"}},
    {"customer",
     18,
     {"CUST_NO STRING(5) NOT NULL", "CUST_ADD3 STRING(80)", "CUST_DISC FLOAT",
      "INDEX C_PK$CUST_NO (CUST_NO) PRIMARY"},
     {"INSERT INTO customer (CUST_NO, CUST_NAME) VALUES ('00017', 'shop')"}},
    {"supply",
     18,
     {"CUST_NO STRING(5) NOT NULL", "CUST_GROUP STRING(1)", "INDEX C_PK$CUST_NO (CUST_NO) PRIMARY"},
     {"INSERT INTO supply (CUST_NO, CUST_NAME) VALUES ('00001', 'publisher')"}},
    {"sale",
     10,
     {"SALE_NO STRING(5) NOT NULL", "SALE_NAME STRING(80)", "SALARY FLOAT",
      "INDEX C_PK$SALE_NO (SALE_NO) PRIMARY"},
     {"INSERT INTO sale (SALE_NO, SALE_NAME) VALUES ('S01', 'clerk')"}},
    {"pbill",
     18,
     {"AUTO INTEGER", "P_BILL STRING(11)", "P_COUNT SMALLINT", "CHE_NO STRING(7)",
      "INDEX i$P_BILL (P_BILL)"},
     {"INSERT INTO pbill (AUTO, P_BILL, P_SUMTOTAL) VALUES (1, '06703100017', 107)"}},
    {"veltosys",
     54,
     {"OF_NO STRING(5)", "OF_NAME STRING(80) NOT NULL", "OF_EMAIL STRING(50)", "OF_LOGO GRAPHIC",
      "PREFIX9 STRING(4)", "LINE6 STRING(1)", "PRN_TOP FLOAT", "TYPE_VAT STRING(1)",
      "APP_PATH STRING(100)", "INDEX idxPrimaryKey (OF_NAME) PRIMARY"},
     {"INSERT INTO veltosys (OF_NO, OF_NAME, TYPE_VAT) VALUES ('1', 'shop', '1')"}},
    {"rent_sys",
     57,
     {"OF_NO STRING(5)", "OF_NAME STRING(120)", "BUSI_NAME STRING(10)", "PREFIX10 STRING(4)",
      "LINE10 STRING(1)", "FOOT4 STRING(80)", "CASH_DRAWER STRING(1)", "PAPER_SALE STRING(1)"},
     {"INSERT INTO rent_sys (OF_NO, PREFIX1, PREFIX2) VALUES ('1', 'RENT', 'RETN')"}},
    {"market",
     34,
     {"USRNAME STRING(16) NOT NULL", "PASSWD STRING(16)", "NAME STRING(40)", "POSITION STRING(20)",
      "AC1 SMALLINT", "AC30 SMALLINT", "INDEX idxPrimaryKey (USRNAME) PRIMARY"},
     {"INSERT INTO market (USRNAME, PASSWD, NAME, AC1) VALUES ('admin', '6538', 'admin', 1)"}},
};

// Runs the script before each test and drops the tables after it, so each test begins with the
// tables as the script makes them.
class AppSchemaTest : public ::testing::Test {
 protected:
  void SetUp() override { db_.Exec(ReadScript()); }
  void TearDown() override {
    // Drops just the tables listed in kTables; a table added to the script needs an entry there to
    // be dropped as well.
    for (const TableCase& c : kTables) db_.Exec(std::string("DROP TABLE ") + c.table);
  }

  DdlRunner db_{"MEMORY"};
};

// Works in two stages. The loop checks each table's structure and fills it; the statements after
// it then use the rows of all the tables together, so they have to stay behind the loop.
TEST_F(AppSchemaTest, EveryTableHasItsColumnsAndKeysAndTakesRows) {
  for (const TableCase& c : kTables) {
    SCOPED_TRACE(c.table);
    const Lines structure = db_.Structure(c.table);
    int32_t columns = 0;
    // The structure lists columns and indexes together. A line that begins with INDEX adds 0, any
    // other adds 1: the type table has three column lines and a primary key line, which gives 3.
    for (const std::string& line : structure) columns += line.rfind("INDEX ", 0) == 0 ? 0 : 1;
    EXPECT_EQ(columns, c.column_count);
    for (const std::string& line : c.required) {
      EXPECT_NE(std::find(structure.begin(), structure.end(), line), structure.end()) << line;
    }
    for (const std::string& insert : c.inserts) db_.Exec(insert);
    const std::string count = "SELECT COUNT(*) FROM " + std::string(c.table);
    // The count matches only if the table was empty before and each insert added one row: two
    // inserts for product must give "2".
    EXPECT_EQ(db_.Rows(count), Lines{std::to_string(c.inserts.size())});
  }
  // Keys refuse a second row of a code; assigned columns count up.
  EXPECT_NE(db_.ErrorOf("INSERT INTO product (PRO_NO) VALUES ('A1')"), 0);
  // Each of these repeats a key value that the loop has already inserted, so a nonzero error code
  // is expected. The other columns are left out; the key alone has to cause the refusal.
  EXPECT_NE(db_.ErrorOf("INSERT INTO grade (GRADE) VALUES ('A')"), 0);
  EXPECT_NE(db_.ErrorOf("INSERT INTO invoice (INV_NO) VALUES ('INV11000001')"), 0);
  EXPECT_NE(db_.ErrorOf("INSERT INTO market (USRNAME) VALUES ('admin')"), 0);
  // The inserts gave no TYPE_AUTO, so this order shows that the assigned numbers rise in the order
  // of insertion.
  EXPECT_EQ(db_.Rows("SELECT TYPE_NO FROM type ORDER BY TYPE_AUTO"), (Lines{"01", "02"}));
  // Stock on hand of the item: 10 entered + 5 taken in - 3 sold - 2 out.
  const Lines intake = db_.Rows(
      " select Pro_No , sum(Pro_Qty) as s_qty  from Order1 where stk_post = 2.00 group by pro_no ");
  // These queries spell table and column names in another case than the inserts do, so they also
  // need names to match regardless of case.
  const Lines sold = db_.Rows(
      " select Pro_No , sum(Pro_Qty) as s_qty  from invoice1 where stk_post = 1.00 group by "
      "pro_no ");
  // Of the two v_rent rows only the one with STK_POST 1 counts: its QTY is 2, while the row with
  // STK_POST 0 and QTY 1 is filtered out. Without the condition the sum would be 3.
  const Lines out = db_.Rows(
      " select V_Code , sum(Qty) as s_qty  from V_Rent where stk_post = 1.00 group by V_Code ");
  // Rows joins the columns of a row with a bar, here the item code and its sum. One line is
  // expected, since one group remains. The three sums give the stock: 10 + 5 - 3 - 2 = 10.
  EXPECT_EQ(intake, Lines{"9741234567890|5"});
  EXPECT_EQ(sold, Lines{"9741234567890|3"});
  EXPECT_EQ(out, Lines{"9741234567890|2"});
}

// SetUp has already run the script once, so the call in the test is the second run, over existing
// tables.
TEST_F(AppSchemaTest, RunningTheScriptAgainKeepsTablesAndRows) {
  db_.Exec("INSERT INTO customer (CUST_NO, CUST_NAME) VALUES ('00017', 'shop')");
  db_.Exec(ReadScript());
  // Exactly one row must come back: a script that dropped and recreated the table would leave
  // none, and one that added rows of its own to customer would show more.
  EXPECT_EQ(db_.Rows("SELECT CUST_NAME FROM customer"), Lines{"shop"});
}

}  // namespace
}  // namespace rz
