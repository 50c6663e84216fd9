#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/base/rz_exception.h"
#include "engine/components/rz_table.h"
#include "engine/components/session.h"
#include "platform/data/variant_convert.h"

namespace rz {
namespace {

using plat::TDataSet;

[[noreturn]] void Fail(TDataSet*) { throw ERZException(30001, "injected"); }

// A table whose cursor fails to close when told to.
class TableFailingToClose : public TRZTable {
 public:
  bool fail = false;

 protected:
  void InternalClose() override {
    TRZTable::InternalClose();
    if (fail) Fail(this);
  }
};

// A table of one record on MEMORY for each test, made through a database
// component that outlives the table components of the test.
class AttachmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    database_->SetDatabaseName("MEMORY");
    database_->Open();
    TRZTable table;
    Define(table);
    table.CreateTable();
    table.Open();
    table.AppendRecord({plat::VarFromInt(1)});
  }
  void TearDown() override {
    TRZTable table;
    Define(table);
    table.DeleteTable();
  }

  static void Define(TRZTable& table) {
    table.SetDatabaseName("MEMORY");
    table.SetTableName("ATTACHED");
    table.FieldDefs().Add("ID", plat::TFieldType::ftInteger);
  }
  static void OpenTable(TRZTable& table) {
    Define(table);
    table.Open();
  }

  std::unique_ptr<TRZDatabase> database_ = std::make_unique<TRZDatabase>();
};

struct FailingStep {
  const char* name;
  // Arms the open table so that closing it raises.
  std::function<void(TRZTable&)> arm;
};

const FailingStep kFailingSteps[] = {
    {"Cancel",
     [](TRZTable& table) {
       table.Edit();
       table.BeforeCancel = Fail;
     }},
    {"Close", [](TRZTable& table) { table.BeforeClose = Fail; }},
};

// The table is a local object of a function that an exception leaves:
// its close raises while the exception passes.
TEST_F(AttachmentTest, ATableFreedWhileAnExceptionPassesLeavesItsDatabase) {
  TRZDatabase& database = *database_;
  for (const FailingStep& step : kFailingSteps) {
    SCOPED_TRACE(step.name);
    const int32_t users = database.RefCount();
    EXPECT_THROW(
        {
          TRZTable table;
          OpenTable(table);
          step.arm(table);
          ASSERT_EQ(database.DataSetCount(), 1);
          throw std::runtime_error("leaving");
        },
        std::runtime_error);
    EXPECT_EQ(database.DataSetCount(), 0);
    EXPECT_EQ(database.RefCount(), users);
  }
  database.Close();
}

TEST_F(AttachmentTest, ATableWhoseCursorFailsToCloseIsClosedAndDetachedAllTheSame) {
  TRZDatabase& database = *database_;
  TableFailingToClose table;
  OpenTable(table);
  table.fail = true;
  EXPECT_THROW(table.Close(), ERZException);
  EXPECT_FALSE(table.Active());
  EXPECT_EQ(table.Cursor(), nullptr);
  EXPECT_EQ(table.Database(), nullptr);
  EXPECT_EQ(database.DataSetCount(), 0);
  table.fail = false;
  table.Open();
  EXPECT_EQ(table.RecordCount(), 1);
  database.Close();
  EXPECT_FALSE(table.Active());
}

// The table outlives the database component it is attached to.
TEST_F(AttachmentTest, ADatabaseFreedFirstIsForgottenByItsTablesWhoseCloseRaises) {
  for (const FailingStep& step : kFailingSteps) {
    SCOPED_TRACE(step.name);
    TRZTable table;
    OpenTable(table);
    step.arm(table);
    database_.reset();
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.Cursor(), nullptr);
    EXPECT_EQ(table.Database(), nullptr);
    // Without a component the table opens through a temporary one.
    table.BeforeClose = nullptr;
    table.Open();
    EXPECT_EQ(table.RecordCount(), 1);
    table.Close();
    database_ = std::make_unique<TRZDatabase>();
    database_->SetDatabaseName("MEMORY");
  }
}

// The session made the table's database for it and frees it when it
// deactivates; the table's release must not free it a second time.
TEST_F(AttachmentTest, ASessionFreesTheDatabaseItMadeForAnOpenTableOnce) {
  database_->Close();
  TRZSession session;
  session.SetSessionName("Transient");
  session.SetKeepConnections(false);
  TRZTable table;
  table.SetSessionName("Transient");
  OpenTable(table);
  ASSERT_EQ(session.DatabaseCount(), 1);
  session.SetActive(false);
  EXPECT_FALSE(table.Active());
  EXPECT_EQ(table.Database(), nullptr);
  EXPECT_EQ(session.DatabaseCount(), 0);
}

// Program end frees the default session while a component that is never
// freed still belongs to it.
TEST(ProgramEndTest, LeavesAComponentThatOutlivesTheEngineWithoutASession) {
  EXPECT_EXIT(
      {
        static TRZDatabase* kept = new TRZDatabase;
        kept->SetDatabaseName("MEMORY");
        kept->Open();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace rz
