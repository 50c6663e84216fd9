// The main window: start-up on good and broken database files, what its
// items do, the backup reminder, the about box, and pictures of them.

#include "app/shell/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QAbstractButton>
#include <QStatusBar>
#include <QUrl>
#include <filesystem>

#include "app/shell/about_box.h"
#include "app/shell/login_window.h"
#include "app/shell/menu_state.h"
#include "app/shell/new_data_folder.h"
#include "app/shell/testing/shell_window_test_support.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/test_driver.h"

namespace app {
namespace {

using testing::ShellWindowTest;

std::string Cp874(const char16_t* text) { return plat::ui::ToCp874(QString::fromUtf16(text)); }

bool MenuIsLoggedOut(const TMAIN& main) {
  for (const auto& [item, enabled] : LoggedOutMenuState()) {
    if (main.MenuAction(item)->isEnabled() != enabled) return false;
  }
  return true;
}

class MainWindowTest : public ShellWindowTest {};

// Stands for a desktop that opens local pages: it keeps what it was given.
class PageOpener : public QObject {
  Q_OBJECT

 public slots:
  void Open(const QUrl& url) { opened.push_back(url); }

 public:
  std::vector<QUrl> opened;
};

TEST_F(MainWindowTest, StartsLoggedOutAndChecksTheDatabase) {
  TMAIN& main = StartMain();
  EXPECT_TRUE(dialogs_.Boxes().empty());
  EXPECT_EQ(db_file, shop_.FileName());
  EXPECT_EQ(max_conn, 5);
  EXPECT_TRUE(multi_user);
  EXPECT_EQ(main.windowTitle(),
            QString::fromUtf8(" Corvi Shelfwise 3.0   <โปรแกรมบริหารห้องสมุดและร้านเช่าหนังสือ>"));
  EXPECT_TRUE(MenuIsLoggedOut(main));
  // Never in the level table: usable by nobody logged in.
  for (const char* item : {"AB2", "major", "N57", "N42"}) {
    EXPECT_TRUE(main.MenuAction(item)->isEnabled()) << item;
  }
}

TEST_F(MainWindowTest, BrokenDatabaseFileShowsTheEngineErrorAndTheWindowStaysUsable) {
  const std::filesystem::path folder = shop_.Folder() / "broken";
  const std::string file = (folder / "dat_rent.abs").string();
  const struct {
    const char* name;
    std::string content;
    bool make_file;  // false: no database file at all
  } kCases[] = {
      {"missing", "", false},
      {"empty", "", true},
      {"damaged", std::string(8192, '\x5a'), true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    if (c.make_file) std::ofstream(file, std::ios::binary) << c.content;
    WriteAppPath(folder.string());
    plat::HeadlessDialogs dialogs;
    TMAIN& main = StartMain();

    ASSERT_FALSE(dialogs.Boxes().empty());
    EXPECT_EQ(dialogs.Boxes().back().type, plat::TMsgDlgType::mtError);
    if (!c.make_file) {
      EXPECT_EQ(dialogs.Boxes().back().text, "Database file '" + file + "' does not exist");
    }
    EXPECT_EQ(db_file, file);
    EXPECT_TRUE(MenuIsLoggedOut(main));
    // Still usable: the login window opens (and shows the same trouble).
    main.Choose("N21");
    EXPECT_EQ(main.MdiArea().subWindowList().size(), 1);
    main.MdiArea().closeAllSubWindows();
  }
}

// Started in a folder without app_path.txt: one box in Thai names the folder
// and the ways on that work without logging in, and the login says the
// same instead of a shop file without a path. The start's box as the desktop shows it is pictured.
TEST_F(MainWindowTest, MissingAppPathFileIsToldInThaiWithItsFolderAndTheWaysOn) {
  std::filesystem::remove(AppPathFile());
  data_path.clear();  // as a program just started has them
  db_file.clear();
  const auto expect_told = [](const std::string& text, const QString& folder) {
    const QString told = plat::ui::ToQString(text);
    EXPECT_TRUE(told.startsWith(QString::fromUtf8("ไม่พบแฟ้ม app_path.txt ในโฟลเดอร์ที่เปิดโปรแกรม:\n") +
                                folder + "\n"))
        << told.toStdString();
    for (const char* part : {"เปิดโปรแกรมใหม่ในโฟลเดอร์ข้อมูลของร้าน", "เขียนที่อยู่ของโฟลเดอร์ข้อมูล"}) {
      EXPECT_TRUE(told.contains(QString::fromUtf8(part))) << part;
    }
    // Not the data folder window: it needs a login, which needs the folder.
    EXPECT_FALSE(told.contains(QString::fromUtf8("เลือกฐานข้อมูล"))) << told.toStdString();
  };
  QString shown;
  {
    plat::ui::QtDialogs desktop;
    plat::ui::driver::WhenModal([&](QWidget& dialog) {
      plat::ui::driver::SavePicture(dialog,
                                    plat::ui::testing::PictureDir() + "/start_app_path_missing.png");
      shown = static_cast<QMessageBox&>(dialog).text();
      static_cast<QMessageBox&>(dialog).button(QMessageBox::Ok)->click();
    });
    StartMain();
  }
  expect_told(plat::ui::ToCp874(shown), QString::fromStdString(shop_.Folder().string()));
  TMAIN& main = *main_;
  EXPECT_TRUE(MenuIsLoggedOut(main));

  main.Choose("N21");
  auto* login = main.findChild<Tpasswd*>();
  ASSERT_NE(login, nullptr);
  plat::ui::driver::Type(*login->form.Edit1, QString(kFirstUserName));
  plat::ui::driver::Type(*login->form.Edit2, QString(kFirstUserPassword));
  plat::ui::driver::Click(*login->form.Button1);
  ASSERT_FALSE(dialogs_.Texts().empty());
  for (const std::string& text : dialogs_.Texts()) expect_told(text, QDir::currentPath());
  EXPECT_EQ(user_level, 0);
}

TEST_F(MainWindowTest, ItemsOpenTheirWindowsOrSaySoAndKeepTheirSingleInstanceRules) {
  std::vector<QString> opened;
  WindowOpeners openers = ShellOpeners();
  for (const char* item : {"N5", "N57", "N39", "mout_stock", "N44", "m_rent"}) {
    openers[item] = [&opened, item](plat::ui::MainFrame&) { opened.push_back(item); };
  }
  TMAIN& main = StartMain(std::move(openers));

  main.Choose("N5");
  main.Choose("N57");
  EXPECT_EQ(part_mode, "1");
  main.Choose("N39");
  EXPECT_EQ(part_mode, "0");
  main.Choose("N44");
  EXPECT_EQ(rep_mode, "1");
  EXPECT_EQ(opened, (std::vector<QString>{"N5", "N57", "N39", "N44"}));

  // No window yet: nothing opens, the status bar says which item.
  main.Choose("N25");
  EXPECT_TRUE(main.statusBar()->currentMessage().contains(QString::fromUtf8("เกรดสมาชิก")));
  EXPECT_TRUE(main.MdiArea().subWindowList().isEmpty());

  // A trade window is open: the mode is set, the second one refused.
  trade_open = true;
  main.Choose("mout_stock");
  EXPECT_EQ(trade_mode, 1);
  ASSERT_EQ(dialogs_.Texts().size(), 1u);
  EXPECT_EQ(dialogs_.Texts()[0], Cp874(u" ปิดรายการ.. ก่อน "));
  EXPECT_EQ(opened.size(), 4u);
  trade_open = false;
  main.Choose("mout_stock");
  EXPECT_EQ(opened.back(), "mout_stock");

  // An open counter is only brought back, never opened twice.
  rent_open = true;
  main.Choose("m_rent");
  EXPECT_EQ(opened.back(), "mout_stock");
  rent_open = false;
  main.Choose("m_rent");
  EXPECT_EQ(opened.back(), "m_rent");
}

TEST_F(MainWindowTest, ClosingRemindsOnceToBackUp) {
  TMAIN& main = StartMain();
  EXPECT_TRUE(main.close());
  ASSERT_EQ(dialogs_.Boxes().size(), 1u);
  EXPECT_EQ(dialogs_.Boxes()[0].text,
            Cp874(u"\n     หลังจากปิดโปรแกรมนี้แล้ว ควรสำรองข้อมูลเพื่อความปลอดภัย\n\n"
                  u"                            อ่านวิธีสำรองข้อมูลได้ที่ HELP"));
  EXPECT_EQ(dialogs_.Boxes()[0].buttons, plat::mbOK);
}

TEST_F(MainWindowTest, AboutBoxReadsItsTextFromTheCurrentFolder) {
  const QString previous = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(shop_.Folder().string()));
  TMAIN& main = StartMain();

  // Without its text file: the file error, an empty memo, no texts.
  main.Choose("GALLOWIND1");
  auto* missing = main.findChild<TAboutMe*>();
  ASSERT_NE(missing, nullptr);
  ASSERT_EQ(dialogs_.Boxes().size(), 1u);
  EXPECT_EQ(dialogs_.Boxes()[0].type, plat::TMsgDlgType::mtError);
  EXPECT_TRUE(plat::ui::ToQString(dialogs_.Boxes()[0].text)
                  .startsWith(QString::fromUtf8("เปิดไฟล์ \"Shelfwise30LC.txt\" ไม่ได้")));
  EXPECT_TRUE(missing->form.Memo1->toPlainText().isEmpty());
  EXPECT_TRUE(missing->form.Label3->text().isEmpty());
  plat::ui::driver::Click(*missing->form.Image1);  // the picture closes it
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(main.findChild<TAboutMe*>(), nullptr);

  std::ofstream(shop_.Folder() / "Shelfwise30LC.txt")
      << "Corvi Shelfwise 3.0\nโปรแกรมบริหารห้องสมุดและร้านเช่าหนังสือ\n";
  main.Choose("GALLOWIND1");
  auto* about = main.findChild<TAboutMe*>();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(dialogs_.Boxes().size(), 1u);
  EXPECT_TRUE(about->form.Memo1->toPlainText().contains(QString::fromUtf8("ห้องสมุด")));
  EXPECT_EQ(about->form.Label3->text(), "VER 3.0");
  EXPECT_TRUE(
      plat::ui::driver::SavePicture(main, plat::ui::testing::PictureDir() + "/shell_about.png"));
  QDir::setCurrent(previous);
}

// Started in a folder without the help pages: a page no folder holds is
// told with the folders looked in. The offscreen desktop opens no page, as
// one without a handler for HTML: a page found is told with its path.
TEST_F(MainWindowTest, HelpPagesMissingOrUnopenedAreToldWithWhereTheyWereLookedFor) {
  const QString previous = QDir::currentPath();
  const std::filesystem::path home = shop_.Folder() / "home";
  std::filesystem::create_directories(home);
  QDir::setCurrent(QString::fromStdString(home.string()));
  TMAIN& main = StartMain();
  ASSERT_FALSE(QFileInfo::exists(
      QDir(QCoreApplication::applicationDirPath()).filePath("HB_Shelfwise30.html")));
  QString told;
  {
    plat::ui::QtDialogs desktop;
    plat::ui::driver::WhenModal([&](QWidget& dialog) {
      plat::ui::driver::SavePicture(dialog, plat::ui::testing::PictureDir() + "/help_page_missing.png");
      told = static_cast<QMessageBox&>(dialog).text();
      static_cast<QMessageBox&>(dialog).button(QMessageBox::Ok)->click();
    });
    main.Choose("N6");
  }
  EXPECT_TRUE(told.startsWith(QString::fromUtf8("เปิดหน้า \"HB_Shelfwise30.html\" ไม่ได้\nไม่พบใน")))
      << told.toStdString();
  for (const std::filesystem::path& folder : {home, shop_.Folder()}) {
    EXPECT_TRUE(told.contains(QString::fromStdString(folder.string()) + "\n") ||
                told.endsWith(QString::fromStdString(folder.string())))
        << folder;
  }
  EXPECT_TRUE(told.contains(QCoreApplication::applicationDirPath())) << told.toStdString();

  // In the data folder: found there, and the desktop cannot open it.
  std::ofstream(shop_.Folder() / "HB_Shelfwise30.html") << "<html></html>";
  main.Choose("N6");
  ASSERT_EQ(dialogs_.Boxes().size(), 1u);
  told = plat::ui::ToQString(dialogs_.Boxes()[0].text);
  EXPECT_TRUE(told.startsWith(QString::fromUtf8("เปิดหน้านี้ไม่ได้"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QString::fromStdString((shop_.Folder() / "HB_Shelfwise30.html").string())))
      << told.toStdString();

  std::ofstream(home / "FAQ_Shelfwise30.html") << "<html></html>";
  PageOpener desktop;
  QDesktopServices::setUrlHandler("file", &desktop, "Open");
  main.Choose("N881");
  QDesktopServices::unsetUrlHandler("file");
  EXPECT_EQ(dialogs_.Boxes().size(), 1u);
  EXPECT_EQ(desktop.opened, std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(
                                (home / "FAQ_Shelfwise30.html").string()))});
  QDir::setCurrent(previous);
}

// Started by a desktop shortcut in another folder: the about text in the data
// folder and a help page beside the program are found there.
TEST_F(MainWindowTest, ShippedFilesAreFoundInTheDataFolderAndBesideTheProgram) {
  ASSERT_NE(QDir::current().absolutePath(), QDir(QString::fromStdString(shop_.Folder().string())).absolutePath());
  TMAIN& main = StartMain();
  std::ofstream(shop_.Folder() / "Shelfwise30LC.txt") << "Corvi Shelfwise 3.0\n";
  main.Choose("GALLOWIND1");
  auto* about = main.findChild<TAboutMe*>();
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(dialogs_.Boxes().empty());
  EXPECT_TRUE(about->form.Memo1->toPlainText().startsWith("Corvi Shelfwise 3.0"));

  const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath("HB_Shelfwise30.html");
  std::ofstream(beside.toStdString()) << "<html></html>";
  PageOpener desktop;
  QDesktopServices::setUrlHandler("file", &desktop, "Open");
  main.Choose("N6");
  QDesktopServices::unsetUrlHandler("file");
  QFile::remove(beside);
  EXPECT_EQ(desktop.opened, std::vector<QUrl>{QUrl::fromLocalFile(beside)});
}

TEST_F(MainWindowTest, MainWindowAndItsMenusRenderToPng) {
  TMAIN& main = StartMain();
  const QString dir = plat::ui::testing::PictureDir();
  EXPECT_TRUE(plat::ui::driver::SavePicture(main, dir + "/shell_main_logged_out.png"));
  for (const char* name : {"login", "major", "m_ref", "m_rep", "m_about"}) {
    auto* menu = main.findChild<QMenu*>(name);
    ASSERT_NE(menu, nullptr) << name;
    menu->adjustSize();
    EXPECT_TRUE(plat::ui::driver::SavePicture(*menu, dir + "/shell_menu_" + name + ".png"));
  }
}

}  // namespace
}  // namespace app

#include "main_window_test.moc"
