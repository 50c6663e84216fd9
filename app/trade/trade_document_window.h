#pragma once

// The trade-document window: form Tmobile.
// The one window in which the shop records goods it sells and goods
// it takes into stock. It works on one document kind for its life (from
// trade_mode and the shop's TYPE_VAT), lists the documents of its kind,
// shows one at a time, creates and changes headers, adds, changes and
// deletes lines in the line panel and prints sale documents.
//
// Each document keeps the VAT mode it was created under (trade_document_store.h):
// totals, saves and printouts all compute with it, so stored and printed
// amounts agree.
//
// A new document's saved header waits in the window, under its provisional
// number, for its first line: "ตกลง" on that line numbers the document and
// stores header and line together, so that a document is never stored, nor
// left by a killed copy, without its lines. Leaving it before then (another
// document, "เ&พิ่ม", "ไ&ม่บันทึก", "&ลบ", closing) stores nothing of it.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/shop/shop_clock.h"
#include "app/trade/trade_arithmetic.h"
#include "app/trade/trade_document_store.h"
#include "app/trade/trade_records.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/data/data_source.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/child_window.h"

namespace Ui {
class Tmobile;
}

namespace plat::ui {
class MainFrame;
}

namespace app {

class Tmobile : public plat::ui::ChildWindow {
  Q_OBJECT

 public:
  // FormCreate: fixed border at the frame's top left, its database set up.
  explicit Tmobile(ShopClock clock = ShopToday, QWidget* parent = nullptr);
  ~Tmobile() override;

  int32_t DocKind() const { return doc_kind_; }
  const std::string& EditState() const { return edit_state_; }
  // The document number the window holds (provisional while adding).
  const std::string& HeldNumber() const { return held_number_; }

 protected:
  void FormActivate() override;
  void FormClose() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The current item of the line panel: what a line takes from product.
  struct Item {
    std::string pro_no, pro_name, pro_unit, f_vat, cut_stock, warn_term;
    ItemPrices prices;
    double bprice = 0;
    double tax_rate = 0;
  };

  // Opening and browsing.
  void LoadShop();
  void SetKindCaptions();
  // The print buttons, on only while a stored sale document is shown with
  // its lines.
  void SetPrintButtons();
  void OpenDocumentList();
  // Reads the sales staff into their list again, keeping the name shown: at
  // the opening and each time the list drops down, so that a person added
  // in the staff register while this window is open can be chosen.
  void ListSalesStaff();
  // The party list and the item list to choose from, read when the clerk
  // opens the page or panel that shows them, not at activation: a window
  // opened to look at a document reads neither. Each is read again every
  // time its page or panel opens (not at each key typed there), standing
  // on the row it showed, so that a party or an item added meanwhile (in
  // its register or another copy) can be chosen.
  void OpenPartyList();
  void OpenItemList();
  void DataMasterDataChange();
  // The held document's party, header and lines. Lines that cannot all be
  // read (a damaged page) show no lines and no totals, not the totals of
  // the document shown before, and leave the document unprinted.
  void OpenDocumentLines();
  void ShowDocument();
  // The held document's lines and totals as stored now: after a save that
  // was refused another copy may have changed both.
  void ShowStoredLines();
  // After a line save or delete that met lines that cannot be read: no
  // lines and no totals, where reading them again would only tell the
  // failure once more.
  void ShowNoLines();
  // The totals bar; the discount as the printouts show it (AppliedDiscount).
  void ShowTotals(const DocumentTotals& totals);
  void ShowNoTotals();
  void SetEditState(const std::string& state);
  void SetButtonState(int state);
  void SetHeaderEditable(bool editable);
  void ShowPage(QWidget* page);

