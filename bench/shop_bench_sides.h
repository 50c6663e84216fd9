#pragma once

// The two sides of the shop benchmark behind one interface: this engine
// through its query component (MEMORY, or a file in single-user or
// multi-user mode) and SQLite (in memory or on a file with the same
// durability). Each runs SQL text with named parameters the way an
// application would: parsed on every run, reading every row of a result.
// Benchmark-only.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/shop_bench_data.h"
#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "engine/sql/query.h"
#include "platform/data/variant_convert.h"

namespace shop {

// A result's rows, each value in one form for both sides (numbers by
// %.10g, dates as ISO text, NULL as "NULL", columns joined by '|').
using Rows = std::vector<std::string>;

inline std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.10g", value);
  return text;
}

class Side {
 public:
  virtual ~Side() = default;
  // Runs the text for its rows; `keep` collects them, else each value is
  // only fetched as text, the way a window shows it.
  virtual Rows Read(const std::string& sql, const Params& params, bool keep) = 0;
  virtual void Execute(const std::string& sql, const Params& params) = 0;
  virtual void Connect() = 0;
  virtual void Disconnect() = 0;
  // Seconds the tables took to create and fill.
  double LoadSeconds() const { return load_seconds_; }
  // The run number each operation continues from, so that writes move on to
  // rows not yet touched.
  std::map<std::string, int>& NextRun() { return next_run_; }

 protected:
  double load_seconds_ = 0;

 private:
  std::map<std::string, int> next_run_;
};

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// This engine on "MEMORY" (file empty) or on a new file, created from the
// application's script and filled in large transactions through the table
// component.
class EngineSide : public Side {
 public:
  EngineSide(const std::string& script_file, const std::string& file, const Sizes& sizes)
      : EngineSide(script_file, file, Fills(sizes), {"product", "customer_rent", "v_rent"}) {}
  // The tables named, made from the script and filled with `fills`; with
  // none named, `file` is a shop database the application made, only
  // filled. A file's transaction is committed every rows_per_commit rows
  // (0: the whole fill is one transaction).
  EngineSide(const std::string& script_file, const std::string& file,
             const std::vector<TableFill>& fills, const std::vector<const char*>& tables,
             int rows_per_commit = 100000)
      : file_(file), name_(file.empty() ? "MEMORY" : "ShopBench"),
        rows_per_commit_(rows_per_commit) {
    const auto start = std::chrono::steady_clock::now();
    if (!file.empty()) {
      database_.SetDatabaseName(name_);
      database_.SetDatabaseFileName(file);
      if (!tables.empty()) database_.CreateDatabase();
      database_.Open();
    }
    if (!tables.empty()) {
      for (const std::string& create : EngineCreates(script_file, tables)) Execute(create, {});
    }
    if (!file.empty()) database_.StartTransaction();
    for (const TableFill& fill : fills) Fill(fill);
    if (!file.empty()) database_.Commit(true);
    load_seconds_ = SecondsSince(start);
  }
  ~EngineSide() override {
    if (file_.empty())
      Execute("DROP TABLE v_rent; DROP TABLE customer_rent; DROP TABLE product", {});
  }

  // Reconnects to the file in the mode asked.
  void SetMultiUser(bool multi_user) {
    Disconnect();
    database_.SetMultiUser(multi_user);
    Connect();
  }

  Rows Read(const std::string& sql, const Params& params, bool keep) override {
    rz::TRZQuery& query = Query(sql, params);
    query.Open();
    Rows rows;
    while (!query.Eof()) {
      std::string row;
      for (int32_t i = 0; i < query.Fields().Count(); ++i) {
        plat::TField& field = *query.Fields()[i];
        if (!keep) {
          benchmark::DoNotOptimize(field.AsString());
          continue;
        }
        row += i ? "|" : "";
        row += ValueText(field);
      }
      if (keep) rows.push_back(row);
      query.Next();
    }
    query.Close();
    return rows;
  }

  void Execute(const std::string& sql, const Params& params) override {
    Query(sql, params).ExecSQL();
  }

  void Connect() override {
    if (!file_.empty()) database_.Open();
  }
  void Disconnect() override {
    if (!file_.empty()) database_.Close();
  }

