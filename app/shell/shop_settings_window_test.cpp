// The settings window on a fresh database: what it shows, what a save
// writes (and keeps), and a save whose second update fails.

#include "app/shell/shop_settings_window.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "app/shop/document_number.h"
#include "app/shop/testing/shop_window_test_support.h"
#include "engine/components/rz_table.h"
#include "platform/ui/radio_group.h"

namespace app {
namespace {

using plat::ui::driver::Click;
using plat::ui::driver::Find;

class ShopSettingsTest : public ShopWindowTest {
 protected:
  ShopSettingsTest() {
    QImage logo(120, 80, QImage::Format_RGB32);
    logo.fill(Qt::darkCyan);
    logo.save(QString::fromStdString(data_path + "logo.bmp"), "BMP");
    shop_.Exec(
        "insert into veltosys (OF_NO, OF_NAME, OF_ADD1, OF_TAXID, OF_EMAIL, LINE1, LINE4, LINE5, "
        "TYPE_VAT) values ('00001', '" +
        Cp874(QStringLiteral("ร้านหนังสือ ใบไม้")) + "', '" + Cp874(QStringLiteral("12/3 ถนนสุขุมวิท")) +
        "', '1234567890123', 'shop@example.com', '1', '0', '5', '1')");
    shop_.Exec(
        "insert into rent_sys (OF_NO, PREFIX1, PREFIX2, HEAD1, LINE1, LINE2, LINE3, LINE8, "
        "SKIN_RENT, COM_PORT) values ('00001', 'RENT', 'RETN', '" +
        Cp874(QStringLiteral("ใบเช่า")) + "', '1', '0', '2', '4', '2', '2')");
    OpenShopSettings(frame_);
  }

