/*
 * Builds a printout from a request and keeps it alive while its preview is open. The constructor
 * picks the layout, gives the database and queries a shared private alias, then ReadRows opens the
 * rows, totals them, binds them to the report and fills the captions. The note and receipt also
 * read the shop row, while the two lists get a month heading and a list total. The queries are
 * closed before the database they run on.
 */
#include "app/trade/billing/bill_printout.h"

#include <QTimer>
#include <atomic>

#include "app/shop/database/database_setup.h"
#include "app/shop/text/baht_text.h"
#include "app/trade/billing/bill_group.h"
#include "platform/report/text_elements.h"
#include "platform/rtl/format_float.h"

namespace app {
namespace {

// Both lists use one layout file; ReadRows changes its title, heading and fields for received
// bills.
QString LayoutFile(BillLayout layout) {
  switch (layout) {
    case BillLayout::kBillingNote:
      return QStringLiteral(":/forms/TprnBill1.report");
    case BillLayout::kReceipt:
      return QStringLiteral(":/forms/TReceipt.report");
    case BillLayout::kIssuedBills:
    case BillLayout::kReceivedBills:
      break;
  }
  return QStringLiteral(":/forms/TrBillRE.report");
}

// Each printout has a connection of its own: one closing never closes
// another's rows (printouts of one kind would otherwise share the first
// one's component).
std::string OwnAlias(BillLayout layout) {
  static std::atomic<int> made{0};
  // Indexed by the value of BillLayout, so the order here must follow the enum.
  static constexpr const char* kAliases[] = {"d_pb", "d_pr", "d_rbillre", "d_rpbill1"};
  // One counter serves all layouts: a first billing note gets "d_pb_0" and a receipt after it
  // "d_pr_1". Being atomic, it never gives two callers the same number.
  return std::string(kAliases[static_cast<int>(layout)]) + "_" + std::to_string(made++);
}

}  // namespace

// request_ is declared before report_ and so is initialized first; report_ needs its layout, and
// the moved-from parameter must not be read.
BillPrintout::BillPrintout(BillPrintRequest request)
    : request_(std::move(request)), report_(LayoutFile(request_.layout)) {
  const std::string alias = OwnAlias(request_.layout);
  database_.SetDatabaseName(alias);
  rows_.SetDatabaseName(alias);
  shop_.SetDatabaseName(alias);
  // Only received bills have groups_, so the closing code tests the pointer.
  if (request_.layout == BillLayout::kReceivedBills) {
    groups_ = std::make_unique<SupplierBillGroups>(alias);
  }
  SetUpDatabase(database_);
  // A constructor that throws does not run its own destructor, so what was opened is closed here
  // before the error passes on.
  try {
    ReadRows();
  } catch (...) {
    if (groups_) groups_->Close();
    rows_.Close();
    shop_.Close();
    database_.Close();
    throw;
  }
}

BillPrintout::~BillPrintout() {
  if (groups_) groups_->Close();
  rows_.Close();
  shop_.Close();
  database_.Close();
}

void BillPrintout::SetCaption(const char* name, const std::string& cp874) {
  report_.Element<plat::report::TQRLabel>(QString::fromLatin1(name)).SetCaptionCp874(cp874);
}

void BillPrintout::ReadRows() {
  switch (request_.layout) {
    case BillLayout::kBillingNote:
    case BillLayout::kReceipt: {
      request_.rows.Open(rows_);
      // Totalling walks through all the rows and returns to the first, so the report is bound to a
      // dataset at its start.
      total_ = BillingTotal(ColumnAmounts(rows_, "SUM_TOTAL"));
      report_.BindDataSet(QStringLiteral("Query2"), &rows_);
      SetCaption("BillNo", PrintedBillNumber(request_.p_bill));
      SetCaption("CustName", request_.cust_name);
      SetCaption("Total", plat::FormatFloat("##,###,##0.00", total_));
      // The words come from the same total without thousands separators: 1250.5 shows as
      // "1,250.50" but is passed on as "1250.50".
      SetCaption("Words", "<" + ThaiBahtText(plat::FormatFloat("#######0.00", total_)) + ">");
      if (request_.layout == BillLayout::kReceipt) SetCaption("CustAddress", request_.address);
      SetShopLines();
      // The captions after the switch belong to the list layout, so the note and receipt leave
      // here.
      return;
    }
    case BillLayout::kIssuedBills:
      request_.rows.Open(rows_);
      total_ = BillingTotal(ColumnAmounts(rows_, "SUM_TOTAL"));
      report_.BindDataSet(QStringLiteral("Query1"), &rows_);
      break;
    case BillLayout::kReceivedBills: {
      groups_->Open(request_.rows);
      rz::TRZQuery& groups = groups_->Query1();
      // Group sums are added without rounding to satang, unlike the totals of the other layouts.
      total_ = SupplierBillTotal(ColumnAmounts(groups, "s_total"));
      report_.Element<plat::report::TQRLabel>(QStringLiteral("Title"))
          .SetCaption(QString::fromUtf8("รายงานรับ วางบิล"));
      report_.Element<plat::report::TQRLabel>(QStringLiteral("PartyHead"))
          .SetCaption(QString::fromUtf8("ชื่อผู้ขาย"));
      // The shared layout is pointed at the groups' own columns before the dataset is bound.
      report_.Element<plat::report::TQRDBText>(QStringLiteral("PartyName"))
          .SetDataField("mCustname");
      report_.Element<plat::report::TQRDBText>(QStringLiteral("Amount")).SetDataField("s_total");
      report_.BindDataSet(QStringLiteral("Query1"), &groups);
      break;
    }
  }
  SetCaption("MonthHeading", BillMonthHeading(request_.p_bill));
  SetCaption("ListTotal", plat::FormatFloat("##,###,##0.00", total_));
}

void BillPrintout::SetShopLines() {
  // The shop row is needed only while the captions and margins are set, so the query is closed
  // again at the end.
  trade::RunStatement(shop_, {"select * from veltosys"}, {}, true);
  const ShopLines lines = ReadShopLines(shop_);
  SetCaption("ShopName", lines.name);
  SetCaption("ShopAddress", lines.address);
  SetCaption("ShopContact", lines.contact);
  if (request_.layout == BillLayout::kBillingNote) SetCaption("ShopName2", lines.name);
  if (request_.layout == BillLayout::kReceipt) {
    // The receipt sits where the shop's printer settings put it.
    const auto margin = [this](const char* column) {
      // With no shop row both margins are 0.
      return shop_.IsEmpty() ? 0.0 : shop_.FieldByName(column)->AsFloat();
    };
    report_.Page().SetTopMargin(plat::report::Length::Mm(margin("PRN_TOP")));
    report_.Page().SetLeftMargin(plat::report::Length::Mm(margin("PRN_LEFT")));
  }
  shop_.Close();
}

void PreviewBill(BillPrintRequest request) {
  auto printout = std::make_unique<BillPrintout>(std::move(request));
  BillPrintout* shown = printout.get();
  // Freed once the preview's close has finished with the report.
  shown->Report().AfterPreview = [shown] { QTimer::singleShot(0, [shown] { delete shown; }); };
  shown->Report().Preview();
  // Ownership is given up only after Preview returns; if it throws, the unique_ptr still frees the
  // printout.
  printout.release();
}

}  // namespace app
