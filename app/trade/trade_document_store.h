#pragma once

// Reading and writing trade documents through one window's database
// component. Every write that spans rows is one transaction, so other
// copies see all of it or nothing and a failure or a kill leaves the file
// as it was: a new document's header, its first line and the stock that
// line moves; a line save or delete and the header totals it changes. A
// document's delete is one step with its test that the document has no
// lines. So a header is never stored without a line: a document exists
// from its first line on, and is left empty only by a clerk deleting its
// lines one by one. Every save first takes the write locks of the tables it
// writes (the stock lock first for a line that moves stock), giving up
// after the store's lock patience, so that it never sits in the engine's
// long waits behind another copy. A new header is numbered and inserted
// while the numbering lock is held (document_number.h), so two copies
// never share a number; INV_NO is the header table's primary key besides.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/shop/database/table_write_lock.h"
#include "app/shop/document_number.h"
#include "app/trade/trade_arithmetic.h"
#include "app/trade/trade_records.h"
#include "engine/components/database.h"

namespace app {

// A new document's held values: INV_TYPE the kind digit, FP the VAT mode
// it is created under (fixed for its life), INV_DATE `date`, FG_OK 0 and
// every other column empty or 0.
TradeHeader NewTradeHeader(int32_t kind, const std::string& vat_mode, const std::string& date);

// A line save refused because the item's stock, read under the stock lock,
// does not allow the line's quantity.
class EStockShort : public std::runtime_error {
 public:
  EStockShort() : std::runtime_error("stock short") {}
};

class TradeDocumentStore {
 public:
  // `database` is borrowed; `kind` 1 to 4 chooses the tables.
  TradeDocumentStore(rz::TRZDatabase& database, int32_t kind);

  int32_t Kind() const { return kind_; }
  // How long a save waits for another copy's locks (kInteractiveSave unless
  // set); past it the save raises with nothing written.
  void SetLockPatience(const LockPatience& patience) { patience_ = patience; }

  // The header with that number, none when there is no such document.
  std::optional<TradeHeader> ReadHeader(const std::string& inv_no);
  // The document's lines in AUTO order.
  std::vector<TradeLine> ReadLines(const std::string& inv_no);

  // Writes the line (inserted when its auto_id is 0, else updated) with
  // its PRICE, TAX and TOTAL by its own V_STATUS (a line without one, free
  // text, by the document's `vat_mode`), and the header totals of its
  // document as the sums of its lines; returns the new totals. A line of an
  // item (STK_POST not 0) is written only when the item's stock, read under
  // the stock lock, leaves RemainingStock of the line's quantity, its stored
  // quantity counted back, at 0 or above; else raises EStockShort with
  // nothing written. Raises the engine's error after rolling both back.
  DocumentTotals SaveLine(const TradeLine& line, const std::string& vat_mode,
                          double document_discount);
  // Deletes the line and rewrites the totals of document `inv_no` as
  // SaveLine does.
  DocumentTotals DeleteLine(const std::string& inv_no, int32_t auto_id, double document_discount);

  // The answer to the first-number question when no document is numbered
  // under `head5` yet (asked with nothing locked, for InsertDocument), else
  // none. Engine errors pass.
  std::optional<std::string> AskFirstSerialWhenFirst(const std::string& head5);
  // Numbers a new document under `head5` and stores, in one transaction,
  // its header (completed by CompleteHeader) and its first line, priced and
  // checked against the stock as SaveLine does, with the totals of that
  // line. `first_serial` is AskFirstSerialWhenFirst's answer; without it a
  // head that has no number asks while the save's locks are held. Returns
  // the totals, with the header completed and its number set in `header`;
  // none when numbering failed (its message was shown, nothing written).
  // Raises EStockShort or the engine's error with nothing written.
  std::optional<DocumentTotals> InsertDocument(TradeHeader& header, const std::string& head5,
                                               const TradeLine& first_line,
                                               const std::string& vat_mode,
                                               double document_discount,
                                               const std::optional<std::string>& first_serial);
  // Completes and rewrites an existing header by its INV_NO with the
  // totals of its stored lines. Raises the engine's error.
  void UpdateHeader(TradeHeader& header, double document_discount);

  bool HasLines(const std::string& inv_no);
  // Deletes the document when it has no lines, tested under the locks of
  // the delete so that no line can come in between; false, with nothing
  // deleted, when it has. Raises, with nothing deleted, when the locks
  // cannot be had or the engine fails.
  bool DeleteDocument(const std::string& inv_no);

 private:
  class SaveLocks;
  DocumentTotals RewriteTotals(const std::string& inv_no, double document_discount);
  template <typename Change>
  auto InTransaction(const Change& change);
  // Whether the stored stock allows the line (read under the stock lock).
  bool StockAllows(const TradeLine& line);
  // The line with its PRICE, TAX and TOTAL by its own V_STATUS, or by the
  // document's `vat_mode` for a line without one.
  TradeLine Priced(const TradeLine& line, const std::string& vat_mode) const;
  // Inserts the line when its auto_id is 0, else updates it.
  void WriteLine(const TradeLine& line);
  void WriteHeader(const TradeHeader& header, bool insert);
  DocumentKind NumberedKind() const;

  rz::TRZDatabase* database_;
  int32_t kind_;
  LockPatience patience_ = kInteractiveSave;
};

}  // namespace app
