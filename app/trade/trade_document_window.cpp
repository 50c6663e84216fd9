#include "app/trade/trade_document_window.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRandomGenerator>

#include "app/shell/app_values.h"
#include "app/shell/data_folder.h"
#include "app/shell/database_setup.h"
#include "app/shell/document_number.h"
#include "app/shell/number_text.h"
#include "app/shell/payment_term.h"
#include "app/shell/stock_on_hand.h"
#include "app/shell/thai_date.h"
#include "app/trade/sale_document_print.h"
#include "app/trade/trade_kind.h"
#include "app/trade/trade_statement.h"
#include "app/trade/trade_window_support.h"
#include "platform/data/variant_convert.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/trim.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/enter_order.h"
#include "platform/ui/main_frame.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_registry.h"
#include "ui_Tmobile.h"

namespace app {
namespace {

using plat::ui::OnClick;
using plat::ui::RunUserAction;
using plat::ui::ToCp874;
using plat::ui::ToQString;
using trade::Column;
using trade::kLockMessage;
using trade::kWindowAlias;
using trade::Param;
using trade::Say;

constexpr char kTotalsFormat[] = "##,###,##0.00";
const QColor kBlue(Qt::blue);
const QColor kGreen(Qt::green);
const QColor kYellow(Qt::yellow);

bool Ask(const char* utf8) { return plat::AskYesNo(ToCp874(QString::fromUtf8(utf8))); }

std::string Field(rz::TRZQuery& query, const char* name) {
  return query.FieldByName(name)->AsString();
}
double FloatField(rz::TRZQuery& query, const char* name) {
  plat::TField* field = query.FieldByName(name);
  return field->IsNull() ? 0 : field->AsFloat();
}

std::string Money(double value) { return plat::FormatFloat(kTotalsFormat, value); }

void SetText(QWidget* box, const std::string& cp874) {
  if (auto* edit = qobject_cast<QLineEdit*>(box)) edit->setText(ToQString(cp874));
  if (auto* label = qobject_cast<QLabel*>(box)) label->setText(ToQString(cp874));
  if (auto* combo = qobject_cast<QComboBox*>(box)) combo->setCurrentText(ToQString(cp874));
}

bool IsDate(const std::string& text) {
  try {
    return IsValidThaiDate(text);
  } catch (const plat::EConvertError&) {
    return false;
  }
}

bool IsEnter(QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

Tmobile::Tmobile(ShopClock clock, QWidget* parent)
    : ChildWindow("Tmobile", parent),
      ui_(std::make_unique<Ui::Tmobile>()),
      clock_(std::move(clock)),
      store_(Database1, 0) {
  ui_->setupUi(this);
  SetBorderStyle(Border::kFixed);
  SetStartPosition({0, 0});
  Database1.SetDatabaseName(kWindowAlias);
  for (rz::TRZQuery* query : {&q_master, &Table4, &list_cust, &list_sale, &list_part}) {
    query->SetDatabaseName(kWindowAlias);
  }
  // The document and item lists are read in place: a copied one costs all
  // its rows at every opening (the document list at every save of a new
  // document) and is searched row by row. They are only browsed.
  for (rz::TRZQuery* list : {&q_master, &list_part}) list->SetRequestLive(true);
  Data_Master.SetDataSet(&q_master);
  Data_Lines.SetDataSet(&Table4);
  Data_Cust.SetDataSet(&list_cust);
  Data_Part.SetDataSet(&list_part);
  ui_->DBNavigator1->SetVisibleButtons(
      {plat::ui::NavigateButton::kFirst, plat::ui::NavigateButton::kPrior,
       plat::ui::NavigateButton::kNext, plat::ui::NavigateButton::kLast,
       plat::ui::NavigateButton::kRefresh});
  ui_->DBNavigator1->SetDataSource(&Data_Master);
  ui_->DBGrid1->SetColumns({Column("inv_no", "เลขใบสำคัญ", 200)});
  ui_->DBGrid1->SetReadOnly(true);
  ui_->DBGrid1->SetDataSource(&Data_Master);
  ui_->DBGrid2->SetColumns(
      {Column("PRO_NO", "รหัสสินค้า", 100), Column("PRO_NAME", "ชื่อสินค้า", 250),
       Column("PRO_QTY", "จำนวน", 70, "###,##0.00"), Column("PRO_UNIT", "หน่วยนับ", 70),
       Column("UNIT_PRICE", "ราคา/หน่วย", 90, "###,##0.00"), Column("DISCOUNT", "ลด%", 50),
       Column("PRICE", "เป็นเงิน", 110, "###,###,##0.00")});
  ui_->DBGrid2->SetReadOnly(true);
  ui_->DBGrid2->SetDataSource(&Data_Lines);
  ui_->DBGrid3->SetColumns({Column("pro_no", "รหัสสินค้า", 130), Column("pro_name", "ชื่อสินค้า", 380)});
  ui_->DBGrid3->SetReadOnly(true);
  ui_->DBGrid3->SetDataSource(&Data_Part);
  ui_->DBGrid4->SetColumns({Column("cust_no", "รหัส", 100), Column("cust_name", "ชื่อ", 600)});
  ui_->DBGrid4->SetReadOnly(true);
  ui_->DBGrid4->SetDataSource(&Data_Cust);
  ui_->ComboBox1->addItem(QString());
  for (const std::string& term : PaymentTerms()) ui_->ComboBox1->addItem(ToQString(term));
  ui_->Image1->SetStretch(true);
  ui_->Panel8->hide();

  Data_Master.OnDataChange = [this](plat::TDataSource*, plat::TField*) {
    if (loading_ || q_master.IsEmpty() || !q_master.Active()) return;
    if (Field(q_master, "inv_no") != shown_number_)
      RunUserAction([this] { DataMasterDataChange(); });
  };
  OnClick(*ui_->SpeedButton1, [this] { AddClick(); });
  OnClick(*ui_->SpeedButton4, [this] { EditClick(); });
  OnClick(*ui_->SpeedButton3, [this] { DeleteClick(); });
  OnClick(*ui_->SpeedButton6, [this] { DontSaveClick(); });
  OnClick(*ui_->SpeedButton8, [this] { SaveClick(); });
  OnClick(*ui_->SpeedButton2, [this] { close(); });
  OnClick(*ui_->SpeedButton5, [this] {
    ui_->Panel2->hide();
    ShowPage(ui_->Inv_Seek);
  });
  OnClick(*ui_->Button3, [this] {
    ui_->Panel2->show();
    ShowPage(ui_->MainPage);
  });
  OnClick(*ui_->SpeedButton9, [this] { PrintClick(1); });
  OnClick(*ui_->SpeedButton10, [this] { PrintClick(2); });
  OnClick(*ui_->SpeedButton7, [this] { PrintClick(0); });
  OnClick(*ui_->Button7, [this] { UsePartyClick(); });
  OnClick(*ui_->Button8, [this] {
    ShowPage(ui_->MainPage);
    ui_->Panel2->show();
    ui_->Edit2->setFocus();
  });
  OnClick(*ui_->BitBtn1, [this] { AddLineClick(); });
  OnClick(*ui_->BitBtn3, [this] { EditLineClick(); });
  OnClick(*ui_->BitBtn2, [this] { DeleteLineClick(); });
  OnClick(*ui_->Button1, [this] { CloseLinePanel(); });
  OnClick(*ui_->Button2, [this] { LineOkClick(); });
  connect(ui_->RadioGroup2, &plat::ui::RadioGroup::clicked, this, [this] {
    ui_->Edit26->clear();
    ui_->Edit26->setFocus();
  });
  connect(ui_->RadioGroup1, &plat::ui::RadioGroup::clicked, this, [this] {
    ui_->Label9->setText(ui_->RadioGroup1->ItemIndex() == 0 ? QString::fromUtf8("รหัสสินค้า ")
                                                            : QString::fromUtf8("ชื่อสินค้า "));
  });
  const auto copy_party_row = [this] {
    const char* column = ui_->RadioGroup2->ItemIndex() == 0 ? "cust_no" : "cust_name";
    ui_->Edit26->setText(ToQString(Field(list_cust, column)));
  };
  ui_->DBGrid4->OnCellClick = [copy_party_row](int) { copy_party_row(); };
  // A clerk who reached the row with the arrow keys means that row, as a
  // click would.
  ui_->DBGrid4->OnEnterKey = [this, copy_party_row] {
    copy_party_row();
    ui_->Button7->setFocus();
  };
  ui_->DBGrid2->OnEnterKey = [this] {
    const int column = ui_->DBGrid2->SelectedIndex();
    ui_->DBGrid2->SetSelectedIndex(column >= 0 && column < 5 ? column + 1 : 0);
  };
  ui_->DBGrid3->OnCellClick = [this](int) { RunUserAction([this] { ItemListChoose(); }); };
  ui_->DBGrid3->OnEnterKey = [this] { RunUserAction([this] { ItemListChoose(); }); };
  for (QComboBox* box : {ui_->ComboBox1, ui_->ComboBox3}) {
    connect(box, &QComboBox::activated, this,
            [this] { RunUserAction([this] { SalesPersonClick(); }); });
  }
  new plat::ui::EnterOrder(*this, {ui_->DBEdit1, ui_->ComboBox1, ui_->DBEdit4, ui_->ComboBox3,
                                   ui_->DBEdit6, ui_->DBEdit3, ui_->SpeedButton8});
  new plat::ui::EnterOrder(
      *this, {ui_->Edit3, ui_->Edit4, ui_->Edit9, ui_->Edit11, ui_->Edit12, ui_->Edit13});
  new plat::ui::EnterOrder(*this, {ui_->Edit26, ui_->Button7});
  new plat::ui::EnterOrder(*this, {ui_->DBEdit17, ui_->DBEdit18, ui_->Edit5});
  new plat::ui::EnterOrder(*this, {ui_->Edit7, ui_->Edit10, ui_->Edit6, ui_->Button2});
  for (QWidget* box : std::initializer_list<QWidget*>{ui_->DBEdit2, ui_->Edit2, ui_->MaskEdit1,
                                                      ui_->Edit5, ui_->Edit8}) {
    box->installEventFilter(this);
  }
  // Enter on a focused button presses it, as Space does.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(true);
  SetUpDatabase(Database1);
}

Tmobile::~Tmobile() {
  // The grids and the navigator, child widgets, outlive the members they read.
  for (plat::ui::DataGrid* grid : {ui_->DBGrid1, ui_->DBGrid2, ui_->DBGrid3, ui_->DBGrid4}) {
    grid->SetDataSource(nullptr);
  }
  ui_->DBNavigator1->SetDataSource(nullptr);
}

bool Tmobile::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->MaskEdit1 && event->type() == QEvent::FocusIn) {
    RunUserAction([this] { CodeEnter(); });
  } else if (watched == ui_->Edit8 && event->type() == QEvent::FocusIn) {
    ui_->Edit1->clear();
    ui_->DBEdit19->clear();
    ui_->Edit10->clear();
  } else if (watched == ui_->Edit5 && event->type() == QEvent::FocusOut) {
    RunUserAction([this] { QuantityChanged(); });
  } else if (IsEnter(event)) {
    if ((watched == ui_->Edit2 || watched == ui_->DBEdit2) && edit_state_ == "normal") {
      // Nothing of the header can change while browsing: Enter goes on to
      // the lines.
      ui_->DBGrid2->setFocus();
    } else if (watched == ui_->Edit2) {
      RunUserAction([this] { PartyCodeEnter(); });
    } else if (watched == ui_->MaskEdit1) {
      RunUserAction([this] { CodeKeyPress(); });
    } else if (watched == ui_->Edit5) {
      if (RunUserAction([this] { QuantityChanged(); })) {
        QLineEdit* next = stock_item_ ? ui_->Edit10 : ui_->Edit7;
        next->setFocus();
        next->selectAll();  // what is typed replaces the proposed price
      }
    } else if (watched == ui_->Edit8) {
      ui_->DBEdit19->clear();
      ui_->Edit1->setText("0");
      ui_->Edit5->setText("1");
      ui_->Edit10->setText("1");
      ui_->Edit5->setFocus();
      ui_->Edit5->selectAll();
    } else {
      return ChildWindow::eventFilter(watched, event);
    }
    return true;
  }
  return ChildWindow::eventFilter(watched, event);
}

std::string Tmobile::Box(const QWidget* box) const {
  if (auto* edit = qobject_cast<const QLineEdit*>(box)) return ToCp874(edit->text());
  if (auto* combo = qobject_cast<const QComboBox*>(box)) return ToCp874(combo->currentText());
  return {};
}

void Tmobile::FormActivate() {
  if (!FirstActivation()) return;
  // Cleared first: an activation that fails part-way is not repeated.
  SetFirstActivation(false);
  RunUserAction([this] { LoadShop(); });
}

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
  intake_head_ = query.Fields()[0]->AsString();
  sale_head_ = query.Fields()[1]->AsString();
  trade::RunStatement(query, {"select * from scale"}, {}, true);
  for (int i = 0; i < 5; ++i) {
    const std::string column = "SCALE" + std::to_string(i + 1);
    breaks_.thresholds[i] = query.IsEmpty() ? 0 : FloatField(query, column.c_str());
  }
  query.Close();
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
  trade::RunStatement(
      list_cust,
      {std::string(" select cust_no, cust_name from ") + PartyTable(doc_kind_) + " ",
       " order by cust_name "},
      {}, true);
  trade::RunStatement(list_sale, {"select  sale_no , sale_name from sale"}, {}, true);
  ui_->ComboBox3->clear();
  for (list_sale.First(); !list_sale.Eof(); list_sale.Next()) {
    ui_->ComboBox3->addItem(ToQString(Field(list_sale, "sale_name")));
  }
  list_sale.First();
  ui_->ComboBox3->setCurrentIndex(0);
  trade::RunStatement(list_part, {"select  pro_no , pro_name from product order by pro_no"}, {},
                      true);
  OpenDocumentList();
  const bool may_change = user_level <= 3;
  ui_->SpeedButton4->setVisible(may_change);
  ui_->SpeedButton3->setVisible(may_change);
  static const char* const kTitles[] = {"จำหน่ายโดยภาษีเหมาจ่าย..", "จำหน่ายโดยภาษีมูลค่าเพิ่ม..",
                                        "นำเข้าโดยภาษีเหมาจ่าย..", "นำเข้าโดยภาษีมูลค่าเพิ่ม.."};
  setWindowTitle(QString::fromUtf8(kTitles[std::clamp(doc_kind_, 1, 4) - 1]) + " " +
                 ToQString(shop_caption_));
  ui_->SpeedButton4->setEnabled(!q_master.IsEmpty());
}

