// An index changed while another connection has its table open. In one
// process the connections share the table's object, so every statement
// sees a drop at once; on a shared file another process's drop waits, as a
// new index does, until no other process has the table open (20228), and
// an open that read the catalog before such a change reads it again. Either
// way every read along the table's indexes gives the table's rows, and an
// index made afterwards writes back the indexes the file has, so that every
// process goes on inserting and reading along them.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "engine/sql/ddl_test_support.h"
#include "platform/data/variant_convert.h"
#include "platform/os/child_process.h"

namespace rz {
namespace {

using Rows = std::vector<std::string>;
using Codes = std::vector<int32_t>;
using Step = std::function<Codes(DdlRunner&)>;

Rows Sorted(Rows rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Rows of one key each, in the order Sorted gives.
Rows Keys(std::initializer_list<int> keys) {
  Rows rows;
  for (const int key : keys) rows.push_back(std::to_string(key));
  return Sorted(rows);
}

struct Where {
  const char* name;
  bool file;
  bool multi_user;
};

constexpr char kHere[] = "IndexChange";
constexpr char kOther[] = "IndexChangeOther";

class IndexChangeTest : public ::testing::TestWithParam<Where> {
 protected:
  void SetUp() override {
    if (!GetParam().file) return;
    folder_ = (std::filesystem::temp_directory_path() / "rz_index_change_XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder_.data()), nullptr);
    TRZDatabase made;
    Connect(made, kHere);
    made.CreateDatabase();
  }
  void TearDown() override {
    if (database_) database_->Close();
    if (peer_) {
      EXPECT_EQ(peer_->Wait(), 0);
    }
    if (!folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }

  bool Shared() const { return GetParam().multi_user; }
  std::string Alias() const { return GetParam().file ? kHere : "MEMORY"; }

  void Connect(TRZDatabase& database, const std::string& alias) const {
    database.SetDatabaseName(alias);
    database.SetDatabaseFileName(folder_ + "/dat_rent.abs");
    database.SetMultiUser(Shared());
    database.SetMaxConnections(5);
  }

  // The other connection's steps, run one by one by Other: on a shared
  // file in another process, forked here before this one opens the file,
  // else in this process beside this test's connection. Then this test's
  // connection opens.
  void Begin(std::vector<Step> steps) {
    steps_ = std::move(steps);
    if (Shared()) {
      peer_.emplace([this](plat::ChildProcess&) {
        TRZDatabase other;
        Connect(other, kOther);
        other.Open();
        DdlRunner runner(kOther);
        for (size_t i = 0; i < steps_.size(); ++i) {
          if (!Await("go" + std::to_string(i))) return 2;
          std::ofstream done(folder_ + "/codes" + std::to_string(i));
          for (const int32_t code : steps_[i](runner)) done << code << "\n";
          done.close();
          Mark("done" + std::to_string(i));
        }
        return 0;
      });
    }
    if (!GetParam().file) return;
    database_.emplace();
    Connect(*database_, kHere);
    database_->Open();
  }

  // Runs the next step of the other connection and gives its codes.
  Codes Other() {
    const size_t step = next_step_++;
    if (!Shared()) {
      std::optional<TRZDatabase> other;
      if (GetParam().file) {
        other.emplace();
        Connect(*other, kOther);
        other->Open();
      }
      DdlRunner runner(GetParam().file ? kOther : "MEMORY");
      return steps_[step](runner);
    }
    Mark("go" + std::to_string(step));
    if (!Await("done" + std::to_string(step))) return {-1};
    Codes codes;
    std::ifstream done(folder_ + "/codes" + std::to_string(step));
    for (int32_t code = 0; done >> code;) codes.push_back(code);
    return codes;
  }

  void Mark(const std::string& name) const { std::ofstream(folder_ + "/" + name).flush(); }
  bool Await(const std::string& name) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!std::filesystem::exists(folder_ + "/" + name)) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  std::string folder_;
  std::optional<TRZDatabase> database_;
  std::vector<Step> steps_;
  size_t next_step_ = 0;
  std::optional<plat::ChildProcess> peer_;
};

TEST_P(IndexChangeTest, ADropWhileTheTableIsOpenElsewhereNeverLeavesAStaleIndexList) {
  const bool shared = Shared();
  Begin({[](DdlRunner& other) {
           // On a shared file 50 refused tries of the table to itself.
           const int32_t dropped = other.ErrorOf("DROP INDEX M.BY_G");
           return Codes{dropped,
                        other.ErrorOf("INSERT INTO M VALUES (2, 1); INSERT INTO M VALUES (20, 1)")};
         },
         [shared](DdlRunner& other) {
           Codes codes{other.ErrorOf("INSERT INTO M VALUES (30, 1)")};
           codes.push_back(Sorted(other.Rows("SELECT K FROM M WHERE G = 1")) ==
                           Keys({1, 2, 4, 7, 20, 30}));
           if (shared) codes.push_back(other.ErrorOf("DROP INDEX M.BY_G"));
           codes.push_back(other.ErrorOf("INSERT INTO M VALUES (31, 1)"));
           codes.push_back(Sorted(other.Rows("SELECT K FROM M WHERE G = 1 AND K > 4")) ==
                           Keys({7, 20, 30, 31}));
           return codes;
         }});
  DdlRunner here(Alias());
  here.Exec(
      "CREATE TABLE M (K INTEGER, G INTEGER, PRIMARY KEY (K)); INSERT INTO M VALUES (1, 1); "
      "INSERT INTO M VALUES (3, 2); INSERT INTO M VALUES (4, 1); INSERT INTO M VALUES (7, 1); "
      "CREATE INDEX BY_G ON M (G)");
  {
    // A window's table and a kept statement that reads along the index
    // hold the table open.
    TRZTable held;
    held.SetDatabaseName(Alias());
    held.SetTableName("M");
    held.Open();
    TRZQuery kept;
    kept.SetDatabaseName(Alias());
    kept.SetRequestLive(true);
    kept.SetSQL("SELECT K FROM M WHERE G = :g");
    kept.Prepare();
    const auto kept_rows = [&] {
      kept.ParamByName("g").SetAsInteger(1);
      kept.Open();
      Rows rows = Sorted(DatasetRows(kept));
      kept.Close();
      return rows;
    };
    EXPECT_EQ(kept_rows(), Keys({1, 4, 7}));

    EXPECT_EQ(Other(), (Codes{shared ? 20228 : 0, 0}));
    EXPECT_EQ(Sorted(here.Rows("SELECT K FROM M WHERE G = 1")), Keys({1, 2, 4, 7, 20}));
    EXPECT_EQ(kept_rows(), Keys({1, 2, 4, 7, 20}));
    held.Refresh();
    EXPECT_EQ(DatasetRows(held).size(), 6u);
    // Written back with every index the file lists, and no other.
    here.Exec("CREATE INDEX BY_GK ON M (G, K)");
  }
  EXPECT_EQ(Other(), shared ? (Codes{0, 1, 0, 0, 1}) : (Codes{0, 1, 0, 1}));
  EXPECT_EQ(here.Structure("M"),
            (Rows{"K INTEGER", "G INTEGER", "INDEX C_PK$K (K) PRIMARY", "INDEX BY_GK (G;K)"}));
  here.Exec("DROP TABLE M");
}

// An open that reads the catalog and then waits for its open lock while
// another process drops an index reads the catalog again once it has the
// lock: an index it makes then writes back the indexes the file has.
// Only a shared file: in one process the connections share one catalog.
using SharedIndexChangeTest = IndexChangeTest;

TEST_P(SharedIndexChangeTest, AnOpenThatWaitedForAnIndexDropReadsTheNewCatalog) {
  std::optional<TRZTable> table;
  Begin({[&](DdlRunner& other) {
           other.Exec(
               "CREATE TABLE M (K INTEGER, G INTEGER, PRIMARY KEY (K)); "
               "INSERT INTO M VALUES (1, 1); CREATE INDEX BY_G ON M (G)");
           // The table to itself, as an index change holds it, until the
           // next step.
           table.emplace();
           table->SetDatabaseName(kOther);
           table->SetTableName("M");
           table->Open();
           return Codes{table->Cursor()->LockTable(6, 1, 0)};
         },
         [&](DdlRunner&) {
           table->DeleteIndex("BY_G");
           table->Cursor()->UnlockTable(6, false);
           table.reset();
           return Codes{};
         },
         [](DdlRunner& other) {
           return Codes{other.ErrorOf("INSERT INTO M VALUES (2, 1)"),
                        Sorted(other.Rows("SELECT K FROM M WHERE K >= 1")) == Keys({1, 2})};
         }});
  ASSERT_EQ(Other(), Codes{1});
  std::thread change([&] {
    // While the open below has read the catalog and waits for its lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Other();
  });
  DdlRunner here(Alias());
  TRZTable mine;
  mine.SetDatabaseName(Alias());
  mine.SetTableName("M");
  int32_t opened = 0;
  try {
    mine.Open();
  } catch (const ERZException& e) {
    opened = e.NativeError();
  }
  change.join();
  ASSERT_EQ(opened, 0);
  here.Exec("CREATE INDEX BY_K ON M (K)");
  mine.Close();
  EXPECT_EQ(Other(), (Codes{0, 1}));
  EXPECT_EQ(here.Structure("M"),
            (Rows{"K INTEGER", "G INTEGER", "INDEX C_PK$K (K) PRIMARY", "INDEX BY_K (K)"}));
  here.Exec("DROP TABLE M");
}

INSTANTIATE_TEST_SUITE_P(Databases, IndexChangeTest,
                         ::testing::Values(Where{"Memory", false, false},
                                           Where{"File", true, false},
                                           Where{"SharedFile", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Databases, SharedIndexChangeTest,
                         ::testing::Values(Where{"SharedFile", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rz
