/*
 * Checks SQL parsing and the life of a parameter from creation to transfer into another list. The
 * first test compares rewritten text and created names over a table of statements. The second
 * fills parsed parameters through typed setters, reads them back in other types, and then carries
 * them over to a second parsed statement.
 */
#include "platform/data/params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/database_error.h"
#include "platform/data/variant_convert.h"
#include "platform/rtl/date_time.h"

namespace plat {
namespace {

// Keeps list order, so comparing the result also checks the order of first appearance.
std::vector<std::string> Names(const TParams& params) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < params.Count(); ++i) names.push_back(params[i].Name());
  return names;
}

TEST(ParamsTest, ParseSqlFindsNamesNextToOperatorsButNotInQuotes) {
  struct Case {
    std::string sql;
    std::string parsed;
    std::vector<std::string> names;
  };
  // The rows cover names ended by operators, a repeated name, colons inside both kinds of quotes,
  // a doubled colon, a quoted name and a lone colon at the end.
  const Case cases[] = {
      {"select * from t where a=:pA and b<>:pb",
       "select * from t where a=? and b<>?",
       {"pA", "pb"}},
      {"where x=(:p1+:p2)*:p1", "where x=(?+?)*?", {"p1", "p2"}},
      {"where s = ':notparam' and t = \"a:b\"", "where s = ':notparam' and t = \"a:b\"", {}},
      {"where t = '12:30' or u=:p_1;", "where t = '12:30' or u=?;", {"p_1"}},
      {"select a::b, :\"odd name\" from t", "select a:b, ? from t", {"odd name"}},
      {"where a = :", "where a = :", {}},
  };
  for (const Case& c : cases) {
    // A fresh list per row keeps names from one statement out of the next.
    TParams params;
    EXPECT_EQ(params.ParseSQL(c.sql, true), c.parsed) << c.sql;
    EXPECT_EQ(Names(params), c.names) << c.sql;
  }
  // With do_create false the text is still parsed, but the list must stay empty.
  TParams untouched;
  untouched.ParseSQL("where a=:p", false);
  EXPECT_EQ(untouched.Count(), 0);
}

TEST(ParamsTest, ValuesTypesAndBinding) {
  TParams params;
  params.ParseSQL("where a=:pName and b=:pNum and c=:pDay", true);
  // Parsing alone leaves a parameter unbound, and the upper-case spelling must find it.
  EXPECT_FALSE(params.ParamByName("PNAME").Bound());
  params.ParamByName("pName").SetAsString("");
  EXPECT_TRUE(params.ParamByName("pName").IsNull());  // the empty text binds NULL
  EXPECT_EQ(params.ParamByName("pName").DataType(), TFieldType::ftString);
  EXPECT_TRUE(params.ParamByName("pName").Bound());
  params.ParamByName("pNum").SetAsFloat(2);
  EXPECT_EQ(params.ParamByName("pNum").AsString(), "2");
  EXPECT_EQ(params.ParamByName("pNum").AsInteger(), 2);
  params.ParamByName("pDay").SetAsDate(EncodeDate(2024, 5, 1));
  EXPECT_EQ(params.ParamByName("pDay").DataType(), TFieldType::ftDate);
  EXPECT_EQ(params.ParamByName("pDay").AsDateTime(), EncodeDate(2024, 5, 1));
  try {
    params.ParamByName("missing");
    // Reached only if the lookup fails to raise, which would otherwise pass unnoticed.
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Parameter 'missing' not found");
  }

  TParams reparsed;
  // "pnum" differs in case from the source's "pNum" and must still receive 2; "pNew" has no source
  // and stays NULL; the source's other names are ignored.
  reparsed.ParseSQL("where b=:pnum and d=:pNew", true);
  reparsed.AssignValues(params);
  EXPECT_EQ(reparsed.ParamByName("pNum").AsFloat(), 2);
  EXPECT_TRUE(reparsed.ParamByName("pNew").IsNull());
}

}  // namespace
}  // namespace plat