void Tmobile::SetKindCaptions() {
  const bool sale = IsSaleKind(doc_kind_);
  const bool vat = IsVatKind(doc_kind_);
  ui_->Label8->setText(QString::fromUtf8(sale ? "รหัสลูกค้า" : "รหัสผู้ขาย"));
  ui_->Label10->setText(QString::fromUtf8(sale ? "ชื่อลูกค้า" : "ชื่อผู้ขาย"));
  ui_->Label5->setText(QString::fromUtf8(sale ? "พนักงานขาย" : "พนักงาน"));
  ui_->Label7->setText(QString::fromUtf8(sale ? "อ้างถึงใบสั่งซื้อ" : "อ้างถึง"));
  ui_->SpeedButton9->setText(QString::fromUtf8(!sale ? "ใบสั่งซื้อ"
                                               : vat ? "ใบส่งสินค้า/กำกับ"
                                                     : "ใบส่งของ"));
  ui_->SpeedButton10->setText(QString::fromUtf8(!sale ? "------" : vat ? "ใบเสร็จ/กำกับ" : "ใบเสร็จ"));
  ui_->SpeedButton7->setText(QString::fromUtf8(sale && vat ? "เอกสารชุด" : "------"));
  for (QWidget* print :
       std::initializer_list<QWidget*>{ui_->SpeedButton9, ui_->SpeedButton10, ui_->SpeedButton7}) {
    print->setVisible(sale);
  }
  for (QWidget* discount : std::initializer_list<QWidget*>{ui_->DBEdit6, ui_->Label6, ui_->Label19,
                                                           ui_->Label20, ui_->Label21}) {
    discount->setVisible(!vat);
  }
  ui_->Label16->setVisible(vat);
  ui_->Label22->setVisible(vat);
}

