// The sale window Tmobile at a shop's size beside SQLite, in the same run:
// the window driven offscreen as a clerk drives it on RZ_TRADE_DOCUMENTS
// sale documents with VAT (default 2 000; the shop's size is 200 000) of
// three lines each, an item for every two documents and a customer for
// every two hundred. Three actions are timed run by run (RZ_TRADE_RUNS,
// default 20, documents of three lines): saving a new document (numbering,
// the header, the document list rebuilt and the saved document shown),
// adding a line (the item looked up, its break price for the quantity, the
// stock test, the line and the header totals saved in one transaction and
// the lines shown again) and saving the document's header again (rewritten
// with the totals of its lines and shown, the list kept). The peer runs the
// statements the window runs for the same action on SQLite with the same
// tables and indexes, on a file that fsyncs every commit, a writer holding
// the write lock as the window does. The closing table gives p50, p95 and
// the slowest run of both sides (goal: p95 under 20 ms). Run by hand.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/shell/app_values.h"
#include "app/trade/trade_document_window.h"
#include "bench/shop_bench_counter.h"
#include "bench/window_bench.h"
#include "platform/dialogs/headless_dialogs.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/main_frame.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/test_driver.h"

namespace {

using shop::Cell;
using shop::Padded;
using shop::Params;
using shop::TableFill;
using window_bench::EnvOr;
using window_bench::Timed;

namespace driver = plat::ui::driver;

constexpr int kLinesPerDocument = 3;
const std::string kCash = "\xca\xb4";  // "สด"
const std::string kToday = "15/03/2567";

struct Shop {
  int documents;
  int items() const { return std::max(10, documents / 2); }
  int customers() const { return std::max(2, std::min(9999, documents / 200)); }
};

std::string ItemCode(int n) { return Padded("P", 7, n); }
std::string CustomerCode(int n) { return Padded("C", 4, n); }
std::string SaleNumber(int serial) { return Padded("SALE2", 6, serial); }
std::string CustomerOf(const Shop& size, int document) {
  return CustomerCode(static_cast<int>(int64_t{document} * 31 % size.customers()));
}
std::string ItemOf(const Shop& size, int line) {
  return ItemCode(static_cast<int>(int64_t{line} * 7919 % size.items()));
}

// The tables both sides have.
std::vector<TableFill> CommonFills(const Shop& size) {
  return {
      {"product",
       {"PRO_NO", "PRO_NAME", "PRO_TOTAL", "PRO_BPRICE", "PRO_SPRICE", "PRO_SP2", "PRO_UNIT",
        "F_VAT", "TAX_RATE", "CUT_STOCK"},
       size.items(),
       [](int n) {
         return std::vector<Cell>{ItemCode(n), shop::ItemName(n), 100000.0, 40.0, 60.0, 53.5,
                                  std::string("pc"), std::string("1"), 7.0, std::string("1")};
       }},
      {"customer",
       {"CUST_NO", "CUST_NAME", "CUST_ADD1", "CUST_TEL", "CUST_CRE", "CUST_DISC"},
       size.customers(),
       [](int n) {
         return std::vector<Cell>{CustomerCode(n), "Customer " + std::to_string(n),
                                  std::to_string(n) + " Rama IV Rd.", Padded("02", 7, n), kCash,
                                  0.0};
       }},
      {"invoice",
       {"INV_NO", "INV_TYPE", "INV_DATE", "CUST_NO", "CUST_NAME", "CUST_CRE", "DUE_DATE", "SALE_NO",
        "SALE_NAME", "TAX_RATE", "TOTAL", "TAX", "SUM_TOTAL", "FG_OK", "P_BILL", "FP"},
       size.documents,
       [size](int n) {
         const std::string customer = CustomerOf(size, n);
         return std::vector<Cell>{SaleNumber(n + 1),  std::string("2"), kToday, customer,
                                  std::string("Customer"), kCash, kToday, std::string("S01"),
                                  std::string("Somchai"), 7.0, 300.0, 21.0, 321.0, int64_t{1},
                                  "067032" + customer, std::string("1")};
       }},
      {"invoice1",
       {"INV_NO", "PRO_NO", "PRO_NAME", "PRO_QTY", "PRO_UNIT", "UNIT_PRICE", "DISCOUNT",
        "V_STATUS", "PRICE", "TAX_RATE", "TAX", "TOTAL", "FG_BILL", "STK_POST"},
       size.documents * kLinesPerDocument,
       [size](int n) {
         return std::vector<Cell>{SaleNumber(n / kLinesPerDocument + 1), ItemOf(size, n),
                                  std::string("Title"), 1.0, std::string("pc"), 107.0, 0.0,
                                  std::string("1"), 107.0, 7.0, 7.0, 107.0, int64_t{0}, 1.0};
       }},
  };
}

// The settings only the window's database needs: a VAT shop, heads ORDR
// and SALE, breaks at 1, 3, 50, 100 and 500 pieces, one sales person.
std::vector<TableFill> SettingFills() {
  return {
      {"veltosys", {"OF_NAME", "TYPE_VAT", "LINE5", "VIEW1"}, 1,
       [](int) {
         return std::vector<Cell>{std::string("Shelf"), std::string("1"), std::string("1"),
                                  std::string("0")};
       }},
      {"rent_sys", {"PREFIX1", "PREFIX2", "PREFIX3", "PREFIX4"}, 1,
       [](int) {
         return std::vector<Cell>{std::string("RENT"), std::string("RETN"), std::string("ORDR"),
                                  std::string("SALE")};
       }},
      {"scale", {"AUTO", "SCALE1", "SCALE2", "SCALE3", "SCALE4", "SCALE5"}, 1,
       [](int) { return std::vector<Cell>{std::string("1"), 1.0, 3.0, 50.0, 100.0, 500.0}; }},
      {"sale", {"SALE_NO", "SALE_NAME"}, 1,
       [](int) { return std::vector<Cell>{std::string("S01"), std::string("Somchai")}; }},
  };
}

const std::vector<const char*> kPeerTables = {"product", "customer", "invoice",
                                              "invoice1", "order1",  "v_rent"};

// A run's new document: its customer and the items of its lines.
struct NewDocument {
  std::string customer;
  std::vector<std::string> items;
};

NewDocument DocumentOf(const Shop& size, int run) {
  NewDocument document{CustomerOf(size, run), {}};
  for (int k = 0; k < kLinesPerDocument; ++k) {
    document.items.push_back(ItemOf(size, run * kLinesPerDocument + k));
  }
  return document;
}

// The sale window on the engine, driven through its controls.
class SaleWindow {
 public:
  explicit SaleWindow(plat::ui::MainFrame& frame) {
    app::trade_mode = 1;
    window_ = new app::Tmobile([] { return plat::EncodeDate(2024, 3, 15); });
    frame.ShowChild(window_);
    window_->Activate();
    boxes_ = dialogs_.Boxes().size();  // a missing business.jpg is told once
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
  app::Tmobile* window_ = nullptr;
  size_t boxes_ = 0;
};

// The statements the window runs for each action, on SQLite.
class PeerSale {
 public:
  explicit PeerSale(shop::PeerSide& side) : side_(side) {}

