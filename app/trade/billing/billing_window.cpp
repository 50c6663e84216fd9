/*
 * Lists the bills due in a date range, shows the documents of the current row's group and prints
 * or marks them. List fills Query1 and then calls GroupDocuments, which fills Query2 from the
 * current row; moving to another row takes the second step alone. The statements behind both stay
 * in list_ and group_, from which the printouts and the status save read again. When a read fails,
 * the datasets it leaves unreliable are closed and the totals blanked before the exception goes
 * on.
 */
#include "app/trade/billing/billing_window.h"

#include "app/shop/database/database_setup.h"
#include "app/shop/text/thai_date.h"
#include "app/trade/billing/bill_group.h"
#include "app/trade/trade_window_support.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/enter_order.h"
#include "platform/ui/main_frame.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/wait_cursor.h"
#include "ui_TP_Bill2.h"

namespace app {
namespace {

using plat::ui::OnClick;
using plat::ui::RunUserAction;
using plat::ui::ToQString;
using trade::Column;
using trade::kMoneyFormat;
using trade::Text;

// Database1 is declared under this alias and the three queries find it by the same name.
constexpr char kAlias[] = "d_pbill";
constexpr char kCaption[] = "การวางบิล / เก็บเงิน  ประเภทใบส่งของ";

// The first and last day of the month of `date`.
void SetMonthRange(plat::ui::DatePicker& from, plat::ui::DatePicker& to, plat::TDateTime date) {
  // For 15/04/2567 the range becomes 01/04/2567 to 30/04/2567.
  const ThaiDateParts today = ReadThaiDateParts(ThaiDateStr(date));
  from.SetDate(ThaiStrToDate(MonthStartStr(today.month, today.year)));
  to.SetDate(ThaiStrToDate(MonthEndStr(today.month, today.year)));
}

}  // namespace

TP_Bill2::TP_Bill2(ShopClock clock, QWidget* parent)
    : ChildWindow("TP_Bill2", parent), ui_(std::make_unique<Ui::TP_Bill2>()) {
  ui_->setupUi(this);
  DeclareDatabase(Database1, kAlias);
  SetUpDatabase(Database1);
  for (rz::TRZQuery* query : {&Query1, &Query2, &Name_recv}) query->SetDatabaseName(kAlias);
  DataSource1.SetDataSet(&Query1);
  DataSource2.SetDataSet(&Query2);
  ui_->DBGrid1->SetColumns({Column("p_bill", "เลขใบวางบิล", 130), Column("cust_name", "ชื่อลูกค้า", 330),
                            Column("sum_total", "เป็นเงิน", 120, kMoneyFormat)});
  ui_->DBGrid2->SetColumns({Column("INV_NO", "เลขที่ใบสำคัญ", 130), Column("INV_DATE", "วันที่", 100),
                            Column("DUE_DATE", "วันครบชำระ", 100),
                            Column("SUM_TOTAL", "รวมเงิน", 120, kMoneyFormat),
                            Column("FG_OK", "สถานะ", 70)});
  for (plat::ui::DataGrid* grid : {ui_->DBGrid1, ui_->DBGrid2}) grid->SetReadOnly(true);
  ui_->DBGrid1->SetDataSource(&DataSource1);
  ui_->DBGrid2->SetDataSource(&DataSource2);
  // The panel keeps references to Query2 and group_; GroupDocuments assigns group_ in place, so a
  // save rereads the group shown last.
  status_panel_ = std::make_unique<BillStatusPanel>(
      BillStatusPanel::Controls{ui_->RadioGroup2, ui_->ButtonEdit, ui_->ButtonSave,
                                ui_->ButtonCancel},
      Database1, "invoice", Query2, group_, [this] { GroupDocuments(); }, true);

  SetMonthRange(*ui_->Picker1, *ui_->Picker2, clock());
  SetCaption("");
  SetPrintButtonsEnabled(false);
  ui_->LabelListTotal->setText("0.00");
  ui_->RadioGroup1->SetItemIndex(-1);

  // Moving to another list row loads that row's group. While List runs, listing_ holds this back.
  DataSource1.OnDataChange = [this](plat::TDataSource*, plat::TField*) {
    if (!listing_) RunUserAction([this] { GroupDocuments(); });
  };
  const auto month_end = [this] {
    const ThaiDateParts from = ReadThaiDateParts(ThaiDateStr(ui_->Picker1->Date()));
    ui_->Picker2->SetDate(ThaiStrToDate(MonthEndStr(from.month, from.year)));
  };
  connect(ui_->Picker1, &plat::ui::DatePicker::closeUp, this, month_end);
  connect(ui_->Picker1, &plat::ui::DatePicker::doubleClicked, this, month_end);
  OnClick(*ui_->ButtonProcess, [this] { ProcessClick("  ....กำลังประมวลผล...."); });
  connect(ui_->RadioGroup1, &plat::ui::RadioGroup::clicked, this, [this] {
    // Ignored until the first activation or a process click has set processed_.
    if (processed_) RunUserAction([this] { ProcessClick("....กำลังประมวลผล...."); });
  });
  OnClick(*ui_->ButtonBillingNote, [this] { Print(BillLayout::kBillingNote); });
  OnClick(*ui_->ButtonReceipt, [this] { Print(BillLayout::kReceipt); });
  OnClick(*ui_->ButtonReport, [this] { Print(BillLayout::kIssuedBills); });
  OnClick(*ui_->ButtonClose, [this] { close(); });
  new plat::ui::EnterOrder(*this, {ui_->Picker1, ui_->Picker2, ui_->ButtonProcess});
}

TP_Bill2::~TP_Bill2() {
  // The grids, child widgets, outlive the data sources they read.
  ui_->DBGrid1->SetDataSource(nullptr);
  ui_->DBGrid2->SetDataSource(nullptr);
}

void TP_Bill2::FormActivate() {
  // Later activations change nothing, so an edit in progress keeps its status choice enabled.
  if (!FirstActivation()) return;
  SetFirstActivation(false);
  ui_->RadioGroup2->setEnabled(false);
  processed_ = true;
}

void TP_Bill2::FormClose() {
  for (rz::TRZQuery* query : {&Query1, &Query2, &Name_recv}) query->Close();
  Database1.Close();
}

void TP_Bill2::SetCaption(const char* suffix) {
  setWindowTitle(QString::fromUtf8(kCaption) + QString::fromUtf8(suffix));
}

// The busy text leaves the title on both paths; a failure of List is passed on.
void TP_Bill2::ProcessClick(const char* busy) {
  processed_ = true;
  const plat::ui::WaitCursor wait;
  SetCaption(busy);
  try {
    List();
  } catch (...) {
    SetCaption("");
    throw;
  }
  SetCaption("");
}

void TP_Bill2::List() {
  // Set before the sources are switched off and cleared after they are on again, so change events
  // during the listing load no group; GroupDocuments is called once at the end instead.
  listing_ = true;
  DataSource1.SetEnabled(false);
  DataSource2.SetEnabled(false);
  try {
    list_ = BillingListStatement(DueDateKey(ui_->Picker1->Date()), DueDateKey(ui_->Picker2->Date()),
                                 ui_->RadioGroup1->ItemIndex());
    list_.Open(Query1);
    double list_total = 0;
    // A single row with a blank p_bill stands for an empty result: it is closed, so the grid shows
    // nothing and the print buttons go off.
    if (Query1.RecordCount() == 1 && Text(Query1, "p_bill").empty()) {
      trade::Say("ไม่พบข้อมูลการวางบิลนี้..");
      Query1.Close();
    } else {
      list_total = BillingTotal(ColumnAmounts(Query1, "sum_total"));
    }
    ui_->LabelListTotal->setText(ToQString(BillMoneyText(list_total)));
  } catch (...) {
    // Rows read before the failure would stand as the list.
    Query1.Close();
    // Closed before ShowNoTotals, whose GroupShown call then finds no open group to offer for
    // editing.
    Query2.Close();
    ShowNoTotals();
    DataSource1.SetEnabled(true);
    DataSource2.SetEnabled(true);
    listing_ = false;
    throw;
  }
  DataSource1.SetEnabled(true);
  DataSource2.SetEnabled(true);
  listing_ = false;
  GroupDocuments();
}

// Runs after a listing, on a change of list row and as the panel's reload after a save. The bill
// number comes from the current row of Query1, and the dates narrow the group too: with the range
// ending on 15/04/2567, a note due 19/04/2567 stays out even though it carries the same bill
// number.
void TP_Bill2::GroupDocuments() {
  group_ = BillingGroupStatement(Text(Query1, "p_bill"), DueDateKey(ui_->Picker1->Date()),
                                 DueDateKey(ui_->Picker2->Date()));
  try {
    group_.Open(Query2);
    ui_->LabelGroupTotal->setText(
        ToQString(BillMoneyText(BillingTotal(ColumnAmounts(Query2, "SUM_TOTAL")))));
  } catch (...) {
    Query2.Close();
    ShowNoTotals();
    throw;
  }
  // Printing depends on the list having rows, marking on the group having them.
  SetPrintButtonsEnabled(Query1.Active() && !Query1.IsEmpty());
  status_panel_->GroupShown();
}

void TP_Bill2::ShowNoTotals() {
  // Totals of rows that could not all be read: 0.00 or a part would read
  // as what is owed.
  ui_->LabelListTotal->clear();
  ui_->LabelGroupTotal->clear();
  SetPrintButtonsEnabled(false);
  status_panel_->GroupShown();
}

void TP_Bill2::SetPrintButtonsEnabled(bool enabled) {
  for (QWidget* print : std::initializer_list<QWidget*>{ui_->ButtonReceipt, ui_->ButtonBillingNote,
                                                        ui_->ButtonReport}) {
    print->setEnabled(enabled);
  }
}

std::string TP_Bill2::ReceiptAddress() {
  // The customer is the one on the current row of the group.
  trade::RunStatement(Name_recv, {"select * from customer where cust_no = :cust_no"},
                      {trade::Param::Text("cust_no", Text(Query2, "CUST_NO"))}, true);
  const std::string address = CustomerAddressLine(Name_recv);
  Name_recv.Close();
  return address;
}

BillPrintRequest TP_Bill2::PrintRequest(BillLayout layout) {
  BillPrintRequest request;
  request.layout = layout;
  request.p_bill = Text(Query1, "p_bill");
  request.cust_name = Text(Query1, "cust_name");
  // The report of issued bills prints the whole list; the note and the receipt print the current
  // group.
  request.rows = layout == BillLayout::kIssuedBills ? list_ : group_;
  if (layout == BillLayout::kReceipt) request.address = ReceiptAddress();
  return request;
}

void TP_Bill2::Print(BillLayout layout) { PreviewBill(PrintRequest(layout)); }

void OpenBilling(plat::ui::MainFrame& frame) { frame.ShowChild(new TP_Bill2); }

}  // namespace app
