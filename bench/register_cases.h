#pragma once

// The registers as the benches measure them, beside SQLite on the same
// rows: the item register, the member register and the customer and
// supplier registers, each opened (until its first row is shown), a row
// found through its search panel by code (and by name for items and
// members), and rows added and saved. The peer runs the statements the
// window runs for the same step, reading their rows as far as the window
// does. Each run is kept by register, operation and side.
//
// The item register opens on its first item with the type list and the
// item's stock sums; its search finds by a statement and moves the register
// to the item, the panel staying open. The member register opens on its last
// member with the grade list; a find is the clerk's whole round through the
// panel, which closes on "กลับ": the panel opens on the list by name (the
// choice of code reads the list again in code order), Enter locates the
// typed text in the list and "กลับ" locates the member in the register. A
// party register opens on its first row and its search panel locates the
// code typed in its rows. A save tests the code, inserts the row and reads
// the register again to it. Benchmark-only.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <strings.h>

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/registers/item_register.h"
#include "app/registers/member_register.h"
#include "app/registers/parties/party_register.h"
#include "app/shop/app_values.h"
#include "bench/shop_bench_counter.h"
#include "bench/shop_bench_data.h"
#include "bench/shop_bench_sides.h"
#include "bench/window_bench.h"
#include "engine/sql/query.h"
#include "platform/dialogs/headless_dialogs.h"
#include "platform/ui/main_frame.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/test_driver.h"

namespace register_cases {

using plat::ui::ChildWindow;
using plat::ui::driver::Find;
using shop::Cell;
using shop::PeerSide;
using shop::TableFill;

inline constexpr int kOpenings = 20;
inline constexpr int kLookups = 200;

// One way of finding a row through a register's search panel.
struct Lookup {
  const char* operation;
  // The text typed for a row: its code or its name.
  std::function<std::string(int row)> typed;
  // Readies the opened window for the lookups; not timed.
  std::function<void(ChildWindow&)> ready;
  // Finds the typed text through the window's search panel.
  std::function<void(ChildWindow&, const std::string& typed)> find;
  // The window's statements for the same find, on SQLite.
  std::function<void(PeerSide&, const std::string& typed)> peer;
};

class Statements;

// A register as the bench measures it.
struct Register {
  const char* name;
  const char* size_caption;
  int rows;
  // Its tables' rows, the same on both sides.
  std::vector<TableFill> fills;
  // Every table whose statements the peer runs.
  std::vector<const char*> tables;
  std::function<std::string(int row)> code;
  // The edit in which the window shows the code of its current row.
  const char* code_edit;
  std::function<ChildWindow*()> make;
  // The window's statements for opening, on either side.
  std::function<void(Statements&)> open_statements;
  std::vector<Lookup> lookups;
  // The edit of the name an add types beside the code.
  const char* name_edit = nullptr;
  // The window's statements for saving an added row, on SQLite: the code
  // tested, the row inserted, the register read again to it.
  std::function<void(PeerSide&, const std::string& code, const std::string& name)> peer_save;
};

// The row of a run, spread over the table.
inline int RowOfRun(const Register& reg, int run) { return shop::CounterSpread(run, reg.rows); }

inline const char* ColumnText(sqlite3_stmt* row, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  return text != nullptr ? text : "";
}

// Reads the statement's rows up to the first whose first column `wanted`
// accepts and fetches that row's values as text, as a window shows them;
// returns its first column, empty when no row is accepted.
inline std::string ReadTo(PeerSide& peer, const std::string& sql, const shop::Params& params,
                   const std::function<bool(const char* first)>& wanted) {
  std::string found;
  peer.Step(sql, params, [&](sqlite3_stmt* row) {
    if (!wanted(ColumnText(row, 0))) return true;
    for (int i = 0; i < sqlite3_column_count(row); ++i) {
      benchmark::DoNotOptimize(sqlite3_column_text(row, i));
    }
    found = ColumnText(row, 0);
    return false;
  });
  return found;
}

inline std::string ReadFirst(PeerSide& peer, const std::string& sql, const shop::Params& params = {}) {
  return ReadTo(peer, sql, params, [](const char*) { return true; });
}

inline void ReadAll(PeerSide& peer, const std::string& sql, const shop::Params& params = {}) {
  peer.Read(sql, params, false);
}

// The statements a window runs, read as the window reads them, on either
// side: the opening of a register is timed as a window and, apart, as these
// statements beside the same on SQLite.
class Statements {
 public:
  virtual ~Statements() = default;
  // Reads the first row; its first column, empty when there is none.
  virtual std::string First(const std::string& sql, const shop::Params& params = {}) = 0;
  // Reads every row.
  virtual void All(const std::string& sql, const shop::Params& params = {}) = 0;
  // Reads a register's rows as its browse does, in place on the engine's
  // side: the first row, or the last row when `to_end` (`sql` then ends in
  // its order by). The first row's first column, empty when there is none
  // or when read to the end.
  virtual std::string Browse(const std::string& sql, bool to_end) = 0;
};

class PeerStatements : public Statements {
 public:
  explicit PeerStatements(PeerSide& peer) : peer_(peer) {}
  std::string First(const std::string& sql, const shop::Params& params) override {
    return ReadFirst(peer_, sql, params);
  }
  void All(const std::string& sql, const shop::Params& params) override {
    ReadAll(peer_, sql, params);
  }
  std::string Browse(const std::string& sql, bool to_end) override {
    if (!to_end) return First(sql, {});
    // SQLite's way to the last row of a browse that ends in its order:
    // the order turned round, through the same index.
    First(sql + " desc", {});
    return {};
  }

