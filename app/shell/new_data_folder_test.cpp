// A new data folder: its database opens, its settings rows fit what the
// settings window and the numbering read, its first user can log in, and
// its placeholder pictures load.

#include "app/shell/new_data_folder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "app/shop/database/shop_database.h"
#include "app/shop/document_number.h"
#include "app/shop/testing/shop_database_test_support.h"
#include "platform/dialogs/headless_dialogs.h"
#include "platform/ui/testing_application.h"

namespace app {
namespace {

class NewDataFolderTest : public plat::ui::testing::WithApplication {
 protected:
  NewDataFolderTest() {
    MakeDataFolder(folder_.string(), ReadSchemaScript(RZ_APP_SCHEMA_SCRIPT));
    database_.SetDatabaseName("new_folder");
    database_.SetDatabaseFileName((folder_ / "dat_rent.abs").string());
    database_.SetMultiUser(true);
  }
  ~NewDataFolderTest() override {
    database_.Close();
    std::filesystem::remove_all(folder_);
  }

  // The columns of the statement's only row.
  std::vector<std::string> OnlyRow(const std::string& sql) {
    rz::TRZQuery query;
    query.SetDatabaseName("new_folder");
    query.SetSQL(sql);
    query.Open();
    EXPECT_EQ(query.RecordCount(), 1) << sql;
    std::vector<std::string> values;
    for (int i = 0; i < query.FieldCount(); ++i) values.push_back(query.Fields()[i]->AsString());
    return values;
  }

  const std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() / ("new_folder_" + std::to_string(::getpid()));
  rz::TRZDatabase database_;
};

TEST_F(NewDataFolderTest, HoldsOneSettingsRowEachAndTheFirstUser) {
  const auto shop = OnlyRow("select OF_NO, OF_NAME, TYPE_VAT, OF_EMAIL from veltosys");
  const auto rent = OnlyRow(
      "select OF_NO, PREFIX1, PREFIX2, PREFIX3, PREFIX4, COM_PORT, CASH_DRAWER from rent_sys");
  EXPECT_EQ(rent[0], shop[0]);  // the settings window saves both by this key
  EXPECT_FALSE(shop[1].empty());
  EXPECT_EQ(shop[3], "");
  for (int prefix = 1; prefix <= 4; ++prefix) {
    plat::HeadlessDialogs dialogs;
    EXPECT_TRUE(DocumentHead(DocumentKind::kRentalSlip, rent[prefix], shop[2]).has_value())
        << rent[prefix];
    EXPECT_TRUE(dialogs.Boxes().empty());
  }
  EXPECT_EQ(rent[5], "1");
  EXPECT_EQ(rent[6], "0");
  EXPECT_EQ(OnlyRow("select USRNAME, PASSWD, AC1 from market"),
            (std::vector<std::string>{kFirstUserName, kFirstUserPassword, "1"}));

  EXPECT_FALSE(QImage(QString::fromStdString((folder_ / "logo.bmp").string())).isNull());
  // A placeholder is stretched into the box that shows it: of the box's
  // proportions, its caption is not squeezed.
  const struct {
    const char* picture;
    QSize box;  // the picture box of the window that shows it
  } placeholders[] = {{"business.jpg", {112, 116}},          // Tmobile Image1
                      {"picture/temp.jpg", {160, 200}},      // TRef_Part_Rent ImagePict
                      {"pict_member/temp.jpg", {150, 170}}};  // TRef_Cust Photo
  for (const auto& placeholder : placeholders) {
    const QImage image(QString::fromStdString((folder_ / placeholder.picture).string()));
    ASSERT_FALSE(image.isNull()) << placeholder.picture;
    EXPECT_NEAR(double(image.width()) / image.height(),
                double(placeholder.box.width()) / placeholder.box.height(), 0.02)
        << placeholder.picture;
  }
}

TEST_F(NewDataFolderTest, IsNotMadeTwice) {
  EXPECT_ANY_THROW(MakeDataFolder(folder_.string(), ReadSchemaScript(RZ_APP_SCHEMA_SCRIPT)));
  EXPECT_EQ(OnlyRow("select count(*) from market")[0], "1");
}

}  // namespace
}  // namespace app
