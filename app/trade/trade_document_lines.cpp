// The trade-document window's line panel: form Tmobile.
// Item lookup, quantity-break prices, the stock test, and line save and
// delete with the totals.

#include <QComboBox>

#include "app/shop/app_values.h"
#include "app/shop/number_box.h"
#include "app/shop/database/shop_error_text.h"
#include "app/shop/stock_on_hand.h"
#include "app/shop/text/payment_term.h"
#include "app/shop/text/thai_date.h"
#include "app/trade/trade_document_window.h"
#include "app/trade/trade_kind.h"
#include "app/trade/trade_statement.h"
#include "app/trade/trade_window_support.h"
#include "platform/data/variant_convert.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/trim.h"
#include "platform/ui/qt_text.h"
#include "ui_Tmobile.h"

namespace app {
namespace {

using plat::ui::ToCp874;
using plat::ui::ToQString;
using trade::kLockMessage;
using trade::kWindowAlias;
using trade::Param;
using trade::Say;

// The callers use the lamp colour for the panel's state: Shape3 is blue while adding, green while
// editing and yellow when closed; Shape4 is blue for a stock item and red for a free-text line.
void SetLamp(plat::ui::Shape* lamp, const QColor& color) { lamp->SetBrushColor(color); }

// Passing false clears the style sheet, so the box gets its ordinary look back.
void SetGrey(QWidget* box, bool grey) {
  box->setStyleSheet(grey ? "background-color: #c0c0c0; color: black;" : QString());
}

QString Number(double value) { return ToQString(plat::FloatToStr(value)); }

// One text for both refusals in LineOkClick: the window's own test and the store's later one under
// the lock.
constexpr char kStockShort[] = "จำนวนไม่พอ...";

}  // namespace

// The line starts as a new TradeLine carrying only the held number. That number may still be a
// temporary one while the header waits for its first line; LineOkClick then stores both together.
void Tmobile::AddLineClick() {
  if (held_number_.empty()) return;  // lines belong to a saved document
  line_state_ = "add";
  ui_->Panel2->setEnabled(false);
  SetLamp(ui_->Shape3, Qt::blue);
  held_line_ = TradeLine();
  held_line_.inv_no = held_number_;
  OpenLinePanel(true);
}

// The grid row only supplies the AUTO value. The line itself is read again through the store, so
// the panel starts from the stored figures.
void Tmobile::EditLineClick() {
  if (held_number_.empty() || Table4.IsEmpty()) return;
  const int32_t auto_id = static_cast<int32_t>(Table4.FieldByName("AUTO")->AsFloat());
  for (const TradeLine& line : store_.ReadLines(held_number_)) {
    if (line.auto_id == auto_id) held_line_ = line;
  }
  line_state_ = "edit";
  ui_->Panel2->setEnabled(false);
  SetLamp(ui_->Shape3, Qt::green);
  OpenLinePanel(false);
}

// Puts the panel into its opening state for both uses, then returns early for a new line. An edit
// goes on to load held_line_, and the order matters there: FillLineFromProduct overwrites price,
// quantity and name, so the stored values are put back after it.
void Tmobile::OpenLinePanel(bool adding) {
  if (adding) OpenItemList();
  ui_->Panel8->setGeometry(219, 129, ui_->Panel8->width(), adding ? 290 : 136);
  ui_->Panel8->show();
  ui_->Panel8->raise();
  ui_->Button2->setEnabled(true);
  ui_->Edit10->setText("0");
  ui_->Edit8->setEnabled(false);
  SetGrey(ui_->Edit8, true);
  ui_->Edit1->setEnabled(true);
  ui_->Edit1->setText("1");
  ui_->DBGrid3->setVisible(adding);
  ui_->DBGrid3->setEnabled(adding);
  ui_->Label34->setVisible(adding);
  ui_->Edit6->setText("0");
  const bool sale = IsSaleKind(doc_kind_);
  ui_->Label30->setText(QString::fromUtf8(sale ? "จำนวนขาย" : "จำนวนซื้อ"));
  ui_->Label32->setText(QString::fromUtf8(sale ? "ราคาขาย" : "ราคาซื้อ"));
  for (QWidget* detail :
       std::initializer_list<QWidget*>{ui_->DBEdit17, ui_->DBEdit18, ui_->Label26, ui_->Label27}) {
    detail->setVisible(sale);
  }
  ui_->RadioGroup1->SetItemIndex(0);
  ui_->Label9->setText(QString::fromUtf8("รหัสสินค้า "));
  ui_->DBEdit19->hide();
  // Nothing of the previous line may survive here: FindItem leaves item_ alone when it finds
  // nothing, and an empty stock_shown_ tells LineOkClick that the stock is still to be read.
  item_.reset();
  stock_item_ = false;
  previous_qty_ = 0;
  stock_shown_.reset();
  if (adding) {
    for (QLineEdit* box : {ui_->Edit5, ui_->MaskEdit1, ui_->DBEdit17, ui_->DBEdit18}) box->clear();
    ui_->MaskEdit1->setReadOnly(false);
    ui_->MaskEdit1->setFocus();
    return;
  }
  const TradeLine& line = held_line_;
  ui_->Edit8->setText(ToQString(line.pro_name));
  ui_->MaskEdit1->setText(ToQString(line.pro_no));
  ui_->DBEdit17->setText(ToQString(line.attrib));
  ui_->DBEdit18->setText(ToQString(line.attrib2));
  ui_->DBEdit19->setText(ToQString(line.warn_date));
  if (!line.pro_no.empty() && FindItem(line.pro_no, true)) {
    FillLineFromProduct();
  } else {
    // item_ is still empty here, so this takes the free-text branch, which clears the name and
    // unit boxes. That is why both are filled again from the line below.
    FillLineFromProduct();  // a free-text line stays one
    ui_->Edit8->setText(ToQString(line.pro_name));
    ui_->Edit7->setText(ToQString(line.pro_unit));
  }
  // An edit keeps the stored price and quantity until the user changes them.
  ui_->Edit5->setText(Number(line.pro_qty));
  // QuantityChanged reads this flag during an edit: until the clerk types in the box it leaves the
  // price alone.
  ui_->Edit5->setModified(false);
  ui_->Edit10->setText(Number(line.unit_price));
  ui_->Edit6->setText(Number(line.discount));
  ui_->MaskEdit1->setReadOnly(true);
}

void Tmobile::CloseLinePanel() {
  line_state_ = "normal";
  SetLamp(ui_->Shape3, Qt::yellow);
  ui_->Panel2->setEnabled(true);
  ui_->Panel8->hide();
  ui_->DBGrid2->setFocus();
}

// Entering the code box presumes a stock item before one is looked up. stock_item_ can therefore
// be true while item_ is empty, which is why LineOkClick and HeldLineFromPanel test both.
void Tmobile::CodeEnter() {
  if (line_state_ != "add") return;
  ui_->Edit1->show();
  ui_->Label29->show();
  stock_item_ = true;
  SetLamp(ui_->Shape4, Qt::blue);
  ui_->Label25->setText(QString::fromUtf8(" ปรับ Stock สินค้า"));
  SetGrey(ui_->Edit8, true);
  ui_->Edit8->setText(item_ ? ToQString(item_->pro_name) : QString());
  ui_->Edit5->setText("1");
  ui_->DBGrid3->setEnabled(true);
}

// Looks an item up by exact code, or by the beginning of its name, and takes the first row found.
// Without a match it returns false and leaves item_ as it was, so callers must not take a filled
// item_ as proof that the box's text was found. A match also moves the item list to that item.
bool Tmobile::FindItem(const std::string& value, bool by_code) {
  rz::TRZQuery query;
  query.SetDatabaseName(kWindowAlias);
  trade::RunStatement(query,
                      {" Select * from Product ",
                       by_code ? " where Pro_No =:m_Pro_No " : " where Pro_Name like:m_Pro_No "},
                      {Param::Text("m_Pro_No", by_code ? value : value + "%")}, true);
  if (query.IsEmpty()) return false;
  const auto text = [&](const char* column) { return query.FieldByName(column)->AsString(); };
  const auto number = [&](const char* column) {
    plat::TField* field = query.FieldByName(column);
    return field->IsNull() ? 0.0 : field->AsFloat();
  };
  item_ = std::make_unique<Item>();
  item_->pro_no = text("PRO_NO");
  item_->pro_name = text("PRO_NAME");
  item_->pro_unit = text("PRO_UNIT");
  item_->f_vat = text("F_VAT");
  item_->cut_stock = text("CUT_STOCK");
  item_->warn_term = text("WARN_TERM");
  item_->prices = {number("PRO_SPRICE"), number("PRO_SP2"), number("PRO_SP3"), number("PRO_SP4"),
                   number("PRO_SP5")};
  item_->bprice = number("PRO_BPRICE");
  item_->tax_rate = number("TAX_RATE");
  if (list_part.Active()) {
    list_part.Locate("pro_no", {plat::VarFromString(item_->pro_no)}, plat::TLocateOptions());
  }
  return true;
}

// An empty box means a free-text line: the item is dropped and the name and unit boxes open for
// typing. Otherwise the text is sought as a code or a name, as RadioGroup1 says, and the quantity
// starts again at 1.
void Tmobile::CodeKeyPress() {
  const std::string text = Box(ui_->MaskEdit1);
  if (text.empty()) {
    item_.reset();
    FillLineFromProduct();
    return;
  }
  if (!FindItem(text, ui_->RadioGroup1->ItemIndex() == 0)) return SayItemNotFound();
  ui_->Edit5->setText("1");
  FillLineFromProduct();
}

void Tmobile::ItemListChoose() {
  if (!list_part.Active() || list_part.IsEmpty()) return;
  const bool by_code = ui_->RadioGroup1->ItemIndex() == 0;
  ui_->MaskEdit1->setText(
      ToQString(list_part.FieldByName(by_code ? "pro_no" : "pro_name")->AsString()));
  // The lookup goes by code even when the box shows the name, so an item whose name begins like
  // another's cannot be taken for it.
  if (!FindItem(list_part.FieldByName("pro_no")->AsString(), true)) return;
  ui_->Edit5->setText("1");
  FillLineFromProduct();
}

// Sets the panel for the item in item_, or for a free-text line when there is none. The stock
// figures are reset first in both cases, so a figure read for an earlier item is not used for this
// one.
void Tmobile::FillLineFromProduct() {
  for (QWidget* detail :
       std::initializer_list<QWidget*>{ui_->DBEdit17, ui_->DBEdit18, ui_->Label26, ui_->Label27}) {
    detail->show();
  }
  stock_item_ = false;
  previous_qty_ = 0;
  stock_shown_.reset();
  if (item_) {
    stock_item_ = true;
    // An edited line already holds pieces, so its stored quantity goes to the stock test along
    // with the stock on hand. Editing a line of 2 gives 2 here, adding one gives 0.
    previous_qty_ = line_state_ == "edit" ? held_line_.pro_qty : 0;
    ui_->Edit1->show();
    ui_->Label29->show();
    SetLamp(ui_->Shape4, Qt::blue);
    ui_->Label25->setText(QString::fromUtf8(" ปรับ Stock สินค้า"));
    ui_->Edit8->setEnabled(false);
    SetGrey(ui_->Edit8, true);
    ui_->Edit8->setText(ToQString(item_->pro_name));
    const bool taxed = item_->tax_rate > 0;
    SetLamp(ui_->Shape5, taxed ? QColor(Qt::red) : QColor(Qt::white));
    ui_->Label52->setText(taxed ? Number(item_->tax_rate) + " %" : QString());
    ui_->Edit7->setReadOnly(true);
    ui_->Edit7->setText(ToQString(item_->pro_unit));
    // A sale starts from the first selling price and QuantityChanged may replace it with a
    // quantity-break price; an intake starts from the buying price, which the quantity does not
    // change.
    if (IsSaleKind(doc_kind_)) {
      ui_->Edit10->setText(Number(item_->prices.sprice));
    } else {
      ui_->Edit10->setText(Number(item_->bprice));
      ui_->Edit5->setText("1");
    }
    ui_->DBEdit19->setText(ToQString(item_->warn_term));
    ui_->DBEdit17->setFocus();
    ShowItemStock();
    return;
  }
  ui_->DBGrid3->setEnabled(false);
  for (QWidget* hidden :
       std::initializer_list<QWidget*>{ui_->Edit1, ui_->Label29, ui_->DBEdit19, ui_->DBEdit17,
                                       ui_->DBEdit18, ui_->Label26, ui_->Label27}) {
    hidden->hide();
  }
  ui_->Edit8->setEnabled(true);
  SetGrey(ui_->Edit8, false);
  ui_->Edit8->clear();
  ui_->Edit8->setFocus();
  ui_->Edit7->clear();
  ui_->Edit7->setReadOnly(false);
  ui_->Edit1->setText("0");
  ui_->Edit5->setText("1");
  ui_->Edit10->setText("0");
  ui_->Edit6->setText("0");
  SetLamp(ui_->Shape4, Qt::red);
  ui_->Label25->setText(QString::fromUtf8(" ไม่ปรับ Stock สินค้า"));
}

// Needs item_ to be set. Both callers come here with stock_shown_ empty, so if the read raises it
// stays empty and the box stays blank, and LineOkClick reads again.
void Tmobile::ShowItemStock() {
  ui_->Edit1->clear();
  stock_shown_ = StockOfItem(kWindowAlias, item_->pro_no).OnHand();
  ui_->Edit1->setText(Number(*stock_shown_));
}

void Tmobile::QuantityChanged() {
  if (!IsSaleKind(doc_kind_) || !item_ || Box(ui_->MaskEdit1).empty()) return;
  if (line_state_ == "edit" && !ui_->Edit5->isModified()) return;  // the stored price stays
  double quantity = 0;
  // No number: the clerk is told at Enter and at "ตกลง".
  if (!plat::TryStrToFloat(Box(ui_->Edit5), quantity)) return;
  // A quantity for which no price comes back blanks the price box instead of leaving the price of
  // the former quantity.
  const std::optional<double> price = PriceForQuantity(breaks_, item_->prices, quantity);
  ui_->Edit10->setText(price ? Number(*price) : QString());
}

// Stops at the first box that is not a number, so the clerk gets one message at a time. It has to
// pass before LineOkClick and HeldLineFromPanel convert these boxes.
bool Tmobile::LineBoxesAreNumbers() {
  for (QLineEdit* box : {ui_->Edit5, ui_->Edit1, ui_->Edit6, ui_->Edit10}) {
    if (!CheckNumberBox(*box)) return false;
  }
  return true;
}

// Tells whether the code box still agrees with the item taken. An empty box passes as a free-text
// line; a name passes when the item's name begins with it in either case, so "sug" agrees with
// "Sugar". Text found only now still returns false, so that the clerk sees the item before it is
// saved.
bool Tmobile::ItemBoxFound() {
  if (line_state_ != "add") return true;  // an edited line keeps its code
  const std::string text(plat::Trim(Box(ui_->MaskEdit1)));
  const bool by_code = ui_->RadioGroup1->ItemIndex() == 0;
  const bool taken =
      item_ && (by_code ? item_->pro_no == text
                        : ToQString(item_->pro_name).startsWith(ToQString(text), Qt::CaseInsensitive));
  if (text.empty() || taken) return true;
  // Typed without Enter: taken now, shown for the clerk to confirm.
  if (FindItem(text, by_code)) {
    ui_->Edit5->setText("1");
    FillLineFromProduct();
  } else {
    SayItemNotFound();
  }
  return false;
}

void Tmobile::SayItemNotFound() {
  plat::ShowInformation(
      ToCp874(QString::fromUtf8("ไม่พบ%1นี้... ").arg(ui_->Label9->text().trimmed())));
  ui_->MaskEdit1->setFocus();
  ui_->MaskEdit1->selectAll();
}

// Starts from held_line_ so that what the panel does not show survives, above all auto_id, by
// which the store chooses between insert and update. Price, tax and total are not worked out here;
// the store does that when it saves.
TradeLine Tmobile::HeldLineFromPanel() {
  TradeLine line = held_line_;
  if (stock_item_ && item_) {
    line.pro_no = item_->pro_no;
    line.pro_name = item_->pro_name;
    line.pro_unit = item_->pro_unit;
    line.cut_stock = item_->cut_stock;
    line.v_status = item_->f_vat;
    line.stk_post = IsSaleKind(doc_kind_) ? 1 : 2;
  } else {
    line.pro_no = Box(ui_->MaskEdit1);
    line.pro_name = Box(ui_->Edit8);
    line.pro_unit = Box(ui_->Edit7);
    line.cut_stock.clear();
    // With no VAT status of its own, the line is priced by the document's VAT mode.
    line.v_status.clear();
    // Zero marks a line that moves no stock: the store then takes no stock lock and makes no stock
    // test.
    line.stk_post = 0;
  }
  line.warn_date = PeriodEndByTerm(ThaiDateStr(clock_()), plat::Trim(Box(ui_->DBEdit19)));
  line.unit_price = plat::StrToFloat(Box(ui_->Edit10));
  line.discount = plat::StrToFloat(Box(ui_->Edit6));
  line.tax_rate = kLineTaxRate;
  line.pro_qty = plat::StrToFloat(Box(ui_->Edit5));
  line.attrib = Box(ui_->DBEdit17);
  line.attrib2 = Box(ui_->DBEdit18);
  return line;
}

// Checks the boxes, tests the stock shown, then stores the line, together with its document when
// it is the first. Only a box to correct keeps the panel open; a stock shortage or a failed save
// is told and the panel closes.
void Tmobile::LineOkClick() {
  const bool stock_line = stock_item_ && item_;
  // A line is tested against the stock it shows; one not read yet is read
  // now, and while it cannot be the line is refused with why.
  if (stock_line && !stock_shown_) ShowItemStock();
  // A refused line leaves the panel open on the box to correct.
  if (!LineBoxesAreNumbers() || !ItemBoxFound()) return;
  const double wanted = plat::StrToFloat(Box(ui_->Edit5));
  if (stock_line && RemainingStock(doc_kind_, *stock_shown_, previous_qty_, wanted) < 0) {
    Say(kStockShort);
  } else {
    const double discount = DocumentDiscount();
    // Copied before the save, because storing the document ends the wait and the refresh below
    // must know how the save began.
    const bool first_line = awaiting_first_line_;
    bool lines_unread = false;
    try {
      if (first_line) {
        StoreNewDocument(HeldLineFromPanel(), discount);
      } else {
        store_.SaveLine(HeldLineFromPanel(), DocumentVatModeNow(), discount);
      }
    } catch (const EStockShort&) {
      Say(kStockShort);  // another counter took the pieces meanwhile
    } catch (const std::exception& error) {
      plat::ShowInformation(SaveFailureText(error, kLockMessage));
      // When the figures themselves could not be read, reading the lines again would meet the same
      // trouble, so the list is emptied instead.
      lines_unread = IsUnreadFigures(error);
    }
    // A new document stored is shown from the list already; one still
    // waiting has no lines to show.
    if (lines_unread) {
      ShowNoLines();
    } else if (!first_line) {
      ShowStoredLines();
    }
    ui_->DBGrid2->SetSelectedIndex(4);
  }
  CloseLinePanel();
}

// Deletes the highlighted line after a yes; its AUTO value and the document discount are read
// before the store is called. After a failure the stored lines are still shown again, except when
// the figures cannot be read.
void Tmobile::DeleteLineClick() {
  if (held_number_.empty() || Table4.IsEmpty()) return;
  if (!plat::AskYesNo(ToCp874(QString::fromUtf8("ต้องการลบข้อมูลนี้ ?")))) return;
  const double discount = DocumentDiscount();
  const int32_t auto_id = static_cast<int32_t>(Table4.FieldByName("AUTO")->AsFloat());
  try {
    store_.DeleteLine(held_number_, auto_id, discount);
  } catch (const std::exception& error) {
    // Rolled back: the line and the totals stay.
    plat::ShowInformation(SaveFailureText(error, kLockMessage));
    if (IsUnreadFigures(error)) return ShowNoLines();
  }
  ShowStoredLines();
}

}  // namespace app
