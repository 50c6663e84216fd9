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
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/rental/rent_window.h"
#include "app/shell/app_values.h"
#include "bench/shop_bench_counter.h"
#include "bench/window_bench.h"
#include "platform/dialogs/headless_dialogs.h"
#include "platform/ui/main_frame.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/window_registry.h"

namespace {

using shop::Cell;
using shop::Day;
using shop::Padded;
using shop::Params;
using shop::TableFill;
using window_bench::EnvOr;
using window_bench::Timed;

namespace driver = plat::ui::driver;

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
       {"V_BILL", "V_MEDIA", "R_BILL", "V_CODE", "V_NAME", "M_CODE", "D_BORROW", "D_LIMIT",
        "D_RETURN", "QTY", "P_PER_U", "PRICE", "M_DISPER", "TOTAL", "TAX", "GRAND_TOTAL", "EARN",
        "FINE_C", "STK_POST", "F_END"},
       size.lines,
       [size](int n) {
         const int document = n / 10;
         const int day = static_cast<int>(int64_t{document} * 365 / size.documents());
         const int item = ItemOf(size, n);
         const double price = 20 + item % 5 * 5;
         const bool out = document >= size.first_out();
         return std::vector<Cell>{Bill("RENT2", document + 1),
                                  std::string("5"),
                                  out ? Cell{std::string()} : Cell{Bill("RETN2", document + 1)},
                                  ItemCode(item),
                                  shop::ItemName(item),
                                  MemberCode(MemberOf(size, document)),
                                  Day{day},
                                  Day{day + 3},
                                  out ? Cell{} : Cell{Day{day + 2}},
                                  1.0,
                                  price,
                                  price,
                                  0.0,
                                  price,
                                  price - price / 1.07,
                                  price / 1.07,
                                  double(item % 2 * 50),
                                  5.0,
                                  out ? 1.0 : 0.0,
                                  std::string(out ? "1" : "2")};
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

// What one visit of each kind does, whichever side runs it.
struct RentVisit {
  std::string member;
  std::vector<std::string> items;
};
struct ReturnVisit {
  std::string member;
  std::string item;
  int64_t line_id;  // the line's AUTO, for the peer
};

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

// The counter window on the engine, keys sent as a clerk types them.
class Counter {
 public:
  explicit Counter(plat::ui::MainFrame& frame) {
    app::OpenRentalCounter(frame);
    window_ = dynamic_cast<app::TRent*>(plat::ui::Windows().Find("TRent"));
    window_->Activate();
    window_->SetClock([] { return shop::DateOf(kToday); });
    window_->SetSlipSink([](const std::string&, bool) {});
    member_ = &driver::Find<QLineEdit>(*window_, "Edit1");
    item_ = &driver::Find<QLineEdit>(*window_, "Edit2");
    modes_ = driver::Find<plat::ui::RadioGroup>(*window_, "RadioGroup1").findChildren<QRadioButton*>();
  }

  void Mode(int index) { driver::Click(*modes_[index]); }
  void Enter(QLineEdit& field, const std::string& code) {
    driver::Type(field, QString::fromStdString(code));
    driver::PressKey(field, Qt::Key_Return);
  }
  void Lookup(const std::string& member) { Enter(*member_, member); }
  void Scan(const std::string& item) { Enter(*item_, item); }
  void Finish() { driver::PressKey(*item_, Qt::Key_Plus); }
  void SaveReturn() { driver::Click(driver::Find<QWidget>(*window_, "Button_ReturnSave")); }
  // A box other than the print question means the action failed.
  std::string Unexpected(size_t from) const {
    for (size_t i = from; i < dialogs_.Boxes().size(); ++i) {
      const std::string& text = dialogs_.Boxes()[i].text;
      if (text.find("\xbe\xd4\xc1\xbe\xec") == std::string::npos) return text;  // "พิมพ์"
    }
    return {};
  }
  size_t Boxes() const { return dialogs_.Boxes().size(); }

 private:
  plat::HeadlessDialogs dialogs_;  // no answer queued: every question is No
  app::TRent* window_ = nullptr;
  QLineEdit* member_ = nullptr;
  QLineEdit* item_ = nullptr;
  QList<QRadioButton*> modes_;
};

// The statements the window runs for each action, on SQLite.
class PeerCounter {
 public:
  explicit PeerCounter(shop::PeerSide& side) : side_(side) {}

  void Lookup(const std::string& member) {
    const Params params = {{"member", member}, {"grade", std::string("A")}};
    side_.Read("select * from customer_rent where cust_no = :member", params, false);
    side_.Read("select grade, other_unit, disc_per from grade where grade = :grade", params,
               false);
    for (int i = 0; i < 2; ++i) {  // the lines listed, then their totals
      side_.Read("select * from v_rent where f_end = '1' and m_code = :member", params, false);
    }
  }

  void Rent(const std::string& member, const std::string& item, bool first) {
    Params params = {{"member", member}, {"code", item}, {"grade", std::string("A")}};
    side_.Read("select m_code, v_code from v_rent where m_code = :member and v_code = :code",
               params, false);
    side_.Read("select * from product where pro_no = :code", params, false);
    side_.Execute("BEGIN IMMEDIATE", {});
    if (first) bill_ = Next(Last("v_bill", "RENT2"));
    params.emplace_back("bill", bill_);
    params.emplace_back("day", kToday);
    params.emplace_back("limit", Day{kToday.offset + 3});
    side_.Read("select cust_group from customer_rent where cust_no = :member", params, false);
    side_.Read("select other_unit from grade where grade = :grade", params, false);
    side_.Read("select qty from v_rent where stk_post = 1 and v_code = :code and m_code = :member",
               params, false);
    Stock(params);
    side_.Execute(
        "insert into v_rent (V_BILL, V_MEDIA, R_BILL, S_BILL, V_CODE, V_NAME, M_CODE, D_BORROW, "
        "D_LIMIT, QTY, P_PER_U, PRICE, M_DISPER, M_DISBATH, M_F_VAT, TAX_RATE, FINE_C, FINE_R, "
        "FINE_BATH, EARN, TOTAL, TAX, GRAND_TOTAL, STK_POST, STK_RET, F_END, F_OK) values "
        "(:bill, '5', NULL, NULL, :code, 'Title', :member, :day, :limit, 1, 18, 18, 10, 0, '1', "
        "7, 5, 0, 0, 50, 18, 1.1776, 16.8224, 1, 0, '1', '1')",
        params);
    side_.Execute("COMMIT", {});
    for (int i = 0; i < 2; ++i) {  // the slip's lines listed, then their totals
      side_.Read("select * from v_rent where v_bill = :bill", params, false);
    }
  }

  void Return(const ReturnVisit& visit) {
    side_.Execute("BEGIN IMMEDIATE", {});
    const std::string bill = Next(Last("r_bill", "RETN2"));
    const Params params = {{"bill", bill},           {"day", kToday},
                           {"id", visit.line_id},    {"member", visit.member}};
    side_.Execute(
        "update v_rent set R_BILL = :bill, D_RETURN = :day, FINE_C = 5, FINE_R = 2, "
        "FINE_BATH = 10, F_END = '3', STK_POST = 0 where AUTO = :id and STK_POST = 1",
        params);
    side_.Execute("COMMIT", {});
    side_.Read("select * from v_rent where f_end = '1' and m_code = :member order by AUTO", params,
               false);
    for (int i = 0; i < 2; ++i) {  // the slip's totals, then its grid
      side_.Read("select * from v_rent where r_bill = :bill", params, false);
    }
  }

 private:
  // The highest number of the head, from the top of the column's index as
  // the counter reads it.
  std::string Last(const char* column, const char* head) {
    const std::string name(column);
    const shop::Rows rows =
        side_.Read("select " + name + " from v_rent where " + name + " between :head || '000000' " +
                       "and :head || '999999' order by " + name + " desc limit 1",
                   {{"head", std::string(head)}}, true);
    return rows.empty() ? std::string(head) + "000000" : rows.front();
  }
  static std::string Next(const std::string& last) {
    return Padded(last.substr(0, 5).c_str(), 6, std::stoi(last.substr(5)) + 1);
  }
  void Stock(const Params& params) {
    side_.Read("select Pro_Total from product where pro_No = :code", params, false);
    side_.Read("select Pro_No, Pro_Qty, Stk_Post from order1 where pro_No = :code and stk_post = 2",
               params, false);
    side_.Read(
        "select Pro_No, Pro_Qty, Stk_Post from invoice1 where pro_No = :code and stk_post = 1",
        params, false);
    side_.Read(
        "select V_Code, Qty, Stk_Post, Stk_Ret from v_rent where V_Code = :code and stk_post = 1",
        params, false);
  }

  shop::PeerSide& side_;
  std::string bill_;
};

void Register(const Shop& size, int visits, Counter& counter, PeerCounter& peer) {
  benchmark::RegisterBenchmark("engine/rent visit", [&size, &counter](benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
      const RentVisit visit = RentVisitOf(size, run++);
      counter.Mode(0);
      counter.Lookup(visit.member);
      const size_t boxes = counter.Boxes();
      double seconds = 0;
      for (size_t i = 0; i < visit.items.size(); ++i) {
        seconds += Timed(i == 0 ? "rent first engine" : "rent engine",
                         [&] { counter.Scan(visit.items[i]); });
      }
      seconds += Timed("finish engine", [&] { counter.Finish(); });
      if (const std::string text = counter.Unexpected(boxes); !text.empty()) {
        state.SkipWithError(("the counter said: " + text).c_str());
      }
      state.SetIterationTime(seconds);
    }
  })->Iterations(visits)->UseManualTime();
  benchmark::RegisterBenchmark("sqlite/rent visit", [&size, &peer](benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
      const RentVisit visit = RentVisitOf(size, run++);
      double seconds = 0;
      for (size_t i = 0; i < visit.items.size(); ++i) {
        seconds += Timed(i == 0 ? "rent first sqlite" : "rent sqlite",
                         [&] { peer.Rent(visit.member, visit.items[i], i == 0); });
      }
      state.SetIterationTime(seconds);
    }
  })->Iterations(visits)->UseManualTime();
  benchmark::RegisterBenchmark("engine/return visit", [&size, &counter](benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
      const ReturnVisit visit = ReturnVisitOf(size, run++);
      counter.Mode(1);
      const size_t boxes = counter.Boxes();
      double seconds = Timed("lookup engine", [&] { counter.Lookup(visit.member); });
      seconds += Timed("return engine", [&] {
        counter.Scan(visit.item);
        counter.SaveReturn();
      });
      counter.Finish();
      if (const std::string text = counter.Unexpected(boxes); !text.empty()) {
        state.SkipWithError(("the counter said: " + text).c_str());
      }
      state.SetIterationTime(seconds);
    }
  })->Iterations(visits)->UseManualTime();
  benchmark::RegisterBenchmark("sqlite/return visit", [&size, &peer](benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
      const ReturnVisit visit = ReturnVisitOf(size, run++);
      double seconds = Timed("lookup sqlite", [&] { peer.Lookup(visit.member); });
      seconds += Timed("return sqlite", [&] { peer.Return(visit); });
      state.SetIterationTime(seconds);
    }
  })->Iterations(visits)->UseManualTime();
}

void PrintTable(const Shop& size) {
  const std::string title = "the counter at " + std::to_string(size.lines) + " lines, " +
                            std::to_string(size.items()) + " items, " +
                            std::to_string(size.members()) + " members";
  window_bench::PrintTable(title, {{"lookup", "member lookup with its lines out"},
                                   {"rent first", "scan and add a visit's first line"},
                                   {"rent", "scan and add a further line"},
                                   {"return", "return a line (numbers the return slip)"},
                                   {"finish", "finish without printing (no statement)"}});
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
    Counter counter(frame);
    PeerCounter peer(*peer_side);
    Register(size, visits, counter, peer);
    benchmark::RunSpecifiedBenchmarks();
  }
  PrintTable(size);
  return 0;
}
