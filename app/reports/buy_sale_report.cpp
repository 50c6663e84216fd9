/*
 * Lists the document lines of one date range in a grid, totals them and prints them in full or as
 * a summary. An Open function stores the mode in rep_mode before the window is shown; the first
 * activation turns it into mode_, which picks the titles and the pair of tables that List() joins.
 * The grid, the two total labels and the printout all draw on Query1, so a printout holds what was
 * listed last. Query1's fields, four of them calculated, are declared in the constructor, before
 * the first listing opens it.
 */
#include "app/reports/buy_sale_report.h"

#include "app/shop/app_values.h"
#include "app/shop/database/database_setup.h"
#include "app/trade/billing/bill_group.h"
#include "app/trade/trade_statement.h"
#include "app/trade/trade_window_support.h"
#include "platform/data/numeric_fields.h"
#include "platform/data/string_fields.h"
#include "platform/report/text_elements.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/format_float.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/enter_order.h"
#include "platform/ui/main_frame.h"
#include "platform/ui/qt_text.h"
#include "ui_Trbuy_sale.h"

namespace app {
namespace {

using plat::ui::OnClick;
using plat::ui::RunUserAction;
using plat::ui::ToQString;
using trade::Column;
using trade::kMoneyFormat;

// Links Query1 to Database1: the constructor gives this name to both, so the two uses must agree.
constexpr char kAlias[] = "d_ref";

// Chooses the field class in MakeField. A kind added here needs its own case there, or it falls
// out of the switch and becomes a float field.
enum class Kind { kText, kFloat, kSmallint, kAutoInc };
struct ReportColumn {
  const char* name;
  Kind kind;
  // Read for kText alone; the other kinds carry 0.
  int32_t size;
  bool money;  // shown with kMoneyFormat
};

// The header's columns, then every line column as the join names it: a
// line column whose name the header also has comes with "_1".
constexpr ReportColumn kFields[] = {
    {"inv_no", Kind::kText, 11, false},       {"inv_date", Kind::kText, 10, false},
    {"cust_disc", Kind::kFloat, 0, false},    {"AUTO", Kind::kAutoInc, 0, false},
    {"INV_NO_1", Kind::kText, 11, false},     {"PRO_NO", Kind::kText, 15, false},
    {"PRO_NAME", Kind::kText, 50, false},     {"ATTRIB", Kind::kText, 40, false},
    {"ATTRIB2", Kind::kText, 40, false},      {"PRO_QTY", Kind::kFloat, 0, false},
    {"PRO_UNIT", Kind::kText, 10, false},     {"UNIT_PRICE", Kind::kFloat, 0, true},
    {"EARN_1", Kind::kFloat, 0, false},       {"WARN_DATE_1", Kind::kText, 10, false},
    {"DISCOUNT_1", Kind::kFloat, 0, true},    {"V_STATUS", Kind::kText, 1, false},
    {"PRICE", Kind::kFloat, 0, true},         {"S_PRICE", Kind::kFloat, 0, false},
    {"FG_BILL_1", Kind::kSmallint, 0, false}, {"P_BILL_1", Kind::kText, 11, false},
    {"TAX_RATE_1", Kind::kFloat, 0, false},   {"TAX_1", Kind::kFloat, 0, false},
    {"STK_POST", Kind::kFloat, 0, false},     {"CUT_STOCK", Kind::kText, 1, false},
    {"TOTAL_1", Kind::kFloat, 0, true}};

// Calculated: tt_price = PRO_QTY x UNIT_PRICE, and total_price,
// total_rate_vat, total_vat the line's PRICE, TAX and TOTAL.
constexpr ReportColumn kCalculated[] = {{"tt_price", Kind::kFloat, 0, false},
                                     {"total_price", Kind::kFloat, 0, true},
                                     {"total_rate_vat", Kind::kFloat, 0, true},
                                     {"total_vat", Kind::kFloat, 0, true}};

// `owner` keeps the new field and deletes it. The caller still has to name the field and attach it
// to a dataset.
plat::TField* MakeField(plat::TComponent& owner, const ReportColumn& column) {
  switch (column.kind) {
    case Kind::kText: {
      auto* text = new plat::TStringField(&owner);
      text->SetSize(column.size);
      return text;
    }
    case Kind::kSmallint:
      return new plat::TSmallintField(&owner);
    case Kind::kAutoInc:
      return new plat::TAutoIncField(&owner);
    case Kind::kFloat:
      break;
  }
  auto* number = new plat::TFloatField(&owner);
  // Changes the shown text and not the value: 40 reads "40.00" in a money column, while 200 reads
  // "200" in one without the format.
  if (column.money) number->SetDisplayFormat(kMoneyFormat);
  return number;
}

// Reads null as 0, so a line without a quantity gets a tt_price of 0 instead of failing the
// calculation.
double Number(plat::TDataSet& data, const char* column) {
  plat::TField* field = data.FieldByName(column);
  return field->IsNull() ? 0 : field->AsFloat();
}

QString Title(int32_t mode) {
  return QString::fromUtf8(mode == 0 ? "รายการซื้อ-นำเข้า" : "รายการขาย-จำหน่าย");
}

}  // namespace

Trbuy_sale::Trbuy_sale(ShopClock clock, QWidget* parent)
    : ChildWindow("Trbuy_sale", parent),
      ui_(std::make_unique<Ui::Trbuy_sale>()),
      QuickRep1(QStringLiteral(":/forms/Trbuy_sale.report")) {
  ui_->setupUi(this);
  SetStartPosition({10, 5});
  DeclareDatabase(Database1, kAlias);
  SetUpDatabase(Database1);
  Query1.SetDatabaseName(kAlias);
  DeclareFields();
  DataSource1.SetDataSet(&Query1);
  // The names must match those given in DeclareFields(). total_rate_vat has no column here, but
  // List() still needs it for the tax.
  ui_->DBGrid1->SetColumns({Column("inv_no", "เลขใบสำคัญ", 120), Column("inv_date", "วันที่", 95),
                            Column("PRO_NAME", "รายการสินค้า", 260), Column("PRO_QTY", "จำนวน", 70),
                            Column("tt_price", "เป็นเงิน", 100), Column("DISCOUNT_1", "ลด%", 60),
                            Column("total_price", "รวม", 100), Column("total_vat", "รวมสุทธิ", 110)});
  ui_->DBGrid1->SetReadOnly(true);
  ui_->DBGrid1->SetDataSource(&DataSource1);
  QuickRep1.BindDataSet(QStringLiteral("Query1"), &Query1);
  // Read once, so both pickers start on the same day even if midnight passes in between.
  const plat::TDateTime today = clock();
  ui_->DateTimePicker1->SetDate(today);
  ui_->DateTimePicker2->SetDate(today);
  DataSource1.OnDataChange = [this](plat::TDataSource*, plat::TField*) {
    // Active() is tested first, so a closed query is not asked whether it is empty.
    const bool lines = Query1.Active() && !Query1.IsEmpty();
    ui_->ButtonReport->setVisible(lines);
    ui_->ButtonSummary->setVisible(lines);
  };
  OnClick(*ui_->ButtonProcess, [this] { List(); });
  for (plat::ui::DatePicker* picker : {ui_->DateTimePicker1, ui_->DateTimePicker2}) {
    // Closing either calendar lists at once. Someone who changes both dates therefore gets a
    // listing in between, with one new and one old date.
    connect(picker, &plat::ui::DatePicker::closeUp, this,
            [this] { RunUserAction([this] { List(); }); });
  }
  OnClick(*ui_->ButtonReport, [this] { Preview("1"); });
  OnClick(*ui_->ButtonSummary, [this] { Preview("2"); });
  OnClick(*ui_->ButtonClose, [this] { close(); });
  new plat::ui::EnterOrder(*this, {ui_->DateTimePicker1, ui_->DateTimePicker2, ui_->ButtonProcess});
}

Trbuy_sale::~Trbuy_sale() {
  // The grid is a child widget, which the base class destroys after DataSource1 and Query1 are
  // gone, so it must let go of the source here.
  ui_->DBGrid1->SetDataSource(nullptr);
  // fields_ is declared after Query1 and so destroyed before it; closing first keeps an open query
  // from losing its fields.
  Query1.Close();
}

void Trbuy_sale::DeclareFields() {
  const auto attach = [this](const ReportColumn& column, bool calculated) {
    plat::TField* field = MakeField(fields_, column);
    field->SetFieldName(column.name);
    // A calculated field is not looked for among the columns of the result; OnCalcFields below
    // supplies its value for each record.
    if (calculated) field->SetFieldKind(plat::TFieldKind::fkCalculated);
    field->SetDataSet(&Query1);
  };
  for (const ReportColumn& column : kFields) attach(column, false);
  for (const ReportColumn& column : kCalculated) attach(column, true);
  Query1.OnCalcFields = [](plat::TDataSet* data) {
    // Quantity times unit price, before any discount: 3 at 10.5 gives 31.5, while the same line's
    // PRICE with 10% off is 28.35.
    data->FieldByName("tt_price")
        ->SetAsFloat(Number(*data, "PRO_QTY") * Number(*data, "UNIT_PRICE"));
    data->FieldByName("total_price")->SetAsFloat(Number(*data, "PRICE"));
    data->FieldByName("total_rate_vat")->SetAsFloat(Number(*data, "TAX_1"));
    data->FieldByName("total_vat")->SetAsFloat(Number(*data, "TOTAL_1"));
  };
}

void Trbuy_sale::FormActivate() {
  // The mode is fixed at the first activation, so opening the other report later changes rep_mode
  // but not a window already open.
  if (!FirstActivation()) return;
  SetFirstActivation(false);
  // Just the number 1 means sales. Text that is no number, or another number such as "2", falls
  // back to purchases.
  mode_ = plat::StrToIntDef(rep_mode, 0) == 1 ? 1 : 0;
  setWindowTitle(Title(mode_));
  QuickRep1.Element<plat::report::TQRLabel>(QStringLiteral("Title")).SetCaption(Title(mode_));
  ui_->ButtonReport->hide();
  ui_->ButtonSummary->hide();
}

void Trbuy_sale::FormClose() {
  // The query goes first, while the database it reads through is still open.
  Query1.Close();
  Database1.Close();
}

void Trbuy_sale::List() {
  const std::string header = mode_ == 0 ? "order0" : "invoice";
  const std::string lines = mode_ == 0 ? "order1" : "invoice1";
  // Document dates are stored as dd/mm/yyyy text, which does not sort by date. The substrings turn
  // "05/04/2567" into "25670405", so comparing text compares dates, and DueDateKey() must give the
  // bounds in that same form. Both end days are included, and a start after the end finds nothing.
  trade::RunStatement(
      Query1,
      {" select " + header + ".inv_no, " + header + ".inv_date, " + header + ".cust_disc, " +
           lines + ".* ",
       " from  " + header + " , " + lines + " where " + header + ".inv_no = " + lines + ".inv_no ",
       " and substring(Inv_date from 7 for 4)+ ", " substring(Inv_date from 4 for 2)+ ",
       " substring(Inv_date from 1 for 2)  ", " between :mBegin and :mEnd "},
      {trade::Param::Text("mBegin", DueDateKey(ui_->DateTimePicker1->Date())),
       trade::Param::Text("mEnd", DueDateKey(ui_->DateTimePicker2->Date()))},
      true);
  // The totals are added up from the listed lines themselves, not by a second statement, so the
  // labels agree with the grid. An empty list leaves both at zero.
  const std::vector<double> nets = ColumnAmounts(Query1, "total_vat");
  const std::vector<double> taxes = ColumnAmounts(Query1, "total_rate_vat");
  double net = 0;
  double tax = 0;
  for (double value : nets) net += value;
  for (double value : taxes) tax += value;
  ui_->LabelNet->setText(ToQString(plat::FormatFloat(kMoneyFormat, net)));
  // TOTAL includes the tax, so this label shows the amount before it: a net of 107 with 7 tax
  // gives 100.
  ui_->LabelTotal->setText(ToQString(plat::FormatFloat(kMoneyFormat, net - tax)));
  const bool found = !Query1.IsEmpty();
  ui_->ButtonReport->setVisible(found);
  ui_->ButtonSummary->setVisible(found);
}

// Any mode but "1" gives the summary. Both groups of elements are set on every call, so the
// previous mode leaves no trace, but the result is the window's one printout and a later call
// changes it for earlier holders too.
plat::report::TQuickRep& Trbuy_sale::ReportIn(const std::string& report_mode) {
  const bool detailed = report_mode == "1";
  // Switching the band off hides the lines without taking them out of the footer sums.
  QuickRep1.Band(QStringLiteral("DetailBand1")).SetEnabled(detailed);
  for (const char* name : {"HeadInvNo", "HeadDate", "HeadName", "HeadQty", "HeadAmount",
                           "HeadDiscount", "FootTtPrice", "SumTtPrice"}) {
    QuickRep1.Element<plat::report::TQRPrintable>(QString::fromLatin1(name)).SetEnabled(detailed);
  }
  // With the lines gone, the footer is what tells the reader which document an amount belongs to.
  for (const char* name : {"FootInvCaption", "FootInvNo", "FootDateCaption", "FootDate"}) {
    QuickRep1.Element<plat::report::TQRPrintable>(QString::fromLatin1(name)).SetEnabled(!detailed);
  }
  return QuickRep1;
}

void Trbuy_sale::Preview(const std::string& report_mode) { ReportIn(report_mode).Preview(); }

namespace {

void OpenInMode(plat::ui::MainFrame& frame, const char* mode) {
  // Must come before ShowChild(), because the window reads rep_mode when it is first activated.
  rep_mode = mode;
  frame.ShowChild(new Trbuy_sale);
}

}  // namespace

void OpenPurchaseReport(plat::ui::MainFrame& frame) { OpenInMode(frame, "0"); }
void OpenSaleReport(plat::ui::MainFrame& frame) { OpenInMode(frame, "1"); }

}  // namespace app
