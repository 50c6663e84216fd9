// The local cursor on a MEMORY table of 1 000 000 rows (an integer key
// with a unique index, a 20-character text, a float) beside SQLite's
// in-memory database holding the same rows: insert rate, lookups by key
// (FindKey and Locate; SQLite: a prepared SELECT by primary key), a range
// scan of 10 000 rows in key order, and a full scan with a filter on the
// unindexed float. Compare items_per_second of each Cursor/Sqlite pair.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "engine/storage/cursor/local_cursor.h"
#include "engine/storage/cursor/local_session.h"

namespace {

// Runs the same work on the engine's cursor and on SQLite, in pairs that share row data, random
// seeds and row counts. The insert benchmarks build and fill a table within the timed loop. The
// others share one filled table per side, built on first use by FilledEngine or FilledSqlite
// before timing starts. Because the engine benchmarks also share one cursor, each selects its
// index first, and those that set a range or filter cancel it afterwards, or the next would see
// only part of the rows.
constexpr int32_t kRows = 1000000;
constexpr int32_t kRange = 10000;

// Pads with dots to exactly 20 characters, the size of the NAME field: 42 gives "item-42" and 13
// dots. The longest name, "item-999999", has 11 characters, so nothing is cut off.
std::string NameOf(int32_t id) {
  std::string name = "item-" + std::to_string(id);
  name.resize(20, '.');
  return name;
}

double PriceOf(int32_t id) { return static_cast<double>((id * 7919) % kRows); }

// The MEMORY table, created and filled once, or refilled by the insert
// benchmark.
struct EngineTable {
  EngineTable() {
    session.SetDatabaseName("MEMORY");
    session.SetConnected(true);
    cursor = std::make_unique<rz::TRZLocalCursor>(session);
    cursor->SetTableName("BENCH");
  }

  // Defines and opens the table under the name the cursor holds at that moment. The order of the
  // add calls fixes the field numbers used elsewhere: 0 is ID, 1 is NAME, 2 is PRICE.
  void Create() {
    rz::TRZFieldDefs fields;
    auto add = [&](const char* name, rz::AdvancedFieldType type, int32_t size) {
      rz::TRZFieldDef& field = fields.AddFieldDef();
      field.SetName(name);
      field.SetDataType(type, size);
    };
    add("ID", rz::AdvancedFieldType::kInteger, 0);
    add("NAME", rz::AdvancedFieldType::kChar, 20);
    add("PRICE", rz::AdvancedFieldType::kFloat, 0);
    rz::TRZIndexDefs indexes;
    rz::TRZIndexDef& index = indexes.AddIndexDef();
    index.SetName("BY_ID");
    index.SetColumns({"ID"}, {"ASC"}, {"CASE"});
    index.SetUnique(true);
    cursor->CreateTable(fields, indexes, rz::TRZConstraintDefs());
    cursor->OpenTable();
  }

  // Builds the row in the cursor's own record buffer, which is why no buffer is passed to
  // SetFieldValue. The buffer is initialised before the three fields are set, and Post then stores
  // the row.
  void Insert(int32_t id) {
    cursor->InitRecordBuffer(cursor->RecordBuffer(), false);
    rz::TRZVariant key, name, price;
    key.SetAsInteger(id);
    cursor->SetFieldValue(key, 0, nullptr, false);
    name.SetAsString(NameOf(id));
    cursor->SetFieldValue(name, 1, nullptr, false);
    price.SetAsDouble(PriceOf(id));
    cursor->SetFieldValue(price, 2, nullptr, false);
    cursor->Post(true);
  }

  void Fill() {
    Create();
    std::vector<int32_t> ids(kRows);
    for (int32_t i = 0; i < kRows; ++i) ids[i] = i;
    // Keys arrive in random order, so the index takes insertions all over its range and not just
    // at its end. SqliteTable::Fill shuffles with the same seed and so inserts in the same order.
    std::shuffle(ids.begin(), ids.end(), std::mt19937(1));
    for (int32_t id : ids) Insert(id);
  }

