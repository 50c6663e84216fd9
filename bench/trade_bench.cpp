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
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

#include "app/shop/app_values.h"
#include "bench/sale_driver.h"
#include "bench/window_bench.h"
#include "platform/ui/main_frame.h"

namespace {

using shop::Cell;
using shop::Padded;
using shop::TableFill;
using sale_driver::NewDocument;
using window_bench::EnvOr;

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

NewDocument DocumentOf(const Shop& size, int run) {
  NewDocument document{CustomerOf(size, run), {}};
  for (int k = 0; k < kLinesPerDocument; ++k) {
    document.items.push_back(ItemOf(size, run * kLinesPerDocument + k));
  }
  return document;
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
    sale_driver::SaleWindow window(frame);
    sale_driver::PeerSale peer(*peer_side);
    sale_driver::RegisterDocuments(
        runs, [size](int run) { return DocumentOf(size, run); }, window, peer);
    benchmark::RunSpecifiedBenchmarks();
  }
  const std::string title = "the sale window at " + std::to_string(size.documents) +
                            " documents, " + std::to_string(size.items()) + " items";
  window_bench::PrintTable(title, sale_driver::kSaleRows);
  return 0;
}