void Tmobile::SetPrintButtons() {
  ui_->SpeedButton9->setEnabled(IsSaleKind(doc_kind_));
  ui_->SpeedButton10->setEnabled(IsSaleKind(doc_kind_));
  ui_->SpeedButton7->setEnabled(doc_kind_ == 2);
}

void Tmobile::SetEditState(const std::string& state) {
  edit_state_ = state;
  ui_->Shape2->SetBrushColor(state == "add" ? kBlue : state == "edit" ? kGreen : kYellow);
}

void Tmobile::SetButtonState(int state) {
  const bool entering = state == 1;
  for (QWidget* button :
       std::initializer_list<QWidget*>{ui_->SpeedButton1, ui_->SpeedButton4, ui_->SpeedButton3,
                                       ui_->SpeedButton5, ui_->SpeedButton2}) {
    button->setEnabled(!entering);
  }
  ui_->SpeedButton6->setEnabled(entering);
  ui_->SpeedButton8->setEnabled(entering);
  ui_->DBNavigator1->setEnabled(!entering);
  for (QWidget* line : std::initializer_list<QWidget*>{ui_->BitBtn1, ui_->BitBtn2, ui_->BitBtn3}) {
    line->setVisible(!entering);
  }
  ui_->Shape3->setVisible(!entering);
  if (entering) {
    for (QWidget* print : std::initializer_list<QWidget*>{ui_->SpeedButton9, ui_->SpeedButton10,
                                                          ui_->SpeedButton7}) {
      print->setEnabled(false);
    }
  } else {
    SetPrintButtons();
  }
}

