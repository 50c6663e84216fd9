// The data grid on a result of 100 000 rows against Qt's own table view over
// QSqlQueryModel on SQLite, with the same rows, in the same run: opening the
// result and showing its first screen, and jumping to its last row. Both
// grids are 800 x 600 pixels on the offscreen platform; "shown" means painted.
// The closing table gives each operation's time on both sides and the ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "engine/components/database.h"
#include "engine/components/rz_table.h"
#include "engine/sql/query.h"
#include "platform/data/data_source.h"
#include "platform/data/variant_convert.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/data_aware/field_text.h"

namespace {

constexpr int kRows = 100000;
constexpr char kSelect[] = "SELECT * FROM big";

// "หนังสือ" (book) and the row number, in code page 874.
std::string Title(int n) { return "\xCB\xB9\xD1\xA7\xCA\xD7\xCD " + std::to_string(n); }
std::string Code(int n) {
  std::string code = std::to_string(n);
  return code.insert(0, 1, 'P');
}

void ShowGrid(QAbstractItemView& view) {
  view.resize(800, 600);
  view.show();
  QApplication::processEvents();
}

// What a user sees after an operation: the events handled and the grid
// painted.
void Paint(QAbstractItemView& view) {
  QApplication::processEvents();
  view.viewport()->repaint();
}

// The engine's side: a database file with the table, a query as a window
// keeps it and the data grid over it.
class EngineSide {
 public:
  explicit EngineSide(const QString& folder) {
    database_.SetDatabaseName("GridBench");
    database_.SetDatabaseFileName(folder.toStdString() + "/grid.abs");
    database_.CreateDatabase();
    database_.Open();
    Exec("CREATE TABLE big (N INTEGER, CODE VARCHAR(13), NAME VARCHAR(40), PRICE FLOAT)");
    database_.StartTransaction();
    rz::TRZTable table;
    table.SetDatabaseName("GridBench");
    table.SetTableName("big");
    table.Open();
    for (int n = 1; n <= kRows; ++n) {
      table.AppendRecord({plat::VarFromInt(n), plat::VarFromString(Code(n)),
                          plat::VarFromString(Title(n)), plat::VarFromFloat(n / 4.0)});
    }
    table.Close();
    database_.Commit(true);
    query_.SetDatabaseName("GridBench");
    query_.SetSQL(kSelect);
    unshown_.SetDatabaseName("GridBench");
    unshown_.SetSQL(kSelect);
    source_.SetDataSet(&query_);
    grid_.SetDataSource(&source_);
    ShowGrid(grid_);
  }

  rz::TRZQuery& Query() { return query_; }
  // The same statement in a query no control shows.
  rz::TRZQuery& Unshown() { return unshown_; }
  plat::ui::DataGrid& Grid() { return grid_; }

 private:
  static void Exec(const std::string& sql) {
    rz::TRZQuery query;
    query.SetDatabaseName("GridBench");
    query.SetSQL(sql);
    query.ExecSQL();
  }

  rz::TRZDatabase database_;
  rz::TRZQuery query_;
  rz::TRZQuery unshown_;
  plat::TDataSource source_;
  plat::ui::DataGrid grid_;
};

// Qt's side: the same rows in an SQLite file, QSqlQueryModel and QTableView.
class QtSide {
 public:
  explicit QtSide(const QString& folder) {
    database_ = QSqlDatabase::addDatabase("QSQLITE", "grid_bench");
    database_.setDatabaseName(folder + "/grid.sqlite");
    if (!database_.open()) throw std::runtime_error("SQLite: cannot open the file");
    QSqlQuery create(database_);
    create.exec("CREATE TABLE big (N INTEGER, CODE VARCHAR(13), NAME VARCHAR(40), PRICE REAL)");
    database_.transaction();
    QSqlQuery insert(database_);
    insert.prepare("INSERT INTO big VALUES (?, ?, ?, ?)");
    for (int n = 1; n <= kRows; ++n) {
      insert.addBindValue(n);
      insert.addBindValue(QString::fromStdString(Code(n)));
      insert.addBindValue(plat::ui::ToQString(Title(n)));
      insert.addBindValue(n / 4.0);
      if (!insert.exec()) throw std::runtime_error(insert.lastError().text().toStdString());
    }
    database_.commit();
    view_.setModel(&model_);
    ShowGrid(view_);
  }
  ~QtSide() {
    model_.clear();
    database_.close();
  }

