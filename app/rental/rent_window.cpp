/*
 * Runs the rental counter window: it looks up a member, lends items, takes them back or cancels a
 * return, and ends the visit with the cash drawer and an optional slip. The lines live in v_rent,
 * and Table1_ holds the list on screen, whose current row the panels work on. MemberLookup must
 * come first, as it sets member_ and asks for new document numbers. AddLine and SaveReturn draw a
 * number with the first line they write and reuse it for later ones. mode_ decides which lines are
 * listed, and LinesChanged sets the buttons to suit whenever the list changes.
 */
#include "app/rental/rent_window.h"

#include <QColor>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/rental/cash_drawer.h"
#include "app/rental/counter_statement.h"
#include "app/rental/rent_line.h"
#include "app/rental/rental_line_fields.h"
#include "app/rental/rental_money.h"
#include "app/rental/rental_slip.h"
#include "app/shell/app_values.h"
#include "app/shell/database_setup.h"
#include "app/shell/document_number.h"
#include "app/shell/shop_clock.h"
#include "app/shell/shop_codes.h"
#include "app/shell/thai_date.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/data/data_source.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format_float.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/enter_order.h"
#include "platform/ui/key_preview.h"
#include "platform/ui/main_frame.h"
#include "platform/ui/qt_text.h"
#include "ui_TRent.h"