 private:
  PeerSide& peer_;
};

// The engine's query component on the database `database_name`, one kept
// per text as a window keeps its own, every value fetched as text.
class EngineStatements : public Statements {
 public:
  explicit EngineStatements(std::string database_name) : database_name_(std::move(database_name)) {}
  std::string First(const std::string& sql, const shop::Params& params) override {
    return ReadFirst(Opened(sql, params, false));
  }
  void All(const std::string& sql, const shop::Params& params) override {
    ReadAll(Opened(sql, params, false));
  }
  std::string Browse(const std::string& sql, bool to_end) override {
    rz::TRZQuery& query = Opened(sql, {}, true);
    if (!to_end) return ReadFirst(query);
    // A cursor read in place goes to its last row through the order's index.
    query.Last();
    FetchRow(query);
    query.Close();
    return {};
  }

 private:
  static std::string ReadFirst(rz::TRZQuery& query) {
    std::string first;
    if (!query.Eof()) {
      first = query.Fields()[0]->AsString();
      FetchRow(query);
    }
    query.Close();
    return first;
  }
  static void ReadAll(rz::TRZQuery& query) {
    for (; !query.Eof(); query.Next()) FetchRow(query);
    query.Close();
  }
  static void FetchRow(rz::TRZQuery& query) {
    for (int32_t i = 0; i < query.Fields().Count(); ++i) {
      benchmark::DoNotOptimize(query.Fields()[i]->AsString());
    }
  }
  rz::TRZQuery& Opened(const std::string& sql, const shop::Params& params, bool in_place) {
    std::unique_ptr<rz::TRZQuery>& kept = queries_[{sql, in_place}];
    if (kept == nullptr) {
      kept = std::make_unique<rz::TRZQuery>();
      kept->SetDatabaseName(database_name_);
      kept->SetSQL(sql);
      kept->SetRequestLive(in_place);
    }
    for (const auto& [name, cell] : params) {
      kept->ParamByName(name).SetAsString(std::get<std::string>(cell));
    }
    kept->Open();
    return *kept;
  }

