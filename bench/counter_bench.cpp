// The rental counter at a shop's size beside SQLite, in the same run: the
// window TRent driven offscreen as a clerk drives it (codes typed into its
// fields and Enter, "+" to finish, the print question answered No by the
// headless dialogs) on a shop of RZ_COUNTER_LINES rental lines (default
// 20 000; the shop's size is 1 000 000), an item for every ten lines and a
// member for every fifty, a tenth of the lines still out. Each action is
// timed as a whole, visit by visit (RZ_COUNTER_VISITS, default 20, of each
// kind): a member's lookup with the lines out, an item scanned and rented
// (the visit's first line numbers the slip), a line returned (numbering the
// return slip) and finishing a visit without printing. The peer runs the
// statements the window runs for the same action on SQLite with the same
// tables and indexes, on a file that fsyncs every commit, a writer holding
// the write lock as the counter does. The closing table gives p50, p95 and
// the slowest run of both sides (goal: p95 under 20 ms). Run by hand.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

#include "bench/counter_driver.h"
#include "bench/window_bench.h"
#include "platform/ui/main_frame.h"

namespace {

using shop::Cell;
using shop::Day;
using shop::Padded;
using shop::TableFill;
using counter_driver::RentVisit;
using counter_driver::ReturnVisit;
using window_bench::EnvOr;

struct Shop {
  int lines;
  int items() const { return std::max(10, lines / 10); }
  int members() const { return std::max(2, lines / 50); }
  int documents() const { return (lines + 9) / 10; }
  // Lines name only the first nine tenths of the items; the visits rent
  // the rest, so no member has had them before.
  int rented_items() const { return items() * 9 / 10; }
  // Documents from this one on are still out.
  int first_out() const { return documents() - std::max(1, documents() / 10); }
};

constexpr Day kToday{365};
std::string ItemCode(int n) { return Padded("B", 8, n); }
std::string MemberCode(int n) { return Padded("M", 6, n); }
std::string Bill(const char* head, int serial) { return Padded(head, 6, serial); }
int MemberOf(const Shop& size, int document) {
  return static_cast<int>(int64_t{document} * 31 % size.members());
}
int ItemOf(const Shop& size, int line) {
  return static_cast<int>(int64_t{line} * 7919 % size.rented_items());
}

// The tables both sides have.
std::vector<TableFill> CommonFills(const Shop& size) {
  return {
      {"grade", {"GRADE", "OTHER_UNIT", "DISC_PER"}, 1,
       [](int) { return std::vector<Cell>{std::string("A"), 5.0, 10.0}; }},
      {"product",
       {"PRO_NO", "PRO_NAME", "PRO_RPRICE", "EARN", "RENT_D", "FINE_C", "PRO_TOTAL"},
       size.items(),
       [](int n) {
         return std::vector<Cell>{ItemCode(n), shop::ItemName(n), double(20 + n % 5 * 5),
                                  double(n % 2 * 50), 3.0, 5.0, 10.0};
       }},
      {"customer_rent",
       {"CUST_NO", "CUST_NAME", "CUST_ADD1", "CUST_TEL", "CUST_GROUP"},
       size.members(),
       [](int n) {
         return std::vector<Cell>{MemberCode(n), "Member " + std::to_string(n),
                                  std::to_string(n) + " Sukhumvit Rd.", Padded("08", 8, n),
                                  std::string("A")};
       }},
      {"v_rent",
       shop::kRentalLineColumns,
       size.lines,
       [size](int n) {
         const int document = n / 10;
         const int item = ItemOf(size, n);
         return shop::RentalLineCells(
             {.bill = Bill("RENT2", document + 1),
              .return_bill = Bill("RETN2", document + 1),
              .item_code = ItemCode(item),
              .item = item,
              .member = MemberCode(MemberOf(size, document)),
              .day = static_cast<int>(int64_t{document} * 365 / size.documents()),
              .out = document >= size.first_out()});
       }},
  };
}

// The settings only the counter's database needs: a VAT shop numbering
// RENT2 and RETN2, no cash drawer, slips printed at once.
std::vector<TableFill> SettingFills() {
  return {{"veltosys", {"OF_NAME", "TYPE_VAT"}, 1,
           [](int) { return std::vector<Cell>{std::string("Shelf"), std::string("1")}; }},
          {"rent_sys",
           {"PREFIX1", "PREFIX2", "BUSINESS", "VIEW1", "LINE3", "LINE4", "CASH_DRAWER", "COM_PORT"},
           1, [](int) {
             return std::vector<Cell>{std::string("RENT"), std::string("RETN"), std::string("1"),
                                      std::string("1"), std::string("0"), std::string("0"),
                                      std::string("0"), std::string("1")};
           }}};
}

const std::vector<const char*> kPeerTables = {"grade",    "product", "customer_rent",
                                              "v_rent",   "order1",  "invoice1"};

RentVisit RentVisitOf(const Shop& size, int run) {
  RentVisit visit{MemberCode(static_cast<int>(int64_t{run} * 7919 % size.members())), {}};
  const int fresh = size.items() - size.rented_items();
  for (int k = 0; k < 3; ++k) visit.items.push_back(ItemCode(size.rented_items() + (run * 3 + k) % fresh));
  return visit;
}

ReturnVisit ReturnVisitOf(const Shop& size, int run) {
  const int document = size.documents() - 1 - run % (size.documents() - size.first_out());
  const int line = document * 10;
  return {MemberCode(MemberOf(size, document)), ItemCode(ItemOf(size, line)), int64_t{line} + 1};
}

void PrintTable(const Shop& size) {
  const std::string title = "the counter at " + std::to_string(size.lines) + " lines, " +
                            std::to_string(size.items()) + " items, " +
                            std::to_string(size.members()) + " members";
  window_bench::PrintTable(title, counter_driver::kCounterRows);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  const Shop size{EnvOr("RZ_COUNTER_LINES", 20000)};
  const int visits = EnvOr("RZ_COUNTER_VISITS", 20);
  QTemporaryDir folder;
  if (!folder.isValid()) return 1;
  const std::string path = folder.path().toStdString();
  {
    const auto peer_side =
        window_bench::LoadShop(path, CommonFills(size), SettingFills(), kPeerTables);
    plat::ui::MainFrame frame;
    window_bench::ShowFrame(frame);
    counter_driver::Counter counter(frame, kToday);
    counter_driver::PeerCounter peer(*peer_side, kToday);
    counter_driver::RegisterVisits(
        visits,
        {[size](int run) { return RentVisitOf(size, run); },
         [size](int run) { return ReturnVisitOf(size, run); }},
        counter, peer);
    benchmark::RunSpecifiedBenchmarks();
  }
  PrintTable(size);
  return 0;
}
