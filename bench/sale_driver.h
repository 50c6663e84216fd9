#pragma once

// The sale window (Tmobile on sales) driven through its controls beside the
// statements the window runs for the same action on SQLite, and the timed
// runs both make: saving a new document (numbering, the header, the
// document list rebuilt and the saved document shown), adding a line (the
// item looked up, its break price for the quantity, the stock test, the
// line and the header totals saved in one transaction and the lines shown
// again) and saving the document's header again. Today is 15/03/2567 and
// the shop a VAT shop numbering SALE2. Runs are kept by action and side for
// the closing table. Benchmark-only.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <functional>
#include <string>
#include <vector>

#include "app/trade/trade_document_window.h"
#include "bench/shop_bench_data.h"
#include "bench/shop_bench_sides.h"
#include "bench/window_bench.h"
#include "platform/dialogs/headless_dialogs.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/main_frame.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/test_driver.h"

namespace sale_driver {

namespace driver = plat::ui::driver;
using shop::Padded;
using shop::Params;

inline plat::TDateTime Today() { return plat::EncodeDate(2024, 3, 15); }

// A run's new document: its customer and the items of its lines.
struct NewDocument {
  std::string customer;
  std::vector<std::string> items;
};

// The sale window on the engine, driven through its controls.
class SaleWindow {
 public:
  explicit SaleWindow(plat::ui::MainFrame& frame) : frame_(frame) { Open(); }

  // The window opened on sales (the program has one trade window at a time).
  void Open() {
    app::trade_mode = 1;
    window_ = new app::Tmobile(Today);
    frame_.ShowChild(window_);
    window_->Activate();
    QApplication::processEvents();
    boxes_ = dialogs_.Boxes().size();  // a missing business.jpg is told once
  }
  void Close() {
    window_->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Add, the customer by code, the first sales person: ready to save.
  void Enter(const std::string& customer) {
    driver::Click(Get("SpeedButton1"));
    Get<plat::ui::RadioGroup>("RadioGroup2").SetItemIndex(0);
    auto& search = Get<QLineEdit>("Edit26");
    driver::Type(search, QString::fromStdString(customer));
    driver::PressKey(search, Qt::Key_Return);
    driver::Click(Get("Button7"));
    auto& sales = Get<QComboBox>("ComboBox3");
    sales.setCurrentIndex(0);
    emit sales.activated(0);
  }
  void Save() { driver::Click(Get("SpeedButton8")); }
  // Edit and save the shown document's header unchanged.
  void SaveChange() {
    driver::Click(Get("SpeedButton4"));
    Save();
  }
  void AddLine(const std::string& item, const char* quantity) {
    driver::Click(Get("BitBtn1"));
    auto& code = Get<QLineEdit>("MaskEdit1");
    driver::Type(code, QString::fromStdString(item));
    driver::PressKey(code, Qt::Key_Return);
    auto& count = Get<QLineEdit>("Edit5");
    count.clear();
    driver::Type(count, quantity);
    driver::PressKey(count, Qt::Key_Return);
    driver::Click(Get("Button2"));
  }
  // The document list's row `row` chosen on the list page, and back.
  void Find(int row) {
    driver::Click(Get("SpeedButton5"));
    driver::ClickCell(Get<plat::ui::DataGrid>("DBGrid1"), row, 0);
    driver::Click(Get("Button3"));
  }
  const std::string& Number() const { return window_->HeldNumber(); }
  // The texts of the boxes shown since the last call, in UTF-8.
  std::string Told() {
    std::string text;
    for (; boxes_ < dialogs_.Boxes().size(); ++boxes_) {
      text += plat::ui::ToQString(dialogs_.Boxes()[boxes_].text).toStdString() + " / ";
    }
    return text;
  }

 private:
  template <typename T = QWidget>
  T& Get(const char* name) {
    return driver::Find<T>(*window_, name);
  }

  plat::HeadlessDialogs dialogs_;
  plat::ui::MainFrame& frame_;
  app::Tmobile* window_ = nullptr;
  size_t boxes_ = 0;
};

// The statements the window runs for each action, on SQLite.
class PeerSale {
 public:
  explicit PeerSale(shop::PeerSide& side) : side_(side) {}

  // The window opened: its list of the head's documents read to the last,
  // which is shown.
  void Open() {
    const shop::Rows numbers = side_.Read(
        "select inv_no from invoice where substr(inv_no, 1, 5) = :head order by inv_no",
        {{"head", std::string("SALE2")}}, true);
    number_ = numbers.empty() ? std::string() : numbers.back();
    Show({{"number", number_}, {"customer", std::string()}});
  }

  // The document `number` of `customer` shown.
  void Find(const std::string& number, const std::string& customer) {
    number_ = number;
    Show({{"number", number}, {"customer", customer}});
  }

  // A new document's header waits in the window for its first line: its
  // save reads nothing and writes nothing.
  void Save() { number_.clear(); }