namespace app {
namespace {

using plat::ui::DataGridColumn;

// The sections stand for positive, negative and zero values, so an empty sum shows as 0, while the
// deposit format below shows 0.00. 1234.5 gives 1,234.50 in both.
constexpr char kMoney[] = "###,##0.00;;0";
constexpr char kDeposit[] = "###,##0.00;;0.00";
constexpr char kGridMoney[] = "###,###,##0.00";

// Serves as the general refusal of a save: SaveReturn shows it for an unreadable date or number as
// well as for a failed statement.
constexpr char kLockMessage[] = "ไม่สามารถบันทึกข้อมูล ขณะนี้ได้ อาจเกิดจาก User อื่นกำลัง Lock ข้อมูล อยู่ ";
constexpr char kPrintLockMessage[] =
    "ไม่สามารถบันทึกข้อมูล ขณะนี้ได้ รายการพิมพ์ต้องยกเลิก อาจเกิดจาก User อื่นกำลัง Lock ข้อมูล "
    "อยู่ ";
// The title of the questions whether to print the slip.
constexpr char kPrintTitle[] = "พิมพ์";
// A quantity of none or less, typed after "*" or in a correction.
constexpr char kQuantityBelowOne[] = "จำนวนต้องตั้งแต่ 1 ขึ้นไป...";
// A return that another counter saved first.
constexpr char kReturnedElsewhere[] = "รายการนี้ถูกคืนไปแล้วจากเครื่องอื่น... กรุณาตรวจสอบรายการใหม่ ";

// The lines list's condition per mode (member lookup, member totals).
constexpr char kRentCondition[] = " Where (f_end = \"0\") and (m_code = :mEdit) ";
constexpr char kReturnCondition[] = " Where f_end = \"1\" and m_code = :mEdit ";
// Returned on time and returned late are listed together. All three conditions use the parameter
// mEdit, so the list and its totals can bind the member in the same way.
constexpr char kReturnedCondition[] =
    " Where ((f_end = \"2\") or (f_end = \"3\")) and (m_code = :mEdit) ";

// Literals in this source are UTF-8, while the dialogs and the database strings use CP874. Thai
// text has to pass through these helpers in the right direction or it becomes unreadable.
std::string Cp(const char* utf8) { return plat::ui::ToCp874(QString::fromUtf8(utf8)); }
QString Qt874(const std::string& text) { return plat::ui::ToQString(text); }
std::string Text874(const QLineEdit& edit) { return plat::ui::ToCp874(edit.text()); }

// A date typed dd/mm/yyyy (Buddhist era); raises for anything else.
plat::TDateTime ReadDate(const QLineEdit& edit) {
  const std::string text = Text874(edit);
  // CP874 has one byte per character, so a full dd/mm/yyyy is exactly 10 bytes. This turns away
  // short forms such as 1/2/2567 before the parts are read.
  if (text.size() != 10 || !IsValidThaiDate(text)) throw plat::Exception("not a date: " + text);
  const ThaiDateParts parts = ReadThaiDateParts(text);
  // The calendar year is the Buddhist year less the offset: 15/08/2567 becomes 15 August 2024.
  return plat::EncodeDate(parts.year - kBuddhistEraOffset, parts.month, parts.day);
}
// The save methods call this inside a try block and before their statement runs, so unreadable
// text stops them with nothing written.
double ReadNumber(const QLineEdit& edit) { return plat::StrToFloat(Text874(edit)); }
QString NumberText(double value) { return Qt874(plat::FloatToStr(value)); }
QString DateText(plat::TField& field) { return Qt874(ThaiDateOfField(field)); }

// A field the counter puts the clerk in holds a proposal: what is typed
// replaces it.
void FocusAndSelect(QLineEdit& edit) {
  edit.setFocus();
  edit.selectAll();
}

}  // namespace

// Builds the form in dependent steps: widgets, then queries and their sources, then grids, then
// event handlers. The handlers come last, after the radio groups have their starting item. today_
// holds a function rather than a date, so a window left open overnight moves on to the new day.
TRent::TRent(QWidget* parent)
    : ChildWindow("TRent", parent), ui_(std::make_unique<Ui::Rent>()), today_(ShopToday) {
  ui_->setupUi(this);
  SetBorderStyle(Border::kFixed);
  SetStartPosition({0, 0});
  // Only minimising: a visit ends with "เลิก", never half way.
  SetBorderIcons({.system_menu = false, .minimize = true, .maximize = false});

  form_.BeginLoading();
  d_rent_ = new rz::TRZDatabase(&form_);
  d_rent_->SetDatabaseName("d_rent");
  // The queries find their database by name, so this string must match the one given to d_rent_
  // above.
  auto query = [this] {
    auto* made = new rz::TRZQuery(&form_);
    made->SetDatabaseName("d_rent");
    return made;
  };
  Table_Mem_ = query();
  Table1_ = query();
  Q_Sum_ = query();
  Query_Temp_ = query();
  q_view_return_ = query();
  q_returned_ = query();
  Query_Print_ = query();
  AddRentalLineFields(form_, *Table1_);
  AddRentalLineFields(form_, *q_returned_);
  // This list mirrors the columns selected in ShowCancelPage. Change both together, since the
  // fields are declared here ahead of the query.
  AddRentalLineFields(form_, *q_view_return_,
                      {"V_BILL", "R_BILL", "D_BORROW", "D_RETURN", "V_CODE", "V_NAME", "QTY",
                       "STK_RET", "FINE_C", "AUTO", "D_LIMIT"});
  // Matches the four columns that OpenSlipList selects.
  AddRentalLineFields(form_, *Query_Print_, {"V_BILL", "R_BILL", "D_BORROW", "D_RETURN"});
  auto source = [this](rz::TRZQuery* data) {
    auto* made = new plat::TDataSource(&form_);
    made->SetDataSet(data);
    return made;
  };
  lines_source_ = source(Table1_);
  view_return_source_ = source(q_view_return_);
  returned_source_ = source(q_returned_);
  print_source_ = source(Query_Print_);
  form_.EndLoading();
  SetUpDatabase(*d_rent_);
  SetUpDrawerPort(ser_comm1_);

  const std::vector<DataGridColumn> line_columns = {
      DataGridColumn("V_CODE", "รหัสรายการ", 100),
      DataGridColumn("V_NAME", "ชื่อรายการ", 170),
      DataGridColumn("QTY", "จำนวน", 45),
      DataGridColumn("M_DISPER", "ลด %", 40),
      DataGridColumn("PRICE", "ราคา/หน่วย", 70, kGridMoney),
      DataGridColumn("D_BORROW_TH", "วันเช่า / ยืม", 80),
      DataGridColumn("D_LIMIT_TH", "วันครบกำหนด", 80),
      DataGridColumn("EARN", "รวมมัดจำ", 60),
      DataGridColumn("sum_price", "รวมราคา", 70, kGridMoney),
      DataGridColumn("F_END", "*", 20)};
  // Both grids hang on one source, so they share the current row: choosing a line in one chooses
  // it in the other.
  for (plat::ui::DataGrid* grid : {ui_->DBGrid1, ui_->DBGrid_Lines2}) {
    grid->SetColumns(line_columns);
    grid->SetDataSource(lines_source_);
    grid->SetReadOnly(true);
  }
  ui_->DBGrid6->SetColumns(
      {DataGridColumn("V_CODE", "รหัส", 100), DataGridColumn("V_NAME", "ชื่อหนังสือ", 200),
       DataGridColumn("QTY", "จำนวน", 45), DataGridColumn("V_BILL", "ใบเช่า", 95),
       DataGridColumn("R_BILL", "ใบคืน", 95), DataGridColumn("D_BORROW_TH", "วันที่ยืม", 80),
       DataGridColumn("D_RETURN_TH", "วันที่คืน", 80), DataGridColumn("STK_RET", "#", 30)});
  ui_->DBGrid6->SetDataSource(returned_source_);
  ui_->DBGrid6->SetReadOnly(true);
  ui_->DBGrid_ViewReturn->SetColumns(
      {DataGridColumn("V_BILL", "ใบเช่า", 95), DataGridColumn("R_BILL", "ใบคืน", 95),
       DataGridColumn("V_CODE", "รหัส", 100), DataGridColumn("V_NAME", "ชื่อหนังสือ", 180),
       DataGridColumn("D_BORROW_TH", "วันที่ยืม", 80), DataGridColumn("D_RETURN_TH", "วันที่คืน", 80),
       DataGridColumn("QTY", "จำนวน", 45), DataGridColumn("STK_RET", "#", 30)});
  ui_->DBGrid_ViewReturn->SetDataSource(view_return_source_);
  ui_->DBGrid_ViewReturn->SetReadOnly(true);
  ui_->DBGrid_Print->SetColumns(
      {DataGridColumn("V_BILL", "ใบเช่า", 120), DataGridColumn("R_BILL", "ใบคืน", 120),
       DataGridColumn("D_BORROW_TH", "วันที่เช่า", 100), DataGridColumn("D_RETURN_TH", "วันที่คืน", 100)});
  ui_->DBGrid_Print->SetDataSource(print_source_);
  ui_->DBGrid_Print->SetReadOnly(true);

  // The order is fixed by ModeClick, which turns the item's index into a Mode value.
  ui_->RadioGroup1->SetItems({"เ&ช่า - ยืมใหม่", "&คืน(ระหว่าง)", "คืนแล้&ว"});
  ui_->RadioGroup1->SetItemIndex(0);
  // The order must match kOrders in OpenSlipList, which picks the sort by this index.
  ui_->RadioGroup2->SetItems({"ใบเช่า", "ใบคืน", "วันที่เช่า", "วันที่คืน"});
  ui_->RadioGroup2->SetColumns(4);
  ui_->RadioGroup2->SetItemIndex(0);
  ui_->eF_END->setToolTip("1 เช่า 2 คืนปกติ   3 คืนเกินกำหนด");
  ui_->rF_END->setToolTip("2 คืนปกติ   3 คืนเกินกำหนด");
  // Locked fields are there to be read by the clerk. eFINE_C and eFINE_BATH are still read by
  // SaveCorrection, which writes the shown fines back with the line.
  for (QLineEdit* read_only :
       {ui_->rV_CODE, ui_->rV_NAME, ui_->rQTY, ui_->rD_BORROW, ui_->rD_LIMIT, ui_->rEARN,
        ui_->rPRICE, ui_->cV_CODE, ui_->cV_NAME, ui_->cQTY, ui_->cD_BORROW, ui_->cD_LIMIT,
        ui_->cR_BILL, ui_->cFINE_C, ui_->eD_RETURN, ui_->eFINE_C, ui_->eFINE_BATH}) {
    read_only->setReadOnly(true);
  }

  new plat::ui::EnterOrder(*this, {ui_->eV_CODE, ui_->eV_NAME, ui_->eQTY, ui_->eD_BORROW,
                                   ui_->eD_LIMIT, ui_->eEARN, ui_->ePRICE, ui_->Button_EditSave});
  // rD_RETURN and rFINE_R are missing from this order because eventFilter handles Enter in them:
  // it has to recompute the fine before the focus moves on.
  new plat::ui::EnterOrder(*this,
                           {ui_->rFINE_C, ui_->rFINE_BATH, ui_->rF_END, ui_->Button_ReturnSave});
  new plat::ui::EnterOrder(
      *this, {ui_->cD_RETURN, ui_->cFINE_R, ui_->cFINE_BATH, ui_->cF_END, ui_->Button_CancelSave});
  new plat::ui::KeyPreview(*this, [this](const QKeyEvent& key) { return PreviewKey(key); });
  // Enter on a focused button presses it, as Space does.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(true);
  // These controls need more than a step to the next field on Enter or on a focus change;
  // eventFilter tells them apart by pointer.
  for (QWidget* watched : {static_cast<QWidget*>(ui_->Edit1), static_cast<QWidget*>(ui_->Edit2),
                           static_cast<QWidget*>(ui_->Edit8), static_cast<QWidget*>(ui_->rD_RETURN),
                           static_cast<QWidget*>(ui_->rFINE_R)}) {
    watched->installEventFilter(this);
  }

  connect(ui_->RadioGroup1, &plat::ui::RadioGroup::clicked, this, [this] { ModeClick(); });
  connect(ui_->RadioGroup2, &plat::ui::RadioGroup::clicked, this,
          [this] { plat::ui::RunUserAction([this] { OpenSlipList(); }); });
  plat::ui::OnClick(*ui_->Button15, [this] { AbandonMember(); });
  plat::ui::OnClick(*ui_->Button12, [this] { FinishVisit(); });
  plat::ui::OnClick(*ui_->Button10, [this] { OpenCorrection(); });
  plat::ui::OnClick(*ui_->Button17, [this] { DeleteLine(); });
  plat::ui::OnClick(*ui_->Button16, [this] { OpenReturnPanel(); });
  plat::ui::OnClick(*ui_->SpeedButton10, [this] { ShowCancelPage(); });
  plat::ui::OnClick(*ui_->Button13, [this] { ShowSlipList(); });
  plat::ui::OnClick(*ui_->Button_EditSave, [this] { SaveCorrection(); });
  plat::ui::OnClick(*ui_->Button_EditCancel, [this] { CancelCorrection(); });
  plat::ui::OnClick(*ui_->Button_ReturnSave, [this] { SaveReturn(); });
  plat::ui::OnClick(*ui_->Button_ReturnCancel, [this] { CancelReturnPanel(); });
  plat::ui::OnClick(*ui_->Button_CancelReturn, [this] { OpenCancelPanel(); });
  plat::ui::OnClick(*ui_->Button_Back, [this] { BackFromCancelPage(); });
  plat::ui::OnClick(*ui_->Button_CancelSave, [this] { SaveCancelReturn(); });
  plat::ui::OnClick(*ui_->Button_CancelCancel, [this] { ui_->Panel_Cancel->hide(); });
  plat::ui::OnClick(*ui_->Button_PrintRent, [this] { PrintRentalSlip(); });
  plat::ui::OnClick(*ui_->Button_PrintReturn, [this] { PrintReturnSlip(); });
  plat::ui::OnClick(*ui_->Button_Home, [this] { BackToMain(); });
  // This button closes the window, so disabling it is how the other methods hold the clerk in an
  // unfinished visit.
  connect(ui_->Button11, &QPushButton::clicked, this, &QWidget::close);
  ui_->DBGrid1->OnEnterKey = [this] { OpenCorrection(); };
  // A double click does nothing in the list of lines already returned. Enter needs no mode test,
  // because OpenCorrection makes its own.
  ui_->DBGrid1->OnDblClick = [this] {
    if (mode_ == Mode::kRent) OpenCorrection();
    if (mode_ == Mode::kReturn) OpenReturnPanel();
  };
  // A null field means that the dataset or its current row changed, not a single value. Only then
  // do the buttons need to be worked out again.
  lines_source_->OnDataChange = [this](plat::TDataSource*, plat::TField* field) {
    if (field == nullptr) LinesChanged();
  };
}

// Defined here, where ui_TRent.h is included, because unique_ptr needs the complete form type to
// destroy it.
TRent::~TRent() = default;

const std::string& TRent::RentBill() const { return rent_bill; }

// The whole part of a TDateTime is the day and the fraction the time, so 45000.75 becomes 45000.
// Due dates are compared by day, and a time of day would distort the count.
plat::TDateTime TRent::Today() const { return std::floor(today_()); }

void TRent::ShowMessage(const char* utf8) { plat::ShowInformation(Cp(utf8)); }
void TRent::ShowLockMessage() { ShowMessage(kLockMessage); }

// The setup runs once per window. The first-activation flag is cleared as the last step, so if
// reading the settings or another step fails, the next activation tries the whole setup again.
void TRent::FormActivate() {
  if (!FirstActivation()) return;
  plat::ui::RunUserAction([this] {
    rent_open = true;
    ShowTotals({});
    ui_->PageControl1->setCurrentWidget(ui_->TabSheet1);
    ui_->PageControl2->setCurrentWidget(ui_->TabSheet3);
    ui_->Button10->hide();
    ui_->SpeedButton10->hide();
    ui_->Button11->setEnabled(true);
    ui_->Button12->setEnabled(false);
    ui_->Button15->setEnabled(false);
    ui_->Button13->show();
    // Must come before the panel colour and the quantity box below, which both depend on
    // settings_.
    ReadSettings();
    // The state panel tells a VAT shop (red) from one without VAT (yellow).
    QPalette palette = ui_->Panel_State->palette();
    palette.setColor(QPalette::Window,
                     settings_.type_vat != kShopWithoutVat ? QColor(Qt::red) : QColor(Qt::yellow));
    ui_->Panel_State->setPalette(palette);
    StartState();
    ui_->Panel_Edit->hide();
    ui_->Panel_Return->hide();
    ui_->Panel_Cancel->hide();
    // Quantities are offered only when the business setting is "2". AddLine and SaveCorrection
    // apply the same test when they restore Edit8.
    const bool quantities = settings_.business == "2";
    ui_->Edit8->setVisible(quantities);
    ui_->Label_Qty->setVisible(quantities);
    SetModeLayout();
    SetFirstActivation(false);
  });
}

// The lines are closed before the database they read from, and rent_open is cleared to match what
// FormActivate set.
void TRent::FormClose() {
  Table1_->Close();
  d_rent_->Close();
  rent_open = false;
}

void TRent::ReadSettings() {
  OpenStatement(*Query_Temp_,
                {" select of_name, of_add1, type_vat, of_add2, of_add4 from veltosys "});
  // Read by position: index 2 is the third column of the select above, so that column order must
  // stay as it is.
  settings_.type_vat = Query_Temp_->Fields()[2]->AsString();
  OpenStatement(*Query_Temp_, {"select * from  rent_sys"});
  // Reads from whatever Query_Temp_ has open, so it can be used only until the Close below.
  auto text = [this](const char* column) { return Query_Temp_->FieldByName(column)->AsString(); };
  settings_.prefix1 = text("prefix1");
  settings_.prefix2 = text("prefix2");
  settings_.business = text("business");
  settings_.view1 = text("view1");
  settings_.line3 = text("line3");
  settings_.line4 = text("line4");
  settings_.cash_drawer = text("cash_drawer");
  settings_.com_port = Query_Temp_->FieldByName("Com_Port")->AsInteger();
  Query_Temp_->Close();
}

// Puts the screen back to waiting for a member. The mode and the document numbers are left alone;
// MemberLookup asks for new numbers when the next member is entered.
void TRent::StartState() {
  ui_->PageControl1->setCurrentWidget(ui_->TabSheet1);
  ui_->PageControl2->setCurrentWidget(ui_->TabSheet3);
  ui_->RadioGroup1->show();
  ui_->RadioGroup1->setEnabled(true);
  for (QLineEdit* code : {ui_->Edit1, ui_->Edit2}) {
    code->clear();
    code->setReadOnly(false);
    code->setEnabled(true);
  }
  ui_->Edit1->setFocus();
  ui_->Edit6->clear();
  ui_->Memo1->clear();
  ShowTotals({});
  quantity_ = 1;
  ui_->Edit8->setText("1");
  // The quantity stays locked at 1 until "*" is pressed in Edit2, which calls QuantityKey.
  ui_->Edit8->setReadOnly(true);
  ui_->SpeedButton10->hide();
  ui_->Button10->hide();
  ui_->Button17->hide();
  ui_->Button16->hide();
  ui_->Button11->setEnabled(true);
  ui_->Button12->hide();
  member_.clear();
}

// In return mode the upper grid shrinks from 300 to 180 to make room for the list of lines already
// taken back on this slip.
void TRent::SetModeLayout() {
  const bool returning = mode_ == Mode::kReturn;
  ui_->DBGrid1->setFixedHeight(returning ? 180 : 300);
  ui_->Label_Returned->setVisible(returning);
  ui_->DBGrid6->setVisible(returning);
}

void TRent::ModeClick() {
  static const char* const kWords[] = {"เช่า", "คืน", "คืนแล้ว"};
  // The index can be below zero when no item is chosen; max then falls back to the first item
  // instead of reading before kWords.
  const int index = std::max(0, ui_->RadioGroup1->ItemIndex());
  // Mode values start at 1, so item 0 is value 1. MemberLookup subtracts 1 again to pick its word.
  mode_ = static_cast<Mode>(index + 1);
  ui_->Label22->setText(QString::fromUtf8(kWords[index]));
  ui_->Button13->setVisible(mode_ != Mode::kRent);
  SetModeLayout();
  ui_->SpeedButton10->hide();
  ShowTotals({});
  ui_->Edit1->setFocus();
}

// Passing an empty Totals resets the boxes to zero, which is how the callers clear them. Label23
// repeats the grand total, so it is set after ledit5.
void TRent::ShowTotals(const Totals& totals) {
  ui_->ledit7->setText(QString::number(totals.count));
  ui_->ledit3->setText(Qt874(plat::FormatFloat(kMoney, totals.sum)));
  ui_->ledit4->setText(Qt874(plat::FormatFloat(kMoney, totals.vat)));
  ui_->Label21->setText(Qt874(plat::FormatFloat(kDeposit, totals.deposit)));
  ui_->ledit5->setText(Qt874(plat::FormatFloat(kMoney, totals.grand)));
  ui_->Label23->setText(ui_->ledit5->text());
  ui_->ledit4->hide();
  ui_->Label_Tax->hide();
}

// Walks the query from its first row and closes it at the end, so the caller must reopen it before
// reading further. Two lines with totals 40 and 25 and deposits 100 and 0 give a sum of 65, a
// deposit of 100 and a grand total of 165.
TRent::Totals TRent::SumLines(rz::TRZQuery& query) {
  Totals totals;
  for (query.First(); !query.Eof(); query.Next()) {
    // Only the whole part of each line's quantity is counted: 2.5 adds 2.
    totals.count += static_cast<int64_t>(query.FieldByName("QTY")->AsFloat());
    const double total = query.FieldByName("TOTAL")->AsFloat();
    const double earn = query.FieldByName("EARN")->AsFloat();
    totals.sum += total;
    totals.vat += query.FieldByName("TAX")->AsFloat();
    totals.deposit += earn;
    totals.grand += total + earn;
  }
  query.Close();
  return totals;
}

// In return mode this sums the lines already taken back on the current slip, although Table1_ then
// lists those still out. In the other modes it sums the rental slip.
void TRent::SlipTotals() {
  const bool returning = mode_ == Mode::kReturn;
  OpenStatement(*Q_Sum_,
                {" select * from v_rent ",
                 returning ? " Where r_bill =:p_v_bill " : " Where v_bill =:p_v_bill "},
                {CounterParam::Text("p_v_bill", returning ? return_bill_ : rent_bill)});
  ShowTotals(SumLines(*Q_Sum_));
}

// Uses the same choice of condition as OpenMemberLines. The two must change together, or the
// totals would cover other lines than the list.
void TRent::MemberTotals() {
  const char* condition = mode_ == Mode::kRent     ? kRentCondition
                          : mode_ == Mode::kReturn ? kReturnCondition
                                                   : kReturnedCondition;
  OpenStatement(*Q_Sum_, {" select * from v_rent ", condition},
                {CounterParam::Text("mEdit", member_)});
  ShowTotals(SumLines(*Q_Sum_));
}

// The condition must contain the parameter that param_name names, because the value is bound by
// that name. Reopening the table reaches LinesChanged, so the buttons follow without the caller's
// help.
void TRent::OpenLines(const char* condition, const std::string& param_name,
                      const std::string& value) {
  Table1_->Close();
  Table1_->SQL().Clear();
  Table1_->SQL().Add("select * from v_rent");
  Table1_->SQL().Add(condition);
  Table1_->Prepare();
  Table1_->ParamByName(param_name).SetAsString(value);
  Table1_->Open();
}

void TRent::OpenMemberLines() {
  const char* condition = mode_ == Mode::kRent     ? kRentCondition
                          : mode_ == Mode::kReturn ? kReturnCondition
                                                   : kReturnedCondition;
  OpenLines(condition, "mEdit", member_);
}

void TRent::LinesChanged() {
  // While correcting_ is set, the typed code and the buttons are left as they are.
  if (correcting_) return;
  ui_->Edit2->clear();
  const bool has_rows = Table1_->Active() && !Table1_->IsEmpty();
  // retn_bill follows the row under the cursor, whereas return_bill_ is the slip this visit is
  // writing. The two can differ, so FinishVisit sets them equal before printing.
  if (has_rows) retn_bill = Table1_->FieldByName("R_BILL")->AsString();
  if (mode_ == Mode::kRent) {
    ui_->Button11->setEnabled(false);
    ui_->Button10->setVisible(has_rows);
    ui_->Button17->setVisible(has_rows);
    ui_->Button12->setVisible(has_rows);
    ui_->Button16->hide();
  } else if (mode_ == Mode::kReturn) {
    ui_->Button12->show();
    if (has_rows) {
      ui_->Button11->setEnabled(false);
      ui_->Button10->hide();
      ui_->Button17->hide();
      ui_->Button16->show();
    }
  }
}

// The shortcuts work only in Edit2, because the same characters are needed elsewhere: a slash, for
// instance, is part of a date typed in the return panel. True means that the key was used and goes
// no further.
bool TRent::PreviewKey(const QKeyEvent& key) {
  if (!ui_->Edit2->hasFocus()) return false;
  const int code = key.key();
  if (code == Qt::Key_Asterisk) {
    QuantityKey();
  } else if (code == Qt::Key_Plus) {
    FinishVisit();
  } else if (code == Qt::Key_Minus || code == Qt::Key_Slash) {
    OpenCorrection();
  } else {
    return false;
  }
  return true;
}

// Gives Enter and focus changes their meaning for the watched controls. Returning true keeps the
// key from being handled again; what is not dealt with here goes on to ChildWindow.
bool TRent::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Edit1 is made read-only once a member is found, so a second Enter cannot start another
      // lookup in the middle of a visit.
      if (watched == ui_->Edit1 && !ui_->Edit1->text().isEmpty() && !ui_->Edit1->isReadOnly()) {
        plat::ui::RunUserAction([this] { MemberLookup(); });
        return true;
      }
      // In the mode for lines already returned, Enter is taken but does nothing.
      if (watched == ui_->Edit2 && !ui_->Edit2->text().isEmpty()) {
        if (mode_ == Mode::kRent) plat::ui::RunUserAction([this] { AddLine(); });
        if (mode_ == Mode::kReturn) ItemEnteredForReturn();
        return true;
      }
      if (watched == ui_->Edit8) {
        QuantityEntered();
        return true;
      }
      if (watched == ui_->rD_RETURN) {
        // The date is worked out first, so that rFINE_R already holds the new number of days when
        // it is selected.
        ReturnDateEntered();
        FocusAndSelect(*ui_->rFINE_R);
        return true;
      }
      if (watched == ui_->rFINE_R) {
        DaysLateEntered(true);
        return true;
      }
    }
  } else if (event->type() == QEvent::FocusIn && watched == ui_->Edit2) {
    ui_->Edit2->clear();
  } else if (event->type() == QEvent::FocusOut && ui_->Panel_Return->isVisible()) {
    if (watched == ui_->rD_RETURN) ReturnDateEntered();
    // Passes false because the focus is already on its way to another control and must not be
    // pulled to rF_END.
    if (watched == ui_->rFINE_R) DaysLateEntered(false);
  }
  return ChildWindow::eventFilter(watched, event);
}

