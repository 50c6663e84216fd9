// UPDATE and DELETE over many rows of a database file with a small page
// cache: what a statement holds for its own bookkeeping does not grow with
// the rows it changes, and its results, after commit and after rollback,
// are SQLite's. Plain and encrypted files, outside a transaction and in
// one.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "engine/sql/ddl_test_support.h"
#include "engine/sql/sqlite_peer_test_support.h"
#include "engine/storage/cursor/local_session.h"
#include "engine/storage/disk_table/disk_database.h"
#include "platform/data/variant_convert.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator interface (GCC ships no header of it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* block);
}
#define RZ_HEAP_HOOKS 1
#endif

namespace rz {
namespace {

constexpr const char* kAlias = "StatementMemory";
// Pages in the page cache; a session keeps as many dirty ones in memory.
constexpr int32_t kCachePages = 64;

#if RZ_HEAP_HOOKS
// The heap's bytes in use since Start and their peak, counted by the
// sanitizer's allocator for every block of the process (engine blocks and
// containers alike).
class HeapPeak {
 public:
  static void Start() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    ASSERT_TRUE(installed);
    in_use_ = 0;
    peak_ = 0;
    counting_ = true;
  }
  static int64_t Stop() {
    counting_ = false;
    return peak_;
  }

 private:
  static void OnMalloc(const volatile void* /*block*/, size_t size) {
    if (!counting_) return;
    const int64_t now = in_use_ += static_cast<int64_t>(size);
    if (now > peak_) peak_ = now;
  }
  static void OnFree(const volatile void* block) {
    if (counting_) in_use_ -= static_cast<int64_t>(__sanitizer_get_allocated_size(block));
  }

