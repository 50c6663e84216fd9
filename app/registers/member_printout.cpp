// The member cards and envelope: forms mCard1 to mCard5, mEnvelope.
#include "app/registers/member_printout.h"

#include <QStringList>
#include <vector>

#include "app/shop/database/sql_statement.h"
#include "app/shop/layout_variant.h"
#include "barcode/qt/barcode_elements.h"
#include "platform/report/graphic_elements.h"
#include "platform/report/text_elements.h"
#include "platform/rtl/trim.h"

namespace app {
namespace {

using plat::report::TQRLabel;

// The result is a copy of its own, so callers may keep it after the field's text is gone.
std::string Trimmed(const std::string& text) { return std::string(plat::Trim(text)); }

std::string Column(plat::TDataSet& data, const char* name) {
  return data.FieldByName(name)->AsString();
}

}  // namespace

std::string MemberCardLayout(const std::string& line8) {
  static const char* const kLayouts[] = {"mCard1", "mCard3", "mCard4", "mCard2", "mCard5"};
  // The length is tested before the character is read, so an empty setting is never indexed and
  // "00" gives no layout. The digit then picks the entry: "1" minus '0' is 1, which is "mCard3".
  if (line8.size() != 1 || line8[0] < '0' || line8[0] > '4') return {};
  return kLayouts[line8[0] - '0'];
}

TMemberPrintout::TMemberPrintout(const std::string& layout, const RegisterMember& member)
    : member_(member) {
  QStringList unused;
  ReadLayoutVariant(QString::fromStdString(layout), quickrep_, unused);
  member_source_.SetDataSet(member_.member);
  shop_.SetDatabaseName(member_.alias);
  envelope_.SetDatabaseName(member_.alias);
  quickrep_.BindDataSet("Member", member_.member);
  quickrep_.BindDataSet("Shop", &shop_);
  // The shop is read when the report starts to print, not here. FillEnvelope relies on this query
  // being open by the time its band prints.
  quickrep_.BeforePrint = [this](plat::report::TQuickRep&, bool&) {
    OpenStatement(shop_, {"select * from veltosys"}, {});
  };
}

std::unique_ptr<TMemberPrintout> TMemberPrintout::Card(const std::string& layout,
                                                       const RegisterMember& member) {
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<TMemberPrintout> card(new TMemberPrintout(layout, member));
  plat::report::TQuickRep& report = card->quickrep_;
  // The barcode elements are attached first, because the next step asks the report for MemberCode
  // as one of them.
  barcode::AttachBarcodeElements(report);
  barcode::BarcodeElement<barcode::TQrDBEan>(report, "MemberCode")
      .SetDataSource(&card->member_source_);
  report.Element<plat::report::TQRImage>("Photo").SetPicture(member.photo);
  return card;
}

std::unique_ptr<TMemberPrintout> TMemberPrintout::Envelope(const RegisterMember& member) {
  std::unique_ptr<TMemberPrintout> envelope(new TMemberPrintout("mEnvelope", member));
  TMemberPrintout* made = envelope.get();
  // The callback keeps the bare address of the printout. That address stays good when the
  // unique_ptr is handed on, and the callback lives inside the report that the printout owns.
  envelope->quickrep_.Band("DetailBand1").BeforePrint = [made](plat::report::TQRBand&, bool&) {
    made->FillEnvelope();
  };
  return envelope;
}

TMemberPrintout::~TMemberPrintout() {
  shop_.Close();
  envelope_.Close();
}

void TMemberPrintout::FillEnvelope() {
  const auto label = [this](const char* name) -> TQRLabel& {
    return quickrep_.Element<TQRLabel>(name);
  };
  label("ShopName").SetCaptionCp874(Trimmed(Column(shop_, "OF_NAME")));
  std::string address;
  for (const char* part : {"OF_ADD1", "OF_ADD2", "OF_ADD4", "OF_ZIP"}) {
    const std::string text = Trimmed(Column(shop_, part));
    if (text.empty()) continue;
    // The blank goes in front of a part only when something precedes it. Parts "12 Road", " ",
    // "Bangkok" and "10110" give "12 Road Bangkok 10110": the second trims to nothing and is
    // skipped.
    address += (address.empty() ? "" : " ") + text;
  }
  label("ShopAddress").SetCaptionCp874(address);
  // The address is read from the table by the current row's CUST_NO, and the code is bound as a
  // parameter, so a quote in it cannot change the statement. It must be open before the cust_add
  // labels below are filled.
  OpenStatement(envelope_, {"Select * from Customer_rent where Cust_No =:mCust_No"},
                {SqlParam::Text("mCust_No", Column(*member_.member, "CUST_NO"))});
  label("MemberName").SetCaptionCp874(Column(*member_.member, "CUST_NAME"));
  label("MemberAddress1").SetCaptionCp874(Column(envelope_, "cust_add1"));
  label("MemberAddress2").SetCaptionCp874(Column(envelope_, "cust_add2"));
  label("MemberAddress3")
      .SetCaptionCp874(Column(envelope_, "cust_add4") + " " + Column(envelope_, "cust_zip"));
}

}  // namespace app
