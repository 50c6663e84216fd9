// The login window: the menu state each level gets (read back from the main
// menu), failed logins, logout and the user panel.

#include "app/shell/login_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>

#include "app/shell/new_data_folder.h"
#include "app/shell/testing/shell_window_test_support.h"

namespace app {
namespace {

namespace driver = plat::ui::driver;

// The items of the level table, in its order.
constexpr const char* kTableItems[] = {"login",    "m_instock", "mout_stock", "m_rent",
                                       "m_P_Bill", "m_R_Bill",  "m_barcode",  "m_ChooseDatabase",
                                       "m_exit",   "m_ref",     "m_rep",      "m_about"};
constexpr char kLoggedOut[] = "100000001001";

class LoginWindowTest : public testing::ShellWindowTest {
 protected:
  LoginWindowTest() {
    WriteFirstRows(shop_.Database().DatabaseName());  // admin / 6538, level 1
    AddUser("boss", "b2", "2");
    AddUser("desk", "d3", "3");
    AddUser("stock", "s4", "4");
    AddUser("clerk", "c5", "5");
    AddUser("nolevel", "n0", "NULL");
  }

  void AddUser(const std::string& name, const std::string& password, const std::string& level) {
    shop_.Exec("insert into market (USRNAME, PASSWD, NAME, AC1) values ('" + name + "', '" +
               password + "', 'User " + name + "', " + level + ")");
  }

  Tpasswd& OpenLogin() {
    main_->Choose("N21");
    auto* window = main_->findChild<Tpasswd*>();
    if (window == nullptr) throw std::runtime_error("no login window");
    return *window;
  }

  static void LogIn(Tpasswd& window, const QString& name, const QString& password) {
    window.form.Edit1->clear();
    driver::Type(*window.form.Edit1, name);
    window.form.Edit2->clear();
    driver::Type(*window.form.Edit2, password);
    driver::Click(*window.form.Button1);
  }

  // "1" for each enabled item of the level table, "0" for a disabled one.
  std::string MenuState() const {
    std::string state;
    for (const char* item : kTableItems) state += main_->MenuAction(item)->isEnabled() ? '1' : '0';
    return state;
  }
};

TEST_F(LoginWindowTest, EachLevelGetsItsMenuAndFailedLoginsLeaveNobodyLoggedIn) {
  StartMain();
  Tpasswd& window = OpenLogin();
  EXPECT_EQ(MenuState(), kLoggedOut);
  EXPECT_TRUE(window.form.Panel2->isHidden());
  EXPECT_FALSE(window.form.Button3->isEnabled());

  const struct {
    const char* name;
    const char* password;
    int level;
    const char* menu;
  } kCases[] = {
      {"ADMIN", "6538", 1, "111111111111"},  // the name regardless of case
      {"boss", "b2", 2, "111111101111"},
      {"desk", "d3", 3, "111111101101"},
      {"stock", "s4", 4, "111000001001"},
      {"clerk", "c5", 5, "101100001001"},
      {"admin", "6538", 1, "111111111111"},
      {"admin", "6539", 0, kLoggedOut},  // wrong password after a level-1 login
      {"admin", "6538", 1, "111111111111"},
      {"nobody", "6538", 0, kLoggedOut},  // unknown name after a level-1 login
      {"BOSS", "B2", 0, kLoggedOut},      // the password with its case
      {"nolevel", "n0", 0, kLoggedOut},   // no level: nobody
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.password);
    LogIn(window, c.name, c.password);
    EXPECT_EQ(user_level, c.level);
    EXPECT_EQ(MenuState(), c.menu);
    EXPECT_EQ(window.form.Panel2->isVisible(), c.level == 1);
    // The password was right (a user without a level is still nobody).
    const bool accepted = c.level != 0 || std::string(c.name) == "nolevel";
    EXPECT_EQ(window.form.Label9->text().isEmpty(), !accepted);
    EXPECT_EQ(window.form.Button3->isEnabled(), accepted);
    for (const char* item : {"AB2", "major", "N57", "N42"}) {
      EXPECT_TRUE(main_->MenuAction(item)->isEnabled()) << item;
    }
  }
  EXPECT_TRUE(dialogs_.Boxes().empty());

