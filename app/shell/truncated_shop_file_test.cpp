// A shop file that cannot be opened: the start says so in Thai and where to
// go, and the repair window, opened from the menu of that start, carries
// over what a file cut to half its size (a full disk, a copy broken off)
// still holds and keeps the original; a file with nothing to carry over is
// left as it is.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "app/shell/testing/shell_window_test_support.h"
#include "app/shop/database/shop_error_text.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/ui/child_window.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/window_registry.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using plat::ui::driver::Click;
using plat::ui::driver::Find;

std::string Cp874(const char* utf8) { return plat::ui::ToCp874(QString::fromUtf8(utf8)); }

// The rows the shop is filled with, per table.
const std::map<std::string, int64_t> kFilled = {
    {"veltosys", 1}, {"market", 1}, {"product", 120}, {"customer_rent", 250}, {"v_rent", 2500}};

// The text of the box the desktop shows while `start` runs, its picture
// saved as <picture>.png and the box closed with OK.
QString StartBoxAsShown(const std::function<void()>& start, const char* picture) {
  plat::ui::QtDialogs desktop;
  QString shown;
  plat::ui::driver::WhenModal([&](QWidget& dialog) {
    plat::ui::driver::SavePicture(
        dialog, plat::ui::testing::PictureDir() + "/" + QLatin1String(picture) + ".png");
    shown = static_cast<QMessageBox&>(dialog).text();
    static_cast<QMessageBox&>(dialog).button(QMessageBox::Ok)->click();
  });
  start();
  return shown;
}

class TruncatedShopFileTest : public testing::ShellWindowTest {
 protected:
  TruncatedShopFileTest() {
    plat::ui::SetErrorTextRule(&ShopErrorText);
    FillShop();
    // truncate -s 50%
    cut_size_ = fs::file_size(shop_.FileName()) / 2;
    fs::resize_file(shop_.FileName(), cut_size_);
  }
  ~TruncatedShopFileTest() override { plat::ui::SetErrorTextRule(nullptr); }

  // A small shop some weeks on: its settings, user and items, then members
  // joining between the rental lines, so that the pages of both reach the
  // end of the file that the cut takes off.
  void FillShop() {
    rz::TRZDatabase& database = shop_.Database();
    database.Open();
    database.StartTransaction();
    shop_.Exec("insert into veltosys (OF_NO, OF_NAME) values ('00001', 'Leaf Books')");
    shop_.Exec("insert into market (USRNAME, PASSWD, NAME) values ('admin', '6538', 'Owner')");
    const int64_t items = kFilled.at("product");
    for (int64_t i = 1; i <= items; ++i) {
      shop_.Exec("insert into product (PRO_NO, PRO_NAME, PRO_TOTAL) values ('B" +
                 std::to_string(1000 + i) + "', 'Book " + std::to_string(i) + "', 3)");
    }
    const int64_t members = kFilled.at("customer_rent");
    const int64_t lines = kFilled.at("v_rent");
    const std::string note(60, 'x');
    for (int64_t i = 1; i <= lines; ++i) {
      if (i % (lines / members) == 1) {
        const std::string member = std::to_string(100 + i / (lines / members));
        shop_.Exec("insert into customer_rent (CUST_NO, CUST_NAME, CUST_ADD1) values ('M" + member +
                   "', 'Member " + member + "', '" + note + "')");
      }
      shop_.Exec("insert into v_rent (V_BILL, V_CODE, V_NAME, M_CODE, QTY, STK_POST) values ('R" +
                 std::to_string(i) + "', 'B" + std::to_string(1000 + i % items + 1) + "', '" +
                 note + "', 'M" + std::to_string(100 + i / (lines / members)) + "', 1, 1)");
    }
    database.Commit(true);
    database.Close();
  }

  // The rows of each table in the shop's file.
  std::map<std::string, int64_t> Counts() {
    rz::TRZDatabase repaired;
    shop_.Connect(repaired, "repaired");
    std::map<std::string, int64_t> counts;
    for (const auto& [table, filled] : kFilled) {
      rz::TRZQuery query;
      query.SetDatabaseName("repaired");
      query.SetSQL("select count(*) from " + table);
      query.Open();
      counts[table] = query.Fields()[0]->AsInteger();
      query.Close();
    }
    repaired.Close();
    return counts;
  }

  uintmax_t cut_size_ = 0;
};