  static inline std::atomic<bool> counting_{false};
  static inline std::atomic<int64_t> in_use_{0};
  static inline std::atomic<int64_t> peak_{0};
};
#endif

std::unique_ptr<TRZDatabaseData> SmallCacheDatabase(const TRZLocalSession& session) {
  TRZDiskDatabaseOptions options;
  options.max_connections = session.MaxConnections();
  options.password = session.GetPassword();
  options.cache_pages = kCachePages;
  return std::make_unique<TRZDiskDatabaseData>(session.DatabaseFileName(), std::move(options));
}

enum class Ending { kOutside, kCommitted, kRolledBack };

// LINES(ID primary key, NAME, AMOUNT indexed, NOTE: a wide row) on a fresh file, with the
// same table in SQLite; the parameter says whether the file is encrypted.
class StatementMemoryTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    SetDiskDatabaseFactory(SmallCacheDatabase);
    folder_ = (std::filesystem::temp_directory_path() / "rz_statement_memory_XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder_.data()), nullptr);
    database_.SetDatabaseName(kAlias);
    database_.SetDatabaseFileName(folder_ + "/dat_rent.abs");
    database_.SetPassword(GetParam());
    database_.CreateDatabase();
    database_.Open();
    runner_.Exec(
        "CREATE TABLE LINES (ID INTEGER, NAME VARCHAR(30), AMOUNT INTEGER, NOTE VARCHAR(250), "
        "PRIMARY KEY (ID), INDEX (AMOUNT))");
    peer_.Exec(
        "CREATE TABLE LINES (ID INTEGER PRIMARY KEY, NAME VARCHAR(30), AMOUNT INTEGER, "
        "NOTE VARCHAR(250))");
  }
  void TearDown() override {
    database_.Close();
    SetDiskDatabaseFactory(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Rows first..last of both sides, in one transaction of the file.
  void Fill(int32_t first, int32_t last) {
    database_.StartTransaction();
    TRZTable table;
    table.SetDatabaseName(kAlias);
    table.SetTableName("LINES");
    table.Open();
    peer_.Exec("BEGIN");
    for (int32_t id = first; id <= last; ++id) {
      const std::string name = "line " + std::to_string(id);
      const int32_t amount = id * 7919 % 100;
      const std::string note(static_cast<size_t>(1 + id % 200), 'n');
      table.AppendRecord({plat::VarFromInt(id), plat::VarFromString(name), plat::VarFromInt(amount),
                          plat::VarFromString(note)});
      peer_.Exec("INSERT INTO LINES VALUES (" + std::to_string(id) + ", '" + name + "', " +
                 std::to_string(amount) + ", '" + note + "')");
    }
    peer_.Exec("COMMIT");
    table.Close();
    database_.Commit(false);
  }

  std::vector<std::string> Ours() { return runner_.Rows(kAll); }
  std::vector<std::string> Peers() { return peer_.Rows(kAll); }

  static constexpr const char* kAll = "SELECT ID, NAME, AMOUNT, NOTE FROM LINES ORDER BY ID";
  std::string folder_;
  TRZDatabase database_;
  DdlRunner runner_{kAlias};
  SqlitePeer peer_;
};

INSTANTIATE_TEST_SUITE_P(Files, StatementMemoryTest, ::testing::Values("", "secret"),
                         [](const auto& info) {
                           return std::string(*info.param == 0 ? "Plain" : "Encrypted");
                         });

// In a transaction the statement's list of rows holds their images: more
// than one block of it waits on disk. The UPDATE moves every row it changes forward in the index it
// reads by, where a walk that does not keep to the rows it found first
// would meet them again.
TEST_P(StatementMemoryTest, ChangesOfManyRowsAreSqlitesAfterCommitAndRollback) {
  constexpr int32_t kRows = 1200;
  Fill(1, kRows);
  const std::vector<std::string> statements = {
      "UPDATE LINES SET AMOUNT = AMOUNT + 100 WHERE AMOUNT >= 40",
      "DELETE FROM LINES WHERE AMOUNT < 15", "UPDATE LINES SET NAME = 'done' WHERE AMOUNT < 120"};
  for (const Ending ending : {Ending::kOutside, Ending::kCommitted, Ending::kRolledBack}) {
    SCOPED_TRACE(static_cast<int>(ending));
    const std::vector<std::string> before = Ours();
    ASSERT_EQ(before, Peers());
    if (ending != Ending::kOutside) database_.StartTransaction();
    for (const std::string& sql : statements) runner_.Exec(sql);
    if (ending == Ending::kRolledBack) {
      database_.Rollback();
      EXPECT_EQ(Ours(), before);
      continue;
    }
    if (ending == Ending::kCommitted) database_.Commit(false);
    for (const std::string& sql : statements) peer_.Exec(sql);
    EXPECT_EQ(Ours(), Peers());
    // Back to rows of every amount for the next run.
    runner_.Exec("UPDATE LINES SET AMOUNT = AMOUNT - 100 WHERE AMOUNT >= 100");
    peer_.Exec("UPDATE LINES SET AMOUNT = AMOUNT - 100 WHERE AMOUNT >= 100");
  }
  // A statement that fails at a late row changes nothing: row 1199 would
  // take the ID of a row added for it.
  runner_.Exec("INSERT INTO LINES VALUES (-199, 'taken', 1, 'n')");
  const std::vector<std::string> before = Ours();
  EXPECT_ANY_THROW(runner_.Exec("UPDATE LINES SET ID = 1000 - ID WHERE ID > 1000"));
  EXPECT_EQ(Ours(), before);
}

#if RZ_HEAP_HOOKS
// The heap's peak during the statement, above what it held before.
int64_t PeakOf(const std::function<void()>& statement) {
  HeapPeak::Start();
  statement();
  return HeapPeak::Stop();
}
#endif

// In a transaction, where the statement's own bookkeeping is all it adds:
// a statement outside one ends with its commit, whose journal keeps a few
// bytes for each page it writes (commit_journal.h).
TEST_P(StatementMemoryTest, StatementsHoldNoMoreForMoreRows) {
#if RZ_HEAP_HOOKS
  // Both sizes change more pages than the cache and the session's dirty
  // pages hold. A list of the rows found would cost each row its bookmark
  // and its image; spilled pages cost the cache a few bytes each.
  constexpr int32_t kFew = 2000;
  constexpr int32_t kMany = 4000;
  constexpr int64_t kGrowth = 64 * 1024;
  std::vector<int64_t> update_peaks;
  std::vector<int64_t> delete_peaks;
  for (const int32_t rows : {kFew, kMany}) {
    Fill(1, rows);
    database_.StartTransaction();
    update_peaks.push_back(PeakOf([&] { runner_.Exec("UPDATE LINES SET NAME = 'done'"); }));
    peer_.Exec("UPDATE LINES SET NAME = 'done'");
    EXPECT_EQ(Ours(), Peers());
    delete_peaks.push_back(PeakOf([&] { runner_.Exec("DELETE FROM LINES"); }));
    peer_.Exec("DELETE FROM LINES");
    database_.Commit(false);
    EXPECT_EQ(Ours(), Peers());
  }
  for (const auto& [statement, peaks] :
       {std::pair{"UPDATE", update_peaks}, std::pair{"DELETE", delete_peaks}}) {
    EXPECT_LT(peaks[1] - peaks[0], kGrowth) << statement << " of " << kFew << " rows: " << peaks[0]
                                            << " bytes, of " << kMany << ": " << peaks[1];
  }
#else
  GTEST_SKIP() << "counts the heap through the address sanitizer's allocator hooks";
#endif
}

}  // namespace
}  // namespace rz