  LogIn(window, "boss", "b2");
  EXPECT_EQ(window.form.Label9->text(), "Hello User boss");
  driver::Click(*window.form.Button3);  // Logout
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(user_level, 0);
  EXPECT_EQ(MenuState(), kLoggedOut);
  EXPECT_EQ(main_->findChild<Tpasswd*>(), nullptr);
}

TEST_F(LoginWindowTest, AdministratorAddsAUserWhoThenLogsIn) {
  StartMain();
  Tpasswd& window = OpenLogin();
  LogIn(window, "admin", "6538");
  ASSERT_TRUE(window.form.Panel2->isVisible());
  EXPECT_TRUE(window.form.Button4->isEnabled());
  EXPECT_FALSE(window.form.Button6->isEnabled());
  EXPECT_EQ(window.size(), QSize(490, 478));
  EXPECT_TRUE(driver::SavePicture(window, plat::ui::testing::PictureDir() + "/shell_login.png"));

  driver::Click(*window.form.Button4);  // add
  EXPECT_FALSE(window.form.Button4->isEnabled());
  driver::Type(*window.form.Edit3, QString::fromUtf8("พนักงานเช่า"));
  driver::Type(*window.form.Edit4, "newbie");
  driver::Type(*window.form.Edit5, "Pw9");
  driver::Type(*window.form.Edit6, "pw9");
  window.form.DBRadioGroup1->findChildren<QRadioButton*>()[4]->click();  // level 5
  driver::Click(*window.form.Button6);
  // The repeat differs: nothing is stored, the row stays in edit.
  EXPECT_TRUE(window.form.Edit5->hasFocus());
  EXPECT_TRUE(window.form.Button6->isEnabled());
  EXPECT_TRUE(shop_.Column("select USRNAME from market where USRNAME = 'newbie'").empty());

  window.form.Edit6->clear();
  driver::Type(*window.form.Edit6, "Pw9");
  driver::Click(*window.form.Button6);
  EXPECT_TRUE(dialogs_.Boxes().empty());
  EXPECT_FALSE(window.form.Button6->isEnabled());
  EXPECT_EQ(shop_.Column("select AC1 from market where USRNAME = 'newbie'"),
            std::vector<std::string>{"5"});

  // The row being edited may keep its own name in another case; a login
  // name that differs from another's only in case is refused.
  driver::Click(*window.form.Button5);
  window.form.Edit4->setText("NewBie");
  window.form.Edit6->setText("Pw9");
  driver::Click(*window.form.Button6);
  EXPECT_TRUE(dialogs_.Boxes().empty());
  EXPECT_EQ(shop_.Column("select USRNAME from market where PASSWD = 'Pw9'"),
            std::vector<std::string>{"NewBie"});
  for (const auto& [typed, taken] : {std::pair{"BOSS", "\"boss\""}, {"newbie", "\"NewBie\""}}) {
    const size_t boxes = dialogs_.Boxes().size();
    driver::Click(*window.form.Button4);
    driver::Type(*window.form.Edit4, typed);
    driver::Type(*window.form.Edit5, "x1");
    driver::Type(*window.form.Edit6, "x1");
    driver::Click(*window.form.Button6);
    ASSERT_EQ(dialogs_.Boxes().size(), boxes + 1);
    EXPECT_NE(dialogs_.Texts().back().find(taken), std::string::npos) << dialogs_.Texts().back();
    EXPECT_TRUE(window.form.Edit4->hasFocus());
    EXPECT_TRUE(window.form.Button6->isEnabled());
    driver::Click(*window.form.Button7);
  }
  EXPECT_TRUE(shop_.Column("select USRNAME from market where PASSWD = 'x1'").empty());

  LogIn(window, "NEWBIE", "Pw9");
  EXPECT_EQ(user_level, 5);
  EXPECT_EQ(MenuState(), "101100001001");
  EXPECT_TRUE(window.form.Panel2->isHidden());
  EXPECT_TRUE(
      driver::SavePicture(*main_, plat::ui::testing::PictureDir() + "/shell_main_logged_in.png"));
}

// "Password" -> "เข้าใช้งาน" chosen again while the login window is open
// behind another: the open window comes forward with what was typed in it,
// without a box.
TEST_F(LoginWindowTest, ChoosingLoginAgainBringsTheOpenWindowForward) {
  StartMain();
  Tpasswd& window = OpenLogin();
  driver::Type(*window.form.Edit1, "admin");
  main_->Choose("N42");  // the repair window, usable before a login
  ASSERT_NE(main_->MdiArea().activeSubWindow()->widget(), &window);
  main_->Choose("N21");
  EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();
  EXPECT_EQ(main_->findChildren<Tpasswd*>().size(), 1u);
  EXPECT_EQ(main_->MdiArea().activeSubWindow()->widget(), &window);
  EXPECT_EQ(window.form.Edit1->text(), "admin");
  driver::SavePicture(*main_, plat::ui::testing::PictureDir() + "/Tpasswd_brought_forward.png");
  driver::Type(*window.form.Edit2, "6538");
  driver::Click(*window.form.Button1);
  EXPECT_EQ(user_level, 1);
}

}  // namespace
}  // namespace app