  plat::ui::ChildWindow& Settings() { return Window("TRef_rent_sys"); }
  QLineEdit& Edit(const char* name) { return Find<QLineEdit>(Settings(), name); }
  QPushButton& Button(const char* name) { return Find<QPushButton>(Settings(), name); }
  plat::ui::RadioGroup& Choice(const char* name) {
    return Find<plat::ui::RadioGroup>(Settings(), name);
  }
  void Choose(const char* group, int item) {
    Click(*Choice(group).findChildren<QRadioButton*>().at(item));
  }
  void Retype(const char* field, const QString& text) {
    Edit(field).selectAll();
    plat::ui::driver::Type(Edit(field), text);
  }
  std::string Stored(const std::string& table, const std::string& column) {
    return shop_.Column("select " + column + " from " + table).at(0);
  }
};

// A data folder without the logo: the window says in Thai which file it
// needs and where, and works without it: its rows shown, Refresh, edit and
// save without another box.
TEST_F(ShopSettingsTest, WithoutTheLogoSaysInThaiWhichFileItNeedsAndWorks) {
  Settings().close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const std::string logo = data_path + "logo.bmp";
  std::filesystem::remove(logo);
  OpenShopSettings(frame_);
  ASSERT_EQ(dialogs_.Texts().size(), 1u);
  const QString told = plat::ui::ToQString(dialogs_.Texts()[0]);
  EXPECT_TRUE(told.startsWith(QString::fromUtf8("เปิดรูปโลโก้ของร้านไม่ได้"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QString::fromStdString(logo))) << told.toStdString();
  EXPECT_EQ(Edit("eOF_NAME").text(), QStringLiteral("ร้านหนังสือ ใบไม้"));
  EXPECT_EQ(Choice("rgRentSlip").ItemIndex(), 2);
  SavePicture(Settings(), "TRef_rent_sys_without_logo");
  Click(Button("btnRefresh"));
  Click(Button("btnEdit"));
  Retype("eOF_TEL", "02-555-0101");
  Click(Button("btnSave"));
  EXPECT_EQ(dialogs_.Texts().size(), 1u) << plat::ui::ToQString(dialogs_.Texts().back()).toStdString();
  EXPECT_EQ(Stored("veltosys", "OF_TEL"), "02-555-0101");
  EXPECT_EQ(Edit("eOF_NAME").text(), QStringLiteral("ร้านหนังสือ ใบไม้"));
}

TEST_F(ShopSettingsTest, ShowsBothRowsAndSavesThemKeepingTheEmail) {
  EXPECT_EQ(Edit("eOF_NAME").text(), QStringLiteral("ร้านหนังสือ ใบไม้"));
  EXPECT_EQ(Edit("ePREFIX1").text(), "RENT");
  EXPECT_TRUE(Edit("eOF_NAME").isReadOnly());
  EXPECT_TRUE(Edit("eSCALE1").isReadOnly());
  EXPECT_EQ(Choice("rgPrint").ItemIndex(), 1);
  EXPECT_EQ(Choice("rgRentSlip").ItemIndex(), 2);
  EXPECT_EQ(Choice("rgCard").ItemIndex(), 4);
  EXPECT_EQ(Choice("rgBusiness").ItemIndex(), 0);    // empty: the first item
  EXPECT_EQ(Choice("rgPaperSale").ItemIndex(), -1);  // a layout the window does not offer
  EXPECT_EQ(Choice("rgComPort").ItemIndex(), 1);
  EXPECT_FALSE(Button("btnSave").isEnabled());
  SavePicture(Settings(), "TRef_rent_sys");

  Click(Button("btnEdit"));
  EXPECT_FALSE(Edit("eOF_NAME").isReadOnly());
  EXPECT_TRUE(Button("btnSave").isEnabled());
  EXPECT_FALSE(Button("btnEdit").isEnabled());
  // Enter walks the fields in the window's order.
  const char* kOrder[] = {"eOF_NAME", "eOF_TAXID", "eOF_ADD1", "eOF_ADD2", "eOF_ADD4",
                          "eOF_ZIP",  "eOF_TEL",   "eOF_FAX",  "ePREFIX1"};
  for (size_t i = 0; i + 1 < std::size(kOrder); ++i) {
    plat::ui::driver::PressKey(Edit(kOrder[i]), Qt::Key_Return);
    EXPECT_TRUE(Edit(kOrder[i + 1]).hasFocus()) << kOrder[i];
  }

  Retype("eOF_NAME", QStringLiteral("ร้านเช่าหนังสือ ใหม่"));
  Retype("ePREFIX2", "RTN");
  plat::ui::driver::PressKey(Edit("ePREFIX2"), Qt::Key_Return);  // leaves a 3-character head
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{kHeadOfFourCharacters});
  Choose("rgLogo", 1);
  Choose("rgCashDrawer", 1);
  SavePicture(Settings(), "TRef_rent_sys_editing");
  Click(Button("btnSave"));

  EXPECT_EQ(dialogs_.Texts().size(), 1u) << dialogs_.Texts().back();
  EXPECT_EQ(Stored("veltosys", "OF_NAME"), Cp874(QStringLiteral("ร้านเช่าหนังสือ ใหม่")));
  EXPECT_EQ(Stored("veltosys", "OF_EMAIL"), "shop@example.com");
  EXPECT_EQ(Stored("veltosys", "OF_TAXID"), "1234567890123");
  const struct {
    const char* table;
    const char* column;
    const char* value;
  } kSaved[] = {
      {"veltosys", "LINE4", "1"},     {"rent_sys", "LINE2", "1"},  // the logo, in both
      {"veltosys", "LINE1", "1"},     {"rent_sys", "LINE1", "1"},
      {"veltosys", "LINE5", "5"},     {"rent_sys", "PAPER_SALE", "5"},
      {"veltosys", "TYPE_VAT", "1"},  {"rent_sys", "BUSINESS", "0"},
      {"rent_sys", "SKIN_RENT", "2"}, {"rent_sys", "CASH_DRAWER", "1"},
      {"rent_sys", "PREFIX2", "RTN"}, {"rent_sys", "LINE8", "4"},
      {"rent_sys", "COM_PORT", "2"},
  };
  for (const auto& saved : kSaved) {
    EXPECT_EQ(Stored(saved.table, saved.column), saved.value) << saved.table << '.' << saved.column;
  }
  EXPECT_TRUE(Edit("eOF_NAME").isReadOnly());
  EXPECT_FALSE(Button("btnSave").isEnabled());
  EXPECT_EQ(Choice("rgLogo").ItemIndex(), 1);
}

// The port and the tax system are the shop owner's to choose: the counter
// reads the port as "1" or "2" (anything else works as COM1), TYPE_VAT as the
// chosen item.
TEST_F(ShopSettingsTest, CashDrawerPortAndTaxSystemAreChosenWhileEditingAndSaved) {
  EXPECT_TRUE(Choice("rgTypeVat").isVisible());
  for (const auto& [item, port] : {std::pair{0, "1"}, std::pair{1, "2"}}) {
    Click(Button("btnEdit"));
    Choose("rgComPort", item);
    Choose("rgTypeVat", item);
    Click(Button("btnSave"));
    EXPECT_TRUE(dialogs_.Texts().empty());
    EXPECT_EQ(Stored("rent_sys", "COM_PORT"), port);
    EXPECT_EQ(Stored("veltosys", "TYPE_VAT"), std::to_string(item));
    EXPECT_EQ(Choice("rgComPort").ItemIndex(), item);
    EXPECT_EQ(Choice("rgTypeVat").ItemIndex(), item);
  }
  shop_.Exec("update rent_sys set COM_PORT = '7'");
  Click(Button("btnRefresh"));
  EXPECT_EQ(Choice("rgComPort").ItemIndex(), 0);
}

// The quantity thresholds of the price breaks: a shop without a scale row
// gets one at its first save, later saves change it; a threshold that is
// not a number saves nothing.
TEST_F(ShopSettingsTest, PriceBreakThresholdsAreTypedAndSaved) {
  EXPECT_EQ(Edit("eSCALE2").text(), "0");
  const char* const fields[] = {"eSCALE1", "eSCALE2", "eSCALE3", "eSCALE4", "eSCALE5"};
  for (const auto& thresholds : {std::vector<QString>{"1", "3", "50", "100", "500"},
                                 std::vector<QString>{"1", "10", "50", "100", "1000"}}) {
    Click(Button("btnEdit"));
    for (size_t k = 0; k < 5; ++k) Retype(fields[k], thresholds[k]);
    Click(Button("btnSave"));
    EXPECT_TRUE(dialogs_.Texts().empty());
    EXPECT_EQ(shop_.Column("select SCALE1 from scale").size(), 1u);
    for (size_t k = 0; k < 5; ++k) {
      EXPECT_EQ(Stored("scale", "SCALE" + std::to_string(k + 1)), thresholds[k].toStdString());
      EXPECT_EQ(Edit(fields[k]).text(), thresholds[k]);
    }
  }
  // A threshold that is not a number: the box is named and nothing saved.
  Click(Button("btnEdit"));
  Retype("eSCALE2", "1,000");
  Click(Button("btnSave"));
  EXPECT_EQ(dialogs_.Texts(),
            std::vector<std::string>{Cp874(QStringLiteral(
                "ข้อมูลช่อง \"ขั้นราคาขาย\" ไม่ถูกต้อง: \"1,000\" ไม่ใช่ตัวเลข "
                "(พิมพ์ตัวเลขโดยไม่มีเครื่องหมายจุลภาค เช่น 1000)"))});
  EXPECT_EQ(Stored("scale", "SCALE2"), "10");
  EXPECT_TRUE(Button("btnSave").isEnabled());
}

// No entry field takes more characters than its column stores, so nothing
// typed is cut off unseen at the save.
TEST_F(ShopSettingsTest, EntryFieldsTakeWhatTheirColumnsStore) {
  const struct {
    const char* field;
    int width;
  } cases[] = {{"eOF_NAME", 80}, {"eOF_TAXID", 13}, {"eOF_ZIP", 5},
               {"ePREFIX1", 4},  {"eHEAD1", 80},    {"eOF_TEL", 25}};
  Click(Button("btnEdit"));
  for (const auto& c : cases) {
    Retype(c.field, QString(c.width + 10, QChar(u'ก')));
    EXPECT_EQ(Edit(c.field).text().size(), c.width) << c.field;
  }
}

// The second update meets the rent_sys row locked by another connection:
// the first update is rolled back with it.
TEST_F(ShopSettingsTest, ASaveWhoseSecondUpdateFailsChangesNeitherTable) {
  rz::TRZTable holder;
  holder.SetDatabaseName(shop_.Database().DatabaseName());
  holder.SetTableName("rent_sys");
  holder.Open();
  holder.Edit();

  Click(Button("btnEdit"));
  Retype("eOF_NAME", "Other name");
  Retype("eHEAD1", "Other head");
  Choose("rgComPort", 0);  // stored: COM2
  Choose("rgSkin", 0);     // stored: 2
  Click(Button("btnSave"));
  EXPECT_EQ(dialogs_.Texts(),
            std::vector<std::string>{Cp874(QStringLiteral("ขณะนี้ ไม่สามารถบันทึกข้อมูลได้ "))});
  holder.Cancel();
  EXPECT_EQ(Stored("veltosys", "OF_NAME"), Cp874(QStringLiteral("ร้านหนังสือ ใบไม้")));
  EXPECT_EQ(Stored("rent_sys", "HEAD1"), Cp874(QStringLiteral("ใบเช่า")));
  // What was typed and chosen stays, and Save can be pressed again.
  EXPECT_FALSE(Edit("eOF_NAME").isReadOnly());
  EXPECT_EQ(Edit("eOF_NAME").text(), "Other name");
  EXPECT_EQ(Choice("rgComPort").ItemIndex(), 0);
  EXPECT_EQ(Choice("rgSkin").ItemIndex(), 0);
  EXPECT_TRUE(Button("btnSave").isEnabled());
  EXPECT_FALSE(Button("btnEdit").isEnabled());

  Click(Button("btnSave"));
  EXPECT_EQ(Stored("veltosys", "OF_NAME"), "Other name");
  EXPECT_EQ(Stored("rent_sys", "HEAD1"), "Other head");
  EXPECT_EQ(Stored("rent_sys", "COM_PORT"), "1");
  EXPECT_EQ(Stored("rent_sys", "SKIN_RENT"), "0");
}

}  // namespace
}  // namespace app
