/*
 * Shows the members of customer_rent on the panels and prints them. The first activation fills the
 * grade list; after that, picking a grade or an order goes through Process. Run turns the two
 * controls into one statement, copies the result into panel rows and counts them. It leaves Query1
 * open on its first record, because the printed report reads that same query and not the copied
 * rows.
 */
#include "app/reports/member_list.h"

#include <QComboBox>
#include <QLabel>
#include <array>

#include "app/reports/member_panel_grid.h"
#include "app/reports/rental_reports.h"
#include "app/shop/database/sql_statement.h"
#include "platform/report/text_elements.h"
#include "platform/rtl/trim.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"
#include "ui_TRmember1.h"

namespace app {
namespace {

constexpr char kLayout[] = ":/forms/TRmember1.report";
// The first entry of the grade list: every member.
constexpr char kAllGrades[] = "ทั้งหมด";

// "ชื่อ", "รหัส", "เกรด".
constexpr std::array<const char*, 3> kOrders = {" order by cust_name ", " order by cust_no ",
                                                " order by  cust_group, cust_no "};

std::string Trimmed(const std::string& text) { return std::string(plat::Trim(text)); }

// Looks the column up by name on each call, which suits the few columns of a printed record; Run
// binds its fields once instead.
std::string Text(plat::TDataSet& data, const char* column) {
  return data.FieldByName(column)->AsString();
}

}  // namespace

TRmember1::TRmember1(Clock today)
    : RentalReportWindow("TRmember1", "d_mem", std::move(today)),
      form_(std::make_unique<Ui::TRmember1>()) {
  form_->setupUi(this);
  SetBorderStyle(Border::kFixed);
  ConnectButtons({form_->ComboGrade});
  const auto process = [this] { plat::ui::RunUserAction([this] { Process(); }); };
  connect(form_->RadioOrder, &plat::ui::RadioGroup::clicked, this, process);
  // Qt sends activated only for a choice made by the user, so filling the list and setting its
  // index in FormActivate doesn't start a processing.
  connect(form_->ComboGrade, &QComboBox::activated, this, process);
}

// Defined here because the header only declares Ui::TRmember1, and the unique_ptr needs the
// complete type to delete it.
TRmember1::~TRmember1() = default;

// The flag is cleared last, so if the grade query throws, the next activation fills the list again
// from the start.
void TRmember1::FormActivate() {
  if (!FirstActivation()) return;
  form_->RadioOrder->SetItemIndex(0);
  rz::TRZQuery grades;
  grades.SetDatabaseName(Alias());
  OpenStatement(grades, {" select grade from grade ", " order by grade "}, {});
  QComboBox& list = *form_->ComboGrade;
  list.clear();
  // Must stay the first entry: Run takes index 0 as "no grade condition" and any higher index as a
  // grade to match.
  list.addItem(QString::fromUtf8(kAllGrades));
  for (grades.First(); !grades.Eof(); grades.Next()) {
    list.addItem(plat::ui::ToQString(grades.Fields()[0]->AsString()));
  }
  grades.Close();
  list.setCurrentIndex(0);
  SetFirstActivation(false);
}

void TRmember1::Run() {
  // Only the columns the panels and the printout show: the result is a
  // copy of every row, and "select *" would copy 25 columns of each member
  // where 9 are read.
  std::vector<std::string> lines = {
      "select cust_no, cust_name, cust_group, cust_add1, cust_add2, cust_add4, cust_zip, cust_tel, "
      "cust_fax from customer_rent "};
  std::vector<SqlParam> params;
  // "ทั้งหมด" lists every member, also one without a grade.
  if (form_->ComboGrade->currentIndex() > 0) {
    lines.push_back(" Where cust_group =:p_group ");
    // The parameter's name must match :p_group in the line above, and the text goes from Qt's
    // Unicode to code page 874.
    params.push_back(
        SqlParam::Text("p_group", plat::ui::ToCp874(form_->ComboGrade->currentText())));
  }
  const int order = form_->RadioOrder->ItemIndex();
  // An index outside 0 to 2, such as -1 for no choice, falls back to the order by name; without
  // the test, at() would throw.
  lines.push_back(kOrders.at(order >= 0 && order < 3 ? static_cast<size_t>(order) : 0));
  OpenStatement(Query1(), lines, params);

  rz::TRZQuery& query = Query1();
  // Bound once: the list reads these for every member.
  const auto field = [&query](const char* column) { return query.FieldByName(column); };
  plat::TField *code = field("CUST_NO"), *group = field("CUST_GROUP"), *name = field("CUST_NAME"),
               *add1 = field("CUST_ADD1"), *add2 = field("CUST_ADD2"), *add4 = field("CUST_ADD4"),
               *zip = field("CUST_ZIP"), *tel = field("CUST_TEL"), *fax = field("CUST_FAX");
  std::vector<MemberPanelRow> rows;
  for (query.First(); !query.Eof(); query.Next()) {
    // The values follow the order of MemberPanelRow's members. The joining blank is put in even
    // when a part is empty: "12" with an empty second part gives "12 ".
    rows.push_back({code->AsString(), group->AsString(), name->AsString(),
                    Trimmed(add1->AsString()) + " " + Trimmed(add2->AsString()),
                    Trimmed(add4->AsString()) + " " + Trimmed(zip->AsString()), tel->AsString(),
                    fax->AsString()});
  }
  // The loop ended behind the last record, so the query goes back to the start for its next
  // reader.
  query.First();
  // Counted before the rows are moved into the panels, which leaves the vector without a known
  // size.
  count_ = static_cast<int32_t>(rows.size());
  form_->Panels->SetRows(std::move(rows));
  form_->CountTotal->setText(QString::number(count_));
}

void TRmember1::ClearFigures() {
  count_ = 0;
  form_->Panels->SetRows({});
  form_->CountTotal->clear();
}

// The two address lines are joined from several columns, so a handler composes them from Query1's
// current record before each detail band. It reaches the query through `this`, so the window must
// outlive the printing.
std::unique_ptr<plat::report::TQuickRep> TRmember1::MakeReport() {
  auto report = std::make_unique<plat::report::TQuickRep>(QString::fromUtf8(kLayout));
  report->BindDataSet("Query1", &Query1());
  auto& line1 = report->Element<plat::report::TQRLabel>("AddressLine1");
  auto& line2 = report->Element<plat::report::TQRLabel>("AddressLine2");
  report->Band("DetailBand1").BeforePrint = [this, &line1, &line2](plat::report::TQRBand&, bool&) {
    rz::TRZQuery& row = Query1();
    line1.SetCaptionCp874(Trimmed(Text(row, "cust_add1")) + " " + Trimmed(Text(row, "cust_add2")));
    line2.SetCaptionCp874(Trimmed(Text(row, "cust_add4")) + "   " + Trimmed(Text(row, "cust_zip")) +
                          "  Tel. " + Trimmed(Text(row, "cust_tel")) + "  " +
                          Trimmed(Text(row, "cust_fax")));
  };
  return report;
}

void OpenMemberList(plat::ui::MainFrame& frame) { frame.ShowChild(new TRmember1); }

}  // namespace app