void Tmobile::SetHeaderEditable(bool editable) {
  for (QLineEdit* box : {ui_->Edit2, ui_->DBEdit1, ui_->DBEdit4, ui_->DBEdit3, ui_->DBEdit6}) {
    box->setReadOnly(!editable);
  }
  ui_->ComboBox1->setEnabled(editable);
  ui_->ComboBox3->setEnabled(editable);
}

void Tmobile::ShowPage(QWidget* page) { ui_->PageControl1->setCurrentWidget(page); }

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

void Tmobile::DataMasterDataChange() {
  if (edit_state_ == "add") return;
  awaiting_first_line_ = false;
  shown_number_ = q_master.IsEmpty() ? std::string() : Field(q_master, "inv_no");
  std::optional<TradeHeader> header = store_.ReadHeader(shown_number_);
  header_ = header ? *header : NewTradeHeader(doc_kind_, vat_mode_, "");
  header_.Set("FP", DocumentVatMode(header_, vat_mode_));
  held_number_ = header ? shown_number_ : std::string();
  OpenDocumentLines();
  if (edit_state_ == "normal") {
    ShowTotals({header_.Number("TOTAL"), header_.Number("DISCOUNT"), header_.Number("TAX"),
                header_.Number("SUM_TOTAL")});
  }
  prn_inv_no = header_.Text("INV_NO");
  ui_->SpeedButton4->setEnabled(ui_->SpeedButton4->isEnabled() && header.has_value());
}

