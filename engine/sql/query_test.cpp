#include "engine/sql/query.h"

#include <gtest/gtest.h>

#include "engine/base/rz_exception.h"
#include "engine/sql/operator_test_support.h"

namespace rz {
namespace {

class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_ = tables_.Make("T", {"K:I", "V:S"}, {{"2", "b"}, {"1", "a"}, {"3", "c"}});
    query_.SetDatabaseName("MEMORY");
  }

  std::string Column(const std::string& field) {
    std::string values;
    for (query_.First(); !query_.Eof(); query_.Next()) {
      values += query_.FieldByName(field)->AsString() + ";";
    }
    return values;
  }

  int32_t ErrorOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const ERZException& e) {
      return e.NativeError();
    }
    return 0;
  }

  MemoryTables tables_;
  std::string t_;
  TRZQuery query_;
};

TEST_F(QueryTest, OpensWithNamedParameters) {
  query_.SetSQL("SELECT V FROM " + t_ + " WHERE K >= :low ORDER BY K");
  ASSERT_EQ(query_.Params().Count(), 1);
  query_.ParamByName("low").SetAsInteger(2);
  query_.Open();
  EXPECT_EQ(Column("V"), "b;c;");
  EXPECT_EQ(query_.RecordCount(), 2);
  query_.Close();
  query_.ParamByName("LOW").SetAsInteger(3);
  query_.Open();
  EXPECT_EQ(Column("V"), "c;");
}

TEST_F(QueryTest, ChangingTheTextKeepsValuesOfSurvivingParameters) {
  query_.SetSQL("SELECT V FROM " + t_ + " WHERE K = :k");
  query_.ParamByName("k").SetAsInteger(1);
  query_.SetSQL("SELECT V FROM " + t_ + " WHERE K = :k AND V <> \":\" AND V <> :v");
  ASSERT_EQ(query_.Params().Count(), 2);
  EXPECT_EQ(query_.ParamByName("k").AsInteger(), 1);
}

TEST_F(QueryTest, ExecSqlCountsRowsAfterTheProcessorIsGone) {
  EXPECT_EQ(query_.RowsAffected(), -1);
  query_.SetSQL("UPDATE " + t_ + " SET V = :v WHERE K > 1");
  query_.ParamByName("v").SetAsString("z");
  query_.ExecSQL();
  EXPECT_FALSE(query_.Prepared());
  EXPECT_EQ(query_.RowsAffected(), 2);
  query_.SetSQL("SELECT V FROM " + t_ + " ORDER BY K");
  query_.Open();
  EXPECT_EQ(Column("V"), "a;z;z;");
}

TEST_F(QueryTest, PreparedQueryStaysPreparedAfterClose) {
  query_.SetSQL("SELECT K FROM " + t_);
  query_.Prepare();
  query_.Open();
  EXPECT_EQ(ErrorOf([&] { query_.Prepare(); }), 30141);
  query_.Close();
  EXPECT_TRUE(query_.Prepared());
  query_.UnPrepare();
  EXPECT_FALSE(query_.Prepared());
}

TEST_F(QueryTest, MissingTextIsRefused) {
  EXPECT_EQ(ErrorOf([&] { query_.ExecSQL(); }), 20034);
  query_.SetSQL(" ");
  EXPECT_EQ(ErrorOf([&] { query_.Prepare(); }), 30142);
}

}  // namespace
}  // namespace rz