// ---- Member and renting.

void TRent::MemberLookup() {
  ui_->PageControl2->setCurrentWidget(ui_->TabSheet3);
  // Both flags are raised for each lookup, so the first line written for this member draws a new
  // number instead of joining the previous member's slip.
  rent_number_needed_ = true;
  return_number_needed_ = true;
  ui_->Button11->setEnabled(false);
  ui_->Button15->setEnabled(false);
  ui_->Button13->setEnabled(false);
  ui_->Button12->hide();
  OpenStatement(*Table_Mem_, {" select * from Customer_Rent ", " where cust_no =:p_code "},
                {CounterParam::Text("p_code", Text874(*ui_->Edit1))});
  // An unknown code leaves Edit1 open for another try and locks Edit2, so no line can be entered
  // without a member.
  if (Table_Mem_->IsEmpty()) {
    ShowMessage("ไม่พบรหัสนี้..");
    retn_bill.clear();
    ui_->Edit2->setEnabled(false);
    ui_->Edit1->setFocus();
    ShowTotals({});
    return;
  }
  // Taken from the table rather than from the typed text, so later queries use the code as it is
  // stored.
  member_ = Table_Mem_->FieldByName("CUST_NO")->AsString();
  ui_->Edit1->setReadOnly(true);
  ui_->Edit2->setEnabled(true);
  ShowTotals({});
  ui_->RadioGroup1->setEnabled(false);
  ui_->Button12->setEnabled(true);
  ui_->Button15->setEnabled(true);
  OpenStatement(*Query_Temp_,
                {" select grade, other_unit , disc_per from grade ", " where grade =:p_grade "},
                {CounterParam::Text("p_grade", Table_Mem_->FieldByName("CUST_GROUP")->AsString())});
  // A member without a grade row rents nothing (quota 0); the discount
  // is then none rather than the last member's.
  discount_ = Query_Temp_->IsEmpty() ? 0 : Query_Temp_->FieldByName("disc_per")->AsFloat();
  Query_Temp_->Close();
  static const char* const kWords[] = {"เช่า-ยืม", "คืน", "คืนแล้ว"};
  ui_->Label22->setText(QString::fromUtf8(kWords[static_cast<int>(mode_) - 1]));
  if (mode_ == Mode::kRent) ui_->Button12->setText("(+) จบการยืม");
  if (mode_ == Mode::kReturn) ui_->Button12->setText("(+) จบการคืน");
  OpenMemberLines();
  // The boxes were already set to zero above, so totals are worked out only if there are lines.
  if (!Table1_->IsEmpty()) {
    MemberTotals();
  } else if (mode_ == Mode::kReturn) {
    ShowMessage("ไม่มีรายการคืน...");
    return_bill_.clear();
    retn_bill.clear();
  }
  ui_->Button12->setEnabled(true);
  ui_->Edit6->setText(Qt874(Table_Mem_->FieldByName("CUST_NAME")->AsString()));
  auto field = [this](const char* column) { return Table_Mem_->FieldByName(column)->AsString(); };
  std::string contact;
  if (!field("CUST_TEL").empty()) contact += "Tel. " + field("CUST_TEL");
  if (!field("CUST_FAX").empty()) {
    // The space is added only if a telephone number precedes the fax, so a fax on its own starts
    // the text.
    contact += (contact.empty() ? "" : " ") + std::string("Fax. ") + field("CUST_FAX");
  }
  ui_->Memo1->setPlainText(QString::fromUtf8("ที่อยู่ : ") +
                           Qt874(field("CUST_ADD1") + " " + field("CUST_ADD2") + " " +
                                 field("CUST_ADD4") + "  " + contact));
  ui_->Edit2->setEnabled(true);
  ui_->Edit2->setFocus();
}