  // The header rewritten with the totals of its stored lines, then shown.
  void SaveChange(const std::string& customer) {
    const Params params = {{"number", number_}, {"customer", customer}};
    side_.Read("select * from invoice1 where inv_no = :number order by auto", params, false);
    side_.Execute(
        "update invoice set INV_DATE = '15/03/2567', CUST_NO = :customer, CUST_NAME = 'Customer', "
        "CUST_CRE = 'cash', DUE_DATE = '15/03/2567', SALE_NO = 'S01', SALE_NAME = 'Somchai', "
        "TAX_RATE = 7, TOTAL = 450, TAX = 31.5, SUM_TOTAL = 481.5, FG_OK = 1, FG_BILL = 0, "
        "P_BILL = '06703' || :customer where inv_no = :number",
        params);
    Show(params);
  }

  void AddLine(const std::string& customer, const std::string& item) {
    Params params = {{"code", item}, {"customer", customer}, {"head", std::string("SALE2")}};
    side_.Read("select * from product where pro_no = :code", params, false);
    ReadStockOfItem(side_, params);
    side_.Execute("BEGIN IMMEDIATE", {});
    const bool first_line = number_.empty();
    if (first_line) {
      // The highest number of the head, from the top of the column's index,
      // and the header, stored with this line.
      const shop::Rows numbers = side_.Read(
          "select inv_no from invoice where inv_no between :head || '000000' and :head || "
          "'999999' order by inv_no desc limit 1",
          params, true);
      number_ = Padded("SALE2", 6, std::stoi(numbers.front().substr(5)) + 1);
      params.emplace_back("number", number_);
      side_.Execute(
          "insert into invoice (INV_NO, INV_TYPE, INV_DATE, CUST_NO, CUST_NAME, CUST_CRE, "
          "DUE_DATE, SALE_NO, SALE_NAME, TAX_RATE, TOTAL, TAX, SUM_TOTAL, FG_OK, FG_BILL, P_BILL, "
          "FP) values (:number, '2', '15/03/2567', :customer, 'Customer', 'cash', '15/03/2567', "
          "'S01', 'Somchai', 7, 150, 10.5, 160.5, 1, 0, '06703' || :customer, '1')",
          params);
    } else {
      params.emplace_back("number", number_);
    }
    side_.Execute(
        "insert into invoice1 (INV_NO, PRO_NO, PRO_NAME, ATTRIB, ATTRIB2, PRO_QTY, PRO_UNIT, "
        "UNIT_PRICE, EARN, WARN_DATE, DISCOUNT, V_STATUS, PRICE, S_PRICE, FG_BILL, P_BILL, "
        "TAX_RATE, TAX, TOTAL, CUT_STOCK, STK_POST) values (:number, :code, 'Title', '', '', 3, "
        "'pc', 53.5, 0, '15/03/2567', 0, '1', 160.5, 0, 0, '', 7, 10.5, 160.5, '1', 1)",
        params);
    if (!first_line) {
      side_.Read("select * from invoice1 where inv_no = :number order by auto", params, false);
      side_.Execute(
          "update invoice set total = 150, discount = 0, tax = 10.5, sum_total = 160.5 "
          "where inv_no = :number",
          params);
    }
    side_.Execute("COMMIT", {});
    if (first_line) {
      // The list rebuilt, the stored document found and shown.
      side_.Read("select inv_no from invoice where substr(inv_no, 1, 5) = :head order by inv_no",
                 params, false);
    }
    Show(params);
  }

 private:
  // The document's header, its customer and its lines, as the window
  // shows a document.
  void Show(const Params& params) {
    side_.Read("select * from invoice where inv_no = :number", params, false);
    side_.Read("select * from customer where cust_no = :customer", params, false);
    side_.Read("select * from invoice1 where inv_no = :number order by auto", params, false);
  }

  shop::PeerSide& side_;
  std::string number_;  // empty while a new document waits for its first line
};

// Registers `runs` new documents on each side, made by `document_of`; the
// runs go under "save", "line" and "change" with " engine" or " sqlite".
inline void RegisterDocuments(int runs, const std::function<NewDocument(int run)>& document_of,
                              SaleWindow& window, PeerSale& peer) {
  using window_bench::Timed;
  benchmark::RegisterBenchmark("engine/new document", [document_of, &window](benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
      const NewDocument document = document_of(run++);
      window.Enter(document.customer);
      double seconds = Timed("save engine", [&] { window.Save(); });
      for (const std::string& item : document.items) {
        seconds += Timed("line engine", [&] { window.AddLine(item, "3"); });
      }
      seconds += Timed("change engine", [&] { window.SaveChange(); });
      if (const std::string told = window.Told(); !told.empty()) {
        state.SkipWithError(("the window said: " + told).c_str());
      }
      state.SetIterationTime(seconds);
    }
  })->Iterations(runs)->UseManualTime();
  benchmark::RegisterBenchmark("sqlite/new document", [document_of, &peer](benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
      const NewDocument document = document_of(run++);
      double seconds = Timed("save sqlite", [&] { peer.Save(); });
      for (const std::string& item : document.items) {
        seconds += Timed("line sqlite", [&] { peer.AddLine(document.customer, item); });
      }
      seconds += Timed("change sqlite", [&] { peer.SaveChange(document.customer); });
      state.SetIterationTime(seconds);
    }
  })->Iterations(runs)->UseManualTime();
}

// The closing table's rows of the sale window's actions.
inline const std::vector<window_bench::Row> kSaleRows = {
    {"save", "save a new document's header (it waits for its first line)"},
    {"line", "add a line (lookup, price, stock, save; the first stores the document)"},
    {"change", "save a changed header"}};

}  // namespace sale_driver
