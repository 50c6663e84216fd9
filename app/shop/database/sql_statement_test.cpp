#include "app/shop/database/sql_statement.h"

#include <gtest/gtest.h>

#include <utility>

#include "app/shop/testing/shop_database_test_support.h"
#include "platform/rtl/date_time.h"

namespace app {
namespace {

// Every kind of parameter reaches its column as the value itself: a quote in
// a text is data, a date keeps its day, a write tells how many rows it changed.
TEST(SqlStatementTest, ParametersOfEachKindAndRowsChanged) {
  FreshShopDatabase shop("sql_statement");
  rz::TRZQuery query;
  query.SetDatabaseName("sql_statement");
  const plat::TDateTime day = plat::EncodeDate(2026, 12, 13);
  EXPECT_EQ(ExecStatement(query,
                          {" insert into v_rent (v_bill, v_name, qty, stk_post, d_borrow) ",
                           " values (:pbill, :pname, :pqty, :ppost, :pday) "},
                          {SqlParam::Text("pbill", "R1"), SqlParam::Text("pname", "O'Neil; --"),
                           SqlParam::Number("pqty", 2.5), SqlParam::Integer("ppost", 1),
                           SqlParam::Date("pday", day)}),
            1);

  OpenStatement(query,
                {" select v_name, qty, stk_post, d_borrow from v_rent ", " where v_bill =:p "},
                {SqlParam::Text("p", "R1")});
  ASSERT_FALSE(query.IsEmpty());
  EXPECT_EQ(query.FieldByName("v_name")->AsString(), "O'Neil; --");
  EXPECT_EQ(query.FieldByName("qty")->AsFloat(), 2.5);
  EXPECT_EQ(query.FieldByName("stk_post")->AsInteger(), 1);
  EXPECT_EQ(query.FieldByName("d_borrow")->AsDateTime(), day);

  EXPECT_TRUE(StatementHasRows(query, {" select auto from v_rent where d_borrow =:d "},
                               {SqlParam::Date("d", day)}));
  EXPECT_FALSE(query.Active());
  EXPECT_EQ(ExecStatement(query, {" update v_rent set qty = 1 where v_bill =:p "},
                          {SqlParam::Text("p", "none")}),
            0);
}

// The row holding the key as written is found before another case of it,
// in stored order and in key order; another case is found when it is the
// only one.
TEST(SqlStatementTest, RefreshAndLocateFindsTheKeyAsWritten) {
  FreshShopDatabase shop("refresh_and_locate");
  rz::TRZQuery write;
  write.SetDatabaseName("refresh_and_locate");
  for (const char* code : {"b01", "ab01", "AB01", "C01"}) {
    ExecStatement(write, {" insert into product (pro_no, pro_name) values (:p, :p) "},
                  {SqlParam::Text("p", code)});
  }
  for (const char* sql : {"select * from product", "select * from product order by pro_no"}) {
    SCOPED_TRACE(sql);
    rz::TRZQuery browse;
    browse.SetDatabaseName("refresh_and_locate");
    browse.SetRequestLive(true);
    browse.SetSQL(sql);
    browse.Open();
    for (const auto& [key, shown] : {std::pair{"AB01", "AB01"}, {"ab01", "ab01"}, {"c01", "C01"}}) {
      EXPECT_TRUE(RefreshAndLocate(browse, "PRO_NO", key));
      EXPECT_EQ(browse.FieldByName("PRO_NO")->AsString(), shown);
    }
    EXPECT_FALSE(RefreshAndLocate(browse, "PRO_NO", "ab0"));
  }
}

}  // namespace
}  // namespace app