// Shows Edit8 even where the business setting normally hides it; AddLine restores the usual state
// once a line is added.
void TRent::QuantityKey() {
  ui_->Edit8->show();
  ui_->Edit8->setReadOnly(false);
  FocusAndSelect(*ui_->Edit8);
  ui_->Edit2->clear();
}

// The quantity holds for the next added line only. Typing "*", 3, Enter and a code lends 3 of that
// item, after which AddLine goes back to 1.
void TRent::QuantityEntered() {
  plat::ui::RunUserAction([this] {
    const int32_t typed = plat::StrToInt(Text874(*ui_->Edit8));
    if (typed < 1) {
      ShowMessage(kQuantityBelowOne);
      FocusAndSelect(*ui_->Edit8);
      return;
    }
    quantity_ = typed;
    ui_->Edit8->setReadOnly(true);
    ui_->Edit2->setFocus();
  });
}

// Lends one item to the current member: ask about a repeat, find the item, obtain a number head if
// the slip is new, then let AddRentalLine decide. The screen moves on to the slip only after a
// successful write.
void TRent::AddLine() {
  const std::string code = Text874(*ui_->Edit2);
  // There is no condition on F_END, so lines long returned count too. The result only leads to a
  // question and does not forbid the rental.
  OpenStatement(
      *Query_Temp_,
      {" select m_code, v_code from v_rent ", " where m_code =:pm_code and v_code =:pv_code "},
      {CounterParam::Text("pm_code", member_), CounterParam::Text("pv_code", code)});
  const bool rented_before = !Query_Temp_->IsEmpty();
  Query_Temp_->Close();
  if (rented_before && !plat::AskYesNo(Cp("เคยเช่า - ยืม สินค้านี้แล้ว... ต้องการเช่าอีก ? "))) {
    return;
  }
  NewRentalLine line;
  if (!ReadRentedItem(d_rent_->DatabaseName(), code, line.item)) {
    ShowMessage("ไม่พบรหัสนี้... ");
    ui_->Edit2->clear();
    ui_->Edit2->setFocus();
    return;
  }
  ui_->RadioGroup1->setEnabled(false);
  rental_days_ = line.item.rental_days;
  line.member = member_;
  line.quantity = quantity_;
  line.discount = discount_;
  line.type_vat = settings_.type_vat;
  line.today = Today();
  // A line carries either the current slip's number or, for the first line, the head from which a
  // new number is made.
  if (!rent_number_needed_) line.rent_bill = rent_bill;
  if (rent_number_needed_) {
    const std::optional<std::string> head5 =
        DocumentHead(DocumentKind::kRentalSlip, settings_.prefix1, settings_.type_vat);
    // Without a head nothing has been written yet, and the typed code stays in Edit2.
    if (!head5) return;
    line.head5 = *head5;
  }
  const RentResult result = AddRentalLine(*d_rent_, line);
  // Only kAdded goes on below the switch. Running out of quota also drops the typed quantity,
  // while a stock shortage keeps it for the next code.
  switch (result.outcome) {
    case RentOutcome::kAdded:
      break;
    case RentOutcome::kQuotaUsedUp:
      ShowMessage("หมด โควต้ายืมสินค้านี้แล้ว ");
      quantity_ = 1;
      ui_->Edit8->setText("1");
      ui_->Edit8->hide();
      ui_->Edit2->clear();
      return;
    case RentOutcome::kStockShort:
      ShowMessage("สินค้ามีจำนวนไม่พอ ...");
      ui_->Edit2->clear();
      ui_->Edit2->setFocus();
      return;
    case RentOutcome::kNotNumbered:
      return;
    case RentOutcome::kRefused:
      ShowLockMessage();
      return;
  }
  // The number is kept only now that the line is stored, so after a refused first line the next
  // attempt asks for a number again.
  rent_bill = result.rent_bill;
  rent_number_needed_ = false;
  ui_->Button11->setEnabled(true);
  ui_->Edit8->setVisible(settings_.business == "2");
  // The list changes here from the member's lines to those of this slip.
  OpenLines(" Where v_bill =:p_post_inv_no ", "p_post_inv_no", rent_bill);
  ui_->Label22->setText(QString::fromUtf8("เช่า"));
  if (!Table1_->IsEmpty()) {
    ui_->Button11->setEnabled(false);
    ui_->Button12->setEnabled(true);
  }
  SlipTotals();
  ui_->Edit2->clear();
  quantity_ = 1;
  ui_->Edit8->setText("1");
  ui_->Edit8->setReadOnly(true);
  ui_->Edit2->setFocus();
}