  // Declared before the cursor that is built on it, so it is destroyed after the cursor.
  rz::TRZLocalSession session;
  std::unique_ptr<rz::TRZLocalCursor> cursor;
};

// The table is deliberately left allocated until the process ends, so every later caller gets the
// same cursor, with whatever index, range or filter was last set on it.
EngineTable& FilledEngine() {
  static EngineTable* table = [] {
    auto* t = new EngineTable;
    t->Fill();
    return t;
  }();
  return *table;
}

struct SqliteTable {
  SqliteTable() {
    sqlite3_open(":memory:", &db);
    // An INTEGER PRIMARY KEY is SQLite's rowid, so the table itself is ordered by id and lookups
    // need no separate index.
    sqlite3_exec(db,
                 "DROP TABLE IF EXISTS bench;"
                 "CREATE TABLE bench(id INTEGER PRIMARY KEY, name TEXT, price REAL)",
                 nullptr, nullptr, nullptr);
  }
  ~SqliteTable() { sqlite3_close(db); }

  void Fill() {
    // One transaction spans all the rows; otherwise each insert would commit on its own.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO bench VALUES(?, ?, ?)", -1, &insert, nullptr);
    std::vector<int32_t> ids(kRows);
    for (int32_t i = 0; i < kRows; ++i) ids[i] = i;
    std::shuffle(ids.begin(), ids.end(), std::mt19937(1));
    for (int32_t id : ids) {
      const std::string name = NameOf(id);
      sqlite3_bind_int(insert, 1, id);
      // SQLITE_TRANSIENT makes SQLite copy the text, because the string dies at the end of each
      // pass.
      sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(insert, 3, PriceOf(id));
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    // A statement left open would make sqlite3_close in the destructor refuse to close the
    // database.
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }

  sqlite3* db = nullptr;
};

SqliteTable& FilledSqlite() {
  static SqliteTable* table = [] {
    auto* t = new SqliteTable;
    t->Fill();
    return t;
  }();
  return *table;
}

void BM_CursorInsert(benchmark::State& state) {
  for (auto _ : state) {
    EngineTable table;
    // Must come before Fill, which creates the table under this name, apart from the BENCH table
    // of FilledEngine.
    table.cursor->SetTableName("BENCH_INSERT");
    table.Fill();
    table.cursor->DeleteTable();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
// A single pass already inserts a million rows, so one iteration is enough to measure.
BENCHMARK(BM_CursorInsert)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SqliteInsert(benchmark::State& state) {
  // The temporary is opened, filled and closed within the pass, so all three are timed.
  for (auto _ : state) SqliteTable().Fill();
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SqliteInsert)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CursorFindKey(benchmark::State& state) {
  rz::TRZLocalCursor& cursor = *FilledEngine().cursor;
  cursor.SetIndexName("BY_ID");
  std::vector<uint8_t> key(cursor.RecordBufferSize());
  // The cursor is handed the key buffer once; the loop changes the key by rewriting field 0 in
  // place, so the vector must not be resized. It has the size of a whole record because
  // SetFieldValue places the field as in a row.
  cursor.SetKeySearch(key.data(), 1);
  // The three lookup benchmarks use this seed and so ask for the same sequence of keys. Each id
  // from 0 to 999999 exists, so a miss is an error.
  std::mt19937 random(2);
  rz::TRZVariant id;
  for (auto _ : state) {
    id.SetAsInteger(static_cast<int32_t>(random() % kRows));
    cursor.SetFieldValue(id, 0, key.data(), false);
    // Finding the key only positions the cursor; GetRecord then fetches the row, to match the row
    // that SQLite's step delivers.
    if (!cursor.FindKey(rz::TRZScanConditionCode::kEqual) ||
        cursor.GetRecord(rz::kRequestCurrent) != rz::kRecordDelivered) {
      state.SkipWithError("key not found");
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CursorFindKey);

void BM_CursorLocate(benchmark::State& state) {
  rz::TRZLocalCursor& cursor = *FilledEngine().cursor;
  cursor.SetIndexName("");
  std::mt19937 random(2);
  rz::TRZVariant id;
  for (auto _ : state) {
    id.SetAsInteger(static_cast<int32_t>(random() % kRows));
    // Takes the field name and a span of one value, so no key buffer is prepared as for FindKey.
    if (!cursor.Locate("ID", std::span(&id, 1), false, false)) state.SkipWithError("not found");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CursorLocate);

void BM_SqliteLookup(benchmark::State& state) {
  sqlite3* db = FilledSqlite().db;
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, name, price FROM bench WHERE id = ?", -1, &select, nullptr);
  std::mt19937 random(2);
  for (auto _ : state) {
    sqlite3_bind_int(select, 1, static_cast<int32_t>(random() % kRows));
    if (sqlite3_step(select) != SQLITE_ROW) state.SkipWithError("not found");
    benchmark::DoNotOptimize(sqlite3_column_double(select, 2));
    // Needed before the next bind, which SQLite rejects on a statement that is still stepping.
    sqlite3_reset(select);
  }
  sqlite3_finalize(select);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteLookup);

void BM_CursorRangeScan(benchmark::State& state) {
  rz::TRZLocalCursor& cursor = *FilledEngine().cursor;
  cursor.SetIndexName("BY_ID");
  std::vector<uint8_t> low(cursor.RecordBufferSize()), high(cursor.RecordBufferSize());
  std::mt19937 random(3);
  rz::TRZVariant id;
  for (auto _ : state) {
    // Start is at most 989999, so start + kRange stays within the ids and every range holds
    // exactly kRange rows.
    const auto start = static_cast<int32_t>(random() % (kRows - kRange));
    id.SetAsInteger(start);
    cursor.SetFieldValue(id, 0, low.data(), false);
    id.SetAsInteger(start + kRange);
    cursor.SetFieldValue(id, 0, high.data(), false);
    // The upper limit itself is left out: a start of 5 covers ids 5 to 10004, not 10005. The row
    // count check after the loop depends on this.
    cursor.SetRange(low.data(), high.data(), false, true, 1, 1);
    // Each pass goes back to the start of its new range before asking for next rows.
    cursor.First();
    int32_t rows = 0;
    double sum = 0;
    while (cursor.GetRecord(rz::kRequestNext) == rz::kRecordDelivered) {
      double price = 0;
      cursor.GetFieldData(2, &price, cursor.RecordBuffer());
      sum += price;
      ++rows;
    }
    benchmark::DoNotOptimize(sum);
    if (rows != kRange) state.SkipWithError("wrong row count");
  }
  cursor.CancelRange();
  state.SetItemsProcessed(state.iterations() * kRange);
}
BENCHMARK(BM_CursorRangeScan)->Unit(benchmark::kMillisecond);

void BM_SqliteRangeScan(benchmark::State& state) {
  sqlite3* db = FilledSqlite().db;
  sqlite3_stmt* select = nullptr;
  // The half-open condition matches the cursor's range, and the equal seed gives the same starts.
  sqlite3_prepare_v2(db, "SELECT price FROM bench WHERE id >= ? AND id < ? ORDER BY id", -1,
                     &select, nullptr);
  std::mt19937 random(3);
  for (auto _ : state) {
    const auto start = static_cast<int32_t>(random() % (kRows - kRange));
    sqlite3_bind_int(select, 1, start);
    sqlite3_bind_int(select, 2, start + kRange);
    double sum = 0;
    int32_t rows = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      sum += sqlite3_column_double(select, 0);
      ++rows;
    }
    benchmark::DoNotOptimize(sum);
    sqlite3_reset(select);
    if (rows != kRange) state.SkipWithError("wrong row count");
  }
  sqlite3_finalize(select);
  state.SetItemsProcessed(state.iterations() * kRange);
}
BENCHMARK(BM_SqliteRangeScan)->Unit(benchmark::kMillisecond);

// Rows the filter keeps: a tenth of the table.
constexpr double kPriceLimit = kRows * 0.9;

void BM_CursorFilterScan(benchmark::State& state) {
  rz::TRZLocalCursor& cursor = *FilledEngine().cursor;
  cursor.SetIndexName("");
  // The cast drops the decimals, so the filter reads "PRICE >= 900000". It is set once, outside
  // the timing.
  cursor.SetFilter("PRICE >= " + std::to_string(static_cast<int64_t>(kPriceLimit)), false, false);
  for (auto _ : state) {
    cursor.First();
    int64_t rows = 0;
    while (cursor.GetRecord(rz::kRequestNext) == rz::kRecordDelivered) ++rows;
    benchmark::DoNotOptimize(rows);
  }
  cursor.CancelFilter();
  // Counts the rows examined, not those kept, since without an index on the price every row has to
  // be tested.
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CursorFilterScan)->Unit(benchmark::kMillisecond);

void BM_SqliteFilterScan(benchmark::State& state) {
  sqlite3* db = FilledSqlite().db;
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, name, price FROM bench WHERE price >= ?", -1, &select,
                     nullptr);
  for (auto _ : state) {
    sqlite3_bind_double(select, 1, kPriceLimit);
    // Kept rows are only counted, as on the cursor side, and no column is read from them.
    int64_t rows = 0;
    while (sqlite3_step(select) == SQLITE_ROW) ++rows;
    benchmark::DoNotOptimize(rows);
    sqlite3_reset(select);
  }
  sqlite3_finalize(select);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SqliteFilterScan)->Unit(benchmark::kMillisecond);

}  // namespace
