/*
 * Runs the program's main window inside the test process, on a new or an existing data folder, and
 * works it through its widgets. Both constructors end in Start, which writes the path and port
 * files before it builds the window. Menu items, windows and controls are then looked up by name,
 * while the boxes shown gather in the dialog service. Column and Stock bypass the screens and read
 * the database directly.
 */
#include "tests/shop_day/shop_day_runner.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QRadioButton>
#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "app/program.h"
#include "app/shell/new_data_folder.h"
#include "app/shop/app_values.h"
#include "app/shop/database/shop_database.h"
#include "engine/components/session_list.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/testing_application.h"
#include "platform/ui/window_registry.h"
#include "tests/shop_day/shop_file.h"

namespace shop_day {

namespace driver = plat::ui::driver;

ShopDayRunner::ShopDayRunner(const std::string& schema_script) {
  folder_ = scratch_.filePath("data").toStdString();
  // As the program's main block: the engine first, then the application.
  rz::SessionList();
  driver::Application();
  app::MakeDataFolder(folder_, app::ReadSchemaScript(schema_script));
  Start();
}

// Trailing slashes are dropped because Start and DataFolder add their own: "/shop//" becomes
// "/shop". A lone "/" is kept.
ShopDayRunner::ShopDayRunner(const ExistingFolder& existing) : folder_(existing.folder) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
  rz::SessionList();
  driver::Application();
  Start();
}

void ShopDayRunner::Start() {
  app::SetUpApplication();

  // The run command's set-up: app_path.txt naming the folder with the
  // separator at the end, and its copy inside the folder.
  const std::string app_path = scratch_.filePath("app_path.txt").toStdString();
  // The temporary stream closes at the end of the statement, so the path is written out before the
  // window is given this file.
  std::ofstream(app_path, std::ios::binary) << folder_ << '/';
  std::ofstream(folder_ + "/app_path.txt", std::ios::binary) << folder_ << '/';

  // The cash drawer's port, as README's "Serial ports" tells a shop to map
  // a USB adapter: here COM2 is the far end of a pseudo-terminal.
  const QString config = scratch_.filePath("config");
  ::setenv("XDG_CONFIG_HOME", config.toLocal8Bit().constData(), 1);
  // An ofstream creates no directories, so this one must exist before the port file is opened.
  std::filesystem::create_directories(config.toStdString() + "/shelfwise");
  std::ofstream(config.toStdString() + "/shelfwise/com_ports.conf")
      << "# cash drawer\nCOM2=" << drawer_.Name() << "\n";

  main_ = std::make_unique<app::TMAIN>(app::ProgramOpeners(), app_path);
  main_->resize(1280, 860);
  main_->show();
}