// Leaves a member without finishing, but only when nothing is pending: listed rental lines must be
// deleted first, and saved returns must be cancelled first.
void TRent::AbandonMember() {
  if (mode_ == Mode::kRent && Table1_->Active() && !Table1_->IsEmpty()) {
    ShowMessage(" มีข้อมูลที่ยังไม่ได้บันทึกเข้าระบบ...กรุณาลบออกก่อน... ");
    return;
  }
  if (mode_ == Mode::kReturn && !return_bill_.empty()) {
    // Asks the database rather than the screen, so once the clerk has cancelled the returns of
    // this slip the way out is open.
    OpenStatement(*Q_Sum_, {" select * from v_rent ", " where r_bill =:p_post_ret_no "},
                  {CounterParam::Text("p_post_ret_no", return_bill_)});
    const bool returned = !Q_Sum_->IsEmpty();
    Q_Sum_->Close();
    if (returned) {
      ShowMessage(" มีข้อมูลที่ยังค้างอยู่ในระบบ...กรุณาแก้ไขให้ถูกต้องก่อน... ");
      ShowCancelPage();
      return;
    }
  }
  ui_->Button11->setEnabled(true);
  ui_->Button13->setEnabled(true);
  ui_->Button15->setEnabled(false);
  ui_->Button12->setEnabled(false);
  ui_->Button12->setVisible(mode_ == Mode::kReturn);
  Table1_->Close();
  for (QLineEdit* edit : {ui_->Edit1, ui_->Edit2, ui_->Edit6}) {
    edit->clear();
    // Edit6 shows the member's name and stays read-only; the two code boxes are opened for typing
    // again.
    edit->setReadOnly(edit == ui_->Edit6);
  }
  ui_->Memo1->clear();
  ShowTotals({});
  member_.clear();
  ui_->RadioGroup1->setEnabled(true);
  ui_->Edit1->setFocus();
}

// ---- Returning.

void TRent::ItemEnteredForReturn() {
  if (!Table1_->Active() || Table1_->IsEmpty()) return;
  // Copied before the loop, because moving through Table1_ runs LinesChanged, which clears Edit2.
  const std::string code = Text874(*ui_->Edit2);
  // The loop stops with the cursor on the matching line, which is the row the panel and SaveReturn
  // then use. Case is ignored, so "ab1" finds "AB1"; if an item is out twice, the first line
  // listed is taken. Without a match nothing opens.
  for (Table1_->First(); !Table1_->Eof(); Table1_->Next()) {
    if (plat::ui::ToQString(Table1_->FieldByName("V_CODE")->AsString())
            .compare(plat::ui::ToQString(code), Qt::CaseInsensitive) == 0) {
      SetTopButtonsEnabled(false);
      OpenReturnPanel();
      return;
    }
  }
}

// Switched off while a panel is open, so the visit cannot be closed, abandoned or finished halfway
// through an entry.
void TRent::SetTopButtonsEnabled(bool enabled) {
  for (QWidget* button : {ui_->Button11, ui_->Button15, ui_->Button12}) {
    button->setEnabled(enabled);
  }
}

// Fills the panel from the current line and proposes a return today. Nothing is stored until
// SaveReturn, which takes the line's key from Table1_, so the cursor must stay on this row
// meanwhile.
void TRent::OpenReturnPanel() {
  if (!Table1_->Active() || Table1_->IsEmpty()) return;
  auto field = [this](const char* column) { return Table1_->FieldByName(column); };
  ui_->Panel_Return->show();
  ui_->Panel_Return->raise();
  ui_->Button_ReturnSave->setEnabled(true);
  ui_->Button_ReturnCancel->setEnabled(true);
  const plat::TDateTime today = Today();
  const plat::TDateTime due = field("D_LIMIT")->AsDateTime();
  const double days_late = DaysLate(today, due);
  ui_->rV_CODE->setText(Qt874(field("V_CODE")->AsString()));
  ui_->rV_NAME->setText(Qt874(field("V_NAME")->AsString()));
  ui_->rV_NAME->setCursorPosition(0);  // a long title shows from its start
  ui_->rQTY->setText(NumberText(field("QTY")->AsFloat()));
  ui_->rD_BORROW->setText(DateText(*field("D_BORROW")));
  ui_->rD_LIMIT->setText(DateText(*field("D_LIMIT")));
  ui_->rEARN->setText(NumberText(field("EARN")->AsFloat()));
  ui_->rPRICE->setText(NumberText(field("PRICE")->AsFloat()));
  ui_->rFINE_C->setText(NumberText(field("FINE_C")->AsFloat()));
  ui_->rD_RETURN->setText(Qt874(ThaiDateStr(today)));
  ui_->rFINE_R->setText(NumberText(days_late));
  ProposeForDaysLate(days_late);
  FocusAndSelect(*ui_->rD_RETURN);
}

