// The rental and return slips: forms TPrnRent1 to TPrnRent8.
#include "app/counter/rental_slip.h"

#include <QTimer>
#include <exception>

#include "app/counter/counter_statement.h"
#include "app/counter/rental_line_fields.h"
#include "app/counter/rental_money.h"
#include "app/shop/app_values.h"
#include "app/shop/data_folder.h"
#include "app/shop/database/database_setup.h"
#include "app/shop/layout_variant.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/report/graphic_elements.h"
#include "platform/report/text_elements.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/trim.h"
#include "platform/ui/qt_text.h"

namespace app {
namespace {

using plat::report::Length;
using plat::report::TQRLabel;

// The last section is what a zero prints as: a slip without fines shows "0" as its fine total, not
// "0.00".
constexpr char kReturnMask[] = "###,##0.00;;0";

// Left edges of the shop lines (mm): the name line and the others with the
// logo printed, and all lines without it.
struct ShopLineLefts {
  double name_with_logo;
  double others_with_logo;
  double without_logo;
};

// Layouts 1, 5 and 7 shift the whole shop block right of the logo; the others shift the name line
// alone, and their remaining lines stay at the same edge with or without it.
ShopLineLefts LeftsOf(int number) {
  switch (number) {
    case 1:
    case 5:
    case 7:
      return {20.9, 20.9, 2.4};
    case 2:
      return {20.9, 2.6, 2.6};
    default:
      return {25.9, 7.1, 7.1};
  }
}

std::string Trimmed(const std::string& text) { return std::string(plat::Trim(text)); }

}  // namespace

// Rental layouts come out odd and return layouts even, which TPrnRent::Rental relies on: "2" gives
// 2 x 2 + 1 = 5 for a rental and 6 for a return. The size is tested first, so an empty setting is
// not indexed.
int SlipLayoutFor(bool rental, const std::string& setting) {
  if (setting.size() != 1 || setting[0] < '0' || setting[0] > '3') return 0;
  return (setting[0] - '0') * 2 + (rental ? 1 : 2);
}

// Builds the database and queries in code with form_ as their owner and opens none of them; data
// is read when the report calls BeforePrint. The callbacks hold `this`, so the object must stay at
// its address while the report can run.
TPrnRent::TPrnRent(int number) : number_(number) {
  QStringList keep;
  ReadLayoutVariant(QStringLiteral("TPrnRent%1").arg(number), quickrep_, keep);
  preprinted_keep_ = keep;
  // The database and its queries must carry the same alias, since the queries find their
  // connection by that name.
  const std::string alias = "d_prn_rent" + std::to_string(number);
  form_.BeginLoading();
  Database1_ = new rz::TRZDatabase(&form_);
  Database1_->SetDatabaseName(alias);
  auto query = [this, &alias] {
    auto* made = new rz::TRZQuery(&form_);
    made->SetDatabaseName(alias);
    return made;
  };
  Query1_ = query();
  Query2_ = query();
  Query101_ = query();
  Q_Off_ = query();
  Q_Sum_ = query();
  // The fields have to be added while Query1_ is still closed, so this stands before anything
  // opens it.
  AddRentalLineFields(form_, *Query1_);
  form_.EndLoading();
  quickrep_.BindDataSet("Query1", Query1_);
  quickrep_.BindDataSet("Query2", Query2_);
  quickrep_.BeforePrint = [this](plat::report::TQuickRep&, bool& print_report) {
    PrnDOBeforePrint(print_report);
  };
  quickrep_.Band("DetailBand1").BeforePrint = [this](plat::report::TQRBand&, bool&) {
    DetailBand1BeforePrint();
  };
}

TPrnRent::~TPrnRent() { Close(); }

// Queries close before the database they read through.
void TPrnRent::Close() {
  for (rz::TRZQuery* query : {Query1_, Query2_, Query101_, Q_Off_, Q_Sum_}) query->Close();
  Database1_->Close();
}

// Takes the slip out of its unique_ptr because a preview may outlive this call. The slip then
// frees itself through the report's after-event. The delete waits for the event loop, as the event
// is raised from inside quickrep_, a member of the object to be freed. If starting fails, the slip
// is deleted here and the error goes on to the caller.
void TPrnRent::Show(std::unique_ptr<TPrnRent> slip, bool preview) {
  TPrnRent* shown = slip.release();
  // Freed once the events of its preview or print have run.
  auto free = [shown] { QTimer::singleShot(0, [shown] { delete shown; }); };
  if (preview) {
    shown->quickrep_.AfterPreview = free;
    try {
      shown->quickrep_.Preview();
    } catch (...) {
      delete shown;
      throw;
    }
    return;
  }
  shown->quickrep_.AfterPrint = free;
  try {
    shown->quickrep_.Print();
  } catch (...) {
    delete shown;
    throw;
  }
}

// Loads everything the slip prints, afresh on each run, so the bill number counts as it stands now
// and not at construction. The order matters: the options come first because they decide logo and
// mode, and the lines come before the member, whose code is taken from the first line.
void TPrnRent::PrnDOBeforePrint(bool& /*print_report*/) {
  SetUpDatabase(*Database1_);
  OpenStatement(*Query101_, {"select * from  rent_sys"});
  auto setting = [this](const char* column) { return Query101_->FieldByName(column)->AsString(); };
  // The logo is read only when it prints, and a missing file prints the
  // slip without it.
  logo_ = setting("LINE2") == "1";
  auto& logo = quickrep_.Element<plat::report::TQRImage>("QRImage1");
  // Clears a picture left from an earlier run of the same slip.
  logo.SetPicture({});
  if (logo_) {
    try {
      logo.LoadPicture(QString::fromStdString(LocalPath(data_path + "logo.bmp")));
    } catch (const std::exception&) {
      // Resetting the flag also moves the shop lines back to their left edges in
      // DetailBand1BeforePrint.
      logo_ = false;
    }
  }
  // The bill is bound as r_bill in both cases, though a rental slip compares it with the column
  // v_bill.
  const std::string& bill = Rental() ? rent_bill : retn_bill;
  OpenStatement(*Query1_,
                {Rental() ? "select * from v_rent where v_bill =:r_bill "
                          : "select * from v_rent where r_bill =:r_bill "},
                {CounterParam::Text("r_bill", bill)});
  if (Rental()) {
    SumRentalSlipTotals();
  } else {
    SumReturnSlipTotals();
  }
  // Query1_ must stand on its first line here; SumReturnSlipTotals rewinds it for that reason.
  OpenStatement(*Query2_, {"select * from customer_rent where cust_no =:m_code"},
                {CounterParam::Text("m_code", Query1_->FieldByName("M_CODE")->AsString())});
  OpenStatement(*Q_Off_, {"select * from veltosys"});
  SetMode(setting("LINE1") == "1");
  FillShopLines();
  FillMemberLines();
  FillAmounts();
  quickrep_.Element<TQRLabel>("Title").SetCaptionCp874(setting(Rental() ? "HEAD1" : "HEAD2"));
  quickrep_.Element<TQRLabel>("FootText").SetCaptionCp874(setting(Rental() ? "FOOT1" : "FOOT2"));
}

// Sums over a query of its own, so the cursor of Query1_, which the report prints from, does not
// move. The grand total includes the deposits: lines of TOTAL 30 with EARN 20 and TOTAL 15 with
// EARN 0 give deposits 20 and a grand total of 65.
void TPrnRent::SumRentalSlipTotals() {
  deposits_ = 0;
  grand_total_ = 0;
  OpenStatement(*Q_Sum_, {" select * from v_rent ", " Where v_bill=:r_bill "},
                {CounterParam::Text("r_bill", rent_bill)});
  for (Q_Sum_->First(); !Q_Sum_->Eof(); Q_Sum_->Next()) {
    const double earn = Q_Sum_->FieldByName("EARN")->AsFloat();
    deposits_ += earn;
    grand_total_ += Q_Sum_->FieldByName("TOTAL")->AsFloat() + earn;
  }
  Q_Sum_->Close();
}

// Walks the printed query itself and has to go back to the first line, or the member lookup and
// the printing would start at the end.
void TPrnRent::SumReturnSlipTotals() {
  deposits_ = 0;
  fines_ = 0;
  for (Query1_->First(); !Query1_->Eof(); Query1_->Next()) {
    fines_ += Query1_->FieldByName("FINE_BATH")->AsFloat();
    deposits_ += Query1_->FieldByName("EARN")->AsFloat();
  }
  Query1_->First();
}

// Tells fixed captions from data by name prefix: elements named QRShape or QRLabel go off on
// pre-printed paper unless the layout's keep list names them. Elements with other names keep their
// state, apart from the title and foot text.
void TPrnRent::SetMode(bool full) {
  // Pre-printed stationery carries the frames and captions itself.
  for (const auto& band : quickrep_.Bands()) {
    for (const auto& element : band->Elements()) {
      const QString& name = element->Name();
      if (name.startsWith("QRShape") || name.startsWith("QRLabel")) {
        element->SetEnabled(full || preprinted_keep_.contains(name));
      }
    }
  }
  quickrep_.Element<TQRLabel>("Title").SetEnabled(full);
  quickrep_.Element<TQRLabel>("FootText").SetEnabled(full);
  // The address caption and line print only on the layouts that have them.
  const bool address = quickrep_.Element<TQRLabel>("MemberAddress").Enabled();
  // In pre-printed mode the keep list has already decided about this caption, so it is left as the
  // loop set it.
  if (full) quickrep_.Element<TQRLabel>("QRLabel5").SetEnabled(address);
}

// Builds the shop block in CP874, the encoding the captions are set in, so Thai literals are
// converted before they are joined to field texts. Empty address parts are skipped together with
// their separating blank.
void TPrnRent::FillShopLines() {
  auto field = [this](const char* column) { return Q_Off_->FieldByName(column)->AsString(); };
  std::string address = field("OF_ADD1");
  if (!field("OF_ADD2").empty()) address += " " + field("OF_ADD2");
  if (!field("OF_ADD4").empty()) address += " " + field("OF_ADD4");
  if (!field("OF_ZIP").empty()) {
    // These layouts put two blanks before the postcode where the others print the Thai word for
    // it.
    const bool blanks = number_ == 1 || number_ == 5 || number_ == 7;
    address += (blanks ? std::string("  ") : plat::ui::ToCp874(QString::fromUtf8(" รหัสไปรษณีย์ "))) +
               field("OF_ZIP");
  }
  std::string phone;
  if (!field("OF_TEL").empty()) phone += " Tel. " + field("OF_TEL");
  if (!field("OF_FAX").empty()) phone += " Fax. " + field("OF_FAX");
  std::string tax;
  if (!field("OF_TAXID").empty()) {
    tax = plat::ui::ToCp874(QString::fromUtf8("เลขประจำตัวผู้เสียภาษี ")) + field("OF_TAXID");
  }
  quickrep_.Element<TQRLabel>("ShopName").SetCaptionCp874(field("OF_NAME"));
  quickrep_.Element<TQRLabel>("ShopAddress").SetCaptionCp874(address);
  quickrep_.Element<TQRLabel>("ShopPhone").SetCaptionCp874(phone);
  quickrep_.Element<TQRLabel>("ShopTax").SetCaptionCp874(tax);
  quickrep_.Element<TQRLabel>("ShopTax").SetEnabled(!tax.empty());

  const std::string type_vat = field("TYPE_VAT");
  auto& second_signature = quickrep_.Element<TQRLabel>("QRLabel21");
  // Set on every run before the exceptions below, so a caption changed by an earlier run does not
  // remain.
  second_signature.SetCaption(QString::fromUtf8("เจ้าหน้าที่"));
  if (number_ == 5 && type_vat == "1") second_signature.SetCaption(QString::fromUtf8("ผู้เช่า"));
  if (number_ == 2 && type_vat != "0" && type_vat != "1") second_signature.SetCaption({});
}

// Unlike the shop address, empty parts keep their separators: without CUST_ADD2 and CUST_ADD4,
// three blanks stand between the first part and the postcode.
void TPrnRent::FillMemberLines() {
  auto field = [this](const char* column) {
    return Trimmed(Query2_->FieldByName(column)->AsString());
  };
  std::string line = field("CUST_ADD1") + " " + field("CUST_ADD2") + " " + field("CUST_ADD4") +
                     " " + field("CUST_ZIP") + " ";
  if (!field("CUST_TEL").empty()) line += "Tel. " + field("CUST_TEL");
  if (!field("CUST_FAX").empty()) line += " Fax. " + field("CUST_FAX");
  quickrep_.Element<TQRLabel>("MemberAddress").SetCaptionCp874(line);
}

void TPrnRent::FillAmounts() {
  // Skips names the layout lacks, so one list of amounts serves layouts with different boxes.
  auto show = [this](const char* name, const std::string& text) {
    if (quickrep_.FindElement(name) != nullptr) {
      quickrep_.Element<TQRLabel>(name).SetCaptionCp874(text);
    }
  };
  if (Rental()) {
    // The masks differ for a zero: layout 3 prints the word "Zero", the other rental layouts
    // "0.00".
    const char* mask = number_ == 3 ? "###,##0.00;;Zero" : "###,##0.00;;";
    show("Deposit", plat::FormatFloat(mask, deposits_));
    show("GrandTotal", plat::FormatFloat(mask, grand_total_));
    return;
  }
  const Settlement settlement = SettlementOf(deposits_, fines_);
  // The side that is not settled shows a dash: deposits 50 against fines 80 print "-" as refund
  // and "30.00" as payment.
  auto amount = [](double value) {
    return value > 0 ? plat::FormatFloat(kReturnMask, value) : std::string("-");
  };
  show("Refund", amount(settlement.refund));
  show("Payment", amount(settlement.payment));
  show("DepositTotal", plat::FormatFloat(kReturnMask, deposits_));
  show("FineTotal", plat::FormatFloat(kReturnMask, fines_));
}

// Depends on logo_ as PrnDOBeforePrint left it, after the attempt to load the file. On layout 1
// the name line starts at 20.9 mm with a logo and at 2.4 mm without.
void TPrnRent::DetailBand1BeforePrint() {
  const ShopLineLefts lefts = LeftsOf(number_);
  quickrep_.Element<plat::report::TQRImage>("QRImage1").SetEnabled(logo_);
  quickrep_.Element<TQRLabel>("ShopName")
      .SetLeft(Length::Mm(logo_ ? lefts.name_with_logo : lefts.without_logo));
  for (const char* line : {"ShopAddress", "ShopPhone", "ShopTax"}) {
    quickrep_.Element<TQRLabel>(line).SetLeft(
        Length::Mm(logo_ ? lefts.others_with_logo : lefts.without_logo));
  }
}

}  // namespace app