  // Header entry.
  void AddClick();
  void EditClick();
  void DontSaveClick();
  void ShowPartySearch();
  void UsePartyClick();
  // False when no party has the code or name (the clerk was told).
  bool TakeParty(const std::string& value, bool by_code);
  void PartyCodeEnter();
  void SalesPersonClick();
  void ComputeDueDate();
  void SaveClick();
  // The numbering of a new document at its header's save: the head, and the
  // first serial asked now when the head has no number. False when the
  // clerk was told why none can be given.
  bool PrepareNumbering();
  std::string Head5() const;
  // Browsing the saved header that waits for its first line.
  void ShowAwaitingDocument(double discount);
  // Numbers and stores the waiting document with its first line, then
  // shows it from the list. Raises as InsertDocument does.
  void StoreNewDocument(const TradeLine& line, double discount);
  void DeleteClick();
  // Back to browsing with the saved document shown and selected in the list.
  // `number` is a copy: reading the list moves the held number to its row.
  void AfterHeaderSaved(std::string number, bool new_document);
  // The document `stored` is saved but could not be shown again: the window
  // keeps it (reading the list may have moved to another) and tells the
  // clerk its number.
  void KeepStoredDocument(const TradeHeader& stored);
  // Whether the list's current row is the document `number`.
  bool ListRowIs(const std::string& number);

  // Lines.
  void AddLineClick();
  void EditLineClick();
  void DeleteLineClick();
  void OpenLinePanel(bool adding);
  void CloseLinePanel();
  void CodeEnter();
  void CodeKeyPress();
  void ItemListChoose();
  bool FindItem(const std::string& value, bool by_code);
  void FillLineFromProduct();
  // Reads the current item's stock on hand and shows it; the box stays
  // empty, and no figure is kept, when it cannot be read (the error passes).
  void ShowItemStock();
  void QuantityChanged();
  void LineOkClick();
  // Whether the quantity, stock, discount and price boxes hold numbers; the
  // first that does not is named to the clerk (CheckNumberBox).
  bool LineBoxesAreNumbers();
  // Whether a line being added names an item the panel has taken, or none
  // (free text). An item typed without Enter is taken now for the clerk to
  // confirm; an unknown one is refused (SayItemNotFound).
  bool ItemBoxFound();
  void SayItemNotFound();
  TradeLine HeldLineFromPanel();

  // Hands the shown document to the layout the shop chose (prn_kind,
  // prn_variant; prn_inv_no follows the shown document).
  void PrintClick(int32_t variant);

  double DocumentDiscount() const;
  std::string DocumentVatModeNow() const;
  std::string Box(const QWidget* box) const;

  std::unique_ptr<Ui::Tmobile> ui_;
  ShopClock clock_;
  rz::TRZDatabase Database1;
  rz::TRZQuery q_master;
  rz::TRZQuery Table4;
  rz::TRZQuery list_cust;
  rz::TRZQuery list_sale;
  rz::TRZQuery list_part;
  plat::TDataSource Data_Master;
  plat::TDataSource Data_Lines;
  plat::TDataSource Data_Cust;
  plat::TDataSource Data_Part;
  TradeDocumentStore store_;

  int32_t doc_kind_ = 0;
  std::string edit_state_ = "normal";
  std::string vat_mode_;  // the shop's TYPE_VAT
  std::string shop_caption_;
  std::string sale_head_;
  std::string intake_head_;
  PriceBreaks breaks_;
  TradeHeader header_;
  std::string held_number_;
  std::string shown_number_;  // the list row last loaded
  // The held document is a saved header waiting for its first line.
  bool awaiting_first_line_ = false;
  // The held document's lines were read whole and are shown.
  bool lines_read_ = false;
  std::optional<std::string> first_serial_;  // asked at its header's save
  bool loading_ = false;

  std::string line_state_ = "normal";
  bool stock_item_ = false;
  TradeLine held_line_;
  // The stock on hand the panel shows; none while it could not be read.
  std::optional<double> stock_shown_;
  double previous_qty_ = 0;
  std::unique_ptr<Item> item_;
};

// Opens the trade-document window for `trade_mode` (1 sell, 3 take in);
// while one is open (trade_open) a second is refused with " ปิดรายการ.. ก่อน ".
void OpenTradeDocuments(plat::ui::MainFrame& frame, int32_t trade_mode);

}  // namespace app
