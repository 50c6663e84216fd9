// A stored text longer than its box takes (written by SQL or an import), on
// every register that can hold one: the box shows it whole as far as the
// window has room, without covering the controls beside it, and takes its
// place on the form again for a row whose text fits.

#include <QLineEdit>
#include <functional>

#include "app/registers/item_register.h"
#include "app/registers/member_register.h"
#include "app/registers/parties/party_register.h"
#include "app/shop/testing/register_test_support.h"
#include "platform/ui/data_aware/data_navigator.h"

namespace app {
namespace {

class RegisterLongTextsTest : public testing::RegisterDataFolderTest {
 protected:
  // The shown controls of the window that `box` covers.
  std::vector<std::string> Covered(const QWidget& box) {
    std::vector<std::string> covered;
    for (const QObject* child : box.parentWidget()->children()) {
      const auto* other = qobject_cast<const QWidget*>(child);
      if (other != nullptr && other != &box && !other->isHidden() &&
          other->geometry().intersects(box.geometry())) {
        covered.push_back(other->objectName().toStdString());
      }
    }
    return covered;
  }
  // Where the box and the controls beside it stand.
  std::vector<QRect> Places(const QWidget& box) {
    std::vector<QRect> places;
    for (const QObject* child : box.parentWidget()->children()) {
      if (const auto* control = qobject_cast<const QWidget*>(child)) {
        places.push_back(control->geometry());
      }
    }
    return places;
  }
};

struct LongTextCase {
  const char* name;
  std::function<plat::ui::ChildWindow*()> open;
  // Two rows, in the register's order: one whose text fits, then the long one.
  const char* short_row;
  const char* long_row;
  const char* box;
  const char* long_text;
  // Whether the window has room for the whole text.
  bool room;
};

TEST_F(RegisterLongTextsTest, ALongStoredTextIsShownWholeBesideTheOtherControls) {
  const LongTextCase cases[] = {
      {"member code", [] { return new TRef_Cust; },
       "insert into customer_rent (cust_no, cust_name, cust_pict) values ('M1', 'ก', 'M1.jpg')",
       "insert into customer_rent (cust_no, cust_name, cust_pict) "
       "values ('MWWLONGCODE99', 'ยาว', 'MWWLONGCODE99.jpg')",
       "EditCustNo", "MWWLONGCODE99", true},
      {"item code", [] { return new TRef_Part_Rent; },
       "insert into product (pro_no, pro_name) values ('A1', 'ก')",
       "insert into product (pro_no, pro_name) values ('MWWMWWMWWMWWMWW', 'ยาว')", "EditProNo",
       "MWWMWWMWWMWWMWW", true},
      {"customer name", [] { return new PartyRegister(PartyKind::kCustomer); },
       "insert into customer (cust_no, cust_name) values ('C1', 'ก')",
       "insert into customer (cust_no, cust_name) values ('C2', "
       "'บริษัท ศูนย์หนังสือและเครื่องเขียนสำหรับโรงเรียนและมหาวิทยาลัยทั่วประเทศไทย จำกัด (มหาชน) "
       "สาขาที่ 1')",
       "EditName",
       "บริษัท ศูนย์หนังสือและเครื่องเขียนสำหรับโรงเรียนและมหาวิทยาลัยทั่วประเทศไทย จำกัด (มหาชน) "
       "สาขาที่ 1",
       false},
  };
  for (const LongTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    Exec(c.short_row);
    Exec(c.long_row);
    window_ = c.open();
    frame_.ShowChild(window_);
    auto& box = plat::ui::driver::Find<QLineEdit>(*window_, c.box);
    auto& navigator = plat::ui::driver::Find<plat::ui::DataNavigator>(*window_, "Navigator");
    navigator.BtnClick(plat::ui::NavigateButton::kFirst);
    const QRect form_place = box.geometry();
    const std::vector<QRect> places = Places(box);
    navigator.BtnClick(plat::ui::NavigateButton::kLast);
    ASSERT_EQ(Text(c.box), QString::fromUtf8(c.long_text));
    Picture(QString("long_text_") + c.name);  // painted: the box has scrolled
    const int middle = box.height() / 2;
    EXPECT_EQ(box.cursorPositionAt({0, middle}), 0);
    // The point past the box's end is past the text's end when it shows whole.
    EXPECT_EQ(box.cursorPositionAt({box.width() - 1, middle}) == box.text().size(), c.room);
    EXPECT_GT(box.width(), form_place.width());
    EXPECT_THAT(Covered(box), ::testing::IsEmpty());
    EXPECT_LE(box.geometry().right(), window_->width());

    // A row whose text fits: every control as on the form.
    navigator.BtnClick(plat::ui::NavigateButton::kFirst);
    EXPECT_EQ(Places(box), places);
    window_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
}  // namespace app
