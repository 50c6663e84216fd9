#pragma once

// The rental counter driven as a clerk drives it (codes typed into its
// fields and Enter, "+" to finish, the print question answered No by the
// headless dialogs) beside the statements the window runs for the same
// action on SQLite, and the timed visits both run: a member's lookup with
// the lines out, items scanned and rented (the visit's first line numbers
// the slip), a line returned (numbering the return slip) and finishing a
// visit without printing. Runs are kept by action and side for the closing
// table. Benchmark-only.

#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QRadioButton>
#include <functional>
#include <string>
#include <vector>

#include "app/counter/counter_window.h"
#include "bench/shop_bench_data.h"
#include "bench/shop_bench_sides.h"
#include "bench/window_bench.h"
#include "platform/dialogs/headless_dialogs.h"
#include "platform/ui/main_frame.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/window_registry.h"

namespace counter_driver {

namespace driver = plat::ui::driver;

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

// The counter window on the engine at `today`, keys sent as a clerk types
// them.
class Counter {
 public:
  Counter(plat::ui::MainFrame& frame, shop::Day today) {
    app::OpenRentalCounter(frame);
    window_ = dynamic_cast<app::TRent*>(plat::ui::Windows().Find("TRent"));
    window_->Activate();
    window_->SetClock([today] { return shop::DateOf(today); });
    window_->SetSlipSink([](const std::string&, bool) {});
    member_ = &driver::Find<QLineEdit>(*window_, "Edit1");
    item_ = &driver::Find<QLineEdit>(*window_, "Edit2");
    modes_ =
        driver::Find<plat::ui::RadioGroup>(*window_, "RadioGroup1").findChildren<QRadioButton*>();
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

// The statements the window runs for each action, on SQLite, at `today`
// with the slip heads of a VAT shop numbering RENT2 and RETN2.
class PeerCounter {
 public:
  PeerCounter(shop::PeerSide& side, shop::Day today) : side_(side), today_(today) {}

  void Lookup(const std::string& member) {
    const shop::Params params = {{"member", member}, {"grade", std::string("A")}};
    side_.Read("select * from customer_rent where cust_no = :member", params, false);
    side_.Read("select grade, other_unit, disc_per from grade where grade = :grade", params,
               false);
    for (int i = 0; i < 2; ++i) {  // the lines listed, then their totals
      side_.Read("select * from v_rent where f_end = '1' and m_code = :member", params, false);
    }
  }

  void Rent(const std::string& member, const std::string& item, bool first) {
    shop::Params params = {{"member", member}, {"code", item}, {"grade", std::string("A")}};
    side_.Read("select m_code, v_code from v_rent where m_code = :member and v_code = :code",
               params, false);
    side_.Read("select * from product where pro_no = :code", params, false);
    side_.Execute("BEGIN IMMEDIATE", {});
    if (first) bill_ = Next(Last("v_bill", "RENT2"));
    params.emplace_back("bill", bill_);
    params.emplace_back("day", today_);
    params.emplace_back("limit", shop::Day{today_.offset + 3});
    side_.Read("select cust_group from customer_rent where cust_no = :member", params, false);
    side_.Read("select other_unit from grade where grade = :grade", params, false);
    side_.Read("select qty from v_rent where stk_post = 1 and v_code = :code and m_code = :member",
               params, false);
    shop::ReadStockOfItem(side_, params);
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
    const shop::Params params = {
        {"bill", bill}, {"day", today_}, {"id", visit.line_id}, {"member", visit.member}};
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
    return shop::Padded(last.substr(0, 5).c_str(), 6, std::stoi(last.substr(5)) + 1);
  }

  shop::PeerSide& side_;
  shop::Day today_;
  std::string bill_;
};

// The visits of run n, whichever shop they run on.
struct Visits {
  std::function<RentVisit(int run)> rent;
  std::function<ReturnVisit(int run)> give_back;
};

// Registers `count` rent visits and `count` return visits on each side; the
// runs go under "lookup", "rent first", "rent", "return" and "finish" with
// " engine" or " sqlite".
inline void RegisterVisits(int count, const Visits& visits, Counter& counter, PeerCounter& peer) {
  using window_bench::Timed;
  benchmark::RegisterBenchmark("engine/rent visit", [visits, &counter](benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
      const RentVisit visit = visits.rent(run++);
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
  })->Iterations(count)->UseManualTime();
  benchmark::RegisterBenchmark("sqlite/rent visit", [visits, &peer](benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
      const RentVisit visit = visits.rent(run++);
      double seconds = 0;
      for (size_t i = 0; i < visit.items.size(); ++i) {
        seconds += Timed(i == 0 ? "rent first sqlite" : "rent sqlite",
                         [&] { peer.Rent(visit.member, visit.items[i], i == 0); });
      }
      state.SetIterationTime(seconds);
    }
  })->Iterations(count)->UseManualTime();
  benchmark::RegisterBenchmark("engine/return visit", [visits, &counter](benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
      const ReturnVisit visit = visits.give_back(run++);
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
  })->Iterations(count)->UseManualTime();
  benchmark::RegisterBenchmark("sqlite/return visit", [visits, &peer](benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
      const ReturnVisit visit = visits.give_back(run++);
      double seconds = Timed("lookup sqlite", [&] { peer.Lookup(visit.member); });
      seconds += Timed("return sqlite", [&] { peer.Return(visit); });
      state.SetIterationTime(seconds);
    }
  })->Iterations(count)->UseManualTime();
}

// The closing table's rows of the counter's actions.
inline const std::vector<window_bench::Row> kCounterRows = {
    {"lookup", "member lookup with its lines out"},
    {"rent first", "scan and add a visit's first line"},
    {"rent", "scan and add a further line"},
    {"return", "return a line (numbers the return slip)"},
    {"finish", "finish without printing (no statement)"}};

}  // namespace counter_driver