  void Open() { model_.setQuery(QSqlQuery(kSelect, database_)); }
  void Close() { model_.clear(); }
  // QSqlQueryModel reads rows in blocks as the view asks; the last row is
  // there once every block is.
  void Last() {
    while (model_.canFetchMore()) model_.fetchMore();
    view_.setCurrentIndex(model_.index(model_.rowCount() - 1, 0));
    view_.scrollToBottom();
  }
  QTableView& View() { return view_; }

 private:
  QSqlDatabase database_;
  QSqlQueryModel model_;
  QTableView view_;
};

std::map<std::string, double> g_milliseconds;

// Times `measured` per iteration, with `prepare` and `finish` around it
// untimed.
void Time(benchmark::State& state, const std::string& name, const std::function<void()>& prepare,
          const std::function<void()>& measured, const std::function<void()>& finish) {
  double total = 0;
  for (auto _ : state) {
    prepare();
    const auto start = std::chrono::steady_clock::now();
    measured();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    finish();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  g_milliseconds[name] = total * 1000 / static_cast<double>(state.iterations());
}

void Register(EngineSide& engine, QtSide& qt) {
  const auto nothing = [] {};
  rz::TRZQuery& query = engine.Query();
  plat::ui::DataGrid& grid = engine.Grid();
  const auto engine_open = [&, nothing](bool live) {
    return [&, nothing, live](benchmark::State& state) {
      query.SetRequestLive(live);
      Time(
          state, live ? "first screen, live result" : "first screen", nothing,
          [&] {
            query.Open();
            Paint(grid);
          },
          [&] { query.Close(); });
    };
  };
  benchmark::RegisterBenchmark("engine/first screen", engine_open(false))->UseManualTime();
  benchmark::RegisterBenchmark("engine/first screen, live result", engine_open(true))
      ->UseManualTime();
  benchmark::RegisterBenchmark("engine/open without a grid", [&, nothing](benchmark::State& state) {
    rz::TRZQuery& unshown = engine.Unshown();
    Time(
        state, "open without a grid", nothing, [&] { unshown.Open(); }, [&] { unshown.Close(); });
  })->UseManualTime();
  benchmark::RegisterBenchmark("qt/first screen", [&, nothing](benchmark::State& state) {
    Time(
        state, "qt first screen", nothing,
        [&] {
          qt.Open();
          Paint(qt.View());
        },
        [&] { qt.Close(); });
  })->UseManualTime();
  benchmark::RegisterBenchmark("engine/last row", [&](benchmark::State& state) {
    query.SetRequestLive(false);
    query.Open();
    Time(
        state, "last row", [&] { query.First(); },
        [&] {
          query.Last();
          Paint(grid);
        },
        [] {});
    query.Close();
  })->UseManualTime();
  benchmark::RegisterBenchmark("qt/last row", [&](benchmark::State& state) {
    Time(
        state, "qt last row",
        [&] {
          qt.Open();
          Paint(qt.View());
        },
        [&] {
          qt.Last();
          Paint(qt.View());
        },
        [&] { qt.Close(); });
  })->UseManualTime();
}

void PrintRatios() {
  std::printf("\n%-28s %12s %12s %8s\n", "operation (100 000 rows)", "engine ms", "Qt+SQLite ms",
              "ratio");
  const char* const rows[][2] = {{"first screen", "qt first screen"},
                                 {"first screen, live result", "qt first screen"},
                                 {"open without a grid", "qt first screen"},
                                 {"last row", "qt last row"}};
  for (const auto& row : rows) {
    const double engine = g_milliseconds[row[0]];
    const double qt = g_milliseconds[row[1]];
    std::printf("%-28s %12.3f %12.3f %8.2f\n", row[0], engine, qt, qt > 0 ? engine / qt : 0.0);
  }
  std::printf("goal: first screen within 2x of Qt over SQLite and under 100 ms\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  QTemporaryDir folder;
  if (!folder.isValid()) return 1;
  {
    EngineSide engine(folder.path());
    QtSide qt(folder.path());
    Register(engine, qt);
    benchmark::RunSpecifiedBenchmarks();
  }
  QSqlDatabase::removeDatabase("grid_bench");
  PrintRatios();
  return 0;
}