ShopDayRunner::~ShopDayRunner() {
  // The clock is set through a free function and would outlive this runner, so a date from
  // SetToday is cleared here.
  app::SetShopClock({});
  if (main_) main_->MdiArea().closeAllSubWindows();
  main_.reset();
  // No event loop runs here, so objects waiting on deleteLater are deleted now, while the dialog
  // service, the terminal and the scratch folder still exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string ShopDayRunner::DataFolder() const { return folder_ + "/"; }

void ShopDayRunner::ChooseMenu(const char* item) {
  QAction* action = main_->MenuAction(QString::fromUtf8(item));
  if (action == nullptr) throw std::runtime_error(std::string("no menu item ") + item);
  // Triggering a disabled action does nothing in Qt, so without this check the scenario would go
  // on as if the item had been chosen.
  if (!action->isEnabled()) throw std::runtime_error(std::string("menu item disabled: ") + item);
  action->trigger();
}

plat::ui::ChildWindow& ShopDayRunner::Window(const std::string& window_class) const {
  plat::ui::ChildWindow* window = plat::ui::Windows().Find(window_class);
  if (window == nullptr) throw std::runtime_error("no open window " + window_class);
  return *window;
}

void ShopDayRunner::CloseWindow(const std::string& window_class) {
  Window(window_class).close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QWidget& ShopDayRunner::Control(const QWidget& window, const char* name) {
  return driver::Find<QWidget>(window, QString::fromUtf8(name));
}

void ShopDayRunner::Retype(const QWidget& window, const char* name, const QString& text) {
  auto& edit = driver::Find<QLineEdit>(window, QString::fromUtf8(name));
  driver::Click(edit);
  // Selected after the click, since a click drops a selection; the typed text then replaces the
  // old.
  edit.selectAll();
  driver::Type(edit, text);
}

void ShopDayRunner::TypeAndEnter(const QWidget& window, const char* name, const QString& text) {
  QWidget& field = Control(window, name);
  driver::Type(field, text);
  driver::PressKey(field, Qt::Key_Return);
}

void ShopDayRunner::Click(const QWidget& window, const char* name) {
  driver::Click(Control(window, name));
  // As the event loop would once the click is handled: a window the click
  // closed is gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ShopDayRunner::Pick(const QWidget& window, const char* name, const QString& text) {
  auto& combo = driver::Find<QComboBox>(window, QString::fromUtf8(name));
  const int index = combo.findText(text);
  if (index < 0) throw std::runtime_error("no entry " + text.toStdString() + " in " + name);
  combo.setCurrentIndex(index);
  // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so it is sent by
  // hand. It also goes out when the entry was already the current one.
  emit combo.activated(index);
}

void ShopDayRunner::ChooseItem(const QWidget& window, const char* group, int index) {
  // The index counts from 0 in the order findChildren returns the buttons.
  auto buttons = driver::Find<plat::ui::RadioGroup>(window, QString::fromUtf8(group))
                     .findChildren<QRadioButton*>();
  driver::Click(*buttons.at(index));
}

bool HasBox(const std::vector<std::string>& boxes, const char* utf8) {
  return std::find(boxes.begin(), boxes.end(), utf8) != boxes.end();
}

// Leaves the outcome unchecked: a caller learns it from the boxes shown, or when ChooseMenu throws
// on an item that is still disabled.
void ShopDayRunner::LogIn(const char* user, const char* password) {
  ChooseMenu("N21");
  QWidget& login = Window("Tpasswd");
  Retype(login, "Edit1", QString::fromUtf8(user));
  Retype(login, "Edit2", QString::fromUtf8(password));
  Click(login, "Button1");
}

// Looks for the whole text, not a part of it, among the texts the service holds, and leaves the
// position of NewBoxes alone.
bool ShopDayRunner::Shown(const char* utf8) const {
  const std::vector<std::string> texts = dialogs_.Texts();
  return std::find(texts.begin(), texts.end(), plat::ui::ToCp874(QString::fromUtf8(utf8))) !=
         texts.end();
}

// boxes_seen_ keeps its place between calls: with three boxes shown and two already returned, this
// gives the third, and the next call gives none until another appears. The texts come back in
// UTF-8, ready for HasBox.
std::vector<std::string> ShopDayRunner::NewBoxes() {
  std::vector<std::string> texts;
  const auto& boxes = dialogs_.Boxes();
  for (; boxes_seen_ < boxes.size(); ++boxes_seen_) {
    texts.push_back(plat::ui::ToQString(boxes[boxes_seen_].text).toStdString());
  }
  return texts;
}

// Each call makes its own ShopFile and drops it on return, so the runner keeps none between
// checks.
std::vector<std::string> ShopDayRunner::Column(const std::string& sql) const {
  return ShopFile(app::db_file).Column(sql);
}

app::ItemStock ShopDayRunner::Stock(const std::string& pro_no) const {
  // Named so that it lives until StockOfItem, which works through its alias, has finished.
  ShopFile file(app::db_file);
  return app::StockOfItem(file.Alias(), pro_no);
}

std::string ShopDayRunner::DrawerBytes() { return drawer_.SentBytes(); }

bool ShopDayRunner::SavePicture(const QString& name) {
  return driver::SavePicture(*main_, plat::ui::testing::PictureDir() + "/" + name + ".png");
}

}  // namespace shop_day
