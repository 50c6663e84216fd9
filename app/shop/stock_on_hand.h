#pragma once

// Stock on hand of an item. No running figure is stored: it is always
//   PRO_TOTAL + intake - sold - out
// where intake sums order1.PRO_QTY of the item's lines with STK_POST 2,
// sold sums invoice1.PRO_QTY of its lines with STK_POST 1 and out sums
// v_rent.QTY of its rental lines with STK_POST 1 (not yet returned). Free-text
// trade lines (STK_POST 0) and returned rental lines never count. Every
// window that shows or tests stock, the rental counter's test included,
// takes the figure from here.

#include <string>
#include <unordered_map>

#include "app/shop/database/table_write_lock.h"

namespace app {

struct ItemStock {
  double pro_total = 0;  // product.PRO_TOTAL; 0 for an unknown item
  double intake = 0;
  double sold = 0;
  double out = 0;

  // Before the items out on rent are taken off ("จำนวนทั้งหมดที่มี").
  double BeforeRental() const { return pro_total + intake - sold; }
  // The stock on hand ("จำนวนคงเหลือหลังเช่า").
  double OnHand() const { return BeforeRental() - out; }
  // Whether a line of `quantity` may be rented or sold from the stock.
  bool Covers(double quantity) const { return OnHand() >= quantity; }
};

// The stock lock: every write that may take pieces out of the stock (a
// rental line, a sale line, an intake line changed) tests the stock and
// writes while its connection holds this lock, so that of two counters, in
// one or several copies of the program, taking the last piece exactly one
// gets it. It is product's write lock, held for a read and a write, taken
// before any other lock of the write (table_write_lock.h); the register's
// own edits of items wait for it only at their post.
class StockLock : public TableWriteLock {
 public:
  StockLock(rz::TRZDatabase& database, const LockPatience& patience)
      : TableWriteLock(database, "product", patience) {}
};

// Reads the item's figures through the database component of `alias`
// (connecting it when needed), whose statements for them it keeps prepared
// while it is open. A sum over no rows is 0. Errors of the engine (a
// missing table or column, a lock) pass to the caller.
ItemStock StockOfItem(const std::string& alias, const std::string& pro_no);

// The intake, sold and out sums of the items of a list, matched by code
// without regard to letter case: every item's at once from the grouped sums
// of the three tables (Read, for a list of many items), or one item's at a
// time as the list comes to it (ReadItem), so that a list opens without a
// pass over the tables.
class StockSums {
 public:
  // Reads every item's sums through the database component of `alias`;
  // engine errors pass to the caller and leave the sums as they were.
  void Read(const std::string& alias);
  // Reads the item's sums, the same as StockOfItem's, unless they are
  // known; engine errors pass to the caller and add nothing.
  void ReadItem(const std::string& alias, const std::string& pro_no);
  // The figures of the item whose PRO_TOTAL is `pro_total`; sums an item
  // has no lines for are 0.
  ItemStock Of(const std::string& pro_no, double pro_total) const;

 private:
  struct Sums {
    double intake = 0;
    double sold = 0;
    double out = 0;
  };
  std::unordered_map<std::string, Sums> by_code_;
  // After Read: an item without sums has none to read.
  bool every_item_ = false;
};

}  // namespace app