 private:
  // The query component of the text, kept like a window keeps its own,
  // with the parameters set.
  rz::TRZQuery& Query(const std::string& sql, const Params& params) {
    std::unique_ptr<rz::TRZQuery>& kept = queries_[sql];
    if (kept == nullptr) {
      kept = std::make_unique<rz::TRZQuery>();
      kept->SetDatabaseName(name_);
      kept->SetSQL(sql);
    }
    rz::TRZQuery& query = *kept;
    for (const auto& [name, cell] : params) {
      plat::TParam& param = query.ParamByName(name);
      if (const auto* text = std::get_if<std::string>(&cell)) param.SetAsString(*text);
      if (const auto* number = std::get_if<int64_t>(&cell)) param.SetAsLargeInt(*number);
      if (const auto* real = std::get_if<double>(&cell)) param.SetAsFloat(*real);
      if (const auto* day = std::get_if<Day>(&cell)) param.SetAsDate(DateOf(*day));
    }
    return query;
  }

  static std::string ValueText(plat::TField& field) {
    if (field.IsNull()) return "NULL";
    switch (field.DataType()) {
      case plat::TFieldType::ftString:
        return field.AsString();
      case plat::TFieldType::ftDate:
      case plat::TFieldType::ftDateTime: {
        int32_t year = 0, month = 0, day = 0;
        plat::DecodeDate(field.AsDateTime(), year, month, day);
        char text[16];
        std::snprintf(text, sizeof(text), "%04d-%02d-%02d", year, month, day);
        return text;
      }
      default:
        return NumberText(field.AsFloat());
    }
  }

  void Fill(const TableFill& fill) {
    rz::TRZTable table;
    table.SetDatabaseName(name_);
    table.SetTableName(fill.table);
    table.Open();
    std::vector<int32_t> positions;
    for (const char* column : fill.columns) {
      for (int32_t i = 0; i < table.Fields().Count(); ++i) {
        if (table.Fields()[i]->FieldName() == column) positions.push_back(i);
      }
    }
    std::vector<plat::Variant> values(table.Fields().Count(), plat::VarNull());
    for (int n = 0; n < fill.rows; ++n) {
      const std::vector<Cell> row = fill.row(n);
      for (size_t i = 0; i < row.size(); ++i) values[positions[i]] = Variant(row[i]);
      table.AppendRecord(values);
      if (!file_.empty() && rows_per_commit_ > 0 && n % rows_per_commit_ == rows_per_commit_ - 1) {
        database_.Commit(true);
        database_.StartTransaction();
      }
    }
    table.Close();
  }

  static plat::Variant Variant(const Cell& cell) {
    if (const auto* text = std::get_if<std::string>(&cell)) return plat::VarFromString(*text);
    if (const auto* number = std::get_if<int64_t>(&cell)) return plat::VarFromInt(*number);
    if (const auto* real = std::get_if<double>(&cell)) return plat::VarFromFloat(*real);
    if (const auto* day = std::get_if<Day>(&cell)) return plat::VarFromDateTime(DateOf(*day));
    return plat::VarNull();
  }

  std::string file_;
  std::string name_;
  int rows_per_commit_;
  rz::TRZDatabase database_;
  std::map<std::string, std::unique_ptr<rz::TRZQuery>> queries_;
};

// SQLite in memory (":memory:", without a journal, as MEMORY tables keep no
// undo) or on a new file in rollback-journal mode, fsyncing every commit;
// with a page cache as large as the engine's and LIKE as case-sensitive as
// the engine's, so that it may use an index for a prefix.
class PeerSide : public Side {
 public:
  PeerSide(const std::string& script_file, const std::string& file, const Sizes& sizes)
      : PeerSide(script_file, file, Fills(sizes), {"product", "customer_rent", "v_rent"}) {}
  // The tables named, made from the script and filled with `fills`.
  PeerSide(const std::string& script_file, const std::string& file,
           const std::vector<TableFill>& fills, const std::vector<const char*>& tables)
      : file_(file) {
    const auto start = std::chrono::steady_clock::now();
    Connect();
    for (const std::string& create : EngineCreates(script_file, tables)) {
      for (const std::string& statement : PeerCreates(create)) Execute(statement, {});
    }
    Execute("BEGIN", {});
    for (const TableFill& fill : fills) Fill(fill);
    Execute("COMMIT", {});
    load_seconds_ = SecondsSince(start);
  }
  // A SQLite file made before, opened as it is.
  explicit PeerSide(const std::string& file) : file_(file) { Connect(); }
  ~PeerSide() override { Disconnect(); }

  Rows Read(const std::string& sql, const Params& params, bool keep) override {
    return Run(sql, params, keep);
  }
  void Execute(const std::string& sql, const Params& params) override { Run(sql, params, false); }

