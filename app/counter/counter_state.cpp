// The rental counter's shared state: form TRent.
// Its datasets and lists, the settings it reads, the visit served, and the
// lines list and totals that every panel refreshes.
#include "app/counter/counter_state.h"

#include <QLineEdit>
#include <cmath>
#include <limits>
#include <vector>

#include "app/counter/cash_drawer.h"
#include "app/counter/counter_statement.h"
#include "app/counter/rent_line.h"
#include "app/counter/rental_line_fields.h"
#include "app/shop/app_values.h"
#include "app/shop/database/database_setup.h"
#include "app/shop/database/shop_error_text.h"
#include "app/shop/register_messages.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/data/data_source.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/format_float.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/qt_text.h"
#include "ui_TRent.h"

namespace app {
namespace {

using counter_text::Qt874;
using plat::ui::DataGridColumn;

// The three parts of the pattern are for positive, negative and zero sums. 18 shows as "18.00" and
// zero as "0", while kDeposit below keeps zero as "0.00".
constexpr char kMoney[] = "###,##0.00;;0";
constexpr char kDeposit[] = "###,##0.00;;0.00";
// With a single part the pattern covers zero as well, so an empty sum in the grid shows as "0.00".
constexpr char kGridMoney[] = "###,###,##0.00";

constexpr char kLockMessage[] = "ไม่สามารถบันทึกข้อมูล ขณะนี้ได้ อาจเกิดจาก User อื่นกำลัง Lock ข้อมูล อยู่ ";
// A line taken back on a return slip other than the one the write was of.
constexpr char kOnReturnSlip[] = "รายการนี้คืนแล้วตามใบคืนเลขที่ %1 จึงลบ แก้ไข หรือยกเลิกจากหน้านี้ไม่ได้";

// The lines list's condition per mode (member lookup, member totals).
constexpr char kRentCondition[] = " Where (f_end = \"0\") and (m_code = :mEdit) ";
// The three conditions split the lines by f_end: "0" for renting, "1" for returning, "2" or "3"
// for returned, so a line is listed in one mode at a time. All of them name their parameter mEdit,
// which lets OpenMemberLines and MemberTotals bind the member without knowing which one was
// picked.
constexpr char kReturnCondition[] = " Where f_end = \"1\" and m_code = :mEdit ";
constexpr char kReturnedCondition[] =
    " Where ((f_end = \"2\") or (f_end = \"3\")) and (m_code = :mEdit) ";

// The totals of every line of the open dataset; it is left after its last.
CounterTotals AddUp(rz::TRZQuery& lines) {
  // An empty dataset leaves every total at zero.
  CounterTotals totals;
  for (lines.First(); !lines.Eof(); lines.Next()) {
    totals.count += static_cast<int64_t>(lines.FieldByName("QTY")->AsFloat());
    const double total = lines.FieldByName("TOTAL")->AsFloat();
    const double earn = lines.FieldByName("EARN")->AsFloat();
    totals.sum += total;
    totals.vat += lines.FieldByName("TAX")->AsFloat();
    totals.deposit += earn;
    // The grand total is price plus deposit: a TOTAL of 18 with an EARN of 50 gives 68. TAX is
    // summed apart in `vat` and is not added here.
    totals.grand += total + earn;
  }
  return totals;
}

// For a query opened only to be added up: it is closed afterwards. ListedTotals calls AddUp
// directly instead, because the grids still need Table1 open.
CounterTotals SumLines(rz::TRZQuery& query) {
  const CounterTotals totals = AddUp(query);
  query.Close();
  return totals;
}

}  // namespace

namespace counter_text {

std::string Cp(const char* utf8) { return plat::ui::ToCp874(QString::fromUtf8(utf8)); }
QString Qt874(const std::string& text) { return plat::ui::ToQString(text); }
std::string Text874(const QLineEdit& edit) { return plat::ui::ToCp874(edit.text()); }

// Meant for boxes whose text is expected to be a number. ReadQuantity goes through TryStrToFloat
// instead, so that it can answer bad text with its own message.
double ReadNumber(const QLineEdit& edit) { return plat::StrToFloat(Text874(edit)); }
QString NumberText(double value) { return Qt874(plat::FloatToStr(value)); }
QString DateText(plat::TField& field) { return Qt874(ThaiDateOfField(field)); }

void FocusAndSelect(QLineEdit& edit) {
  edit.setFocus();
  edit.selectAll();
}

}  // namespace counter_text

// The datasets and sources are made with `form` as their owner, and CounterState keeps plain
// pointers to them that it does not delete. `today` and `slip_sink` are not set here; whoever
// makes the state supplies them.
CounterState::CounterState(Ui::Rent& ui, plat::TComponent& form) : ui(ui) {
  form.BeginLoading();
  d_rent = new rz::TRZDatabase(&form);
  d_rent->SetDatabaseName("d_rent");
  // Each query finds its database by name, so the name here must stay the same as the one given to
  // d_rent above.
  auto query = [&form] {
    auto* made = new rz::TRZQuery(&form);
    made->SetDatabaseName("d_rent");
    return made;
  };
  Table_Mem = query();
  Table1 = query();
  // The lines list reads its lines in place, through the index of its
  // condition's code, instead of copying every column of them.
  Table1->SetRequestLive(true);
  // Totals get a query of their own, so that adding up a slip or a member does not move or reopen
  // the lines the grids show.
  Q_Sum = query();
  Query_Temp = query();
  q_view_return = query();
  q_returned = query();
  Query_Print = query();
  AddRentalLineFields(form, *Table1);
  AddRentalLineFields(form, *q_returned);
  // FINE_C, AUTO and D_LIMIT have no column in DBGrid_ViewReturn but are fetched as fields all the
  // same, so this list should not be cut down to what the grid shows.
  AddRentalLineFields(form, *q_view_return,
                      {"V_BILL", "R_BILL", "D_BORROW", "D_RETURN", "V_CODE", "V_NAME", "QTY",
                       "STK_RET", "FINE_C", "AUTO", "D_LIMIT"});
  AddRentalLineFields(form, *Query_Print, {"V_BILL", "R_BILL", "D_BORROW", "D_RETURN"});
  auto source = [&form](rz::TRZQuery* data) {
    auto* made = new plat::TDataSource(&form);
    made->SetDataSet(data);
    return made;
  };
  lines_source = source(Table1);
  view_return_source = source(q_view_return);
  returned_source = source(q_returned);
  print_source = source(Query_Print);
  form.EndLoading();
  SetUpDatabase(*d_rent);
  SetUpDrawerPort(ser_comm1);

  const std::vector<DataGridColumn> line_columns = {
      DataGridColumn("V_CODE", "รหัสรายการ", 100),
      DataGridColumn("V_NAME", "ชื่อรายการ", 140),
      DataGridColumn("QTY", "จำนวน", 45),
      DataGridColumn("M_DISPER", "ลด %", 40),
      // The money columns are wide enough for the largest sum a money box
      // takes (number_box.h).
      DataGridColumn("PRICE", "ราคา/หน่วย", 82, kGridMoney),
      DataGridColumn("D_BORROW_TH", "วันเช่า / ยืม", 80),
      DataGridColumn("D_LIMIT_TH", "วันครบกำหนด", 80),
      DataGridColumn("EARN", "รวมมัดจำ", 76),
      DataGridColumn("sum_price", "รวมราคา", 82, kGridMoney),
      DataGridColumn("F_END", "*", 20)};
  // Both grids hang on the one source over Table1, so reopening Table1 refreshes the two together.
  for (plat::ui::DataGrid* grid : {ui.DBGrid1, ui.DBGrid_Lines2}) {
    grid->SetColumns(line_columns);
    grid->SetDataSource(lines_source);
    grid->SetReadOnly(true);
  }
  ui.DBGrid6->SetColumns(
      {DataGridColumn("V_CODE", "รหัส", 100), DataGridColumn("V_NAME", "ชื่อหนังสือ", 200),
       DataGridColumn("QTY", "จำนวน", 45), DataGridColumn("V_BILL", "ใบเช่า", 95),
       DataGridColumn("R_BILL", "ใบคืน", 95), DataGridColumn("D_BORROW_TH", "วันที่ยืม", 80),
       DataGridColumn("D_RETURN_TH", "วันที่คืน", 80), DataGridColumn("STK_RET", "#", 30)});
  ui.DBGrid6->SetDataSource(returned_source);
  ui.DBGrid6->SetReadOnly(true);
  ui.DBGrid_ViewReturn->SetColumns(
      {DataGridColumn("V_BILL", "ใบเช่า", 95), DataGridColumn("R_BILL", "ใบคืน", 95),
       DataGridColumn("V_CODE", "รหัส", 100), DataGridColumn("V_NAME", "ชื่อหนังสือ", 180),
       DataGridColumn("D_BORROW_TH", "วันที่ยืม", 80), DataGridColumn("D_RETURN_TH", "วันที่คืน", 80),
       DataGridColumn("QTY", "จำนวน", 45), DataGridColumn("STK_RET", "#", 30)});
  ui.DBGrid_ViewReturn->SetDataSource(view_return_source);
  ui.DBGrid_ViewReturn->SetReadOnly(true);
  ui.DBGrid_Print->SetColumns(
      {DataGridColumn("V_BILL", "ใบเช่า", 120), DataGridColumn("R_BILL", "ใบคืน", 120),
       DataGridColumn("D_BORROW_TH", "วันที่เช่า", 100), DataGridColumn("D_RETURN_TH", "วันที่คืน", 100)});
  ui.DBGrid_Print->SetDataSource(print_source);
  ui.DBGrid_Print->SetReadOnly(true);
}

// A date-time counts days, with the time as the fraction, so rounding down leaves midnight:
// 39508.75 becomes 39508. `today` must have been set, since calling an empty std::function throws.
plat::TDateTime CounterState::Today() const { return std::floor(today()); }

void CounterState::ReadSettings() {
  OpenStatement(*Query_Temp,
                {" select of_name, of_add1, type_vat, of_add2, of_add4 from veltosys "});
  // Read by position: type_vat is the third column of the select above, so reordering that list
  // would put another value here.
  settings.type_vat = Query_Temp->Fields()[2]->AsString();
  // The same query is reused, which is why type_vat is copied out before this statement replaces
  // the first.
  OpenStatement(*Query_Temp, {"select * from  rent_sys"});
  auto text = [this](const char* column) { return Query_Temp->FieldByName(column)->AsString(); };
  settings.prefix1 = text("prefix1");
  settings.prefix2 = text("prefix2");
  settings.business = text("business");
  settings.view1 = text("view1");
  settings.line3 = text("line3");
  settings.line4 = text("line4");
  settings.cash_drawer = text("cash_drawer");
  settings.com_port = Query_Temp->FieldByName("Com_Port")->AsInteger();
  Query_Temp->Close();
}

// Clears the member and the quantity and puts the controls back. The mode, the slip numbers, the
// discount and the flags for a needed number are left as they were.
void CounterState::StartState() {
  ui.PageControl1->setCurrentWidget(ui.TabSheet1);
  ui.PageControl2->setCurrentWidget(ui.TabSheet3);
  ui.RadioGroup1->show();
  ui.RadioGroup1->setEnabled(true);
  for (QLineEdit* code : {ui.Edit1, ui.Edit2}) {
    code->clear();
    code->setReadOnly(false);
    code->setEnabled(true);
  }
  // Comes after the loop because a disabled field does not take the focus.
  ui.Edit1->setFocus();
  ui.Edit6->clear();
  ui.Memo1->clear();
  ShowTotals({});
  // `quantity` and the text of Edit8 are set together so that the box shows what the next line
  // will use. The box stays read-only until the clerk asks to change it with "*".
  quantity = 1;
  ui.Edit8->setText("1");
  ui.Edit8->setReadOnly(true);
  ui.SpeedButton10->hide();
  ui.Button10->hide();
  ui.Button17->hide();
  ui.Button16->hide();
  ui.Button11->setEnabled(true);
  ui.Button12->hide();
  member.clear();
}

void CounterState::ShowTotals(const CounterTotals& totals) {
  ui.ledit7->setText(QString::number(totals.count));
  ui.ledit3->setText(Qt874(plat::FormatFloat(kMoney, totals.sum)));
  ui.ledit4->setText(Qt874(plat::FormatFloat(kMoney, totals.vat)));
  ui.Label21->setText(Qt874(plat::FormatFloat(kDeposit, totals.deposit)));
  ui.ledit5->setText(Qt874(plat::FormatFloat(kMoney, totals.grand)));
  ui.Label23->setText(ui.ledit5->text());
  // The VAT box is filled but hidden again with its label on each refresh, so the sum is kept up
  // to date without being shown.
  ui.ledit4->hide();
  ui.Label_Tax->hide();
}

// Only the return mode adds up by r_bill; both other modes use the rental slip. That number,
// rent_bill, is a shared value outside this class, while return_bill is a member, and column and
// number must be chosen by the same flag.
void CounterState::SlipTotals() {
  const bool returning = mode == CounterMode::kReturn;
  OpenStatement(*Q_Sum,
                {" select * from v_rent ",
                 returning ? " Where r_bill =:p_v_bill " : " Where v_bill =:p_v_bill "},
                {CounterParam::Text("p_v_bill", returning ? return_bill : rent_bill)});
  ShowTotals(SumLines(*Q_Sum));
}

// Uses the same condition and member as OpenMemberLines, so the totals agree with the lines
// listed, but asks the database again through Q_Sum.
void CounterState::MemberTotals() {
  OpenStatement(*Q_Sum, {" select * from v_rent ", MemberCondition()},
                {CounterParam::Text("mEdit", member)});
  ShowTotals(SumLines(*Q_Sum));
}

CounterTotals CounterState::ListedTotals() {
  // Keeps the grids from following the walk through the lines row by row.
  Table1->DisableControls();
  CounterTotals totals;
  try {
    totals = AddUp(*Table1);
    // AddUp stops past the last line, so the list is put back on its first one before the grids
    // look at it again.
    Table1->First();
  } catch (...) {
    // Without this a failed read would leave the grids cut off from Table1 for good.
    Table1->EnableControls();
    throw;
  }
  Table1->EnableControls();
  return totals;
}

// `condition` must contain the parameter called `param_name`. Table1 is left open on the result,
// because the grids read from it.
void CounterState::OpenLines(const char* condition, const std::string& param_name,
                             const std::string& value) {
  Table1->Close();
  // An unchanged text keeps the statement prepared: the next member's lines
  // only reopen it on the table it keeps.
  Table1->SetSQL(std::string("select * from v_rent\n") + condition);
  Table1->Prepare();
  Table1->ParamByName(param_name).SetAsString(value);
  Table1->Open();
}

void CounterState::OpenMemberLines() { OpenLines(MemberCondition(), "mEdit", member); }

void CounterState::SetTopButtonsEnabled(bool enabled) {
  for (QWidget* button : {ui.Button11, ui.Button15, ui.Button12}) {
    button->setEnabled(enabled);
  }
}

// Takes UTF-8 and converts it; text already in code page 874 goes to plat::ShowInformation
// directly.
void CounterState::ShowMessage(const char* utf8) { plat::ShowInformation(counter_text::Cp(utf8)); }

std::optional<int32_t> CounterState::ReadQuantity(QLineEdit& box) {
  double typed = 0;
  const char* wrong = nullptr;
  // Tested as a number first: a whole number too large for a line is not
  // cut to one that fits.
  if (!plat::TryStrToFloat(counter_text::Text874(box), typed) || typed != std::floor(typed)) {
    // Comes before the range tests, so "-1.5" is reported as not whole and not as below one.
    wrong = kQuantityNotWhole;
  } else if (typed < 1) {
    wrong = kQuantityBelowOne;
  } else if (typed > std::numeric_limits<int32_t>::max()) {
    wrong = kQuantityTooLarge;
  }
  // The cast cannot overflow here: 2147483647 passes, and 2147483648 was refused above.
  if (wrong == nullptr) return static_cast<int32_t>(typed);
  ShowMessage(wrong);
  counter_text::FocusAndSelect(box);
  return std::nullopt;
}

void CounterState::ShowLockMessage() { ShowMessage(kLockMessage); }

// Call it only for a line that was not written: any outcome without a case of its own, even a
// successful one, ends in the lock message.
void CounterState::ShowLineFailure(const RentResult& result, const char* lock_message) {
  if (lock_message == nullptr) lock_message = kLockMessage;
  switch (result.outcome) {
    case RentOutcome::kChangedElsewhere:
      plat::ShowInformation(kChangedElsewhereText);
      return;
    case RentOutcome::kDeletedElsewhere:
      plat::ShowInformation(kDeletedElsewhereText);
      return;
    case RentOutcome::kOnReturnSlip:
      plat::ShowInformation(
          plat::ui::ToCp874(QString::fromUtf8(kOnReturnSlip).arg(Qt874(result.return_bill))));
      return;
    case RentOutcome::kFailed:
      // The failure itself, not its text: the shop's texts know some
      // failures by their class.
      try {
        // `failure` must hold an exception when the outcome is kFailed, as rethrowing an empty
        // pointer is undefined. One not derived from std::exception would pass on to the caller.
        std::rethrow_exception(result.failure);
      } catch (const std::exception& error) {
        plat::ShowInformation(SaveFailureText(error, lock_message));
      }
      return;
    default:
      ShowMessage(lock_message);
  }
}

void CounterState::ShowSaveFailure(const std::exception& error) {
  plat::ShowInformation(SaveFailureText(error, kLockMessage));
}

// A mode other than renting or returning falls through to the returned lines, so a new mode needs
// its own branch here.
const char* CounterState::MemberCondition() const {
  return mode == CounterMode::kRent     ? kRentCondition
         : mode == CounterMode::kReturn ? kReturnCondition
                                        : kReturnedCondition;
}

}  // namespace app