// Replaces the fine and the state each time the date or the days change, so a fine typed by hand
// has to be entered after them. Three days late proposes the late state; zero or fewer proposes on
// time.
void TRent::ProposeForDaysLate(double days_late) {
  ui_->rFINE_BATH->setText(NumberText(FineOf(days_late, Table1_->FieldByName("FINE_C")->AsFloat(),
                                             Table1_->FieldByName("QTY")->AsFloat(),
                                             Table1_->FieldByName("FINE_BATH")->AsFloat())));
  ui_->rF_END->setText(days_late > 0 ? kLineReturnedLate : kLineReturnedOnTime);
}

// Works from the date to the days and from there to the fine. If the date cannot be read, the
// earlier proposals stay in place.
void TRent::ReturnDateEntered() {
  try {
    const double days =
        DaysLate(ReadDate(*ui_->rD_RETURN), Table1_->FieldByName("D_LIMIT")->AsDateTime());
    ui_->rFINE_R->setText(NumberText(days));
    ProposeForDaysLate(days);
  } catch (const std::exception&) {
    // An unreadable date is refused when the return is saved.
  }
}

// Lets the clerk overrule the days worked out from the date. Text that is not a number changes
// nothing. Only Enter moves the focus on.
void TRent::DaysLateEntered(bool move_focus) {
  double days = 0;
  if (plat::TryStrToFloat(Text874(*ui_->rFINE_R), days)) ProposeForDaysLate(days);
  if (move_focus) FocusAndSelect(*ui_->rF_END);
}

// Takes the current line back in three stages: read the whole panel, write the line under a return
// number, then rebuild the lists. A failure in the first two leaves the panel open with what was
// typed.
void TRent::SaveReturn() {
  plat::TDateTime returned = 0;
  double fine_per_unit = 0, days_late = 0, fine = 0, state = 0;
  try {
    returned = ReadDate(*ui_->rD_RETURN);
    fine_per_unit = ReadNumber(*ui_->rFINE_C);
    days_late = ReadNumber(*ui_->rFINE_R);
    fine = ReadNumber(*ui_->rFINE_BATH);
    state = ReadNumber(*ui_->rF_END);
  } catch (const std::exception&) {
    ShowLockMessage();
    return;
  }
  // AUTO is the line's key and is fixed before the write, so the update does not depend on where
  // the cursor is later.
  const int32_t line = Table1_->FieldByName("AUTO")->AsInteger();
  std::string number = return_bill_;
  bool gone = false;
  try {
    // A callback, because the first return of a visit learns its number only inside
    // AssignDocumentNumber. Later returns call it directly with the number they already have.
    auto write = [&](const std::string& bill) {
      // Only while the line is still out: a line another counter took back
      // meanwhile is left as that counter wrote it.
      const int32_t changed = ExecStatement(
          *Query_Temp_,
          {" update v_rent ", " set ", " R_BILL=:pR_BILL, ",
           " D_RETURN=:pD_RETURN,FINE_C=:pFINE_C, ",
           " FINE_R=:pFINE_R,FINE_BATH=:pFINE_BATH,F_END=:pF_END,STK_POST=:pSTK_POST ",
           " where AUTO =:p_AUTO and STK_POST = 1 "},
          {CounterParam::Text("pR_BILL", bill), CounterParam::Date("pD_RETURN", returned),
           CounterParam::Number("pFINE_C", fine_per_unit),
           CounterParam::Number("pFINE_R", days_late), CounterParam::Number("pFINE_BATH", fine),
           CounterParam::Text("pF_END", plat::FloatToStr(state)),
           CounterParam::Text("pSTK_POST", "0"), CounterParam::Integer("p_AUTO", line)});
      // The update sets STK_POST to 0, so a second return of the same line matches no row. gone is
      // set before the throw so that the handler can tell this case from a failed statement.
      if (changed == 0) {
        gone = true;
        throw plat::Exception("the line is no longer out");
      }
    };
    if (return_number_needed_) {
      const std::optional<std::string> head5 =
          DocumentHead(DocumentKind::kReturnSlip, settings_.prefix2, settings_.type_vat);
      if (!head5) return;
      const std::optional<std::string> assigned =
          AssignDocumentNumber(*d_rent_, DocumentKind::kReturnSlip, *head5, write);
      if (!assigned) return;
      number = *assigned;
    } else {
      write(number);
    }
  } catch (const std::exception&) {
    if (gone) {
      ShowMessage(kReturnedElsewhere);
    } else {
      ShowLockMessage();
    }
    return;
  }
  // Kept only after the write has succeeded; later returns in this visit then go onto the same
  // slip.
  return_bill_ = number;
  return_number_needed_ = false;
  ui_->Button11->setEnabled(true);
  ui_->Edit8->hide();
  // Lists what the member still has out, so the line just returned drops out of it.
  OpenLines(" Where (f_end = \"1\") and (m_code = :mEdit) order by AUTO ", "mEdit", member_);
  ui_->Label22->setText(QString::fromUtf8("คืน"));
  ui_->Button11->setEnabled(Table1_->IsEmpty());
  ui_->Button12->setEnabled(true);
  // Sums the return slip rather than the list just opened, so the clerk sees what this visit's
  // returns come to.
  SlipTotals();
  ui_->Edit2->clear();
  quantity_ = 1;
  ui_->Panel_Return->hide();
  ui_->DBGrid1->setEnabled(true);
  ui_->Edit2->setEnabled(true);
  ui_->Edit2->setFocus();
  SetTopButtonsEnabled(true);
  ShowReturnedOfSlip();
}

// Fills the lower grid with the lines taken back on the current slip. The button that leads to the
// cancel page is shown only if there is at least one.
void TRent::ShowReturnedOfSlip() {
  OpenStatement(*q_returned_, {" select * from v_rent ", " where r_bill =:p_post_ret_no "},
                {CounterParam::Text("p_post_ret_no", return_bill_)});
  const bool has_rows = !q_returned_->IsEmpty();
  ui_->SpeedButton10->setVisible(has_rows);
  ui_->Button12->setVisible(has_rows || mode_ == Mode::kReturn);
}

// Only the screen has to be put back, because opening the panel stored nothing.
void TRent::CancelReturnPanel() {
  ui_->Button_ReturnSave->setEnabled(false);
  ui_->Button_ReturnCancel->setEnabled(false);
  if (Table1_->Active() && !Table1_->IsEmpty()) {
    ui_->Edit2->setText(Qt874(Table1_->FieldByName("V_CODE")->AsString()));
  }
  ui_->Panel_Return->hide();
  ui_->DBGrid1->setEnabled(true);
  ui_->Edit2->setEnabled(true);
  SetTopButtonsEnabled(true);
  ui_->Edit2->setFocus();
}

// Lists the lines of the current return slip. A cancelled line loses its R_BILL and so is missing
// when the page is loaded again.
void TRent::ShowCancelPage() {
  plat::ui::RunUserAction([this] {
    ui_->PageControl2->setCurrentWidget(ui_->TabSheet4);
    ui_->Panel_Cancel->hide();
    // distinct applies to the whole selected row, not to V_BILL alone. As AUTO is among the
    // columns, two lines of one slip stay two rows.
    OpenStatement(*q_view_return_,
                  {" select distinct(v_bill) , r_bill  , d_borrow , d_return , v_code , v_name , "
                   "qty , stk_ret , fine_c , auto , d_limit  from v_rent ",
                   " where r_bill =:p_post_ret_no "},
                  {CounterParam::Text("p_post_ret_no", return_bill_)});
  });
}

