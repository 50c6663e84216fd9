/*
 * Checks that the SQL of a real application gets through the lexer and the expression parser. The
 * first test runs whole statements and asks only that nothing throws and no tokens are left over.
 * The second takes single conditions and compares the parsed tree with an expected text. Nothing
 * is executed and no tables are set up, so both tests are about syntax and tree shape, not about
 * results. In both, the parameters are filled before the lexer that points to them is created.
 */
#include <gtest/gtest.h>

#include "engine/expressions/statement_walk_test_support.h"

namespace rz {
namespace {

// Statements of the shop application, as its windows assemble them.
const char* const kApplicationStatements[] = {
    "select * from veltosys",
    " select Pro_No , Pro_Qty, Stk_Post from order1 where pro_No = :mPro_No and stk_post = 2.00 ",
    " select V_Code , Qty , Stk_Post , Stk_Ret from v_rent where V_Code = :mPro_No and stk_post = "
    "1.00 ",
    " select Pro_No , sum(Pro_Qty) as s_qty  from Order1 where stk_post = 2.00 group by pro_no ",
    " select distinct(v_bill) from v_rent where  substring(v_bill from 1 for 5) = :head_bill  "
    "order by v_bill ",
    " select distinct(inv_no) from order0  where substring(inv_no from 1 for 5) = :head_bill  "
    "order by inv_no ",
    " select of_name, of_add1, type_vat, of_add2, of_add4 from veltosys ",
    "select * from  rent_sys",
    " select * from Customer_Rent  where cust_no =:p_code ",
    " select grade, other_unit , disc_per from grade  where grade =:p_grade ",
    " select m_code, v_code from v_rent  where m_code =:pm_code and v_code =:pv_code ",
    " select qty from v_rent where stk_post = 1  and v_code =:qv_code  and m_code =:qm_code ",
    kRentalLineInsert,
    "select * from v_rent Where (f_end = \"1\") and (m_code = :mEdit)  order by AUTO ",
    " select distinct(v_bill) , r_bill  , d_borrow , d_return , v_code , v_name , qty , stk_ret , "
    "fine_c , auto  from v_rent  where r_bill =:p_post_ret_no ",
    " update v_rent  set  R_BILL=:pR_BILL,FINE_R=:pFINE_R,  "
    "FINE_BATH=:pFINE_BATH,F_END=:pF_END,STK_POST=:pSTK_POST   where AUTO =:p_AUTO ",
    " delete from v_rent  where AUTO =:p_AUTO ",
    "select type_no, type_name from type where type_no =:q_t_no",
    " insert into product  (pro_no,pro_name,pro_pict,attrib,attrib2,pro_writer,  "
    "pro_publishing,pro_type,pro_bprice,pro_sprice,pro_rprice,  "
    "fine,f_vat,pro_unit,pro_pack,pro_rorder,fp,  rent_d,fine_c,earn,in_stock,pro_total )  values  "
    "(:ppro_no,:ppro_name,:ppro_pict,:pattrib,:pattrib2,:ppro_writer,  "
    ":ppro_publishing,:ppro_type,:ppro_bprice,:ppro_sprice,:ppro_rprice,  "
    ":pfine,:pf_vat,:ppro_unit,:ppro_pack,:ppro_rorder,:pfp,  "
    ":prent_d,:pfine_c,:pearn,:pin_stock,:ppro_total )",
    " select pro_no from product  where pro_name like '%abc%'",
    "select * from Product where pro_no not like :mspr_no ",
    "select * from Product where pro_name like :mspr_no",
    "select * from v_rent  Where v_media <= :mProcess1  and (D_Borrow  between :mBegin and :mEnd)  "
    "and (f_end = \"1\")  order by v_name ",
    " select v_code, sum(qty)  as mycount  from v_rent group by v_code  order by mycount DESC ",
    "select * from customer_rent  Where cust_group <>:p_group  ",
    " select * from v_rent  Where v_bill=:r_bill ",
    " Select * from Product  where Pro_Name like:m_Pro_No ",
    " select * from product where pro_no = \"z4qj27895\" ",
    " insert into invoice1  (inv_no,pro_no,pro_name,attrib,attrib2,pro_qty,pro_unit,unit_price,"
    "earn,warn_date,discount,v_status,price,s_price,fg_bill,p_bill,tax_rate,tax,total,cut_stock,"
    "stk_post )  values  (:pinv_no,:ppro_no,:ppro_name,:pattrib,:pattrib2,:ppro_qty,  "
    ":ppro_unit,:punit_price,:pearn,:pwarn_date,:pdiscount,  "
    ":pv_status,:pprice,:ps_price,:pfg_bill,:pp_bill,:ptax_rate,:ptax,:ptotal,:pcut_stock,:pstk_"
    "post"
    ") ",
    " update invoice  set  total=:ptotal,discount=:pdiscount,tax=:ptax,sum_total=:psum_total  "
    "where inv_no =:pinv_no ",
    " delete from order1  where auto =:q_inv_id ",
    "select p_Bill,cust_name,sum_total  FROM Invoice  Where substring(Due_Date from 7 for 4)+  "
    "substring(Due_Date from 4 for 2)+  substring(Due_Date from 1 for 2)   between :mBegin and "
    ":mEnd  and (substring(Inv_No from 5 for 1) =:mgroup) and fg_ok = :mFg_Ok  order by Cust_No ",
    "select p_bill, cust_No ,sum(sum_total) as s_total  FROM Order0  Where ((substring(p_bill from "
    "2 for 2) + substring(p_bill from 4 for 2)  between :mBegin and :mEnd)) and substring(p_bill "
    "from 6 for 1) =:mgroup group by p_bill,cust_no order by p_bill ",
    kPurchaseReportSelect,
    "select  sale_no , sale_name from sale",
    "select * from Invoice where Inv_No = :mInv_No ",
};

// The statements keep the application's uneven spacing, mixed case and double-quoted strings, as
// in "like:m_Pro_No" with no blank before the parameter. Tidying them would lose what is tested
// here.
TEST(ApplicationSqlTest, EveryStatementLexesAndParses) {
  for (const char* sql : kApplicationStatements) {
    // A fresh set for each statement, so no parameter is left from the one before. It is declared
    // ahead of the lexer, which holds a pointer to it, and so outlives it.
    TRZSQLParams params;
    AddParametersOf(sql, params);
    TRZLexer lexer(sql, &params);
    // A statement without a command ends the whole test, as there would be nothing to parse.
    ASSERT_TRUE(lexer.NextCommand()) << sql;
    // Starts at the failure value, so a throw in the parser, which leaves it unset, fails the
    // check below as well.
    int parsed = -1;
    EXPECT_NO_THROW(parsed = ParseStatementExpressions(lexer)) << sql;
    EXPECT_GE(parsed, 0) << sql;  // -1: tokens left over
  }
}

// In the expected text each node is written as its operator followed by its operands in
// parentheses, and constants carry their type. A parameter appears as its value, '1' of type
// STRING.
TEST(ApplicationSqlTest, ExpressionsOfTheApplicationParseAsIntended) {
  TRZSQLParams params;
  AddParametersOf(":head_bill :mBegin :mEnd :mgroup", params);
  // The second case fixes two choices: "+" between two SUBSTRING calls becomes the concatenation
  // "||", and it binds tighter than BETWEEN, whose "and" separates the bounds instead of joining
  // conditions. In the last case 2.00 becomes a FLOAT, while whole numbers such as 5 are INTEGER.
  const struct {
    const char* condition;
    const char* tree;
  } kCases[] = {
      {"substring(v_bill from 1 for 5) = :head_bill",
       "(= (SUBSTRING v_bill 1:INTEGER 5:INTEGER) '1':STRING)"},
      {"substring(p_bill from 2 for 2) + substring(p_bill from 4 for 2) between :mBegin and :mEnd",
       "(BETWEEN (|| (SUBSTRING p_bill 2:INTEGER 2:INTEGER) (SUBSTRING p_bill 4:INTEGER "
       "2:INTEGER)) '1':STRING '1':STRING)"},
      {"order0.inv_no = order1.inv_no", "(= order0.inv_no order1.inv_no)"},
      {"stk_post = 2.00", "(= stk_post 2:FLOAT)"},
  };
  // One parameter set serves all the cases; each gets its own lexer and expression.
  for (const auto& c : kCases) {
    TRZLexer lexer(c.condition, &params);
    // Brings the lexer to the condition, which has to happen before ParseCondition reads from it.
    lexer.NextCommand();
    TRZExpression expression;
    expression.ParseCondition(nullptr, lexer);
    // Comparing text shows the whole tree when a case fails, and the condition is printed with it.
    EXPECT_EQ(TreeText(expression.Root()), c.tree) << c.condition;
  }
}

}  // namespace
}  // namespace rz