void Tmobile::OpenDocumentLines() {
  rz::TRZQuery party;
  party.SetDatabaseName(kWindowAlias);
  trade::RunStatement(
      party,
      {std::string(" Select * from ") + PartyTable(doc_kind_) + " ", " where Cust_No =:m_Cust_No "},
      {Param::Text("m_Cust_No", header_.Text("CUST_NO"))}, true);
  const bool found = !party.IsEmpty();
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
  SetText(ui_->DBEdit6,
          plat::FloatToStr(header_.Number(edit_state_ == "normal" ? "DISCOUNT" : "CUST_DISC")));
  trade::RunStatement(Table4,
                      {std::string(" select * from ") + LineTable(doc_kind_) + " ",
                       " where inv_no =:m_inv_no ", " order by auto "},
                      {Param::Text("m_inv_no", held_number_)}, true);
}

void Tmobile::ShowTotals(const DocumentTotals& totals) {
  ui_->Label55->setText(ToQString(Money(totals.total)));
  ui_->Label19->setText(ToQString(Money(totals.discount)));
  ui_->Label16->setText(ToQString(Money(totals.tax)));
  ui_->Panel3->setText(ToQString(Money(totals.sum_total)));
}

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
  held_number_ = "TEMP" + std::to_string(QRandomGenerator::global()->bounded(999999));
  header_ = NewTradeHeader(doc_kind_, vat_mode_, ThaiDateStr(clock_()));
  SetText(ui_->DBEdit1, header_.Text("INV_DATE"));
  ShowPartySearch();
}

