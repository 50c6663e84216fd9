/*
 * Lists the summed quantity of each item code in v_rent. Run opens the grouped query, which the
 * grid and the report both read. The item's name is a calculated field: its handler calls NameOf,
 * which asks a second query, names_, and keeps the answers in known_names_ until the next Run.
 */
#include "app/reports/popular_items.h"

#include <array>

#include "app/reports/rental_reports.h"
#include "app/shop/database/sql_statement.h"
#include "platform/data/numeric_fields.h"
#include "platform/data/string_fields.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/radio_group.h"
#include "ui_TRproduct2.h"

namespace app {
namespace {

constexpr char kLayout[] = ":/forms/TRproduct2.report";
// Both the size of the mv_name field and the length to which NameOf cuts a name, so the two always
// agree.
constexpr size_t kNameLength = 40;

// "นิยมต่ำสุด", "นิยมสูงสุด", "รหัสสินค้า".
constexpr std::array<const char*, 3> kOrders = {" order by mycount ", " order by mycount DESC ",
                                                " order by v_code "};

// Attaches the field to the data set last, so callers set a size or kind that differs from the
// default before calling this.
plat::TField& Declare(plat::TField* field, const char* name, plat::TDataSet& data) {
  field->SetFieldName(name);
  field->SetDataSet(&data);
  return *field;
}

}  // namespace

TRproduct2::TRproduct2(Clock today)
    : RentalReportWindow("TRproduct2", "d_p2", std::move(today)),
      form_(std::make_unique<Ui::TRproduct2>()) {
  form_->setupUi(this);
  SetBorderStyle(Border::kFixed);
  names_.SetDatabaseName(Alias());

  auto* code = new plat::TStringField(&Fields());
  code->SetSize(13);
  Declare(code, "v_code", Query1());
  auto* count = new plat::TFloatField(&Fields());
  // Shows decimals only where there are some: 1234.5 appears as 1,234.5 and 3 as 3.
  count->SetDisplayFormat("#,##0.##");
  Declare(count, "mycount", Query1());
  auto* name = new plat::TStringField(&Fields());
  name->SetSize(kNameLength);
  // Not a column of the statement; the handler below supplies its value.
  name->SetFieldKind(plat::TFieldKind::fkCalculated);
  Declare(name, "mv_name", Query1());
  Query1().OnCalcFields = [this](plat::TDataSet* data) {
    data->FieldByName("mv_name")->SetAsString(NameOf(data->FieldByName("v_code")->AsString()));
  };

  using plat::ui::DataGridColumn;
  form_->Grid->SetReadOnly(true);
  form_->Grid->SetColumns({DataGridColumn("v_code", QString::fromUtf8("รหัสสินค้า"), 130),
                           DataGridColumn("mv_name", QString::fromUtf8("ชื่อสินค้า"), 340),
                           DataGridColumn("mycount", QString::fromUtf8("จำนวนที่เช่า"), 100)});
  form_->Grid->SetDataSource(&Source());
  ConnectButtons({form_->RadioOrder});
  connect(form_->RadioOrder, &plat::ui::RadioGroup::clicked, this,
          [this] { plat::ui::RunUserAction([this] { Process(); }); });
}

// Defined here, where Ui::TRproduct2 is a complete type, as deleting form_ requires.
TRproduct2::~TRproduct2() { names_.Close(); }

void TRproduct2::FormActivate() {
  if (!FirstActivation()) return;
  form_->RadioOrder->SetItemIndex(0);
  SetFirstActivation(false);
}

void TRproduct2::Run() {
  // Emptied before the query opens, so that names changed since the last processing are read anew.
  known_names_.clear();
  const int order = form_->RadioOrder->ItemIndex();
  OpenStatement(Query1(),
                {" select v_code, sum(qty)  as mycount  from v_rent group by v_code ",
                 kOrders.at(order >= 0 && order < 3 ? static_cast<size_t>(order) : 0)},
                {});
}

std::string TRproduct2::NameOf(const std::string& code) {
  const auto known = known_names_.find(code);
  if (known != known_names_.end()) return known->second;
  // The first lookup sets the statement; later ones keep it and only exchange the parameter.
  if (!names_.Prepared()) {
    OpenStatement(names_,
                  {"select v_code, v_name from v_rent where v_code =:q_t_no order by v_code "},
                  {SqlParam::Text("q_t_no", code)});
  } else {
    // The query is closed before its parameter changes and opened again, so that it runs for the
    // new code.
    names_.Close();
    names_.ParamByName("q_t_no").SetAsString(code);
    names_.Open();
  }
  // Field 1 is v_name, the second column selected. A code without lines gives an empty name, which
  // is remembered too and so isn't looked up twice.
  std::string name = names_.IsEmpty() ? std::string() : names_.Fields()[1]->AsString();
  if (name.size() > kNameLength) name.resize(kNameLength);
  names_.Close();
  return known_names_[code] = name;
}

// The report reads Query1 with its calculated names, so it needs no handler of its own.
std::unique_ptr<plat::report::TQuickRep> TRproduct2::MakeReport() {
  auto report = std::make_unique<plat::report::TQuickRep>(QString::fromUtf8(kLayout));
  report->BindDataSet("Query1", &Query1());
  return report;
}

void OpenPopularItems(plat::ui::MainFrame& frame) { frame.ShowChild(new TRproduct2); }

}  // namespace app