  void Save(const std::string& customer) {
    Params params = {{"head", std::string("SALE2")}, {"customer", customer}};
    side_.Execute("BEGIN IMMEDIATE", {});
    // The highest number of the head, from the top of the column's index.
    const shop::Rows numbers = side_.Read(
        "select inv_no from invoice where inv_no between :head || '000000' and :head || '999999' "
        "order by inv_no desc limit 1",
        params, true);
    number_ = Padded("SALE2", 6, std::stoi(numbers.front().substr(5)) + 1);
    params.emplace_back("number", number_);
    side_.Execute(
        "insert into invoice (INV_NO, INV_TYPE, INV_DATE, CUST_NO, CUST_NAME, CUST_CRE, "
        "DUE_DATE, SALE_NO, SALE_NAME, TAX_RATE, TOTAL, TAX, SUM_TOTAL, FG_OK, FG_BILL, P_BILL, "
        "FP) values (:number, '2', '15/03/2567', :customer, 'Customer', 'cash', '15/03/2567', "
        "'S01', 'Somchai', 7, 0, 0, 0, 1, 0, '06703' || :customer, '1')",
        params);
    side_.Read("select * from invoice1 where inv_no = :number order by auto", params, false);
    side_.Execute("COMMIT", {});
    // The list rebuilt, the saved document found and shown.
    side_.Read("select inv_no from invoice where substr(inv_no, 1, 5) = :head order by inv_no",
               params, false);
    Show(params);
  }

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
    const Params params = {{"code", item}, {"number", number_}, {"customer", customer}};
    side_.Read("select * from product where pro_no = :code", params, false);
    side_.Read("select Pro_Total from product where pro_No = :code", params, false);
    side_.Read("select Pro_No, Pro_Qty, Stk_Post from order1 where pro_No = :code and stk_post = 2",
               params, false);
    side_.Read(
        "select Pro_No, Pro_Qty, Stk_Post from invoice1 where pro_No = :code and stk_post = 1",
        params, false);
    side_.Read(
        "select V_Code, Qty, Stk_Post, Stk_Ret from v_rent where V_Code = :code and stk_post = 1",
        params, false);
    side_.Execute("BEGIN IMMEDIATE", {});
    side_.Execute(
        "insert into invoice1 (INV_NO, PRO_NO, PRO_NAME, ATTRIB, ATTRIB2, PRO_QTY, PRO_UNIT, "
        "UNIT_PRICE, EARN, WARN_DATE, DISCOUNT, V_STATUS, PRICE, S_PRICE, FG_BILL, P_BILL, "
        "TAX_RATE, TAX, TOTAL, CUT_STOCK, STK_POST) values (:number, :code, 'Title', '', '', 3, "
        "'pc', 53.5, 0, '15/03/2567', 0, '1', 160.5, 0, 0, '', 7, 10.5, 160.5, '1', 1)",
        params);
    side_.Read("select * from invoice1 where inv_no = :number order by auto", params, false);
    side_.Execute(
        "update invoice set total = 150, discount = 0, tax = 10.5, sum_total = 160.5 "
        "where inv_no = :number",
        params);
    side_.Execute("COMMIT", {});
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
  std::string number_;
};

void Register(const Shop& size, int runs, SaleWindow& window, PeerSale& peer) {
  benchmark::RegisterBenchmark("engine/new document", [&size, &window](benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
      const NewDocument document = DocumentOf(size, run++);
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
  benchmark::RegisterBenchmark("sqlite/new document", [&size, &peer](benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
      const NewDocument document = DocumentOf(size, run++);
      double seconds = Timed("save sqlite", [&] { peer.Save(document.customer); });
      for (const std::string& item : document.items) {
        seconds += Timed("line sqlite", [&] { peer.AddLine(document.customer, item); });
      }
      seconds += Timed("change sqlite", [&] { peer.SaveChange(document.customer); });
      state.SetIterationTime(seconds);
    }
  })->Iterations(runs)->UseManualTime();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  const Shop size{EnvOr("RZ_TRADE_DOCUMENTS", 2000)};
  const int runs = EnvOr("RZ_TRADE_RUNS", 20);
  QTemporaryDir folder;
  if (!folder.isValid()) return 1;
  const std::string path = folder.path().toStdString();
  {
    app::user_level = 1;
    const auto peer_side =
        window_bench::LoadShop(path, CommonFills(size), SettingFills(), kPeerTables);
    plat::ui::MainFrame frame;
    window_bench::ShowFrame(frame);
    SaleWindow window(frame);
    PeerSale peer(*peer_side);
    Register(size, runs, window, peer);
    benchmark::RunSpecifiedBenchmarks();
  }
  const std::string title = "the sale window at " + std::to_string(size.documents) +
                            " documents, " + std::to_string(size.items()) + " items";
  window_bench::PrintTable(title, {{"save", "save a new document"},
                                   {"line", "add a line (lookup, price, stock, save)"},
                                   {"change", "save a changed header"}});
  return 0;
}
