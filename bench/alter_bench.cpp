// ALTER TABLE ADD of one column to a file table with a primary key and one
// more index, beside SQLite rebuilding the same table in the same run: a new
// table with the column, its rows copied over, the old one dropped and the
// new one renamed, in one transaction (SQLite's own ALTER ADD only edits its
// schema text and copies nothing). Each iteration starts from a freshly
// filled file. The counter "vs_sqlite" is our speed relative to SQLite (2:
// twice as fast). RZ_ALTER_BENCH_ROWS sets the row count (20 000 by default).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "engine/sql/query.h"
#include "platform/data/variant_convert.h"
#include "platform/os/file.h"

namespace {

using Clock = std::chrono::steady_clock;

// Text without leading digits makes atoi return 0; the fill loops then insert nothing and both
// tables stay empty.
int Rows() {
  const char* rows = std::getenv("RZ_ALTER_BENCH_ROWS");
  return rows != nullptr ? std::atoi(rows) : 20000;
}

// The product is taken before the remainder, so neighbouring ids get titles far apart: id 1 gives
// "title 7919", id 13 gives 102947 % 100003, "title 2944". Both fills call this, which keeps the
// text equal on the two sides.
std::string TitleOf(int id) { return "title " + std::to_string(id * 7919 % 100003); }

// A temporary directory that lives as long as the object. mkdtemp writes the final name over the
// X's inside path_, so the template must end in them. The error_code overload keeps a failed
// removal from throwing out of the destructor.
class Folder {
 public:
  Folder() : path_(plat::TempPath() + "rz_alter_bench_XXXXXX") { ::mkdtemp(path_.data()); }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void Exec(const std::string& database, const std::string& sql) {
  rz::TRZQuery query;
  query.SetDatabaseName(database);
  query.SetSQL(sql);
  query.ExecSQL();
}

// Our file with the filled table, made anew.
void FillOurs(rz::TRZDatabase& database, int rows) {
  database.CreateDatabase();
  database.Open();
  Exec(database.DatabaseName(),
       "CREATE TABLE B (A INTEGER, T VARCHAR(40), C INTEGER, D FLOAT, PRIMARY KEY (A), "
       "INDEX by_c (C))");
  rz::TRZTable table;
  table.SetDatabaseName(database.DatabaseName());
  table.SetTableName("B");
  table.Open();
  database.StartTransaction();
  for (int id = 1; id <= rows; ++id) {
    table.Append();
    table.FieldByName("A")->SetAsInteger(id);
    table.FieldByName("T")->SetAsString(TitleOf(id));
    // Just 97 different values, 0 to 96, so by_c holds long runs of equal keys: about 206 rows per
    // value at 20000 rows.
    table.FieldByName("C")->SetAsInteger(id % 97);
    table.FieldByName("D")->SetAsFloat(id * 0.25);
    table.Post();
    // Limits the size of a transaction: 120000 rows commit at 50000 and 100000, and the last 20000
    // go with the commit after the loop. The default 20000 rows never get here and form one
    // transaction.
    if (id % 50000 == 0) {
      database.Commit(false);
      database.StartTransaction();
    }
  }
  database.Commit(true);
  table.Close();
}

// sqlite3_exec stops at the first failing statement and leaves the rest of the script unrun; the
// error is printed and the caller goes on.
void SqliteExec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error);
    sqlite3_free(error);
  }
}

// Returns the connection open, and the caller must close it. The BEGIN that ends the schema script
// spans the insert loop up to the COMMIT.
sqlite3* FillPeer(const std::string& file, int rows) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  SqliteExec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;");
  SqliteExec(db,
             "CREATE TABLE b (a INTEGER PRIMARY KEY, t VARCHAR(40), c INTEGER, d REAL);"
             "CREATE INDEX by_c ON b (c); BEGIN;");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO b VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
  for (int id = 1; id <= rows; ++id) {
    const std::string title = TitleOf(id);
    sqlite3_bind_int(insert, 1, id);
    // SQLITE_TRANSIENT makes SQLite copy the text: title is destroyed at the end of this pass,
    // while the statement keeps its binding.
    sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 3, id % 97);
    sqlite3_bind_double(insert, 4, id * 0.25);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  // A statement left unfinalized would make the caller's sqlite3_close fail as busy.
  sqlite3_finalize(insert);
  SqliteExec(db, "COMMIT;");
  return db;
}

// Mean seconds of SQLite's rebuild, handed from BM_AlterAddSqlite to BM_AlterAdd. The former is
// registered first and by default runs first; if a filter leaves it out, this stays 0 and so does
// the ratio.
double peer_seconds = 0;

void BM_AlterAddSqlite(benchmark::State& state) {
  const int rows = Rows();
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Folder folder;
    sqlite3* db = FillPeer(folder.File("peer.db"), rows);
    state.ResumeTiming();
    const auto start = Clock::now();
    // Dropping b also removes its index, which frees the name by_c for the new one. The INSERT
    // doesn't list e, so the copied rows hold NULL there.
    SqliteExec(db,
               "BEGIN;"
               "CREATE TABLE b_new (a INTEGER PRIMARY KEY, t VARCHAR(40), c INTEGER, d REAL, "
               "e INTEGER);"
               "INSERT INTO b_new (a, t, c, d) SELECT a, t, c, d FROM b;"
               "DROP TABLE b; ALTER TABLE b_new RENAME TO b; CREATE INDEX by_c ON b (c);"
               "COMMIT;");
    total += std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  peer_seconds = total / static_cast<double>(state.iterations());
  state.counters["rows"] = rows;
}
BENCHMARK(BM_AlterAddSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AlterAdd(benchmark::State& state) {
  const int rows = Rows();
  double total = 0;
  int databases = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Folder folder;
    rz::TRZDatabase database;
    // Exec and the table component reach the database by name, so it gets a new one per iteration:
    // AlterBench1, AlterBench2, AlterBench3.
    database.SetDatabaseName("AlterBench" + std::to_string(++databases));
    database.SetDatabaseFileName(folder.File("ours.abs"));
    database.SetSilentMode(true);
    FillOurs(database, rows);
    state.ResumeTiming();
    const auto start = Clock::now();
    Exec(database.DatabaseName(), "ALTER TABLE B ADD (E INTEGER)");
    total += std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    database.Close();
    state.ResumeTiming();
  }
  const double ours = total / static_cast<double>(state.iterations());
  state.counters["rows"] = rows;
  state.counters["vs_sqlite"] = ours > 0 ? peer_seconds / ours : 0;
  std::printf("ALTER ADD of %d rows: ours %.3f s, SQLite's rebuild %.3f s, ratio %.2f\n", rows,
              ours, peer_seconds, ours > 0 ? peer_seconds / ours : 0);
}
BENCHMARK(BM_AlterAdd)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