TEST_F(TruncatedShopFileTest, StartSaysInThaiWhereToGoAndTheRepairWindowSalvagesTheFile) {
  TMAIN& main = StartMain();

  // The start: one error box in Thai naming the file, the repair window's
  // menu path and the last backup; nothing of the engine's English.
  ASSERT_EQ(dialogs_.Boxes().size(), 1u);
  const plat::HeadlessDialogs::Shown box = dialogs_.Boxes()[0];
  EXPECT_EQ(box.type, plat::TMsgDlgType::mtError);
  EXPECT_TRUE(box.text.starts_with(Cp874("เปิดแฟ้มข้อมูลของร้านไม่ได้"))) << box.text;
  for (const std::string& part :
       {shop_.FileName(), Cp874("\"รายการ\" - \"ตรวจซ่อมฐานข้อมูล\""), std::string("Repair"),
        std::string("shelfwise-"), std::string("Back up and restore")}) {
    EXPECT_NE(box.text.find(part), std::string::npos) << part;
  }
  for (const char* english : {"Invalid", "Native error", "20237"}) {
    EXPECT_EQ(box.text.find(english), std::string::npos) << english;
  }

  // The clerk follows it: the repair window, from the menu of this start.
  ASSERT_TRUE(main.MenuAction("N42")->isEnabled());
  main.Choose("N42");
  plat::ui::ChildWindow* tools = plat::ui::Windows().Find("Tdata_rent_tools");
  ASSERT_NE(tools, nullptr);
  plat::ui::driver::Type(Find<QLineEdit>(*tools, "Edit1"), "kelpa40716");
  // "Compact" needs a file it can open: it says the same and leaves the file.
  Click(Find<QPushButton>(*tools, "Button3"));
  ASSERT_EQ(dialogs_.Boxes().size(), 2u);
  EXPECT_EQ(dialogs_.Boxes()[1].text, box.text);
  EXPECT_EQ(fs::file_size(shop_.FileName()), cut_size_);
  Click(Find<QPushButton>(*tools, "Button2"));

  // The log: shown as an error box and once more as a plain box.
  ASSERT_EQ(dialogs_.Boxes().size(), 4u);
  const std::string log = dialogs_.Boxes()[2].text;
  EXPECT_EQ(dialogs_.Boxes()[2].type, plat::TMsgDlgType::mtError);
  EXPECT_EQ(dialogs_.Boxes()[3].text, log);

  // Every table whose pages survived is carried over whole and the log
  // leaves it out; each table that lost rows is named with their number.
  const std::map<std::string, int64_t> counts = Counts();
  for (const auto& [table, filled] : kFilled) {
    SCOPED_TRACE(table);
    const std::string named = "Table '" + table + "'";
    if (counts.at(table) == filled) {
      EXPECT_EQ(log.find(named), std::string::npos) << log;
    } else {
      EXPECT_NE(log.find(named + ": " + std::to_string(filled - counts.at(table)) + " of its " +
                         std::to_string(filled) + " records could not be copied."),
                std::string::npos)
          << log;
    }
  }
  // The settings, the user and the items lie in the half the cut left.
  for (const char* whole : {"veltosys", "market", "product"}) {
    EXPECT_EQ(counts.at(whole), kFilled.at(whole)) << whole;
  }
  EXPECT_LT(counts.at("customer_rent"), kFilled.at("customer_rent"));
  EXPECT_LT(counts.at("v_rent"), kFilled.at("v_rent"));

  // The original, as the cut left it, under the backup name the log ends with.
  std::vector<std::string> backups;
  for (const fs::directory_entry& entry : fs::directory_iterator(shop_.Folder())) {
    if (entry.path().filename().string().starts_with("dat_rent.abs.bak")) {
      backups.push_back(entry.path().string());
    }
  }
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(log.ends_with("The original database is kept as '" + backups[0] + "'.\r\n")) << log;
  EXPECT_EQ(fs::file_size(backups[0]), cut_size_);
  EXPECT_FALSE(fs::exists(shop_.FileName() + ".tmp"));

  // The window reopened the repaired file and shows the shop's name.
  EXPECT_EQ(Find<QLabel>(*tools, "DBText1").text(), "Leaf Books");
  EXPECT_TRUE(Find<QPushButton>(*tools, "Button2").isEnabled());
  EXPECT_TRUE(plat::ui::driver::SavePicture(
      *tools, plat::ui::testing::PictureDir() + "/Tdata_rent_tools_repaired.png"));

  // Once more, while the window holds the repaired file for the shop's
  // name: a sound file, so nothing to report but where the original went.
  Click(Find<QPushButton>(*tools, "Button2"));
  EXPECT_TRUE(dialogs_.Texts().back().starts_with(Cp874("เสร็จแล้ว ..."))) << dialogs_.Texts().back();

  // The next start opens the repaired file without a word.
  main_.reset();
  plat::HeadlessDialogs again;
  StartMain();
  EXPECT_TRUE(again.Boxes().empty());
}

