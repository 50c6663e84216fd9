// The trade-document window's header: form Tmobile.
// Adding a document, its party and sales person, the due date from the term,
// editing, saving, deleting and printing it.
#include <QRandomGenerator>

#include "app/shop/app_values.h"
#include "app/shop/database/shop_error_text.h"
#include "app/shop/document_number.h"
#include "app/shop/text/payment_term.h"
#include "app/shop/text/thai_date.h"
#include "app/trade/sale_document_print.h"
#include "app/trade/trade_document_window.h"
#include "app/trade/trade_kind.h"
#include "app/trade/trade_statement.h"
#include "app/trade/trade_window_support.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/trim.h"
#include "platform/ui/qt_text.h"
#include "ui_Tmobile.h"

namespace app {
namespace {

using plat::ui::ToCp874;
using plat::ui::ToQString;
using trade::Field;
using trade::FloatField;
using trade::kLockMessage;
using trade::kWindowAlias;
using trade::Param;
using trade::Say;
using trade::SetText;

// Takes a trade document's header from entry to storage, deletion and printing. AddClick starts a
// blank header under a temporary number, TakeParty and SalesPersonClick fill it, and SaveClick
// checks it. A new header is not stored at that point: awaiting_first_line_ marks it until
// StoreNewDocument inserts it with its first line and takes over the real number. A stored header
// is updated at once. Both ways end in AfterHeaderSaved, which reloads what is shown; if that
// fails, KeepStoredDocument puts the stored header back. edit_state_ must be normal before a
// reload, because DataMasterDataChange ignores the list during adding.
bool Ask(const char* utf8) { return plat::AskYesNo(ToCp874(QString::fromUtf8(utf8))); }

// Text that cannot be converted counts as no date instead of ending the save with an exception.
// Other exceptions pass through.
bool IsDate(const std::string& text) {
  try {
    return IsValidThaiDate(text);
  } catch (const plat::EConvertError&) {
    return false;
  }
}

}  // namespace

// The state changes first, so that list movements no longer replace the header. The boxes are
// cleared before the new header's date goes in, and the party search opens last, once the blank
// header is ready.
void Tmobile::AddClick() {
  SetEditState("add");
  awaiting_first_line_ = false;
  ui_->ComboBox3->setCurrentIndex(-1);
  SetHeaderEditable(true);
  SetButtonState(1);
  for (QLineEdit* box :
       {ui_->DBEdit2, ui_->DBEdit1, ui_->DBEdit3, ui_->DBEdit4, ui_->DBEdit6, ui_->Edit2,
        ui_->Edit3, ui_->Edit4, ui_->Edit9, ui_->Edit11, ui_->Edit12, ui_->Edit13, ui_->Edit14}) {
    box->clear();
  }
  ui_->ComboBox1->setCurrentIndex(0);
  Data_Lines.SetEnabled(false);
  for (QLabel* total :
       {ui_->Label55, ui_->Label19, ui_->Label16, static_cast<QLabel*>(ui_->Panel3)}) {
    total->clear();
  }
  // A placeholder from TEMP0 to TEMP999998. Reading lines under it clears away those of the
  // document shown before; StoreNewDocument replaces it with the real number.
  held_number_ = "TEMP" + std::to_string(QRandomGenerator::global()->bounded(999999));
  header_ = NewTradeHeader(doc_kind_, vat_mode_, ThaiDateStr(clock_()));
  SetText(ui_->DBEdit1, header_.Text("INV_DATE"));
  ShowPartySearch();
}

void Tmobile::ShowPartySearch() {
  OpenPartyList();
  ui_->Panel2->hide();
  ShowPage(ui_->fine_cust_mobile);
  // Item 1 searches by name; UsePartyClick takes item 0 as a search by code.
  ui_->RadioGroup2->SetItemIndex(1);
  ui_->Edit26->setFocus();
  ui_->Edit26->selectAll();  // the last search is replaced by what is typed
}

void Tmobile::UsePartyClick() {
  ShowPage(ui_->MainPage);
  ui_->Panel2->show();
  const bool by_code = ui_->RadioGroup2->ItemIndex() == 0;
  std::string wanted = Box(ui_->Edit26);
  // An empty search box means the row the clerk highlighted in the list.
  if (wanted.empty() && list_cust.Active() && !list_cust.IsEmpty()) {
    // The column must match the kind of search, since TakeParty compares the value with either the
    // code or the name.
    wanted = Field(list_cust, by_code ? "cust_no" : "cust_name");
  }
  TakeParty(wanted, by_code);
  if (edit_state_ == "edit") ComputeDueDate();
  ui_->ComboBox3->setFocus();
}

// Copies the typed date and sales person into header_ first, because OpenDocumentLines at the end
// rewrites the boxes from it. Both forms of the query use the same parameter name, so one binding
// serves code and name. Returns false, after telling the clerk, when no party matches.
bool Tmobile::TakeParty(const std::string& value, bool by_code) {
  // What was typed in the header so far stays.
  header_.Set("INV_DATE", Box(ui_->DBEdit1));
  header_.Set("SALE_NAME", Box(ui_->ComboBox3));
  rz::TRZQuery party;
  party.SetDatabaseName(kWindowAlias);
  trade::RunStatement(party,
                      {std::string(" Select * from ") + PartyTable(doc_kind_) + " ",
                       by_code ? " where Cust_No =:m_Cust_No " : " where Cust_Name =:m_Cust_No "},
                      {Param::Text("m_Cust_No", value)}, true);
  if (party.IsEmpty()) {
    Say("ไม่พบ รหัสลูกค้านี้..");
    // With the code emptied, SaveClick refuses the header until a party is found.
    header_.Set("CUST_NO", std::string());
    ui_->Edit2->clear();
    ui_->Edit2->setFocus();
    return false;
  }
  for (const char* column : {"CUST_NO", "CUST_NAME", "CUST_CARD", "CUST_BIRTH", "CUST_CRE"}) {
    header_.Set(column, Field(party, column));
  }
  // Kinds with VAT carry no party discount, whatever the party's record says.
  header_.Set("CUST_DISC", IsVatKind(doc_kind_) ? 0.0 : FloatField(party, "CUST_DISC"));
  header_.Set("REF_ORDER", std::string());
  // The term must be in its box before ComputeDueDate, which reads the box and not header_.
  SetText(ui_->ComboBox1, header_.Text("CUST_CRE"));
  ComputeDueDate();
  OpenDocumentLines();
  return true;
}

// An empty code opens the search page; a typed one is looked up directly, and the focus moves on
// only if it was found.
void Tmobile::PartyCodeEnter() {
  if (edit_state_ == "normal") return;
  const std::string code = Box(ui_->Edit2);
  if (code.empty()) {
    ShowPartySearch();
    return;
  }
  if (TakeParty(code, true)) ui_->ComboBox3->setFocus();
}

// Finds the person by name without regard to case and takes the number from the row list_sale
// stands on. With no staff at all, SALE_NO keeps its value.
void Tmobile::SalesPersonClick() {
  if (edit_state_ == "normal") return;
  const std::string name = Box(ui_->ComboBox3);
  header_.Set("SALE_NAME", name);
  const QString wanted = ToQString(name).toUpper();
  bool found = false;
  for (list_sale.First(); !list_sale.Eof(); list_sale.Next()) {
    if (ToQString(Field(list_sale, "sale_name")).toUpper() == wanted) {
      found = true;
      break;
    }
  }
  if (!found) list_sale.First();
  if (!list_sale.IsEmpty()) header_.Set("SALE_NO", Field(list_sale, "sale_no"));
  ComputeDueDate();
  ui_->ComboBox3->setFocus();
}

// Works from the date and term boxes, so these must be filled beforehand. It replaces a due date
// typed by hand, in the header and in the box.
void Tmobile::ComputeDueDate() {
  const std::string due = DueDateByTerm(Box(ui_->DBEdit1), Box(ui_->ComboBox1));
  header_.Set("DUE_DATE", due);
  SetText(ui_->DBEdit4, due);
}

// awaiting_first_line_ is left as it is, so a header not yet stored can be corrected and SaveClick
// still treats it as new.
void Tmobile::EditClick() {
  if (held_number_.empty()) return;
  SetButtonState(1);
  SetEditState("edit");
  SetHeaderEditable(true);
  ui_->ComboBox3->setFocus();
}

// Reading the list again throws away what was entered and shows the last document. The state must
// be normal by then, or after an add DataMasterDataChange would return at once and the temporary
// header would stay.
void Tmobile::DontSaveClick() {
  SetEditState("normal");
  SetHeaderEditable(false);
  ShowPage(ui_->MainPage);
  ui_->Panel2->show();
  SetButtonState(4);
  Data_Lines.SetEnabled(true);
  OpenDocumentList();
  // Checked after the reload, when held_number_ is that of the document now shown, or empty if
  // there is none.
  ui_->SpeedButton4->setEnabled(!held_number_.empty());
  ui_->Edit2->setFocus();
}

// The first checks stop at the first wrong box, before the page changes. The term and the party
// are then checked together, so the clerk hears of both in one go. header_ is changed after all
// checks have passed.
void Tmobile::SaveClick() {
  if (!IsDate(Box(ui_->DBEdit1))) return Say("ข้อมูล วันที่ ไม่ถูกต้อง ...");
  // A due date the clerk typed is kept; an emptied box takes the term's.
  const std::string due(plat::Trim(Box(ui_->DBEdit4)));
  if (!due.empty() && !IsDate(due)) return Say("ข้อมูล วันครบชำระ ไม่ถูกต้อง ...");
  if (Box(ui_->ComboBox1).empty()) return Say("ข้อมูล กำหนดชำระเงิน ไม่ถูกต้อง ...");
  if (Box(ui_->ComboBox3).empty()) return Say("ข้อมูล พนักงาน ไม่ถูกต้อง ...");
  ShowPage(ui_->MainPage);
  ui_->Panel2->show();
  const std::vector<std::string>& terms = PaymentTerms();
  bool complete = true;
  if (std::find(terms.begin(), terms.end(), Box(ui_->ComboBox1)) == terms.end()) {
    Say("กำหนดชำระ ไม่ถูกต้อง ไม่สามารถบันทึกได้");
    ui_->ComboBox1->setFocus();
    complete = false;
  }
  if (plat::Trim(header_.Text("CUST_NO")).empty() || plat::Trim(Box(ui_->Edit2)).empty()) {
    Say("ขาดรายละเอียดลูกค้า ไม่สามรถบันทึกได้ ");
    complete = false;
  }
  if (!complete) return;
  // Converted before the header is touched, so a conversion that throws leaves header_ unchanged.
  const double discount = plat::StrToFloat(Box(ui_->DBEdit6));
  header_.Set("SALE_NAME", Box(ui_->ComboBox3));
  header_.Set("REF_ORDER", Box(ui_->DBEdit3));
  header_.Set("INV_DATE", Box(ui_->DBEdit1));
  header_.Set("DUE_DATE", due);
  header_.Set("CUST_CRE", Box(ui_->ComboBox1));
  header_.Set("CUST_DISC", discount);
  // Covers a new header and one edited again while it waits for its first line. The second keeps
  // the first serial already asked for, so the clerk is not asked twice.
  if (edit_state_ == "add" || awaiting_first_line_) {
    if (edit_state_ == "add" && !PrepareNumbering()) return;
    awaiting_first_line_ = true;
    ShowAwaitingDocument(discount);
    return;
  }
  try {
    store_.UpdateHeader(header_, discount);
  } catch (const std::exception& error) {
    // The state is still edit and the boxes keep their text, so the clerk can try saving again.
    return plat::ShowInformation(SaveFailureText(error, kLockMessage));
  }
  // Copied because the reload in AfterHeaderSaved overwrites header_, and a failure partway would
  // leave it showing something else.
  const TradeHeader saved = header_;
  try {
    AfterHeaderSaved(held_number_, false);
  } catch (const std::exception&) {
    // The update itself has succeeded; only the display failed. The window goes back to editing
    // with the stored header.
    SetEditState("edit");
    SetButtonState(1);
    KeepStoredDocument(saved);
  }
}

// A head of four characters and the kind's digit: SALE and kind 2 give SALE2. New numbers start
// with it and the document list is filtered by it, so both must use this method.
std::string Tmobile::Head5() const {
  return (IsSaleKind(doc_kind_) ? sale_head_ : intake_head_) + KindDigit(doc_kind_);
}

// The list compares exactly five characters, so a head of three, giving SAL2, would never match
// its own documents. On false, SaveClick stops with the document still being added. The serial is
// kept in first_serial_ until the first line is stored.
bool Tmobile::PrepareNumbering() {
  const std::string head = IsSaleKind(doc_kind_) ? sale_head_ : intake_head_;
  if (head.size() != 4) {
    plat::ShowInformation(kHeadOfFourCharacters);
    return false;
  }
  try {
    first_serial_ = store_.AskFirstSerialWhenFirst(Head5());
  } catch (const std::exception& error) {
    plat::ShowInformation(SaveFailureText(error, kLockMessage));
    return false;
  }
  return true;
}

// Opens the line table for entry, as the first line is what gets the header stored. The totals are
// worked out from no lines and the typed discount.
void Tmobile::ShowAwaitingDocument(double discount) {
  SetButtonState(5);  // nothing of it is stored to print yet
  SetHeaderEditable(false);
  Data_Lines.SetEnabled(true);
  SetEditState("normal");
  ShowTotals(TotalsOfLines(doc_kind_, {}, discount));
  ui_->SpeedButton4->setEnabled(true);
  ui_->DBEdit2->setFocus();
}

// Header and first line go to the store in one call. Without a result, awaiting_first_line_ stays
// set and the line can be tried again.
void Tmobile::StoreNewDocument(const TradeLine& line, double discount) {
  const std::optional<DocumentTotals> totals =
      store_.InsertDocument(header_, Head5(), line, DocumentVatModeNow(), discount, first_serial_);
  if (!totals) return;  // not numbered: told why, nothing stored
  // Cleared before the reload, so that a failure to show the document cannot lead to it being
  // inserted a second time.
  awaiting_first_line_ = false;
  held_number_ = header_.Text("INV_NO");
  ShowTotals(*totals);
  const TradeHeader stored = header_;
  try {
    AfterHeaderSaved(held_number_, true);
  } catch (const std::exception&) {
    KeepStoredDocument(stored);
  }
}

// The failed reload may have left another document's header and number here, and later edits would
// go to that one. The clerk is told the document is saved, so that it is not entered again.
void Tmobile::KeepStoredDocument(const TradeHeader& stored) {
  header_ = stored;
  held_number_ = stored.Text("INV_NO");
  const std::string told = ToCp874(QString::fromUtf8("บันทึกใบสำคัญเลขที่ ")) + held_number_ +
                           ToCp874(QString::fromUtf8(" แล้ว แต่ยังแสดงรายการไม่ได้ ..."));
  plat::ShowInformation(told);
}

bool Tmobile::ListRowIs(const std::string& number) {
  return !q_master.IsEmpty() && Field(q_master, "inv_no") == number;
}

// The number is passed by value on purpose: callers hand in held_number_, which the reload
// overwrites. Through a reference, the checks below would compare the row with its own number.
void Tmobile::AfterHeaderSaved(std::string number, bool new_document) {
  SetButtonState(5);
  SetHeaderEditable(false);
  Data_Lines.SetEnabled(true);
  SetEditState("normal");
  ui_->DBEdit2->setFocus();
  // Reading the list costs what all the documents of the kind cost. A
  // changed header keeps its number and its row, which stays the current
  // one while the header is entered; only a new number needs the list read
  // again, and it is normally the last row, which the list shows on opening.
  if (!new_document && ListRowIs(number)) {
    DataMasterDataChange();
  } else {
    OpenDocumentList();  // shows its last row
    // Another copy of the program may have stored a higher number meanwhile. If this one got
    // SALE2000081 and the last row is SALE2000082, the row has to be looked for.
    if (!ListRowIs(number)) {
      if (q_master.Locate("inv_no", {plat::VarFromString(number)}, plat::loPartialKey)) {
        DataMasterDataChange();
      } else {
        Say("ไม่พบข้อมูล");
      }
    }
  }
  ui_->SpeedButton4->setEnabled(true);
}

// Asks twice, with the test for lines in between, so a document with lines is refused before the
// final question. The buttons return to state 4 on every way out after the first question,
// including an exception.
void Tmobile::DeleteClick() {
  if (!Ask("การลบ จะลบใบสำคัญออกจากระบบ อาจทำให้เลขใบสำคัญกระโดดไม่ต่อเนื่องได้... "
           "ยืนยันการลบหรือไม่ ? ")) {
    return;
  }
  constexpr char kHasLines[] = "มีข้อมูลรายละเอียดอยู่ ต้องลบข้อมูลออกก่อน...";
  try {
    if (store_.HasLines(held_number_)) {
      Say(kHasLines);
    } else if (!held_number_.empty() && Ask("ยืนยันการลบใบสำคัญ .. ")) {
      // A header waiting for its first line is not stored: it just goes.
      // Another copy may have added a line since the test above.
      if (awaiting_first_line_ || store_.DeleteDocument(held_number_)) {
        // For a header not yet stored, reading the list is the whole deletion:
        // DataMasterDataChange clears the waiting flag and replaces the header.
        OpenDocumentList();
      } else {
        Say(kHasLines);
      }
    }
  } catch (...) {
    SetButtonState(4);
    throw;
  }
  SetButtonState(4);
}

// Kinds with VAT give 0 without reading the box, so its text cannot fail the conversion there.
double Tmobile::DocumentDiscount() const {
  return IsVatKind(doc_kind_) ? 0 : plat::StrToFloat(Box(ui_->DBEdit6));
}

std::string Tmobile::DocumentVatModeNow() const { return DocumentVatMode(header_, vat_mode_); }

// Reads the settings again at each printing, so changes made since the window opened count, and
// vat_mode_ follows them. Kind and variant are set before the call, as they are not among its
// arguments; the number to print was left in prn_inv_no by DataMasterDataChange.
void Tmobile::PrintClick(int32_t variant) {
  rz::TRZQuery settings;
  settings.SetDatabaseName(kWindowAlias);
  trade::RunStatement(settings, {"select * from  veltosys"}, {}, true);
  const std::string line5 = Field(settings, "Line5");
  const std::string view1 = Field(settings, "View1");
  vat_mode_ = Field(settings, "Type_Vat");
  settings.Close();
  prn_kind = doc_kind_;
  prn_variant = variant;
  PrintSaleDocument(line5, view1);
}

}  // namespace app
