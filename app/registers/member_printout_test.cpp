// The member cards and the envelope as the member register prints them:
// the layout each setting chooses, the cards' Code 39 member codes read back
// from the rendered page by the reference reader, and the envelope's lines
// read back from its PDF.

#include "app/registers/member_printout.h"

#include <QTemporaryDir>

#include "app/registers/member_register.h"
#include "app/shop/testing/register_test_support.h"
#include "barcode/qt/pdf_pages.h"
#include "platform/report/pdf_text_test_support.h"
#include "platform/report/preview_window.h"
#include "platform/report/text_measure.h"

namespace app {
namespace {

TEST(MemberCardLayoutTest, EachSettingChoosesItsLayoutAndAnyOtherNone) {
  // The refused settings sit at the edges of the check: "5" is just past the last digit, "" and
  // "00" have the wrong length, and " " has the right length but sorts below '0'.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0", "mCard1"}, {"1", "mCard3"}, {"2", "mCard4"}, {"3", "mCard2"}, {"4", "mCard5"},
      {"5", ""},       {"", ""},        {"00", ""},      {" ", ""}};
  for (const auto& [setting, layout] : cases)
    EXPECT_EQ(MemberCardLayout(setting), layout) << setting;
}

// Seeds one shop, one settings row and one member, then opens the register. With a single member,
// the register's current row is the member that the expectations name.
class MemberPrintoutTest : public testing::RegisterWindowTest {
 protected:
  void SetUp() override {
    // The blanks around the shop name and the lone blank in of_add2 are there on purpose: they let
    // the envelope test see that parts are trimmed and that an empty one is skipped.
    Exec(
        "insert into veltosys (of_no, of_name, of_add1, of_add2, of_add4, of_zip) values "
        "('00001', '  ร้านหนังสือใบไม้  ', '12 ถนนสุขุมวิท', ' ', 'กรุงเทพฯ', '10110')");
    Exec("insert into rent_sys (of_no, line8) values ('00001', '0')");
    Exec(
        "insert into customer_rent (cust_no, cust_name, cust_card, mem_approve, mem_expire, "
        "cust_add1, cust_add2, cust_add4, cust_zip) values ('M0042', 'สมชาย ใจดี', "
        "'3100500123456', '01/03/2569', '28/02/2570', '99 ซอยงามวงศ์วาน', 'แขวงลาดยาว', "
        "'กรุงเทพฯ', '10900')");
    window_ = members_ = new TRef_Cust;
    frame_.ShowChild(members_);
    members_->Activate();
  }

  // Presses a button of the register and exports what it previews.
  QString Export(const char* button, const QString& name) {
    Click(button);
    // A function that returns a value cannot use ASSERT, so the failure is recorded here and the
    // next line leaves before the null printout is used.
    EXPECT_NE(members_->Printout(), nullptr);
    if (members_->Printout() == nullptr) return {};
    const QString pdf = dir_.filePath(name + ".pdf");
    members_->Printout()->QuickRep().ExportToPdf(pdf);
    // With this variable set, the exported page is also written as a PNG at 120 dpi into the
    // picture folder, for looking at by eye. It does not affect the result.
    if (qEnvironmentVariableIsSet("RZ_UI_PICTURES")) {
      plat::report::testing::RunTool("pdftoppm", {"-r", "120", "-png", "-singlefile", pdf,
                                                  plat::ui::testing::PictureDir() + "/" + name});
    }
    return pdf;
  }

  // The member code read from the card's barcode (placed where the page
  // model says) on the page rendered at 300 dpi.
  std::string ReadCardCode(const QString& layout_setting, const QString& name) {
    // The setting must be written before the button is pressed, since the press itself reads LINE8
    // and picks the layout from it.
    Exec("update rent_sys set line8 = '" + layout_setting + "'");
    const QString pdf = Export("CardButton", name);
    // The page model tells where the barcode was placed, while the PDF supplies the pixels to
    // read. Both come from the same printout, which is still in preview here.
    const plat::report::PageModel model = members_->Printout()->QuickRep().Prepare();
    const std::vector<QImage> pages = barcode::testing::RenderPdfPages(pdf, 300);
    // The bracketed texts returned on failure cannot equal a member code, so the caller's
    // comparison fails and its message shows which step went wrong.
    if (pages.size() != 1 || model.pages.size() != 1) return "<no page>";
    for (const plat::report::PlacedItem& item : model.pages[0].items) {
      if (item.name != "MemberCode") continue;
      // The model's coordinates are ten times the units the reader is given, so a left edge of 250
      // becomes 25.0.
      const QRectF box(item.box.left() / 10.0, item.box.top() / 10.0, item.box.width() / 10.0,
                       item.box.height() / 10.0);
      return barcode::testing::ReadSymbolAt(pages[0], box, 300, ZXing::BarcodeFormat::Code39);
    }
    return "<no barcode>";
  }

