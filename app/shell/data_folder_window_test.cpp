// The data-folder window and the repair window on a fresh database, and
// compaction and repair giving an older file the shop's connection slots.

#include "app/shell/data_folder_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "app/shell/data_tools_window.h"
#include "app/shop/data_folder.h"
#include "app/shop/database/shop_database.h"
#include "app/shop/testing/shop_window_test_support.h"
#include "engine/sql/query.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using plat::ui::driver::Click;
using plat::ui::driver::Find;

class DataFolderWindowTest : public ShopWindowTest {
 protected:
  DataFolderWindowTest() {
    shop_.Exec("insert into veltosys (OF_NO, OF_NAME) values ('00001', 'Leaf Books')");
  }

  // The data folder's copy of app_path.txt.
  void WriteAppPath(const std::string& text) {
    std::ofstream(shop_.Folder() / kAppPathFileName, std::ios::binary) << text;
  }
  QPushButton& Button(plat::ui::ChildWindow& window, const char* name) {
    return Find<QPushButton>(window, name);
  }
  // The shop's file made again as an older version made it, with 5
  // connection slots.
  void MakeOlderFile() {
    shop_.Database().Close();
    fs::remove(shop_.FileName());
    fs::remove(shop_.FileName() + "-journal");
    rz::TRZDatabase older;
    older.SetDatabaseName("older");
    older.SetDatabaseFileName(shop_.FileName());
    older.SetMaxConnections(5);
    older.SetMultiUser(true);
    older.CreateDatabase();
    rz::TRZQuery script;
    script.SetDatabaseName("older");
    script.SetSQL(ReadSchemaScript(RZ_APP_SCHEMA_SCRIPT));
    script.ExecSQL();
    older.Close();
    shop_.Exec("insert into veltosys (OF_NO, OF_NAME) values ('00001', 'Leaf Books')");
    shop_.Database().Close();
  }
  // The connection slots of the shop's file.
  int32_t Slots() {
    rz::TRZDatabase probe;
    shop_.Connect(probe, "probe");
    probe.Open();
    const int32_t count = probe.MaxConnections();
    probe.Close();
    return count;
  }
};

TEST_F(DataFolderWindowTest, ShowsTestsAndSavesTheFolder) {
  const std::string folder = shop_.Folder().string() + "/";
  WriteAppPath(folder);
  db_file.clear();
  OpenDataFolder(frame_);
  plat::ui::ChildWindow& window = Window("TRef_Database");
  auto& memo = Find<QPlainTextEdit>(window, "Memo1");
  auto& result = Find<QLabel>(window, "Label1");
  EXPECT_EQ(memo.toPlainText().toStdString(), folder);
  EXPECT_EQ(db_file, shop_.FileName());  // one separator before the file name
  EXPECT_FALSE(result.isVisible());

  Click(Button(window, "Button3"));
  EXPECT_TRUE(result.isVisible());
  EXPECT_EQ(result.text(), QStringLiteral("ติดต่อได้ ..."));
  SavePicture(window, "TRef_Database");
  // A test that fails on the way shows its own result under the engine's
  // reason, not the one before it.
  memo.setPlainText(QString::fromStdString(folder + "missing/"));
  Click(Button(window, "Button3"));
  EXPECT_EQ(result.text(), QStringLiteral("ติดต่อไม่ได้ ..."));
  ASSERT_EQ(dialogs_.Texts().size(), 1u);
  EXPECT_NE(dialogs_.Texts()[0].find("dat_rent.abs"), std::string::npos) << dialogs_.Texts()[0];
  SavePicture(window, "TRef_Database_failed");
  memo.setPlainText(QString::fromStdString(folder));
  shop_.Exec("delete from veltosys");
  Click(Button(window, "Button3"));
  EXPECT_EQ(result.text(), QStringLiteral("ติดต่อไม่ได้ ..."));

  Click(Button(window, "Button1"));
  EXPECT_EQ(memo.toPlainText(), "C:\\Shelfwise20\\");
  EXPECT_EQ(db_file, "C:/Shelfwise20/dat_rent.abs");
  EXPECT_EQ(dialogs_.Texts().size(), 1u);

  // Saved as typed, to the app_path.txt of the current folder.
  const fs::path start_folder = fs::current_path();
  fs::current_path(shop_.Folder());
  memo.setPlainText(QString::fromStdString(folder));
  Click(Button(window, "Button2"));
  fs::current_path(start_folder);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ReadAppPathText((shop_.Folder() / kAppPathFileName).string()), folder);
  EXPECT_EQ(plat::ui::Windows().Find("TRef_Database"), nullptr);
}

TEST_F(DataFolderWindowTest, CompactAndRepairWaitUntilTheyHaveTheFileToThemselves) {
  MakeOlderFile();
  ASSERT_EQ(Slots(), 5);
  // Stored as on the shop's old machine: backslashes, no final separator.
  std::string stored = shop_.Folder().string();
  std::replace(stored.begin(), stored.end(), '/', '\\');
  WriteAppPath(stored + "\r\n");
  const std::string kInUse =
      Cp874(QStringLiteral("ฐานข้อมูลกำลังถูกใช้งานอยู่ กรุณาปิดหน้าต่างอื่นและโปรแกรมอื่น"
                           "ที่เปิดฐานข้อมูลนี้ก่อน แล้วลองใหม่อีกครั้ง"));
  const std::string kDone = Cp874(QStringLiteral("เสร็จแล้ว ..."));
  for (const char* button : {"Button3", "Button2"}) {  // Compact, Repair
    SCOPED_TRACE(button);
    OpenDataTools(frame_);
    plat::ui::ChildWindow& window = Window("Tdata_rent_tools");
    auto& password = Find<QLineEdit>(window, "Edit1");
    auto& shop_name = Find<QLabel>(window, "DBText1");
    EXPECT_EQ(window.focusWidget(), &Button(window, "Button3"));
    db_file = "unchanged";
    plat::ui::driver::Type(password, "kelpa4071");
    Click(Button(window, button));
    EXPECT_EQ(dialogs_.Texts().back(), Cp874(QStringLiteral("รหัสไม่ถูกต้อง...")));
    EXPECT_EQ(db_file, "unchanged");

    shop_.Database().Open();  // another window's connection
    plat::ui::driver::Type(password, "6");
    Click(Button(window, button));
    EXPECT_EQ(dialogs_.Texts().back(), kInUse);
    EXPECT_EQ(db_file, shop_.FileName());
    EXPECT_TRUE(Button(window, button).isEnabled());
    EXPECT_EQ(shop_name.text(), "Leaf Books");
    SavePicture(window, "Tdata_rent_tools");

    shop_.Database().Close();
    Click(Button(window, button));
    const std::string done = dialogs_.Texts().back();
    EXPECT_TRUE(done.starts_with(kDone)) << done;
    // A repair also says in Thai where it kept the original.
    EXPECT_EQ(done.find(Cp874(QStringLiteral("แฟ้มเดิมก่อนซ่อมเก็บไว้ที่:"))) != std::string::npos,
              std::string(button) == "Button2");
    EXPECT_TRUE(Button(window, button).isEnabled());
    EXPECT_EQ(shop_name.text(), "Leaf Books");
    window.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shop_.Column("select OF_NAME from veltosys"), std::vector<std::string>{"Leaf Books"});
    shop_.Database().Close();
    EXPECT_EQ(Slots(), kShopConnectionSlots);  // the older file's few slots left behind
    MakeOlderFile();
  }
  EXPECT_FALSE(fs::exists(shop_.FileName() + ".tmp"));
}

}  // namespace
}  // namespace app
