#pragma once

// The item list with stock on hand: form Tfind_product_code.
// The item list with stock on hand: a read-only list of items with their
// stock before and after the items out on rent (stock_on_hand.h), searched
// by name, code or group, and printed as a list.

#include <exception>
#include <memory>

#include "app/shop/stock_on_hand.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/data/data_source.h"
#include "platform/data/numeric_fields.h"
#include "platform/data/string_fields.h"
#include "platform/report/report.h"
#include "platform/ui/child_window.h"
#include "platform/ui/main_frame.h"

namespace Ui {
class Tfind_product_code;
}  // namespace Ui

namespace app {

// The window opens without reading any stock. Each search and each
// printout reads the stock as stored then, where other copies may have
// rented, sold or taken in items since: an item's sums are read the first
// time the list fetches its row (a printout of a long list reads every
// item's at once) and kept until the next search or printout. Once a sum
// cannot be read (a damaged table), the window
// shows no list and no figures and says so at every search and "พิมพ์";
// items that cannot be read, met by paging on or by the preview, close the
// list the same way. A sum kept from being read by another copy's lock
// closes the list with the lock's message only: the next search reads
// again.
// The list stays empty until the first search, and "พิมพ์" stays disabled
// until a search choice is changed.
class Tfind_product_code : public plat::ui::ChildWindow {
 public:
  Tfind_product_code();
  ~Tfind_product_code() override;

  // The list, with the calculated fields m_pro_total (before the items out
  // on rent) and total_after_rent (the stock on hand).
  rz::TRZQuery& Query1() { return query1_; }
  // Runs the search of the chosen "ค้นหาโดย" and "จัด เรียงโดย" with the
  // search text. Engine errors, and stock that could not be read, pass to
  // the caller and leave the list closed.
  void Search();
  // The printout QuickRep1 of the list's rows as they stand.
  std::unique_ptr<plat::report::TQuickRep> MakeQuickRep1();

 protected:
  void FormActivate() override;

 private:
  // A new "ค้นหาโดย" choice: its label, "พิมพ์" enabled, the search run.
  void ChooseSearchBy();
  // A click copies the row's name (name column), group (group column) or
  // code (any other) into the search text.
  void CopyCellToSearchText();
  // The stock columns of the row being fetched.
  void CalcStock();
  // Once a sum could not be read: the list closed and the error thrown
  // (unread_figures.h), or another copy's lock as it was met.
  void CheckStockRead();
  // Every item's sums read at once for a long list's printout; a sum that
  // cannot be read closes the list, and with it the preview.
  void ReadEveryItemsStock();
  void Preview();

  std::unique_ptr<Ui::Tfind_product_code> form_;
  rz::TRZDatabase database_;
  rz::TRZQuery query1_;
  plat::TStringField pro_no_{nullptr};
  plat::TStringField pro_name_{nullptr};
  plat::TStringField pro_unit_{nullptr};
  plat::TStringField pro_group_{nullptr};
  plat::TFloatField pro_bprice_{nullptr};
  plat::TFloatField pro_sprice_{nullptr};
  plat::TFloatField pro_total_{nullptr};
  plat::TFloatField m_pro_total_{nullptr};
  plat::TFloatField total_after_rent_{nullptr};
  plat::TDataSource source_;
  StockSums sums_;
  // The first failure to read a sum; nullptr while every read succeeded
  // and once a lock that kept one from being read has been told.
  std::exception_ptr unread_;
  std::unique_ptr<plat::report::TQuickRep> quick_rep1_;
};

// Opens a new item list window in the frame.
void OpenItemList(plat::ui::MainFrame& frame);

}  // namespace app