// Proposes the values of a line that is still out: no days late, no fine and the state kLineOut.
// The focus goes straight to the save button, so Enter accepts them.
void TRent::OpenCancelPanel() {
  if (!q_view_return_->Active() || q_view_return_->IsEmpty()) return;
  auto field = [this](const char* column) { return q_view_return_->FieldByName(column); };
  ui_->Panel_Cancel->show();
  ui_->Panel_Cancel->raise();
  ui_->cV_CODE->setText(Qt874(field("V_CODE")->AsString()));
  ui_->cV_NAME->setText(Qt874(field("V_NAME")->AsString()));
  ui_->cV_NAME->setCursorPosition(0);
  ui_->cQTY->setText(NumberText(field("QTY")->AsFloat()));
  ui_->cD_BORROW->setText(DateText(*field("D_BORROW")));
  ui_->cD_LIMIT->setText(DateText(*field("D_LIMIT")));
  ui_->cFINE_C->setText(NumberText(field("FINE_C")->AsFloat()));
  ui_->cR_BILL->setText(Qt874(field("R_BILL")->AsString()));
  ui_->cD_RETURN->clear();
  ui_->cFINE_R->setText("0");
  ui_->cFINE_BATH->setText("0");
  ui_->cF_END->setText(kLineOut);
  ui_->Button_CancelSave->setFocus();
}

void TRent::SaveCancelReturn() {
  double days_late = 0, fine = 0, state = 0;
  try {
    days_late = ReadNumber(*ui_->cFINE_R);
    fine = ReadNumber(*ui_->cFINE_BATH);
    state = ReadNumber(*ui_->cF_END);
    // Undoes what SaveReturn did to the line: the slip number is emptied and STK_POST goes back to
    // 1, the value SaveReturn requires, so the line can be returned again later.
    ExecStatement(
        *Query_Temp_,
        {" update v_rent ", " set ", " R_BILL=:pR_BILL,FINE_R=:pFINE_R, ",
         " FINE_BATH=:pFINE_BATH,F_END=:pF_END,STK_POST=:pSTK_POST  ", " where AUTO =:p_AUTO "},
        {CounterParam::Text("pR_BILL", ""), CounterParam::Number("pFINE_R", days_late),
         CounterParam::Number("pFINE_BATH", fine),
         CounterParam::Text("pF_END", plat::FloatToStr(state)),
         CounterParam::Text("pSTK_POST", "1"),
         CounterParam::Integer("p_AUTO", q_view_return_->FieldByName("AUTO")->AsInteger())});
  } catch (const std::exception&) {
    ShowLockMessage();
    return;
  }
  plat::ui::RunUserAction([this] {
    // The member's list is refreshed first, as the line belongs to it again; the cancel page and
    // the lower grid are then loaded without it.
    if (Table1_->Active()) Table1_->Refresh();
    ui_->Panel_Cancel->hide();
    ShowCancelPage();
    ShowReturnedOfSlip();
  });
}

// Reloads the member's lines because cancelling may have changed them. The totals now cover the
// member's list, not just the current slip.
void TRent::BackFromCancelPage() {
  plat::ui::RunUserAction([this] {
    q_view_return_->Close();
    ui_->PageControl2->setCurrentWidget(ui_->TabSheet3);
    OpenMemberLines();
    MemberTotals();
  });
}

// ---- Finishing, correcting, printing.

void TRent::FinishVisit() {
  // A drawer that does not open only brings a message; the visit still goes on to the slip and the
  // reset.
  if (!OpenCashDrawer(ser_comm1_, settings_.cash_drawer, settings_.com_port)) {
    ShowMessage("ไม่สามารถเปิดลิ้นชักเก็บเงินได้...");
  }
  // A visit that wrote nothing has no slip: the number then current would
  // be the previous member's.
  if (mode_ == Mode::kRent && !rent_number_needed_ &&
      plat::AskYesNo(Cp("ต้องการพิมพ์ ใบเช่า... หรือไม่"), Cp(kPrintTitle))) {
    PrintRentalSlip();
  } else if (mode_ == Mode::kReturn && !return_number_needed_) {
    // LinesChanged has been setting retn_bill to the slip of the current row, so it is brought
    // back to the slip of this visit before printing.
    retn_bill = return_bill_;
    if (plat::AskYesNo(Cp("ต้องการพิมพ์ ใบคืน... หรือไม่"), Cp(kPrintTitle))) PrintReturnSlip();
  }
  // Closed only after printing, because PrintSlip opens Table1_ with the lines of the slip.
  q_returned_->Close();
  Table1_->Close();
  StartState();
  ui_->PageControl2->setCurrentWidget(ui_->TabSheet3);
  ui_->Button15->setEnabled(false);
  ui_->RadioGroup1->setEnabled(true);
}

// Fills the panel from the current line. SaveCorrection later takes the key and the discount from
// the same row, so the cursor must not move while the panel is open.
void TRent::OpenCorrection() {
  // Corrections belong to the slip being rented; returns are corrected by
  // cancelling them.
  if (mode_ != Mode::kRent || !Table1_->Active() || Table1_->IsEmpty()) return;
  SetTopButtonsEnabled(false);
  auto field = [this](const char* column) { return Table1_->FieldByName(column); };
  ui_->Panel_Edit->show();
  ui_->Panel_Edit->raise();
  ui_->eV_CODE->setText(Qt874(field("V_CODE")->AsString()));
  ui_->eV_NAME->setText(Qt874(field("V_NAME")->AsString()));
  ui_->eV_NAME->setCursorPosition(0);
  ui_->eQTY->setText(NumberText(field("QTY")->AsFloat()));
  ui_->eD_BORROW->setText(DateText(*field("D_BORROW")));
  ui_->eD_LIMIT->setText(DateText(*field("D_LIMIT")));
  ui_->eEARN->setText(NumberText(field("EARN")->AsFloat()));
  // The price before the discount, so that saving applies it once.
  const double discount = field("M_DISPER")->AsFloat();
  const double price = field("PRICE")->AsFloat();
  // With a stored price of 90 and a discount of 10, this shows 90 * 100 / 90 = 100. A discount of
  // 100 would divide by zero, so the stored price is then shown as it is.
  ui_->ePRICE->setText(
      NumberText(discount > 0 && discount < 100 ? price * 100 / (100 - discount) : price));
  ui_->eD_RETURN->setText(DateText(*field("D_RETURN")));
  ui_->eFINE_C->setText(NumberText(field("FINE_C")->AsFloat()));
  ui_->eFINE_BATH->setText(NumberText(field("FINE_BATH")->AsFloat()));
  ui_->eF_END->setText(Qt874(field("F_END")->AsString()));
  ui_->Button_EditSave->setEnabled(true);
  ui_->Button_EditCancel->setEnabled(true);
  FocusAndSelect(*ui_->eEARN);
}

// Reads and tests the main entries before any statement runs. The line is then rewritten with a
// new due date and new amounts, and the slip is loaded again.
void TRent::SaveCorrection() {
  auto field = [this](const char* column) { return Table1_->FieldByName(column); };
  plat::TDateTime borrowed = 0;
  double quantity = 0, list_price = 0, deposit = 0;
  try {
    borrowed = ReadDate(*ui_->eD_BORROW);
    quantity = ReadNumber(*ui_->eQTY);
    list_price = ReadNumber(*ui_->ePRICE);
    deposit = ReadNumber(*ui_->eEARN);
  } catch (const std::exception&) {
    ShowMessage(kPrintLockMessage);
    return;
  }
  if (quantity < 1) {
    ShowMessage(kQuantityBelowOne);
    FocusAndSelect(*ui_->eQTY);
    return;
  }
  try {
    // The due date follows the corrected line's own item.
    RentedItem item;
    const std::string code = Text874(*ui_->eV_CODE);
    // If the item can no longer be found, the line keeps its old span. Borrowed on day 10 and due
    // on day 13 gives 3 days, so moving the loan to day 12 moves the due date to day 15.
    const int32_t days = ReadRentedItem(d_rent_->DatabaseName(), code, item)
                             ? item.rental_days
                             : static_cast<int32_t>(std::floor(field("D_LIMIT")->AsDateTime()) -
                                                    std::floor(field("D_BORROW")->AsDateTime()));
    // Uses the discount stored with the line, not the member's present one. PRICE holds the
    // discounted price, which is why OpenCorrection has to work back to the full one.
    const double price = DiscountedPrice(list_price, field("M_DISPER")->AsFloat());
    const LineAmounts amounts = AmountsOf(price, quantity, 7, true, settings_.type_vat);
    ExecStatement(
        *Query_Temp_,
        {" update v_rent ", " set ", " V_CODE=:pV_CODE,V_NAME=:pV_NAME, ",
         " QTY=:pQTY,D_BORROW=:pD_BORROW, ", " D_LIMIT=:pD_LIMIT,P_PER_U=:pP_PER_U,PRICE=:pPRICE, ",
         " EARN=:pEARN, ", " TOTAL=:pTOTAL,TAX=:pTAX,GRAND_TOTAL=:pGRAND_TOTAL, ",
         " FINE_C=:pFINE_C,FINE_BATH=:pFINE_BATH,STK_RET=:pSTK_RET  ", " where AUTO =:p_AUTO "},
        {CounterParam::Text("pV_CODE", code), CounterParam::Text("pV_NAME", Text874(*ui_->eV_NAME)),
         CounterParam::Number("pQTY", quantity), CounterParam::Date("pD_BORROW", borrowed),
         CounterParam::Date("pD_LIMIT", borrowed + days), CounterParam::Number("pP_PER_U", price),
         CounterParam::Number("pPRICE", price), CounterParam::Number("pEARN", deposit),
         CounterParam::Number("pTOTAL", amounts.total), CounterParam::Number("pTAX", amounts.tax),
         CounterParam::Number("pGRAND_TOTAL", amounts.grand_total),
         CounterParam::Number("pFINE_C", ReadNumber(*ui_->eFINE_C)),
         CounterParam::Number("pFINE_BATH", ReadNumber(*ui_->eFINE_BATH)),
         CounterParam::Number("pSTK_RET", ReadNumber(*ui_->eF_END)),
         CounterParam::Integer("p_AUTO", field("AUTO")->AsInteger())});
  } catch (const std::exception&) {
    // The panel stays open, so the clerk can try again without typing the values anew.
    ShowLockMessage();
    return;
  }
  plat::ui::RunUserAction([this] {
    ui_->Button11->setEnabled(true);
    ui_->Edit8->setVisible(settings_.business == "2");
    OpenLines(" Where v_bill =:p_post_inv_no ", "p_post_inv_no", rent_bill);
    SlipTotals();
    ui_->Edit2->clear();
    // As after AddLine, the next item starts from a quantity of 1.
    quantity_ = 1;
    ui_->Edit8->setText("1");
    ui_->Panel_Edit->hide();
    ui_->DBGrid1->setEnabled(true);
    ui_->Edit2->setReadOnly(false);
    ui_->Edit2->setFocus();
    SetTopButtonsEnabled(true);
  });
}