  QTemporaryDir dir_;
  TRef_Cust* members_ = nullptr;
};

TEST_F(MemberPrintoutTest, CardsOneAndFiveCarryTheMemberCodeAsCode39) {
  EXPECT_EQ(ReadCardCode("0", "mCard1"), "M0042");
  // ReadCardCode has already exported the card under the name it was given, so the same PDF is
  // opened again here for its text.
  const QString text = plat::report::testing::PdfText(dir_.filePath("mCard1.pdf"));
  for (const char* part :
       {"ร้านหนังสือใบไม้", "เลขที่สมาชิก", "M0042", "ชื่อ สมาชิก", "สมชาย ใจดี", "วันออกบัตร", "01/03/2569",
        "บัตรหมดอายุ", "28/02/2570", "ผู้อนุมัติ", "เจ้าของบัตร", "โปรดนำบัตรนี้มาแสดงทุกครั้งที่ใช้บริการ"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << " in\n" << text.toStdString();
  }
  EXPECT_EQ(ReadCardCode("4", "mCard5"), "M0042");
}

TEST_F(MemberPrintoutTest, CardsWithoutBarcodeShowTheShopAddressOrTheIdCard) {
  struct Case {
    const char* setting;
    bool id_card;
  };
  // By MemberCardLayout these settings print mCard3, mCard4 and mCard2. All three carry the shop's
  // address, but only the last two show the member's ID card number.
  for (const Case& c : {Case{"1", false}, Case{"2", true}, Case{"3", true}}) {
    SCOPED_TRACE(c.setting);
    Exec(QString("update rent_sys set line8 = '%1'").arg(c.setting));
    const QString text =
        plat::report::testing::PdfText(Export("CardButton", QString("card%1").arg(c.setting)));
    EXPECT_TRUE(text.contains(QString::fromUtf8("12 ถนนสุขุมวิท")));
    // Comparing with the flag checks both ways: the number must be present on the two cards that
    // have it and absent from the other.
    EXPECT_EQ(text.contains("3100500123456"), c.id_card);
    const plat::report::PageModel model = members_->Printout()->QuickRep().Prepare();
    for (const plat::report::PlacedItem& item : model.pages.at(0).items) {
      EXPECT_NE(item.name, "MemberCode");
    }
  }
}

// Every caption and value of every card keeps within its box: none is cut
// at the box's edge ("บัตรหมดอายุ" was).
TEST_F(MemberPrintoutTest, EveryCardPrintsItsTextsWhole) {
  for (const char* setting : {"0", "1", "2", "3", "4"}) {
    SCOPED_TRACE(setting);
    Exec(QString("update rent_sys set line8 = '%1'").arg(setting));
    Click("CardButton");
    // The printout is dereferenced just below, so a missing one has to end the test here.
    ASSERT_NE(members_->Printout(), nullptr);
    const plat::report::PageModel model = members_->Printout()->QuickRep().Prepare();
    std::vector<std::string> cut;
    for (const plat::report::PlacedItem& item : model.pages.at(0).items) {
      // A text that wraps may be wider than its box, because it continues on the next line. Only
      // single-line texts are measured against the box width.
      if (item.kind == plat::report::PlacedItem::Kind::kText && !item.word_wrap &&
          plat::report::TextWidth(item.font, item.text) > item.box.width()) {
        cut.push_back(item.name.toStdString());
      }
    }
    // Comparing the collected names with an empty list makes one failure name all the cut items of
    // that card, rather than just the first.
    EXPECT_EQ(cut, std::vector<std::string>{});
  }
}

TEST_F(MemberPrintoutTest, EnvelopeJoinsTheShopAddressAndAddressesTheMember) {
  const QString text = plat::report::testing::PdfText(Export("EnvelopeButton", "mEnvelope"));
  // The blank second address part leaves no double blank.
  for (const char* line : {"ร้านหนังสือใบไม้", "12 ถนนสุขุมวิท กรุงเทพฯ 10110", "กรุณาส่ง", "สมชาย ใจดี",
                           "99 ซอยงามวงศ์วาน", "แขวงลาดยาว", "กรุงเทพฯ 10900"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << " in\n" << text.toStdString();
  }
}

}  // namespace
}  // namespace app
