// The trade-document window's loading and browsing: form Tmobile.
// The shop's settings read once, the list of the documents of the window's
// kind, and the header, lines and totals of the current one.
#include "app/shop/app_values.h"
#include "app/shop/data_folder.h"
#include "app/trade/trade_document_window.h"
#include "app/trade/trade_kind.h"
#include "app/trade/trade_statement.h"
#include "app/trade/trade_window_support.h"
#include "platform/data/variant_convert.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/trim.h"
#include "platform/ui/qt_text.h"
#include "ui_Tmobile.h"

namespace app {
namespace {

using plat::ui::ToQString;
using trade::Field;
using trade::FloatField;
using trade::kWindowAlias;
using trade::Param;
using trade::Say;
using trade::SetText;

// Fills the window from the shop's database and shows one document at a time. LoadShop settles the
// document kind first, since the store, the table names and the number prefix depend on it, and
// opens the document list last. Opening the list leads to DataMasterDataChange, which reads the
// current row's header into header_ and held_number_; OpenDocumentLines then fills the boxes and
// the line table from those two. lines_read_ and prn_inv_no are reset before the reading and set
// after it, so a failed read leaves neither claiming a complete document.
constexpr char kTotalsFormat[] = "##,###,##0.00";

// Zero comes out as 0.00 and 1234.5 as 1,234.50, so a cleared label can be told from a total of
// nothing.
std::string Money(double value) { return plat::FormatFloat(kTotalsFormat, value); }

// Reads a list to choose from again, standing on the row whose `key` it
// stood on, so that a clerk coming back to it finds the place left.
void ReadListAgain(rz::TRZQuery& list, const std::vector<std::string>& statement, const char* key) {
  // Taken before the statement runs again, because that replaces the rows the key is read from.
  const std::string shown = trade::Text(list, key);
  trade::RunStatement(list, statement, {}, true);
  if (!shown.empty()) list.Locate(key, {plat::VarFromString(shown)}, {});
}

// The values go in by position: total, discount, tax, grand total.
DocumentTotals StoredTotals(const TradeHeader& header) {
  return {header.Number("TOTAL"), header.Number("DISCOUNT"), header.Number("TAX"),
          header.Number("SUM_TOTAL")};
}

}  // namespace

// Runs in a fixed order: the settings, then the kind, then the store built for that kind, then the
// captions and staff, and the document list at the end because showing a document needs all of
// these.
void Tmobile::LoadShop() {
  setWindowTitle(QString());
  ui_->Panel8->hide();
  SetHeaderEditable(false);
  doc_kind_ = trade_mode;
  SetEditState("normal");
  rz::TRZQuery query;
  query.SetDatabaseName(kWindowAlias);
  trade::RunStatement(query, {" select of_no, of_name , of_add1,of_add2 , type_vat from veltosys "},
                      {}, true);
  shop_caption_ = Field(query, "of_name") + " " + std::string(plat::Trim(Field(query, "of_add1"))) +
                  " " + std::string(plat::Trim(Field(query, "of_add2")));
  vat_mode_ = Field(query, "type_vat");
  trade::RunStatement(query, {" select Prefix3, Prefix4 from rent_sys "}, {}, true);
  // Read by position, so the column order of the select matters: Prefix3 heads intake numbers and
  // Prefix4 heads sale numbers.
  intake_head_ = query.Fields()[0]->AsString();
  sale_head_ = query.Fields()[1]->AsString();
  trade::RunStatement(query, {"select * from scale"}, {}, true);
  // Index 0 takes SCALE1 and index 4 takes SCALE5. An empty table gives five zero thresholds.
  for (int i = 0; i < 5; ++i) {
    const std::string column = "SCALE" + std::to_string(i + 1);
    breaks_.thresholds[i] = query.IsEmpty() ? 0 : FloatField(query, column.c_str());
  }
  query.Close();
  // Other values of the setting leave the kind as trade_mode gave it.
  if (vat_mode_ == "0" || vat_mode_ == "1") doc_kind_ = DocumentKindFor(trade_mode, vat_mode_);
  store_ = TradeDocumentStore(Database1, doc_kind_);
  trade_open = true;
  if (!ui_->Image1->LoadFromFile(LocalPath(data_path + "business.jpg"))) {
    // A missing picture is reported once; the window works without it.
    Say("ไม่พบรูป business.jpg");
  }
  ShowPage(ui_->MainPage);
  SetKindCaptions();
  SetButtonState(4);
  ui_->DBEdit2->setFocus();
  ListSalesStaff();
  ui_->ComboBox3->setCurrentIndex(0);
  const bool may_change = user_level <= 3;
  ui_->SpeedButton4->setVisible(may_change);
  ui_->SpeedButton3->setVisible(may_change);
  // Before the list: a last document whose lines cannot be read leaves the
  // window open on it.
  static const char* const kTitles[] = {"จำหน่ายโดยภาษีเหมาจ่าย..", "จำหน่ายโดยภาษีมูลค่าเพิ่ม..",
                                        "นำเข้าโดยภาษีเหมาจ่าย..", "นำเข้าโดยภาษีมูลค่าเพิ่ม.."};
  // Kinds count from 1 and the titles from 0, so kind 2 takes the second title. A kind outside 1
  // to 4 is clamped to the nearest title instead of reading past the array.
  setWindowTitle(QString::fromUtf8(kTitles[std::clamp(doc_kind_, 1, 4) - 1]) + " " +
                 ToQString(shop_caption_));
  OpenDocumentList();
  // DataMasterDataChange can switch this button off but not on, so it is set here from whether the
  // list has rows.
  ui_->SpeedButton4->setEnabled(!q_master.IsEmpty());
}

// Clearing the box loses the chosen name, so it is remembered first and looked up again
// afterwards. If it is no longer in the list, findText gives -1 and nothing is selected.
void Tmobile::ListSalesStaff() {
  const QString shown = ui_->ComboBox3->currentText();
  trade::RunStatement(list_sale, {"select  sale_no , sale_name from sale"}, {}, true);
  ui_->ComboBox3->clear();
  for (list_sale.First(); !list_sale.Eof(); list_sale.Next()) {
    ui_->ComboBox3->addItem(ToQString(Field(list_sale, "sale_name")));
  }
  // The loop above leaves the query past its last row; SalesPersonClick and others need it on a
  // real one.
  list_sale.First();
  ui_->ComboBox3->setCurrentIndex(ui_->ComboBox3->findText(shown));
}

// Lists the numbers whose first five characters are Head5, so SALE2000081 belongs to the list of
// SALE2. The order is by number and the last row becomes current. loading_ is cleared on failure
// too, or the window would stay marked as loading; the document is then shown by one explicit
// call.
void Tmobile::OpenDocumentList() {
  loading_ = true;
  try {
    trade::RunStatement(q_master,
                        {std::string(" select inv_no from ") + HeaderTable(doc_kind_) + " ",
                         " where substring(Inv_No from 1 for 5) =:mPrefix ", " order by inv_no "},
                        {Param::Text("mPrefix", Head5())}, true);
    q_master.Last();
  } catch (...) {
    loading_ = false;
    throw;
  }
  loading_ = false;
  DataMasterDataChange();
}

void Tmobile::OpenPartyList() {
  ReadListAgain(list_cust,
                {std::string(" select cust_no, cust_name from ") + PartyTable(doc_kind_) + " ",
                 " order by cust_name "},
                "cust_no");
}

void Tmobile::OpenItemList() {
  ReadListAgain(list_part, {"select  pro_no , pro_name from product order by pro_no"}, "pro_no");
}

// Does nothing while a document is being added, since a move in the list would overwrite the
// header being entered. Otherwise it drops a header waiting for its first line and shows the
// list's row. With no stored header, header_ becomes a blank one and held_number_ is empty, which
// EditClick takes as nothing to edit.
void Tmobile::DataMasterDataChange() {
  if (edit_state_ == "add") return;
  awaiting_first_line_ = false;
  shown_number_ = q_master.IsEmpty() ? std::string() : Field(q_master, "inv_no");
  std::optional<TradeHeader> header = store_.ReadHeader(shown_number_);
  header_ = header ? *header : NewTradeHeader(doc_kind_, vat_mode_, "");
  header_.Set("FP", DocumentVatMode(header_, vat_mode_));
  held_number_ = header ? shown_number_ : std::string();
  // Neither this document, until its lines are read, nor the one shown
  // before it is printed.
  prn_inv_no.clear();
  OpenDocumentLines();
  // While a header is being edited, the totals and print buttons are left alone.
  if (edit_state_ == "normal") {
    ShowTotals(StoredTotals(header_));
    SetPrintButtons();
  }
  prn_inv_no = header_.Text("INV_NO");
  ui_->SpeedButton4->setEnabled(ui_->SpeedButton4->isEnabled() && header.has_value());
}

// lines_read_ turns true after everything is shown. On failure the old totals are cleared, as they
// belong to another document, and the print buttons are set while the flag is still false; the
// caller gets the exception.
void Tmobile::OpenDocumentLines() {
  lines_read_ = false;
  try {
    ShowDocument();
  } catch (const std::exception&) {
    ShowNoTotals();
    SetPrintButtons();
    throw;
  }
  lines_read_ = true;
}

// Fills the boxes from header_ and held_number_, so whatever was typed must be copied into header_
// beforehand or it is lost.
void Tmobile::ShowDocument() {
  rz::TRZQuery party;
  party.SetDatabaseName(kWindowAlias);
  trade::RunStatement(
      party,
      {std::string(" Select * from ") + PartyTable(doc_kind_) + " ", " where Cust_No =:m_Cust_No "},
      {Param::Text("m_Cust_No", header_.Text("CUST_NO"))}, true);
  const bool found = !party.IsEmpty();
  // A party that is not found blanks its boxes, so the previous document's party does not stay on
  // screen.
  const auto party_text = [&](const char* column) { return found ? Field(party, column) : ""; };
  ui_->Edit2->setText(ToQString(party_text("CUST_NO")));
  SetText(ui_->Edit3, party_text("CUST_NAME"));
  SetText(ui_->Edit4, party_text("CUST_ADD1"));
  SetText(ui_->Edit9, party_text("CUST_ADD2"));
  SetText(ui_->Edit11, party_text("CUST_ADD4"));
  SetText(ui_->Edit12, party_text("CUST_ZIP"));
  SetText(ui_->Edit13, party_text("CUST_TEL"));
  SetText(ui_->Edit14, party_text("CUST_FAX"));
  party.Close();
  SetText(ui_->DBEdit2, held_number_);
  SetText(ui_->DBEdit1, header_.Text("INV_DATE"));
  SetText(ui_->ComboBox1, header_.Text("CUST_CRE"));
  SetText(ui_->ComboBox3, header_.Text("SALE_NAME"));
  SetText(ui_->DBEdit4, header_.Text("DUE_DATE"));
  SetText(ui_->DBEdit3, header_.Text("REF_ORDER"));
  // A shown document has its stored DISCOUNT here; during entry the box holds CUST_DISC, which
  // TakeParty has just taken from the party.
  SetText(ui_->DBEdit6,
          plat::FloatToStr(header_.Number(edit_state_ == "normal" ? "DISCOUNT" : "CUST_DISC")));
  trade::RunStatement(Table4,
                      {std::string(" select * from ") + LineTable(doc_kind_) + " ",
                       " where inv_no =:m_inv_no ", " order by auto "},
                      {Param::Text("m_inv_no", held_number_)}, true);
}

// Reads the header from the store again for its totals but leaves header_ as it is. If the header
// is gone, the totals on screen stay.
void Tmobile::ShowStoredLines() {
  OpenDocumentLines();
  if (const std::optional<TradeHeader> stored = store_.ReadHeader(held_number_)) {
    ShowTotals(StoredTotals(*stored));
  }
}

// lines_read_ is cleared before SetPrintButtons, which runs last so that it sees the new state.
void Tmobile::ShowNoLines() {
  Table4.Close();
  lines_read_ = false;
  ShowNoTotals();
  SetPrintButtons();
}

void Tmobile::ShowNoTotals() {
  for (QLabel* total : {ui_->Label55, ui_->Label19, ui_->Label16, ui_->Panel3}) total->clear();
}

void Tmobile::ShowTotals(const DocumentTotals& totals) {
  ui_->Label55->setText(ToQString(Money(totals.total)));
  ui_->Label19->setText(ToQString(Money(AppliedDiscount(doc_kind_, totals))));
  ui_->Label16->setText(ToQString(Money(totals.tax)));
  ui_->Panel3->setText(ToQString(Money(totals.sum_total)));
}

}  // namespace app
