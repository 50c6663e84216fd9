#pragma once

// The runner of a shop's day on the real program: a data folder made as the
// run command makes it, app_path.txt naming it, the cash drawer's COM2 mapped
// to a pseudo-terminal through the serial ports' configuration file, and the
// program's own main window with the program's menus, shown without a
// display. A scenario then works only as a clerk does: menu items chosen by
// name, fields typed, keys pressed and buttons clicked by object name, every
// box answered by the headless dialog service.

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/main_window.h"
#include "app/shop/shop_clock.h"
#include "app/shop/stock_on_hand.h"
#include "platform/dialogs/headless_dialogs.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/child_window.h"
#include "serial/pseudo_terminal_test_support.h"

class QWidget;

namespace shop_day {

// The box a kind of document's first number asks its serial with.
inline constexpr char kFirstSerialQuestion[] = "เลขจำนวน 6 หลัก เช่น 001007 ค่าโดยปริยาย 000001";

// The box of numbering that could not have the numbered table within a
// save's patience: a lock message like the windows' own.
inline constexpr char kCannotNumberNow[] =
    " ยังไม่สามารถกำหนดเลขที่ใบสำคัญตอนนี้ได้ ... รอสักครู่ และดำเนินการใหม่อีกครั้ง";

// Whether the box texts (UTF-8) hold this one.
bool HasBox(const std::vector<std::string>& boxes, const char* utf8);

class ShopDayRunner {
 public:
  // Makes the data folder from the schema script file and starts the main
  // window.
  explicit ShopDayRunner(const std::string& schema_script);
  // Starts the main window on a data folder that exists already, as a
  // further copy of the program on a shop's shared folder does.
  struct ExistingFolder {
    std::string folder;
  };
  explicit ShopDayRunner(const ExistingFolder& existing);
  ~ShopDayRunner();
  ShopDayRunner(const ShopDayRunner&) = delete;
  ShopDayRunner& operator=(const ShopDayRunner&) = delete;

  app::TMAIN& Main() { return *main_; }
  plat::HeadlessDialogs& Dialogs() { return dialogs_; }
  // The data folder, ending with "/".
  std::string DataFolder() const;

  // Chooses the main menu's item as the clerk does: raises when the item is
  // not there or not enabled for the logged-in user.
  void ChooseMenu(const char* item);
  // The open child window of the class; raises when there is none.
  plat::ui::ChildWindow& Window(const std::string& window_class) const;
  // Closes the child window of the class as its close box does.
  void CloseWindow(const std::string& window_class);

  // The control named `name` in `window`.
  static QWidget& Control(const QWidget& window, const char* name);
  // Replaces a line edit's text by typing, as a clerk selects it and types.
  static void Retype(const QWidget& window, const char* name, const QString& text);
  // Types the text into the field, then presses Enter.
  static void TypeAndEnter(const QWidget& window, const char* name, const QString& text);
  static void Click(const QWidget& window, const char* name);
  // Picks the list entry of a combo box that shows `text`, as the clerk
  // chooses it in the open list.
  static void Pick(const QWidget& window, const char* name, const QString& text);
  // Clicks item `index` of a radio group.
  static void ChooseItem(const QWidget& window, const char* group, int index);
  // Logs in through the login window, which stays open on the logged-in
  // user (its "to work" button closes it, its "logout" logs out).
  void LogIn(const char* user, const char* password);

  // Whether a box with this text (UTF-8, shown in code page 874) was shown,
  // and the texts shown since the last call, in UTF-8.
  bool Shown(const char* utf8) const;
  std::vector<std::string> NewBoxes();

  // The first column of every row of `sql`, read from the data file by a
  // connection of the runner's own (checks only: the day itself is worked
  // through the screens), as text in code page 874.
  std::vector<std::string> Column(const std::string& sql) const;
  // The item's stock figures by the shop's stock rule, read likewise.
  app::ItemStock Stock(const std::string& pro_no) const;

  // The bytes the program sent to COM2 within a second.
  std::string DrawerBytes();

  // The date every window of the program works on: the system's date cannot
  // be driven through the screens, so the run sets the program's clock.
  void SetToday(plat::TDateTime today) {
    app::SetShopClock([today] { return today; });
  }
  plat::TDateTime Today() const { return app::ShopToday(); }

  // Writes a picture of the whole main window to the pictures folder.
  bool SavePicture(const QString& name);

 private:
  // app_path.txt naming the folder, COM2 mapped, the main window shown.
  void Start();

  QTemporaryDir scratch_;
  std::string folder_;
  ser::testing::PseudoTerminal drawer_;
  plat::HeadlessDialogs dialogs_;
  size_t boxes_seen_ = 0;
  std::unique_ptr<app::TMAIN> main_;
};

}  // namespace shop_day
