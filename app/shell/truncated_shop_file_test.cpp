// A shop file that cannot be opened: the start says so in Thai and where to
// go, and the repair window, opened from the menu of that start, carries
// over what a file cut to half its size (a full disk, a copy broken off)
// still holds and keeps the original; a file with nothing to carry over is
// left as it is.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "app/shell/login_window.h"
#include "app/shell/new_data_folder.h"
#include "app/shell/testing/shell_window_test_support.h"
#include "app/shop/database/shop_database.h"
#include "app/shop/database/shop_error_text.h"
#include "engine/components/database.h"
#include "engine/sql/query.h"
#include "platform/dialogs/dialogs.h"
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

std::string Contents(const std::string& file) {
  std::string bytes(fs::file_size(file), '\0');
  std::ifstream(file, std::ios::binary)
      .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The shop's file as the bytes, the program started on it, and "Repair"
// pressed in the repair window, which is returned.
class RepairWindowTest : public testing::ShellWindowTest {
 protected:
  RepairWindowTest() { plat::ui::SetErrorTextRule(&ShopErrorText); }
  ~RepairWindowTest() override { plat::ui::SetErrorTextRule(nullptr); }

  plat::ui::ChildWindow* StartAndRepair(const std::string& bytes) {
    std::ofstream(shop_.FileName(), std::ios::binary | std::ios::trunc) << bytes;
    StartMain().Choose("N42");
    plat::ui::ChildWindow* tools = plat::ui::Windows().Find("Tdata_rent_tools");
    if (tools == nullptr) return nullptr;
    plat::ui::driver::Type(Find<QLineEdit>(*tools, "Edit1"), "kelpa40716");
    Click(Find<QPushButton>(*tools, "Button2"));
    return tools;
  }
};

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

class TruncatedShopFileTest : public RepairWindowTest {
 protected:
  TruncatedShopFileTest() {
    FillShop();
    // truncate -s 50%
    full_file_ = Contents(shop_.FileName());
    full_size_ = full_file_.size();
    cut_size_ = full_size_ / 2;
    fs::resize_file(shop_.FileName(), cut_size_);
  }

  // A small shop some weeks on: its settings, user and items, then members
  // joining between the rental lines, so that the pages of both reach the
  // end of the file that the cut takes off.
  void FillShop() {
    rz::TRZDatabase& database = shop_.Database();
    database.Open();
    database.StartTransaction();
    shop_.Exec("insert into veltosys (OF_NO, OF_NAME) values ('00001', 'Leaf Books')");
    shop_.Exec(
        "insert into market (USRNAME, PASSWD, NAME, AC1) values ('admin', '6538', 'Owner', 1)");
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

  std::string full_file_;  // before the cut
  uintmax_t full_size_ = 0;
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
  // How much of the file is missing.
  const QLocale numbers(QLocale::English);
  EXPECT_NE(box.text.find(plat::ui::ToCp874(
                QString::fromUtf8("แฟ้มสั้นกว่าที่ควรเป็น %1 ไบต์ (ควรมี %2 ไบต์)")
                    .arg(numbers.toString(static_cast<qulonglong>(full_size_ - cut_size_)))
                    .arg(numbers.toString(static_cast<qulonglong>(full_size_))))),
            std::string::npos)
      << box.text;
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

  // One error box: the engine's log, which names each table that lost
  // records; then in Thai each of them with how many of how many, the
  // original's kept name and what to do.
  ASSERT_EQ(dialogs_.Boxes().size(), 3u);
  const std::string log = dialogs_.Boxes()[2].text;
  EXPECT_EQ(dialogs_.Boxes()[2].type, plat::TMsgDlgType::mtError);
  EXPECT_NE(log.find(Cp874("ซ่อมแฟ้มข้อมูลแล้ว แต่กู้ข้อมูลได้ไม่ครบ\r\nข้อมูลที่กู้ไม่ได้:")),
            std::string::npos)
      << log;
  EXPECT_TRUE(log.ends_with(RestoreBackupAdvice())) << log;

  // Every table whose pages survived is carried over whole and is left
  // out; each table that lost rows is named with their number.
  const std::map<std::string, int64_t> counts = Counts();
  for (const auto& [table, filled] : kFilled) {
    SCOPED_TRACE(table);
    const std::string named = "Table '" + table + "'";
    const std::string thai = Cp874("ตาราง ") + table + ":";
    if (counts.at(table) == filled) {
      EXPECT_EQ(log.find(named), std::string::npos) << log;
      EXPECT_EQ(log.find(thai), std::string::npos) << log;
    } else {
      EXPECT_NE(log.find(named + ": " + std::to_string(filled - counts.at(table)) + " of its " +
                         std::to_string(filled) + " records could not be copied."),
                std::string::npos)
          << log;
      const QLocale numbers(QLocale::English);
      EXPECT_NE(log.find(thai + Cp874(" กู้ไม่ได้ ") +
                         numbers.toString(static_cast<qlonglong>(filled - counts.at(table)))
                             .toStdString() +
                         Cp874(" จาก ") +
                         numbers.toString(static_cast<qlonglong>(filled)).toStdString() +
                         Cp874(" รายการ")),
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
  EXPECT_NE(log.find(Cp874("แฟ้มเดิมก่อนซ่อมเก็บไว้ที่:\r\n") + backups[0] + "\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("The original database is kept as '" + backups[0] + "'.\r\n"),
            std::string::npos)
      << log;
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
  const std::string done = dialogs_.Texts().back();
  EXPECT_TRUE(done.starts_with(Cp874("เสร็จแล้ว ...\r\nแฟ้มเดิมก่อนซ่อมเก็บไว้ที่:\r\n"))) << done;
  EXPECT_EQ(done.find("The original database"), std::string::npos) << done;

  // The next start opens the repaired file without a word.
  main_.reset();
  plat::HeadlessDialogs again;
  StartMain();
  EXPECT_TRUE(again.Boxes().empty());
}

// Files with nothing to carry over: the start says the same, and the
// repair says in Thai that it failed, on what, and where the backup is,
// leaves them as they are and can be tried again.
class UnopenableShopFileTest : public RepairWindowTest {};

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
    plat::HeadlessDialogs dialogs;
    plat::ui::ChildWindow* tools = StartAndRepair(c.bytes);
    ASSERT_NE(tools, nullptr);

    const std::vector<std::string> texts = dialogs.Texts();
    ASSERT_EQ(texts.size(), 2u);  // the start's, and the repair's
    EXPECT_TRUE(texts[0].starts_with(Cp874("เปิดแฟ้มข้อมูลของร้านไม่ได้"))) << texts[0];
    EXPECT_TRUE(texts[1].starts_with(Cp874("ซ่อมแฟ้มข้อมูลของร้านไม่สำเร็จ"))) << texts[1];
    EXPECT_TRUE(texts[1].ends_with(RestoreBackupAdvice())) << texts[1];
    EXPECT_EQ(texts[1].find("Native error"), std::string::npos) << texts[1];
    EXPECT_TRUE(Find<QPushButton>(*tools, "Button2").isEnabled());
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

// Copies of a new shop's file and of a filled one, cut at a few fractions
// of their size, each taken through the repair window: every one ends in a
// file the program opens and the first user logs into, with the cut copy
// kept. A new shop lists its settings and users last, on the page the list
// of tables takes when it outgrows its first, near the end of the file: a
// cut below it loses them, and the window makes them again.
TEST_F(TruncatedShopFileTest, EveryCutCopyEndsInAFileTheProgramOpensAndLogsInto) {
  const std::string& original_filled = full_file_;
  fs::remove(shop_.FileName());
  CreateShopDatabase(shop_.FileName(), ReadSchemaScript(RZ_APP_SCHEMA_SCRIPT));
  WriteFirstRows(shop_.Database().DatabaseName());
  shop_.Database().Close();
  const std::string original_new = Contents(shop_.FileName());
  const struct {
    const char* shop;
    const std::string* bytes;
    double fraction;
  } kCases[] = {
      {"new", &original_new, 0.25},      {"new", &original_new, 0.5},
      {"new", &original_new, 0.9},       {"filled", &original_filled, 0.1},
      {"filled", &original_filled, 0.5}, {"filled", &original_filled, 0.9},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.shop) + " cut at " + std::to_string(c.fraction));
    for (const fs::directory_entry& entry : fs::directory_iterator(shop_.Folder())) {
      if (entry.path().filename().string().starts_with("dat_rent.abs.")) fs::remove(entry.path());
    }
    const std::string cut = c.bytes->substr(0, static_cast<size_t>(c.bytes->size() * c.fraction));
    {
      plat::HeadlessDialogs dialogs;
      plat::ui::ChildWindow* tools = StartAndRepair(cut);
      ASSERT_NE(tools, nullptr);
      ASSERT_FALSE(dialogs.Texts().empty());
      const std::string said = dialogs.Texts().back();
      EXPECT_EQ(said.find(Cp874("ซ่อมแฟ้มข้อมูลของร้านไม่สำเร็จ")), std::string::npos) << said;
      EXPECT_TRUE(Find<QPushButton>(*tools, "Button2").isEnabled());
      main_.reset();
    }
    // The cut copy, byte for byte, under the backup name.
    int backups = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(shop_.Folder())) {
      if (!entry.path().filename().string().starts_with("dat_rent.abs.bak")) continue;
      ++backups;
      EXPECT_EQ(Contents(entry.path().string()), cut);
    }
    EXPECT_EQ(backups, 1);

    plat::HeadlessDialogs dialogs;
    TMAIN& main = StartMain();
    EXPECT_TRUE(dialogs.Texts().empty()) << dialogs.Texts().front();
    user_level = 0;
    main.Choose("N21");
    auto* login = main.findChild<Tpasswd*>();
    ASSERT_NE(login, nullptr);
    plat::ui::driver::Type(*login->form.Edit1, QString(kFirstUserName));
    plat::ui::driver::Type(*login->form.Edit2, QString(kFirstUserPassword));
    Click(*login->form.Button1);
    EXPECT_EQ(user_level, 1);
    main_.reset();
  }
}

// The repair window's answers to a repair that lost records, to one that
// failed and to one that made the settings again, as the desktop shows
// them, for their pictures.
TEST_F(TruncatedShopFileTest, RepairWindowPicturesOfItsAnswers) {
  const std::string half = Contents(shop_.FileName());
  const struct {
    const char* picture;
    std::string bytes;
    const char* says;
  } kCases[] = {
      {"Tdata_rent_tools_lost", half, "ซ่อมแฟ้มข้อมูลแล้ว แต่กู้ข้อมูลได้ไม่ครบ\r\nข้อมูลที่กู้ไม่ได้:"},
      // Cut below the page that lists the settings and users.
      {"Tdata_rent_tools_remade", half.substr(0, half.size() / 3), "ซ่อมแฟ้มข้อมูลแล้ว แต่กู้ข้อมูลได้ไม่ครบ"},
      {"Tdata_rent_tools_failed", half.substr(0, 1000), "ซ่อมแฟ้มข้อมูลของร้านไม่สำเร็จ"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.picture);
    plat::HeadlessDialogs dialogs;
    plat::ui::ChildWindow* tools = StartAndRepair(c.bytes);
    ASSERT_NE(tools, nullptr);
    ASSERT_GE(dialogs.Boxes().size(), 2u);
    const plat::HeadlessDialogs::Shown box = dialogs.Boxes().back();
    EXPECT_EQ(box.type, plat::TMsgDlgType::mtError);
    EXPECT_NE(box.text.find(Cp874(c.says)), std::string::npos) << box.text;
    EXPECT_TRUE(Find<QPushButton>(*tools, "Button2").isEnabled());
    const QString dir = plat::ui::testing::PictureDir() + "/";
    EXPECT_TRUE(plat::ui::driver::SavePicture(*tools, dir + c.picture + ".png"));
    plat::ui::QtDialogs desktop;
    plat::ui::driver::WhenModal([&](QWidget& dialog) {
      plat::ui::driver::SavePicture(dialog, dir + c.picture + "_box.png");
      static_cast<QMessageBox&>(dialog).button(QMessageBox::Ok)->click();
    });
    plat::Dialogs().MessageDlg(box.text, plat::TMsgDlgType::mtError, plat::mbOK);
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