void Tmobile::ShowPartySearch() {
  ui_->Panel2->hide();
  ShowPage(ui_->fine_cust_mobile);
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
    wanted = Field(list_cust, by_code ? "cust_no" : "cust_name");
  }
  TakeParty(wanted, by_code);
  if (edit_state_ == "edit") ComputeDueDate();
  ui_->ComboBox3->setFocus();
}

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
    header_.Set("CUST_NO", std::string());
    ui_->Edit2->clear();
    ui_->Edit2->setFocus();
    return false;
  }
  for (const char* column : {"CUST_NO", "CUST_NAME", "CUST_CARD", "CUST_BIRTH", "CUST_CRE"}) {
    header_.Set(column, Field(party, column));
  }
  header_.Set("CUST_DISC", IsVatKind(doc_kind_) ? 0.0 : FloatField(party, "CUST_DISC"));
  header_.Set("REF_ORDER", std::string());
  SetText(ui_->ComboBox1, header_.Text("CUST_CRE"));
  ComputeDueDate();
  OpenDocumentLines();
  return true;
}

void Tmobile::PartyCodeEnter() {
  if (edit_state_ == "normal") return;
  const std::string code = Box(ui_->Edit2);
  if (code.empty()) {
    ShowPartySearch();
    return;
  }
  if (TakeParty(code, true)) ui_->ComboBox3->setFocus();
}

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

void Tmobile::ComputeDueDate() {
  const std::string due = DueDateByTerm(Box(ui_->DBEdit1), Box(ui_->ComboBox1));
  header_.Set("DUE_DATE", due);
  SetText(ui_->DBEdit4, due);
}

void Tmobile::EditClick() {
  if (held_number_.empty()) return;
  SetButtonState(1);
  SetEditState("edit");
  SetHeaderEditable(true);
  ui_->ComboBox3->setFocus();
}

