/*
 * One window class serves four lists of rental lines: out, returned on time, returned late and
 * overdue. KindOf holds a row of settings for each, and the constructor shapes the shared form and
 * grid by it. Run builds the statement from that row, the dates and the controls, then adds up the
 * quantity and money. The report takes its layout from the same row and its totals from the
 * members that Run filled.
 */
#include "app/reports/rental_line_report.h"

#include <QComboBox>
#include <QLabel>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/counter/rental_line_fields.h"
#include "app/reports/rental_report_totals.h"
#include "app/reports/rental_reports.h"
#include "app/reports/report_period.h"
#include "app/shop/database/sql_statement.h"
#include "app/shop/layout_variant.h"
#include "app/shop/text/thai_date.h"
#include "platform/data/numeric_fields.h"
#include "platform/report/text_elements.h"
#include "platform/ui/data_aware/data_grid.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"
#include "ui_TRflag.h"

namespace app {

// One column of the list after its first three (V_BILL, V_NAME, M_CODE).
struct ListedColumn {
  const char* field;
  const char* caption;
};

// The settings in which the lists differ. What sets the overdue list apart beyond them, its day
// count and its test against today, is chosen in the code by state.
struct RentalLineReportKind {
  RentalLineState state;
  const char* window_class;
  const char* alias;
  const char* caption;
  const char* flag;  // F_END of the lines listed
  // The media choice: its caption, the spelling of its fifth entry, and
  // whether the user sees it (otherwise it stays on its first entry).
  const char* media_caption;
  const char* other_media;
  bool media_shown;
  std::array<const char*, 2> orders;
  std::vector<ListedColumn> columns;
  // forms/<layout>.report: the thin layout over TRflag_qProc.
  const char* layout;
  // Decides whether the money total is shown and printed; Run adds it up either way.
  bool money;
};

namespace {

using plat::ui::ToQString;

// The state's number is the index into the table, so the rows must stand in the order of
// RentalLineState; a number past the end makes at() throw. The table is static, so the returned
// reference stays valid after the call.
const RentalLineReportKind& KindOf(RentalLineState state) {
  using S = RentalLineState;
  // The first and last rows both select flag "1": overdue lines are lines still out, told apart
  // only by the date test in Run.
  static const std::array<RentalLineReportKind, 4> kKinds = {{
      {S::kOut,
       "TRflag1",
       "d_fg1",
       "รายการระหว่างเช่า / ยืม",
       "1",
       "ประเภทรายการ",
       "อื่นๆ",
       false,
       {" order by v_name ", " order by v_bill "},
       {{"D_BORROW_TH", "วันที่เช่า/ยืม"}, {"D_LIMIT_TH", "วันครบกำหนด"}, {"QTY", "จำนวนเช่า/ยืม"}},
       "TRflag1_qProc",
       true},
      {S::kReturnedOnTime,
       "TRflag2",
       "d_fg2",
       " สินค้าคืน กรณีปกติ",
       "2",
       "ประเภทสินค้า",
       "อื่นๆ",
       false,
       {" order by v_name ", " order by v_bill "},
       {{"D_BORROW_TH", "วันที่เช่า"}, {"D_LIMIT_TH", "วันครบกำหนด"}, {"QTY", "จำนวนคืน"}},
       "TRflag2_qProc",
       false},
      {S::kReturnedLate,
       "TRflag3",
       "d_fg3",
       " สินค้าคืนเกินกำหนด",
       "3",
       "ประเภทสินค้า",
       "อื่น ๆ",
       true,
       {" order by v_name ", " order by v_bill "},
       {{"D_LIMIT_TH", "วันครบกำหนด"}, {"D_RETURN_TH", "วันที่คืน"}, {"QTY", "จำนวนเช่า"}},
       "TRflag3_qProc",
       false},
      {S::kOverdue,
       "TRflag4",
       "d_fg4",
       " สินค้าเกินกำหนด",
       "1",
       "ประเภทสินค้า",
       "อื่น ๆ",
       false,
       {" order by v_name DESC", " order by D_LIMIT DESC"},
       {{"D_BORROW_TH", "วันที่ยืม"},
        {"D_LIMIT_TH", "วันครบกำหนด"},
        {"QTY", "จำนวนเช่า"},
        {"count_day", "เกิน/หน่วย"}},
       "TRflag4_qProc",
       false},
  }};
  return kKinds.at(static_cast<size_t>(state));
}

// The sixth media entry, "ทุกประเภท", selects every media code up to the
// counter's.
constexpr int kAllMedia = 5;

}  // namespace

// The base class is constructed before kind_ is set, so its arguments call KindOf themselves
// instead of reading kind_.
TRflag::TRflag(RentalLineState state, Clock today)
    : RentalReportWindow(KindOf(state).window_class, KindOf(state).alias, std::move(today)),
      kind_(KindOf(state)),
      form_(std::make_unique<Ui::TRflag>()) {
  form_->setupUi(this);
  // The name and title are set after setupUi, which may give the window those of the shared form.
  setObjectName(kind_.window_class);
  setWindowTitle(QString::fromUtf8(kind_.caption));
  SetBorderStyle(Border::kFixed);
  Ui::TRflag& f = *form_;

  // Must run before the overdue part, which looks up D_LIMIT and wraps the calculation handler
  // found on the query.
  AddRentalLineFields(Fields(), Query1());
  if (kind_.state == RentalLineState::kOverdue) {
    auto* days = new plat::TIntegerField(&Fields());
    days->SetFieldName("count_day");
    days->SetFieldKind(plat::TFieldKind::fkCalculated);
    days->SetDataSet(&Query1());
    // Assigning a handler replaces the one in place, so the earlier one is captured and called
    // first to keep its calculated values.
    Query1().OnCalcFields = [this, lines = Query1().OnCalcFields, days,
                             limit = Query1().FieldByName("D_LIMIT")](plat::TDataSet* data) {
      lines(data);
      // The limit loses its time of day before the subtraction, so whole days are counted: with
      // today 45000 and a limit of 44997.75 the result is 45000 - 44997 = 3.
      days->SetAsInteger(static_cast<int32_t>(Today() - std::floor(limit->AsFloat())));
    };
  }

  f.LabelMedia->setText(QString::fromUtf8(kind_.media_caption));
  // Index 4 is the fifth entry; its spelling varies between the kinds.
  f.ComboMedia->setItemText(4, QString::fromUtf8(kind_.other_media));
  f.LabelMedia->setVisible(kind_.media_shown);
  f.ComboMedia->setVisible(kind_.media_shown);
  // Even while hidden, the combo box is read by Run; standing on its first entry it gives the test
  // for one media code.
  f.ComboMedia->setEnabled(kind_.media_shown);
  const bool overdue = kind_.state == RentalLineState::kOverdue;
  // The overdue list doesn't depend on a period, so its date controls give way to today's date.
  // The casts give the list one pointer type, without which the loop wouldn't compile.
  for (QWidget* range : {static_cast<QWidget*>(f.LabelFrom), static_cast<QWidget*>(f.FromDate),
                         static_cast<QWidget*>(f.LabelTo), static_cast<QWidget*>(f.ToDate)}) {
    range->setVisible(!overdue);
  }
  f.LabelToday->setVisible(overdue);
  f.TodayDate->setVisible(overdue);
  f.TodayDate->setText(ToQString(ThaiDateStr(Today())));
  for (QWidget* money : {static_cast<QWidget*>(f.LabelMoney), static_cast<QWidget*>(f.MoneyTotal),
                         static_cast<QWidget*>(f.LabelBaht)}) {
    money->setVisible(kind_.money);
  }
  // Made for every kind, although Run asks it for dates only when the list isn't the overdue one.
  period_ = std::make_unique<ReportPeriod>(*f.FromDate, *f.ToDate, Today());

  using plat::ui::DataGridColumn;
  std::vector<DataGridColumn> columns = {
      DataGridColumn("V_BILL", QString::fromUtf8("เลขใบสำคัญ"), 100),
      DataGridColumn("V_NAME", QString::fromUtf8("ชื่อ"), 200),
      DataGridColumn("M_CODE", QString::fromUtf8("รหัสสมาชิก"), 90)};
  // The kind's own columns follow the three common ones, in the order of the table.
  for (const ListedColumn& column : kind_.columns) {
    columns.emplace_back(column.field, QString::fromUtf8(column.caption), 90);
  }
  f.Grid->SetReadOnly(true);
  f.Grid->SetColumns(columns);
  f.Grid->SetDataSource(&Source());

  ConnectButtons({f.FromDate, f.ToDate, f.ComboMedia});
  const auto process = [this] { plat::ui::RunUserAction([this] { Process(); }); };
  connect(f.RadioOrder, &plat::ui::RadioGroup::clicked, this, process);
  // activated reports only the user's choices, so the index set in FormActivate starts no
  // processing.
  connect(f.ComboMedia, &QComboBox::activated, this, process);
}

// Placed here because destroying form_ needs the complete Ui::TRflag.
TRflag::~TRflag() = default;

void TRflag::FormActivate() {
  if (!FirstActivation()) return;
  form_->ComboMedia->setCurrentIndex(0);
  form_->RadioOrder->SetItemIndex(0);
  SetFirstActivation(false);
}

// Joins the statement from pieces. For lines returned on time, sorted by bill, it reads: select *
// from v_rent where (f_end = "2") and (D_Borrow between :mBegin and :mEnd) and v_media =
// :mProcess1 order by v_bill.
void TRflag::Run() {
  const bool all_media = form_->ComboMedia->currentIndex() == kAllMedia;
  // Every line is read, so the test that turns most of them away comes
  // first: the state, one character; the media code, the same on nearly
  // every line, last.
  std::vector<std::string> lines = {"select * from v_rent ",
                                    std::string(" Where (f_end = \"") + kind_.flag + "\") "};
  // Bound for every kind, as both forms of the media test below use it.
  std::vector<SqlParam> params = {SqlParam::Text("mProcess1", "5")};
  if (kind_.state == RentalLineState::kOverdue) {
    // The test is strict: a line due today isn't listed yet, while one due yesterday is, with a
    // count_day of 1.
    lines.insert(lines.end(), {" and (D_Limit ", " < :mEnd) "});
    params.push_back(SqlParam::Date("mEnd", Today()));
  } else {
    // The period applies to the day of borrowing, also in the lists of returned lines, whose
    // return date plays no part here.
    lines.insert(lines.end(), {" and (D_Borrow ", " between :mBegin and :mEnd) "});
    for (const SqlParam& param : period_->Params()) params.push_back(param);
  }
  lines.push_back(all_media ? " and v_media <= :mProcess1 " : " and v_media = :mProcess1 ");
  // Only index 1 picks the second order; anything else, -1 included, picks the first, so at()
  // stays in range.
  lines.push_back(kind_.orders.at(form_->RadioOrder->ItemIndex() == 1 ? 1 : 0));
  OpenStatement(Query1(), lines, params);

  count_ = 0;
  money_ = 0;
  rz::TRZQuery& query = Query1();
  plat::TField& quantity = *query.FieldByName("QTY");
  plat::TField& price = *query.FieldByName("sum_price");
  // The grid stays still while the loop moves through the records, and is connected again before
  // the query returns to its first one.
  query.DisableControls();
  for (query.First(); !query.Eof(); query.Next()) {
    count_ += WholeQuantity(quantity.AsFloat());
    // Each price is turned into whole ten-thousandths before it is added, so no rounding errors
    // build up over a long list.
    money_ += TenThousandths(price.AsFloat());
  }
  query.EnableControls();
  query.First();
  ShowTotals();
}

// Blanks the labels as well as the sums, so no total stays on show without its lines.
void TRflag::ClearFigures() {
  count_ = money_ = 0;
  form_->CountTotal->clear();
  form_->MoneyTotal->clear();
}

void TRflag::ShowTotals() {
  form_->CountTotal->setText(QString::number(count_));
  form_->MoneyTotal->setText(ToQString(MoneyText(money_)));
}

std::unique_ptr<plat::report::TQuickRep> TRflag::MakeReport() {
  auto report = std::make_unique<plat::report::TQuickRep>();
  QStringList unused;
  // Fills the report, which was created empty, from the layout named by the kind; this comes
  // before the query is bound to it.
  ReadLayoutVariant(QString::fromUtf8(kind_.layout), *report, unused);
  report->BindDataSet("Query1", &Query1());
  report->BeforePrint = [this](plat::report::TQuickRep& sender, bool&) {
    sender.Element<plat::report::TQRLabel>("CountLabel").SetCaption(QString::number(count_));
    // MoneyLabel is looked up only for a kind that shows money, so the other layouts don't need
    // that label.
    if (kind_.money) {
      sender.Element<plat::report::TQRLabel>("MoneyLabel").SetCaptionCp874(MoneyText(money_));
    }
  };
  return report;
}

void OpenRentalLinesOut(plat::ui::MainFrame& frame) {
  frame.ShowChild(new TRflag(RentalLineState::kOut));
}
void OpenReturnedOnTime(plat::ui::MainFrame& frame) {
  frame.ShowChild(new TRflag(RentalLineState::kReturnedOnTime));
}
void OpenReturnedLate(plat::ui::MainFrame& frame) {
  frame.ShowChild(new TRflag(RentalLineState::kReturnedLate));
}
// Starts from the same flag as OpenRentalLinesOut, but selects by the due date instead of the day
// of borrowing.
void OpenOverdueLines(plat::ui::MainFrame& frame) {
  frame.ShowChild(new TRflag(RentalLineState::kOverdue));
}

}  // namespace app
