/*
 * Lists the supplier bill groups of a chosen month and year, shows the current group's documents
 * below them and hands their status to a panel. Process wraps List with the busy title; List
 * reopens the groups and then calls GroupDocuments, which also follows later data changes in the
 * group query. The flag listing_ keeps the two paths apart, and list_ holds the statement that the
 * report reuses.
 */
#include "app/trade/billing/supplier_bill_window.h"

#include <QComboBox>

#include "app/shop/database/database_setup.h"
#include "app/shop/text/thai_date.h"
#include "app/trade/billing/bill_group.h"
#include "app/trade/trade_window_support.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/enter_order.h"
#include "platform/ui/main_frame.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/wait_cursor.h"
#include "ui_TR_Bill.h"

namespace app {
namespace {

using plat::ui::OnClick;
using plat::ui::RunUserAction;
using plat::ui::ToCp874;
using plat::ui::ToQString;
using trade::Column;
using trade::kMoneyFormat;
using trade::Text;

constexpr char kAlias[] = "d_rbill";
constexpr char kCaption[] = "การรับวางบิล / จ่ายเงิน  ประเภทใบส่งของ";

}  // namespace

// Query1 is a reference obtained from groups_, so groups_ has to stay declared before it.
TR_Bill::TR_Bill(ShopClock clock, QWidget* parent)
    : ChildWindow("TR_Bill", parent),
      ui_(std::make_unique<Ui::TR_Bill>()),
      groups_(kAlias),
      Query1(groups_.Query1()) {
  ui_->setupUi(this);
  DeclareDatabase(Database1, kAlias);
  SetUpDatabase(Database1);
  Query2.SetDatabaseName(kAlias);
  DataSource1.SetDataSet(&Query1);
  DataSource2.SetDataSet(&Query2);
  ui_->DBGrid1->SetColumns({Column("p_bill", "เลขที่บิล", 130), Column("mcustname", "ชื่อผู้ขาย", 330),
                            Column("s_total", "รวมเงิน", 120, kMoneyFormat)});
  ui_->DBGrid2->SetColumns({Column("INV_NO", "เลขที่บิล", 130), Column("INV_DATE", "วันที่บิล", 100),
                            Column("DUE_DATE", "วันครบชำระ", 100),
                            Column("SUM_TOTAL", "รวม", 120, kMoneyFormat),
                            Column("FG_OK", "สถานะ", 70)});
  for (plat::ui::DataGrid* grid : {ui_->DBGrid1, ui_->DBGrid2}) grid->SetReadOnly(true);
  ui_->DBGrid1->SetDataSource(&DataSource1);
  ui_->DBGrid2->SetDataSource(&DataSource2);
  status_panel_ = std::make_unique<BillStatusPanel>(
      BillStatusPanel::Controls{ui_->RadioGroup2, ui_->ButtonEdit, ui_->ButtonSave,
                                ui_->ButtonCancel},
      Database1, "order0", Query2, group_, [this] { GroupDocuments(); }, false);

  // The parts carry the Buddhist year, 2567 for 2024, which is how ComboBox2 lists its years.
  const ThaiDateParts today = ReadThaiDateParts(ThaiDateStr(clock()));
  for (int month = 1; month <= 12; ++month) {
    ui_->ComboBox1->addItem(QString::asprintf("%02d", month));
  }
  for (const std::string& year : SupplierBillYears(clock())) {
    ui_->ComboBox2->addItem(ToQString(year));
  }
  ui_->ComboBox1->setCurrentText(QString::asprintf("%02d", today.month));
  ui_->ComboBox2->setCurrentText(QString::number(today.year));
  SetCaption("");
  ui_->ButtonReport->setEnabled(false);
  ui_->LabelListTotal->setText("0.00");

  // Changes raised while List reopens Query1 are ignored; List loads the documents itself once the
  // groups are complete.
  DataSource1.OnDataChange = [this](plat::TDataSource*, plat::TField*) {
    if (!listing_) RunUserAction([this] { GroupDocuments(); });
  };
  OnClick(*ui_->ButtonProcess, [this] {
    processed_ = true;
    Process("  ....กำลังประมวลผล....");
    ui_->ButtonReport->setEnabled(true);
  });
  // Until ButtonProcess has been clicked once, a choice only resets the title; after that it lists
  // at once.
  for (QComboBox* box : {ui_->ComboBox1, ui_->ComboBox2}) {
    connect(box, &QComboBox::activated, this, [this] {
      if (processed_) {
        RunUserAction([this] { Process("....กำลังประมวลผล...."); });
      } else {
        SetCaption("");
      }
    });
  }
  OnClick(*ui_->ButtonReport, [this] { PreviewBill(PrintRequest()); });
  OnClick(*ui_->ButtonClose, [this] { close(); });
  new plat::ui::EnterOrder(*this, {ui_->ComboBox1, ui_->ComboBox2, ui_->ButtonProcess});
}

// The grids are child widgets, destroyed by the base class after this class's members, so they let
// go of the data sources while those still exist.
TR_Bill::~TR_Bill() {
  ui_->DBGrid1->SetDataSource(nullptr);
  ui_->DBGrid2->SetDataSource(nullptr);
}

void TR_Bill::FormClose() {
  groups_.Close();
  Query2.Close();
  Database1.Close();
}

void TR_Bill::SetCaption(const char* suffix) {
  setWindowTitle(QString::fromUtf8(kCaption) + QString::fromUtf8(suffix));
}

void TR_Bill::Process(const char* busy) {
  const plat::ui::WaitCursor wait;
  SetCaption(busy);
  // The title is reset on both paths, so a failed listing doesn't leave the busy text standing.
  try {
    List();
  } catch (...) {
    SetCaption("");
    throw;
  }
  SetCaption("");
}

void TR_Bill::List() {
  listing_ = true;
  DataSource1.SetEnabled(false);
  DataSource2.SetEnabled(false);
  Query2.Close();
  // listing_ is cleared last, so changes raised by enabling the sources are still ignored. The
  // failure path runs this too; otherwise the grids would stay cut off.
  const auto enable = [this] {
    DataSource1.SetEnabled(true);
    DataSource2.SetEnabled(true);
    listing_ = false;
  };
  try {
    list_ = SupplierGroupsStatement(ToCp874(ui_->ComboBox2->currentText()),
                                    ToCp874(ui_->ComboBox1->currentText()));
    groups_.Open(list_);
    total_ = 0;
    // One row with an empty p_bill means that nothing was found. Closing Query1 removes that row
    // and marks the empty case for the Active test below.
    if (Query1.RecordCount() == 1 && Text(Query1, "p_bill").empty()) {
      trade::Say("ไม่พบข้อมูลการรับวางบิลนี้..");
      Query1.Close();
    } else {
      total_ = SupplierBillTotal(ColumnAmounts(Query1, "s_total"));
    }
    // Only the label is rounded: three groups' worth of 10.004 leave 30.012 in total_ and show
    // 30.01.
    ui_->LabelListTotal->setText(ToQString(BillMoneyText(total_)));
  } catch (...) {
    enable();
    throw;
  }
  enable();
  // With no group open the panel still has to be told, since GroupDocuments, which otherwise tells
  // it, is skipped.
  if (Query1.Active()) {
    GroupDocuments();
  } else {
    status_panel_->GroupShown();
  }
}

void TR_Bill::GroupDocuments() {
  group_ = SupplierGroupStatement(Text(Query1, "p_bill"));
  group_.Open(Query2);
  status_panel_->GroupShown();
}

BillPrintRequest TR_Bill::PrintRequest() {
  BillPrintRequest request;
  request.layout = BillLayout::kReceivedBills;
  // The report takes the statement last listed, not the present text of the boxes.
  request.rows = list_;
  request.p_bill = Text(Query1, "p_bill");
  return request;
}

void OpenSupplierBills(plat::ui::MainFrame& frame) { frame.ShowChild(new TR_Bill); }

}  // namespace app