  std::string database_name_;
  std::map<std::pair<std::string, bool>, std::unique_ptr<rz::TRZQuery>> queries_;
};

// An added row's save: its code tested against the other rows, the row
// inserted, the register's rows read again to the saved code.
inline void SaveRow(PeerSide& peer, const std::string& table, const std::string& code_column,
                    const std::string& name_column, const std::string& browse,
                    const std::string& code, const std::string& name) {
  const shop::Params params = {{"code", code}, {"name", name}};
  ReadAll(peer, "select " + code_column + " from " + table + " where " + code_column + " = :code",
          params);
  peer.Execute("insert into " + table + " (" + code_column + ", " + name_column +
                   ") values (:code, :name)",
               params);
  ReadTo(peer, browse, {}, [&](const char* row) { return strcasecmp(row, code.c_str()) == 0; });
}

// --- The item register ------------------------------------------------------

inline std::string TypeCode(int n) { return shop::Padded("", 2, n % 4); }

// What the item register reads to show an item: its row, type name and stock.
inline void ShowItem(Statements& side, const std::string& code) {
  const shop::Params item = {{"code", code}};
  side.All("select * from product where pro_no = :code", item);
  side.All("select type_no, type_name from type where type_no = :type",
           {{"type", side.First("select pro_type from product where pro_no = :code", item)}});
  side.All("select Pro_Total from product where pro_No = :code", item);
  side.All("select Pro_No, Pro_Qty, Stk_Post from order1 where pro_No = :code and stk_post = 2",
           item);
  side.All("select Pro_No, Pro_Qty, Stk_Post from invoice1 where pro_No = :code and stk_post = 1",
           item);
  side.All(
      "select V_Code, Qty, Stk_Post, Stk_Ret from v_rent where V_Code = :code and stk_post = 1",
      item);
}

inline Lookup ItemLookup(const char* operation, app::ItemSearchBy by, const char* column,
                  std::string (*typed)(int)) {
  return {operation, typed,
          [by](ChildWindow& window) {
            static_cast<app::TRef_Part_Rent&>(window).Search().Open();
            Find<plat::ui::RadioGroup>(window, "RadioSearchBy").SetItemIndex(static_cast<int>(by));
          },
          [](ChildWindow& window, const std::string& text) {
            Find<QLineEdit>(window, "EditSearch").setText(QString::fromStdString(text));
            static_cast<app::TRef_Part_Rent&>(window).Search().Find();
          },
          [column](PeerSide& peer, const std::string& text) {
            PeerStatements side(peer);
            ShowItem(side, ReadFirst(peer,
                                     std::string("select pro_no from product where ") + column +
                                         " = :typed",
                                     {{"typed", text}}));
          }};
}

inline Register Items() {
  constexpr int kItems = 100000;
  return {"item register",
          "100 000 items",
          kItems,
          {{"type",
            {"TYPE_NO", "TYPE_NAME"},
            4,
            [](int n) {
              return std::vector<Cell>{TypeCode(n), std::string(shop::kGenres[n])};
            }},
           {"product",
            {"PRO_NO", "PRO_NAME", "PRO_TYPE", "PRO_RPRICE", "PRO_TOTAL"},
            kItems,
            [](int n) {
              return std::vector<Cell>{shop::ItemCode(n), shop::ItemName(n), TypeCode(n),
                                       double(20 + n % 5 * 10), double(1 + n % 4)};
            }}},
          {"product", "type", "order1", "invoice1", "v_rent"},
          shop::ItemCode,
          "EditProNo",
          [] {
            app::part_mode = "0";
            return new app::TRef_Part_Rent;
          },
          [](Statements& side) {
            // The window's grid-less browse shows its first row only.
            const std::string first = side.Browse("select * from product", false);
            side.All("select type_name from type order by type_name");
            ShowItem(side, first);
          },
          {ItemLookup("find by code", app::ItemSearchBy::kCode, "pro_no", shop::ItemCode),
           ItemLookup("find by name", app::ItemSearchBy::kName, "pro_name", shop::ItemName)},
          "EditProName",
          [](PeerSide& peer, const std::string& code, const std::string& name) {
            SaveRow(peer, "product", "pro_no", "pro_name", "select * from product", code, name);
            PeerStatements side(peer);
            ShowItem(side, code);
          }};
}

// --- The member register ----------------------------------------------------

// The register's code edit takes five characters, so the members' codes
// are five digits (the shop bench's longer codes would show cut).
inline std::string MemberCode(int n) { return shop::Padded("", 5, n); }

inline constexpr char kMemberBrowse[] = "select * from customer_rent order by cust_no";

// The panel's round: "ค้นหา", the choice of code when asked, the typed text
// with Enter, then "กลับ".
inline void FindMember(ChildWindow& window, bool by_code, const std::string& text) {
  plat::ui::driver::Click(Find<QWidget>(window, "SearchButton"));
  if (by_code) {
    auto& choice = Find<plat::ui::RadioGroup>(window, "SearchBy");
    choice.SetItemIndex(0);
    emit choice.clicked();
  }
  auto& typed = Find<QLineEdit>(window, "EditSearch");
  typed.setText(QString::fromStdString(text));
  plat::ui::driver::PressKey(typed, Qt::Key_Return);
  plat::ui::driver::Click(Find<QWidget>(window, "BackButton"));
}

inline constexpr char kListByName[] = "select cust_no, cust_name from customer_rent order by cust_name";
inline constexpr char kListByCode[] = "select cust_no, cust_name from customer_rent order by cust_no";

// The same round's statements: the list by name as the panel opens, read to
// the name typed or, when the choice of code reads the list again, only its
// first screen shown; the list by code read to the code typed (compared
// without regard to case); then the register's rows read to the member,
// whose row is shown.
inline void PeerFindMember(PeerSide& peer, bool by_code, const std::string& text) {
  constexpr int kListScreen = 20;
  int listed = 0;
  std::string code;
  peer.Step(kListByName, {}, [&](sqlite3_stmt* row) {
    if (by_code) {
      benchmark::DoNotOptimize(ColumnText(row, 1));
      return ++listed < kListScreen;
    }
    if (std::strncmp(ColumnText(row, 1), text.c_str(), text.size()) != 0) return true;
    code = ColumnText(row, 0);
    return false;
  });
  if (by_code) {
    code = ReadTo(peer, kListByCode, {}, [&](const char* listed_code) {
      return strcasecmp(listed_code, text.c_str()) == 0;
    });
  }
  ReadTo(peer, kMemberBrowse, {},
         [&](const char* member) { return strcasecmp(member, code.c_str()) == 0; });
}

inline Lookup MemberLookup(const char* operation, bool by_code, std::string (*typed)(int)) {
  return {
      operation, typed, [](ChildWindow&) {},
      [by_code](ChildWindow& window, const std::string& text) {
        FindMember(window, by_code, text);
      },
      [by_code](PeerSide& peer, const std::string& text) { PeerFindMember(peer, by_code, text); }};
}

inline Register Members() {
  constexpr int kMembers = 20000;
  return {"member register",
          "20 000 members",
          kMembers,
          {{"grade",
            {"GRADE", "DISC_PER"},
            2,
            [](int n) {
              return std::vector<Cell>{std::string(n ? "B" : "A"), double(n * 10)};
            }},
           {"customer_rent",
            {"CUST_NO", "CUST_NAME", "CUST_SEX", "CUST_TEL", "CUST_GROUP"},
            kMembers,
            [](int n) {
              return std::vector<Cell>{MemberCode(n), shop::MemberName(n),
                                       std::string(n % 2 ? "1" : "2"), shop::Padded("08", 8, n),
                                       std::string(n % 3 ? "A" : "B")};
            }}},
          {"customer_rent", "grade"},
          MemberCode,
          "EditCustNo",
          [] { return new app::TRef_Cust; },
          [](Statements& side) {
            side.All("select grade from grade order by grade");
            // The register stands on its last member, read to the end.
            side.Browse(kMemberBrowse, true);
          },
          {MemberLookup("find by code", true, MemberCode),
           MemberLookup("find by name", false, shop::MemberName)},
          "EditCustName",
          [](PeerSide& peer, const std::string& code, const std::string& name) {
            SaveRow(peer, "customer_rent", "cust_no", "cust_name", kMemberBrowse, code, name);
          }};
}

// --- The customer and supplier registers ------------------------------------

// A party register of `rows` rows whose codes are `code`: opened on its
// first row; a find is the search panel's round by code (the panel closes
// on Enter, standing on the row).
inline Register Parties(const char* name, const char* size_caption, int rows, const char* table,
                        app::PartyKind kind, std::string (*code)(int)) {
  const std::string browse = std::string("select * from ") + table + " order by cust_no";
  return {name,
          size_caption,
          rows,
          {},
          {table},
          code,
          "EditCode",
          [kind] { return new app::PartyRegister(kind); },
          [browse](Statements& side) { side.Browse(browse, false); },
          {{"find by code", code, [](ChildWindow&) {},
            [](ChildWindow& window, const std::string& text) {
              plat::ui::driver::Click(Find<QWidget>(window, "SearchButton"));
              plat::ui::driver::Click(
                  *Find<QWidget>(window, "SearchBy").findChildren<QRadioButton*>().at(0));
              auto& typed = Find<QLineEdit>(window, "EditSearch");
              typed.setText(QString::fromStdString(text));
              plat::ui::driver::PressKey(typed, Qt::Key_Return);
            },
            [browse](PeerSide& peer, const std::string& text) {
              ReadTo(peer, browse, {},
                     [&](const char* row) { return strcasecmp(row, text.c_str()) == 0; });
            }}},
          "EditName",
          [table, browse](PeerSide& peer, const std::string& code, const std::string& name) {
            SaveRow(peer, table, "cust_no", "cust_name", browse, code, name);
          }};
}

// --- The pattern both follow ------------------------------------------------

inline void Settle() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline ChildWindow* OpenWindow(plat::ui::MainFrame& frame, const Register& reg) {
  ChildWindow* window = reg.make();
  frame.ShowChild(window);
  QApplication::processEvents();
  return window;
}

// Times `act` once per iteration, each run kept under `key`.
inline void Time(benchmark::State& state, const std::string& key,
          const std::function<void(int run)>& act) {
  int run = 0;
  for (auto _ : state) {
    state.SetIterationTime(window_bench::Timed(key, [&] { act(run); }));
    ++run;
  }
}

inline void Add(const std::string& name, int runs, std::function<void(benchmark::State&)> body) {
  benchmark::RegisterBenchmark(name.c_str(), std::move(body))->Iterations(runs)->UseManualTime();
}

// The register's opening and lookups on both sides; the runs are kept under
// the register's name and operation, then the side. With `engine`, the
// opening's statements run on it too, beside SQLite's under "open
// statements", and the window's opening stands alone: SQLite has no window.
inline void Measure(const Register& reg, plat::ui::MainFrame& frame, PeerSide& peer,
                    Statements* engine = nullptr) {
  const std::string open = std::string(reg.name) + " open";
  Add("engine/" + open, kOpenings, [&, open](benchmark::State& state) {
    Time(state, open + " engine", [&](int) {
      OpenWindow(frame, reg)->close();
      Settle();
    });
  });
  const std::string statements = engine != nullptr ? open + " statements" : open;
  if (engine != nullptr) {
    Add("engine/" + statements, kOpenings, [&, engine, statements](benchmark::State& state) {
      Time(state, statements + " engine", [&](int) { reg.open_statements(*engine); });
    });
  }
  Add("sqlite/" + statements, kOpenings, [&, statements](benchmark::State& state) {
    PeerStatements side(peer);
    Time(state, statements + " sqlite", [&](int) { reg.open_statements(side); });
  });
  for (const Lookup& lookup : reg.lookups) {
    const std::string key = std::string(reg.name) + " " + lookup.operation;
    Add("engine/" + key, kLookups, [&, key](benchmark::State& state) {
      ChildWindow* window = OpenWindow(frame, reg);
      lookup.ready(*window);
      const auto& shown = Find<QLineEdit>(*window, reg.code_edit);
      Time(state, key + " engine", [&](int run) {
        const int row = RowOfRun(reg, run);
        lookup.find(*window, lookup.typed(row));
        if (shown.text().toStdString() != reg.code(row)) {
          state.SkipWithError("the register does not show the row looked up");
        }
      });
      window->close();
      Settle();
    });
    Add("sqlite/" + key, kLookups, [&, key](benchmark::State& state) {
      Time(state, key + " sqlite",
           [&](int run) { lookup.peer(peer, lookup.typed(RowOfRun(reg, run))); });
    });
  }
}

// Adds `runs` rows through the register's add button and save, each with a
// new code of `new_code` and a name: "add" times the add button, "save" the
// save button after the code and name are typed; the peer saves the same
// rows. The runs go under the register's name and operation, then the side.
inline void MeasureAdds(const Register& reg, plat::ui::MainFrame& frame, PeerSide& peer, int runs,
                        std::function<std::string(int run)> new_code) {
  const std::string key = reg.name;
  Add("engine/" + key + " add and save", runs, [&, key, new_code](benchmark::State& state) {
    ChildWindow* window = OpenWindow(frame, reg);
    plat::HeadlessDialogs dialogs;
    int run = 0;
    for (auto _ : state) {
      const std::string code = new_code(run++);
      double seconds = window_bench::Timed(
          key + " add engine", [&] { plat::ui::driver::Click(Find<QWidget>(*window, "AddButton")); });
      for (const auto& [edit, text] : {std::pair{reg.code_edit, code}, {reg.name_edit, "New " + code}}) {
        auto& typed = Find<QLineEdit>(*window, edit);
        typed.setText(QString::fromStdString(text));
      }
      seconds += window_bench::Timed(key + " save engine", [&] {
        plat::ui::driver::Click(Find<QWidget>(*window, "SaveButton"));
      });
      if (Find<QLineEdit>(*window, reg.code_edit).text().toStdString() != code ||
          !dialogs.Boxes().empty()) {
        state.SkipWithError("the register did not save the row added");
      }
      state.SetIterationTime(seconds);
    }
    window->close();
    Settle();
  });
  Add("sqlite/" + key + " add and save", runs, [&, key, new_code](benchmark::State& state) {
    Time(state, key + " save sqlite",
         [&](int run) { reg.peer_save(peer, new_code(run + 1000000), "New"); });
  });
}

}  // namespace register_cases