// Closes the panel without storing anything and gives back the buttons that OpenCorrection
// switched off.
void TRent::CancelCorrection() {
  ui_->Button_EditSave->setEnabled(false);
  ui_->Button_EditCancel->setEnabled(false);
  ui_->Panel_Edit->hide();
  ui_->DBGrid1->setEnabled(true);
  ui_->Edit2->setReadOnly(false);
  ui_->Edit2->setFocus();
  SetTopButtonsEnabled(true);
}

// Removes the current line by its key after a question. A failed delete leaves the list and the
// numbering as they were.
void TRent::DeleteLine() {
  if (!Table1_->Active() || Table1_->IsEmpty()) return;
  if (!plat::AskYesNo(Cp("ต้องการลบข้อมูลนี้ ?"))) return;
  try {
    ExecStatement(*Query_Temp_, {" delete from v_rent ", " where AUTO =:p_AUTO "},
                  {CounterParam::Number("p_AUTO", Table1_->FieldByName("AUTO")->AsFloat())});
  } catch (const std::exception&) {
    ShowMessage(kPrintLockMessage);
    return;
  }
  plat::ui::RunUserAction([this] {
    Table1_->Refresh();
    // Once the last line is gone there is no slip to continue: the next AddLine asks for a number
    // again, and FinishVisit does not offer to print.
    rent_number_needed_ = Table1_->IsEmpty();
    ui_->Panel_Edit->hide();
    ui_->DBGrid1->setEnabled(true);
    ui_->Edit2->setFocus();
    SlipTotals();
  });
}

// Making TabSheet2 the current page also tells the print methods to take the slip from the list
// instead of from the visit.
void TRent::ShowSlipList() {
  plat::ui::RunUserAction([this] {
    ui_->PageControl1->setCurrentWidget(ui_->TabSheet2);
    OpenSlipList();
  });
}

void TRent::OpenSlipList() {
  static const char* const kOrders[] = {" order by v_bill ", " order by r_bill ",
                                        " order by d_borrow ", " order by d_return "};
  // distinct works on all four columns together, so a rental slip whose lines came back on two
  // return slips appears twice. The clamp turns an index of -1, with no item chosen, into the
  // first order.
  OpenStatement(*Query_Print_,
                {" select distinct(v_bill) , r_bill , d_borrow , d_return from v_rent ",
                 kOrders[std::clamp(ui_->RadioGroup2->ItemIndex(), 0, 3)]});
}

// Prints the slip of this visit or, on the slip list, the one in the current row. An empty list
// prints nothing.
void TRent::PrintRentalSlip() {
  plat::ui::RunUserAction([this] {
    if (ui_->PageControl1->currentWidget() == ui_->TabSheet2) {
      if (Query_Print_->IsEmpty()) return;
      // Replaces the visit's number, so RentBill gives the chosen slip while it is being printed.
      rent_bill = Query_Print_->FieldByName("V_BILL")->AsString();
    }
    PrintSlip(" Where v_bill =:mEdit  ", rent_bill, "line3", true);
  });
}

void TRent::PrintReturnSlip() {
  plat::ui::RunUserAction([this] {
    if (ui_->PageControl1->currentWidget() == ui_->TabSheet2) {
      if (Query_Print_->IsEmpty()) return;
      // Both return numbers are set to the chosen slip, so code that reads either of them sees the
      // same one.
      retn_bill = Query_Print_->FieldByName("R_BILL")->AsString();
      return_bill_ = retn_bill;
    }
    PrintSlip(" Where r_bill =:mEdit  ", return_bill_, "line4", false);
  });
}

// Common end of both print methods: reread the settings, load the slip's lines, choose the layout,
// then show or print. layout_setting "line3" picks that setting; other values pick line4.
void TRent::PrintSlip(const char* condition, const std::string& bill,
                      const std::string& layout_setting, bool rental) {
  // Read again for each slip, so a layout or preview setting changed while the window was open
  // takes effect.
  OpenStatement(*Query_Temp_, {"select * from  rent_sys"});
  settings_.view1 = Query_Temp_->FieldByName("view1")->AsString();
  settings_.line3 = Query_Temp_->FieldByName("line3")->AsString();
  settings_.line4 = Query_Temp_->FieldByName("line4")->AsString();
  settings_.com_port = Query_Temp_->FieldByName("Com_Port")->AsInteger();
  Query_Temp_->Close();
  const bool on_list = ui_->PageControl1->currentWidget() == ui_->TabSheet2;
  // Printing from the slip list leaves Table1_ alone; during a visit it is switched to the lines
  // of the slip.
  if (!on_list) OpenLines(condition, "mEdit", bill);
  const int layout =
      SlipLayoutFor(rental, layout_setting == "line3" ? settings_.line3 : settings_.line4);
  // Layout 0 means that no slip is printed.
  if (layout == 0) return;
  const bool preview = settings_.view1 == "0";
  // When a sink is set, it receives the form's name and the preview choice instead of a form being
  // shown: layout 3 arrives as "TPrnRent3".
  if (slip_sink_) {
    slip_sink_("TPrnRent" + std::to_string(layout), preview);
  } else {
    TPrnRent::Show(std::make_unique<TPrnRent>(layout), preview);
  }
  if (!rental && !on_list) Table1_->Close();
}

// Leaves the slip list with both queries closed and the boxes empty. The buttons that act on a
// line are hidden because no line is listed any more.
void TRent::BackToMain() {
  Table1_->Close();
  Query_Print_->Close();
  ui_->PageControl1->setCurrentWidget(ui_->TabSheet1);
  for (QLineEdit* edit : {ui_->Edit1, ui_->Edit2, ui_->Edit6}) edit->clear();
  ui_->Memo1->clear();
  ui_->Button10->hide();
  ui_->Button17->hide();
  ui_->Button16->hide();
  ui_->Button11->show();
  ui_->Button11->setEnabled(true);
  ui_->Button15->show();
  ui_->Button15->setEnabled(true);
  ui_->Button12->hide();
  ui_->Button12->setEnabled(false);
}

// Keeps to one counter window per frame: a new one is made only if none can be restored. The name
// must match the one the constructor gives to ChildWindow.
void OpenRentalCounter(plat::ui::MainFrame& frame) {
  if (frame.RestoreOpen("TRent") == nullptr) frame.ShowChild(new TRent);
}

}  // namespace app
