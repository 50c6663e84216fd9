// The shop's typical statements on a MEMORY database of 100 000 items and
// 1 000 000 rental lines, each beside the same statement on SQLite (in
// memory, same rows, no indexes on either side) in the same run. Each
// engine benchmark's "ratio" counter is its time per statement divided by
// the peer's.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/components/rz_table.h"
#include "engine/sql/query.h"

namespace {

constexpr int kItems = 100000;
constexpr int kLines = 1000000;
constexpr int kGroups = 100;

std::string Code(int n) { return "I" + std::to_string(100000 + n); }
std::string Doc(int n) { return "R2026" + std::to_string(100000 + n); }
std::string Date(int n) {
  const int day = 1 + n % 28;
  const int month = 1 + (n / 28) % 12;
  char text[16];
  std::snprintf(text, sizeof(text), "%02d/%02d/2026", day, month);
  return text;
}

struct TableShape {
  const char* name;
  std::vector<std::pair<const char*, int>> fields;  // size 0: integer
  int rows;
  std::function<std::vector<std::string>(int)> row;
};

const std::vector<TableShape>& Shapes() {
  static const std::vector<TableShape> shapes = {
      {"GROUPS",
       {{"G", 0}, {"GNAME", 20}},
       kGroups,
       [](int n) {
         return std::vector<std::string>{std::to_string(n), "G" + std::to_string(n)};
       }},
      {"ITEMS",
       {{"CODE", 10}, {"NAME", 30}, {"G", 0}, {"PRICE", 0}},
       kItems,
       [](int n) {
         return std::vector<std::string>{Code(n), "Title " + std::to_string(n),
                                         std::to_string(n % kGroups), std::to_string(20 + n % 50)};
       }},
      {"RENT",
       {{"DOC", 12}, {"CODE", 10}, {"D_BORROW", 10}, {"QTY", 0}},
       kLines,
       [](int n) {
         return std::vector<std::string>{Doc(n), Code((n * 7919) % kItems), Date(n),
                                         std::to_string(1 + n % 3)};
       }},
  };
  return shapes;
}

sqlite3* Peer() {
  static sqlite3* db = [] {
    sqlite3* handle = nullptr;
    sqlite3_open(":memory:", &handle);
    sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
    for (const TableShape& shape : Shapes()) {
      std::string create = std::string("CREATE TABLE ") + shape.name + " (";
      std::string insert = std::string("INSERT INTO ") + shape.name + " VALUES (";
      for (size_t i = 0; i < shape.fields.size(); ++i) {
        create += std::string(i ? ", " : "") + shape.fields[i].first +
                  (shape.fields[i].second ? " TEXT" : " INTEGER");
        insert += i ? ", ?" : "?";
      }
      sqlite3_exec(handle, (create + ")").c_str(), nullptr, nullptr, nullptr);
      sqlite3_stmt* statement = nullptr;
      sqlite3_prepare_v2(handle, (insert + ")").c_str(), -1, &statement, nullptr);
      for (int n = 0; n < shape.rows; ++n) {
        const std::vector<std::string> row = shape.row(n);
        for (size_t i = 0; i < row.size(); ++i) {
          if (shape.fields[i].second) {
            sqlite3_bind_text(statement, static_cast<int>(i + 1), row[i].c_str(), -1,
                              SQLITE_TRANSIENT);
          } else {
            sqlite3_bind_int64(statement, static_cast<int>(i + 1), std::stoll(row[i]));
          }
        }
        sqlite3_step(statement);
        sqlite3_reset(statement);
      }
      sqlite3_finalize(statement);
    }
    sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    return handle;
  }();
  return db;
}

void MakeEngineTables() {
  static const bool made = [] {
    for (const TableShape& shape : Shapes()) {
      rz::TRZTable table;
      table.SetDatabaseName("MEMORY");
      table.SetTableName(shape.name);
      for (const auto& [name, size] : shape.fields) {
        table.FieldDefs().Add(name, size ? plat::TFieldType::ftString : plat::TFieldType::ftInteger,
                              size);
      }
      table.CreateTable();
      table.Open();
      for (int n = 0; n < shape.rows; ++n) {
        const std::vector<std::string> row = shape.row(n);
        std::vector<plat::Variant> values;
        for (size_t i = 0; i < row.size(); ++i) {
          values.push_back(shape.fields[i].second ? plat::VarFromString(row[i])
                                                  : plat::VarFromInt(std::stoll(row[i])));
        }
        table.AppendRecord(values);
      }
      table.Close();
    }
    return true;
  }();
  (void)made;
}

struct Statement {
  const char* engine;
  const char* peer;
  // Opened and read to the first row, or run for its changes.
  bool opens;
};

const std::map<std::string, Statement>& Statements() {
  static const std::map<std::string, Statement> statements = {
      {"lookup_by_code",
       {"SELECT NAME, PRICE FROM ITEMS WHERE CODE = :p",
        "SELECT NAME, PRICE FROM ITEMS WHERE CODE = ?", true}},
      {"date_range_report",
       {"SELECT COUNT(*), SUM(QTY) FROM RENT WHERE SUBSTRING(D_BORROW FROM 7 FOR 4) + "
        "SUBSTRING(D_BORROW FROM 4 FOR 2) + SUBSTRING(D_BORROW FROM 1 FOR 2) BETWEEN '20260301' "
        "AND '20260331'",
        "SELECT COUNT(*), SUM(QTY) FROM RENT WHERE substr(D_BORROW, 7, 4) || substr(D_BORROW, 4, "
        "2) || substr(D_BORROW, 1, 2) BETWEEN '20260301' AND '20260331'",
        true}},
      {"insert_line",
       {"INSERT INTO RENT VALUES ('X1', :p, '01/01/2026', 1)",
        "INSERT INTO RENT VALUES ('X1', ?, '01/01/2026', 1)", false}},
      {"update_item",
       {"UPDATE ITEMS SET PRICE = PRICE + 1 WHERE CODE = :p",
        "UPDATE ITEMS SET PRICE = PRICE + 1 WHERE CODE = ?", false}},
  };
  return statements;
}

std::map<std::string, double>& PeerSeconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

void BM_Peer(benchmark::State& state, const std::string& name) {
  sqlite3* db = Peer();
  const Statement& s = Statements().at(name);
  const std::string code = Code(kItems / 2);
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, s.peer, -1, &statement, nullptr);
    if (sqlite3_bind_parameter_count(statement) > 0) {
      sqlite3_bind_text(statement, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    }
    benchmark::DoNotOptimize(sqlite3_step(statement));
    sqlite3_finalize(statement);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  PeerSeconds()[name] = total / static_cast<double>(state.iterations());
}

void BM_Engine(benchmark::State& state, const std::string& name) {
  MakeEngineTables();
  const Statement& s = Statements().at(name);
  rz::TRZQuery query;
  query.SetDatabaseName("MEMORY");
  query.SetSQL(s.engine);
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (query.Params().Count() > 0) query.ParamByName("p").SetAsString(Code(kItems / 2));
    if (s.opens) {
      query.Open();
      benchmark::DoNotOptimize(query.Fields().Count() > 0 ? query.Fields()[0]->AsString() : "");
      query.Close();
    } else {
      query.ExecSQL();
    }
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double seconds = total / static_cast<double>(state.iterations());
  const auto peer = PeerSeconds().find(name);
  if (peer != PeerSeconds().end() && peer->second > 0) {
    state.counters["ratio"] = seconds / peer->second;
  }
}

int Register() {
  for (const auto& [name, statement] : Statements()) {
    benchmark::RegisterBenchmark(("peer/" + name).c_str(), BM_Peer, name)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("engine/" + name).c_str(), BM_Engine, name)
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}

const int registered = Register();

}  // namespace