// Files with nothing to carry over: the start says the same, and the
// repair says it cannot open them either and leaves them as they are.
class UnopenableShopFileTest : public testing::ShellWindowTest {
 protected:
  UnopenableShopFileTest() { plat::ui::SetErrorTextRule(&ShopErrorText); }
  ~UnopenableShopFileTest() override { plat::ui::SetErrorTextRule(nullptr); }
};

TEST_F(UnopenableShopFileTest, StartAndRepairSayInThaiThatTheFileCannotBeOpened) {
  shop_.Database().Close();
  std::string shop_file(fs::file_size(shop_.FileName()), '\0');
  std::ifstream(shop_.FileName(), std::ios::binary).read(shop_file.data(), shop_file.size());
  const struct {
    const char* name;
    std::string bytes;
  } kCases[] = {
      {"empty", ""},
      {"cut inside its header", shop_file.substr(0, 40)},
      {"not a database", std::string(8192, 'Z')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::ofstream(shop_.FileName(), std::ios::binary | std::ios::trunc) << c.bytes;
    plat::HeadlessDialogs dialogs;
    TMAIN& main = StartMain();
    main.Choose("N42");
    plat::ui::ChildWindow* tools = plat::ui::Windows().Find("Tdata_rent_tools");
    ASSERT_NE(tools, nullptr);
    plat::ui::driver::Type(Find<QLineEdit>(*tools, "Edit1"), "kelpa40716");
    Click(Find<QPushButton>(*tools, "Button2"));

    const std::vector<std::string> texts = dialogs.Texts();
    ASSERT_EQ(texts.size(), 2u);  // the start's and the repair's
    for (const std::string& text : texts) {
      EXPECT_TRUE(text.starts_with(Cp874("เปิดแฟ้มข้อมูลของร้านไม่ได้"))) << text;
      EXPECT_EQ(text.find("Native error"), std::string::npos) << text;
    }
    std::string after(c.bytes.size() + 1, '\0');
    std::ifstream file(shop_.FileName(), std::ios::binary);
    after.resize(file.read(after.data(), static_cast<std::streamsize>(after.size())).gcount());
    EXPECT_EQ(after, c.bytes);
    // No copy left behind and no backup kept: nothing was repaired.
    for (const fs::directory_entry& entry : fs::directory_iterator(shop_.Folder())) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.ends_with(".tmp") || name.find(".bak") != std::string::npos) << name;
    }
    main_.reset();
  }
}

// No file where app_path.txt points: the start says so in Thai with the
// file's path and the clerk's ways back, and so does the data folder
// window's test of a folder without one; the start's box is pictured.
TEST_F(UnopenableShopFileTest, MissingFileIsToldInThaiWithItsPathAndWhatToDo) {
  const fs::path folder = shop_.Folder() / "moved";
  fs::create_directories(folder);
  WriteAppPath(folder.string());
  const std::string file = (folder / "dat_rent.abs").string();
  const auto expect_told = [&file](const std::string& text) {
    const QString told = plat::ui::ToQString(text);
    EXPECT_TRUE(told.startsWith(QString::fromUtf8("ไม่พบแฟ้มข้อมูลของร้าน"))) << told.toStdString();
    for (const char* part : {"เลือกฐานข้อมูล", "app_path.txt", "ข้อมูลสำรอง"}) {
      EXPECT_TRUE(told.contains(QString::fromUtf8(part))) << part;
    }
    EXPECT_TRUE(told.contains(QString::fromStdString(file))) << told.toStdString();
  };
  expect_told(plat::ui::ToCp874(StartBoxAsShown([this] { StartMain(); }, "start_file_missing")));

  TMAIN& main = *main_;
  main.Choose("m_ChooseDatabase");
  plat::ui::ChildWindow* window = plat::ui::Windows().Find("TRef_Database");
  ASSERT_NE(window, nullptr);
  Find<QPlainTextEdit>(*window, "Memo1").setPlainText(QString::fromStdString(folder.string() + "/"));
  const size_t before = dialogs_.Texts().size();  // the window's own opening may say more
  Click(Find<QPushButton>(*window, "Button3"));
  ASSERT_EQ(dialogs_.Texts().size(), before + 1);
  expect_told(dialogs_.Texts().back());
}

// The start's box as the desktop shows it, for its picture.
TEST_F(TruncatedShopFileTest, StartBoxRendersItsThaiText) {
  const QString shown = StartBoxAsShown([this] { StartMain(); }, "start_file_cannot_open");
  EXPECT_TRUE(shown.startsWith(QString::fromUtf8("เปิดแฟ้มข้อมูลของร้านไม่ได้"))) << shown.toStdString();
}

}  // namespace
}  // namespace app