  // Steps one statement's rows while `more` wants the next one, the way a
  // window reads its rows only as far as the row it shows or locates.
  void Step(const std::string& sql, const Params& params,
            const std::function<bool(sqlite3_stmt* row)>& more) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) Fail(sql);
    Bind(statement, params);
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW && more(statement)) {
    }
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE && step != SQLITE_ROW) Fail(sql);
  }

  void Connect() override {
    if (sqlite3_open(file_.c_str(), &handle_) != SQLITE_OK) Fail("open");
    Run(file_ == ":memory:" ? "PRAGMA journal_mode=OFF"
                            : "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL",
        {}, false);
    Run("PRAGMA case_sensitive_like=ON; PRAGMA cache_size=-262144", {}, false);
  }
  // The page cache's size, to give SQLite the engine's.
  void SetCacheBytes(int64_t bytes) {
    Run("PRAGMA cache_size=-" + std::to_string(bytes / 1024), {}, false);
  }
  void Disconnect() override {
    sqlite3_close(handle_);
    handle_ = nullptr;
  }

 private:
  // Runs each statement of the text in turn, binding the parameters it
  // names.
  Rows Run(const std::string& sql, const Params& params, bool keep) {
    Rows rows;
    const char* rest = sql.c_str();
    while (*rest != '\0') {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(handle_, rest, -1, &statement, &rest) != SQLITE_OK) Fail(sql);
      if (statement == nullptr) break;
      Bind(statement, params);
      int step;
      while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
          if (!keep) {
            benchmark::DoNotOptimize(sqlite3_column_text(statement, i));
            continue;
          }
          row += i ? "|" : "";
          row += ValueText(statement, i);
        }
        if (keep) rows.push_back(row);
      }
      sqlite3_finalize(statement);
      if (step != SQLITE_DONE) Fail(sql);
    }
    return rows;
  }

  static void Bind(sqlite3_stmt* statement, const Params& params) {
    for (const auto& [name, cell] : params) {
      const int i = sqlite3_bind_parameter_index(statement, (":" + name).c_str());
      if (i == 0) continue;
      if (const auto* text = std::get_if<std::string>(&cell)) {
        sqlite3_bind_text(statement, i, text->c_str(), -1, SQLITE_TRANSIENT);
      }
      if (const auto* number = std::get_if<int64_t>(&cell))
        sqlite3_bind_int64(statement, i, *number);
      if (const auto* real = std::get_if<double>(&cell)) sqlite3_bind_double(statement, i, *real);
      if (const auto* day = std::get_if<Day>(&cell)) {
        sqlite3_bind_text(statement, i, IsoText(*day).c_str(), -1, SQLITE_TRANSIENT);
      }
    }
  }

  static std::string ValueText(sqlite3_stmt* statement, int i) {
    switch (sqlite3_column_type(statement, i)) {
      case SQLITE_NULL:
        return "NULL";
      case SQLITE_INTEGER:
      case SQLITE_FLOAT:
        return NumberText(sqlite3_column_double(statement, i));
      default:
        return reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
    }
  }

  void Fill(const TableFill& fill) {
    std::string insert = std::string("INSERT INTO ") + fill.table + " (";
    std::string marks;
    Params params;
    for (const char* column : fill.columns) {
      insert += std::string(marks.empty() ? "" : ", ") + column;
      marks += std::string(marks.empty() ? ":" : ", :") + column;
    }
    insert += ") VALUES (" + marks + ")";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle_, insert.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      Fail(insert);
    }
    for (int n = 0; n < fill.rows; ++n) {
      const std::vector<Cell> row = fill.row(n);
      params.clear();
      for (size_t i = 0; i < row.size(); ++i) params.emplace_back(fill.columns[i], row[i]);
      sqlite3_clear_bindings(statement);
      Bind(statement, params);
      if (sqlite3_step(statement) != SQLITE_DONE) Fail(insert);
      sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
  }

  [[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("SQLite: " + what + ": " + sqlite3_errmsg(handle_));
  }

  std::string file_;
  sqlite3* handle_ = nullptr;
};

// The statements the program's stock rule runs for one item (:code), as the
// counter and the sale window read them before taking a line.
inline void ReadStockOfItem(Side& side, const Params& params) {
  side.Read("select Pro_Total from product where pro_No = :code", params, false);
  side.Read("select Pro_No, Pro_Qty, Stk_Post from order1 where pro_No = :code and stk_post = 2",
            params, false);
  side.Read("select Pro_No, Pro_Qty, Stk_Post from invoice1 where pro_No = :code and stk_post = 1",
            params, false);
  side.Read(
      "select V_Code, Qty, Stk_Post, Stk_Ret from v_rent where V_Code = :code and stk_post = 1",
      params, false);
}

}  // namespace shop