void Tmobile::DontSaveClick() {
  SetEditState("normal");
  SetHeaderEditable(false);
  ShowPage(ui_->MainPage);
  ui_->Panel2->show();
  SetButtonState(4);
  Data_Lines.SetEnabled(true);
  OpenDocumentList();
  ui_->SpeedButton4->setEnabled(!held_number_.empty());
  ui_->Edit2->setFocus();
}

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
  const double discount = plat::StrToFloat(Box(ui_->DBEdit6));
  header_.Set("SALE_NAME", Box(ui_->ComboBox3));
  header_.Set("REF_ORDER", Box(ui_->DBEdit3));
  header_.Set("INV_DATE", Box(ui_->DBEdit1));
  header_.Set("DUE_DATE", due);
  header_.Set("CUST_CRE", Box(ui_->ComboBox1));
  header_.Set("CUST_DISC", discount);
  if (edit_state_ == "add" || awaiting_first_line_) {
    if (edit_state_ == "add" && !PrepareNumbering()) return;
    awaiting_first_line_ = true;
    ShowAwaitingDocument(discount);
    return;
  }
  try {
    store_.UpdateHeader(header_, discount);
  } catch (const std::exception&) {
    return Say(kLockMessage);
  }
  const TradeHeader saved = header_;
  try {
    AfterHeaderSaved(held_number_, false);
  } catch (const std::exception&) {
    SetEditState("edit");
    SetButtonState(1);
    KeepStoredDocument(saved);
  }
}

std::string Tmobile::Head5() const {
  return (IsSaleKind(doc_kind_) ? sale_head_ : intake_head_) + KindDigit(doc_kind_);
}

bool Tmobile::PrepareNumbering() {
  const std::string head = IsSaleKind(doc_kind_) ? sale_head_ : intake_head_;
  if (head.size() != 4) {
    plat::ShowInformation(kHeadOfFourCharacters);
    return false;
  }
  try {
    first_serial_ = store_.AskFirstSerialWhenFirst(Head5());
  } catch (const std::exception&) {
    Say(kLockMessage);
    return false;
  }
  return true;
}

void Tmobile::ShowAwaitingDocument(double discount) {
  SetButtonState(5);
  // Nothing of it is stored to print yet.
  for (QWidget* print :
       std::initializer_list<QWidget*>{ui_->SpeedButton9, ui_->SpeedButton10, ui_->SpeedButton7}) {
    print->setEnabled(false);
  }
  SetHeaderEditable(false);
  Data_Lines.SetEnabled(true);
  SetEditState("normal");
  ShowTotals(TotalsOfLines(doc_kind_, {}, discount));
  ui_->SpeedButton4->setEnabled(true);
  ui_->DBEdit2->setFocus();
}

void Tmobile::StoreNewDocument(const TradeLine& line, double discount) {
  const std::optional<DocumentTotals> totals =
      store_.InsertDocument(header_, Head5(), line, DocumentVatModeNow(), discount, first_serial_);
  if (!totals) return;  // not numbered: told why, nothing stored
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

double Tmobile::DocumentDiscount() const {
  return IsVatKind(doc_kind_) ? 0 : plat::StrToFloat(Box(ui_->DBEdit6));
}

std::string Tmobile::DocumentVatModeNow() const { return DocumentVatMode(header_, vat_mode_); }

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

void Tmobile::FormClose() {
  trade_open = false;
  for (rz::TRZQuery* query : {&list_cust, &list_sale, &list_part, &q_master, &Table4}) {
    query->Close();
  }
  Database1.Close();
}

void OpenTradeDocuments(plat::ui::MainFrame& frame, int32_t mode) {
  if (trade_open || plat::ui::Windows().IsOpen("Tmobile")) {
    Say(" ปิดรายการ.. ก่อน ");
    return;
  }
  trade_mode = mode;
  frame.ShowChild(new Tmobile);
}

}  // namespace app
