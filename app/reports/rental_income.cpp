/*
 * Lists the rental lines of a period and adds up their quantity, rent and fines. The rent of a
 * line is a calculated field, worked out from QTY and PRICE as the query is read. Run opens the
 * query for the dates chosen, walks it once for the totals and writes them to the labels. The
 * report copies its totals from those labels, so paper and screen show the same texts.
 */
#include "app/reports/rental_income.h"

#include <QLabel>

#include "app/counter/rental_line_fields.h"
#include "app/reports/rental_report_totals.h"
#include "app/reports/rental_reports.h"
#include "app/reports/report_period.h"
#include "app/shop/database/sql_statement.h"
#include "platform/data/numeric_fields.h"
#include "platform/report/text_elements.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/qt_text.h"
#include "ui_TRdebit1.h"

namespace app {
namespace {

constexpr char kLayout[] = ":/forms/TRdebit1.report";

}  // namespace

TRdebit1::TRdebit1(Clock today)
    : RentalReportWindow("TRdebit1", "d_income", std::move(today)),
      form_(std::make_unique<Ui::TRdebit1>()) {
  form_->setupUi(this);
  SetBorderStyle(Border::kFixed);
  Ui::TRdebit1& f = *form_;

  // Has to come before the handler below is built, which takes over the query's present
  // OnCalcFields and looks up QTY and PRICE.
  AddRentalLineFields(Fields(), Query1());
  auto* rent = new plat::TFloatField(&Fields());
  rent->SetFieldName("sum_total");
  rent->SetFieldKind(plat::TFieldKind::fkCalculated);
  rent->SetDisplayFormat("###,##0.00");
  rent->SetDataSet(&Query1());
  // The new handler replaces the old one, so it captures a copy and calls it first; otherwise the
  // values the old one calculates would be missing. The fields are bound once, not looked up for
  // each record.
  Query1().OnCalcFields = [lines = Query1().OnCalcFields, rent,
                           quantity = Query1().FieldByName("QTY"),
                           price = Query1().FieldByName("PRICE")](plat::TDataSet* data) {
    lines(data);
    const double whole = static_cast<double>(WholeQuantity(quantity->AsFloat()));
    // Passes through whole ten-thousandths to hold the rent to four decimals: 2 at 12.50 is 25,
    // becomes 250000, and is stored as 25.0.
    rent->SetAsFloat(static_cast<double>(TenThousandths(whole * price->AsFloat())) / 10000);
  };
  // Works on the form's two date controls, so it must not outlive them; period_ is declared after
  // form_ and is therefore destroyed first.
  period_ = std::make_unique<ReportPeriod>(*f.FromDate, *f.ToDate, Today());

  using plat::ui::DataGridColumn;
  f.Grid->SetReadOnly(true);
  f.Grid->SetColumns({DataGridColumn("V_BILL", QString::fromUtf8("เลขใบสำคัญเช่า"), 110),
                      DataGridColumn("V_NAME", QString::fromUtf8("ชื่อสินค้า"), 200),
                      DataGridColumn("QTY", QString::fromUtf8("จำนวนเช่า"), 70),
                      DataGridColumn("FINE_BATH", QString::fromUtf8("ค่าปรับ"), 70, "###,##0.00"),
                      DataGridColumn("sum_total", QString::fromUtf8("ราคา"), 80),
                      DataGridColumn("D_BORROW_TH", QString::fromUtf8("ว.ด.ป. เช่า"), 90),
                      DataGridColumn("D_RETURN_TH", QString::fromUtf8("ว.ด.ป. คืน"), 90),
                      DataGridColumn("R_BILL", QString::fromUtf8("เลขใบสำคัญคืน"), 110)});
  f.Grid->SetDataSource(&Source());
  ConnectButtons({f.FromDate, f.ToDate});
}

// Ui::TRdebit1 and ReportPeriod are only declared in the header; their deletion needs the full
// types included here.
TRdebit1::~TRdebit1() = default;

void TRdebit1::FormActivate() {
  if (FirstActivation()) SetFirstActivation(false);
}

void TRdebit1::Run() {
  // The period must supply both parameters, mBegin and mEnd, that the statement names.
  OpenStatement(Query1(),
                {"select * from v_rent ", " where (D_Borrow ", " between :mBegin and :mEnd) "},
                period_->Params());
  // The members keep the sums of the previous processing, so they start again from zero.
  count_ = rent_ = fines_ = 0;
  rz::TRZQuery& query = Query1();
  plat::TField& quantity = *query.FieldByName("QTY");
  plat::TField& rent = *query.FieldByName("sum_total");
  plat::TField& fine = *query.FieldByName("FINE_BATH");
  // Keeps the grid from following the loop through every record; EnableControls after the loop
  // lets it show the data again.
  query.DisableControls();
  for (query.First(); !query.Eof(); query.Next()) {
    count_ += WholeQuantity(quantity.AsFloat());
    // Money is added as integers, which keeps the sum exact: 0.10 and 0.20 add up as 1000 + 2000 =
    // 3000.
    rent_ += TenThousandths(rent.AsFloat());
    fines_ += TenThousandths(fine.AsFloat());
  }
  query.EnableControls();
  query.First();
  using plat::ui::ToQString;
  form_->CountTotal->setText(QString::number(count_));
  form_->RentTotal->setText(ToQString(MoneyText(rent_)));
  form_->FineTotal->setText(ToQString(MoneyText(fines_)));
  form_->GrandTotal->setText(ToQString(MoneyText(GrandTotal())));
}

// Empties the labels instead of showing zeros, so a cleared window differs from a period without
// rentals.
void TRdebit1::ClearFigures() {
  count_ = rent_ = fines_ = 0;
  for (QLabel* total : {form_->CountTotal, form_->RentTotal, form_->FineTotal, form_->GrandTotal}) {
    total->clear();
  }
}

std::unique_ptr<plat::report::TQuickRep> TRdebit1::MakeReport() {
  auto report = std::make_unique<plat::report::TQuickRep>(QString::fromUtf8(kLayout));
  report->BindDataSet("Query1", &Query1());
  // The texts are copied when printing begins, not when the report is made, so they are those on
  // the screen at that moment. The handler needs the window to be alive until then.
  report->BeforePrint = [this](plat::report::TQuickRep& sender, bool&) {
    const auto copy = [&sender](const char* label, const QLabel* shown) {
      sender.Element<plat::report::TQRLabel>(label).SetCaption(shown->text());
    };
    copy("CountLabel", form_->CountTotal);
    copy("RentLabel", form_->RentTotal);
    copy("FineLabel", form_->FineTotal);
    copy("GrandLabel", form_->GrandTotal);
  };
  return report;
}

void OpenRentalIncome(plat::ui::MainFrame& frame) { frame.ShowChild(new TRdebit1); }

}  // namespace app
