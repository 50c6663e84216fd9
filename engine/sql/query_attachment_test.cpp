#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "engine/base/rz_exception.h"
#include "engine/components/database.h"
#include "engine/sql/operator_test_support.h"
#include "engine/sql/query.h"

namespace rz {
namespace {

[[noreturn]] void Fail(plat::TDataSet*) { throw ERZException(30001, "injected"); }

// The query is a local object of a function that an exception leaves, and
// its close raises while the exception passes. The cursor it shows belongs
// to its processor, which goes with the query.
TEST(QueryAttachmentTest, AQueryFreedWhileAnExceptionPassesLeavesItsDatabase) {
  TRZDatabase database;
  database.SetDatabaseName("MEMORY");
  database.Open();
  MemoryTables tables;
  const std::string t = tables.Make("T", {"K:I"}, {{"1"}});
  const std::function<void(TRZQuery&)> failing_steps[] = {
      [](TRZQuery& query) {
        query.Edit();
        query.BeforeCancel = Fail;
      },
      [](TRZQuery& query) { query.BeforeClose = Fail; },
  };
  for (const auto& arm : failing_steps) {
    EXPECT_THROW(
        {
          TRZQuery query;
          query.SetDatabaseName("MEMORY");
          query.SetRequestLive(true);
          query.SetSQL("SELECT K FROM " + t);
          query.Open();
          arm(query);
          EXPECT_GT(database.DataSetCount(), 0);
          throw std::runtime_error("leaving");
        },
        std::runtime_error);
    EXPECT_EQ(database.DataSetCount(), 0);
  }
  database.Close();
}

}  // namespace
}  // namespace rz
