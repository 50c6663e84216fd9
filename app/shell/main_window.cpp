// The main window: form TMAIN.
#include "app/shell/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QStatusBar>
#include <QStyle>

#include "app/shell/main_menu.h"
#include "app/shell/menu_state.h"
#include "app/shell/shell_page.h"
#include "app/shell/start_folder.h"
#include "app/shop/app_values.h"
#include "app/shop/database/database_setup.h"
#include "engine/sql/query.h"
#include "platform/dialogs/dialogs.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/qt_text.h"

namespace app {
namespace {

// Database1 and the check query in FormCreate must use the same name to reach the same database.
constexpr char kAlias[] = "d_main";
constexpr char16_t kCaption[] = u" Corvi Shelfwise 3.0   <โปรแกรมบริหารห้องสมุดและร้านเช่าหนังสือ>";
constexpr char16_t kCloseTradeFirst[] = u" ปิดรายการ.. ก่อน ";
constexpr char16_t kBackupReminder[] =
    u"\n     หลังจากปิดโปรแกรมนี้แล้ว ควรสำรองข้อมูลเพื่อความปลอดภัย\n\n"
    u"                            อ่านวิธีสำรองข้อมูลได้ที่ HELP";
constexpr char16_t kNoWindowYet[] = u"ยังไม่มีหน้าต่างของรายการ \"%1\"";
// The values of trade_mode: mout_stock sets 1, m_instock sets 3.
constexpr int kTradeSale = 1;
constexpr int kTradeIntake = 3;

// The pages the items open, relative to the current directory.
const std::map<QString, QString>& ShellPages() {
  // Keyed by menu item name. Choose looks here before PrepareOpen, so an item listed here never
  // reaches `openers_`.
  static const std::map<QString, QString> pages = {
      {QStringLiteral("AB2"), QStringLiteral("Product\\product.html")},
      {QStringLiteral("N6"), QStringLiteral("HB_Shelfwise30.html")},
      {QStringLiteral("N881"), QStringLiteral("FAQ_Shelfwise30.html")},
      {QStringLiteral("N13"), QString::fromLatin1(kMakerWebPage)},
  };
  return pages;
}

// A plain message box with OK.
void ShowMessage(const char16_t* text) {
  plat::Dialogs().MessageDlg(plat::ui::ToCp874(QString::fromUtf16(text)),
                             plat::TMsgDlgType::mtCustom, plat::mbOK);
}

}  // namespace

TMAIN::TMAIN(WindowOpeners openers, const std::string& app_path_file)
    : openers_(std::move(openers)) {
  setObjectName(QStringLiteral("MAIN"));
  setWindowTitle(QString::fromUtf16(kCaption));
  // The menu has to exist before FormCreate, whose first step switches its items.
  SetMenu(MainMenu([this](const QString& item) { Choose(item); },
                   style()->standardIcon(QStyle::SP_FileDialogInfoView)));
  statusBar();
  // An exception from the start-up ends here as an error box, so the constructor still completes
  // and the window can be used.
  plat::ui::RunUserAction([&] { FormCreate(app_path_file); });
}

void TMAIN::FormCreate(const std::string& app_path_file) {
  // Before anything can fail: without a login no data item may be used.
  ApplyMenuEnableTable(LoggedOutMenuState());
  // Throws when the file is missing, which skips everything below; SetStartValues relies on the
  // file being there.
  RequireAppPathFile(app_path_file);
  SetStartValues(app_path_file);
  Database1.SetDatabaseName(kAlias);
  SetUpDatabase(Database1);
  // Makes a missing or damaged database file show itself now.
  rz::TRZQuery check;
  check.SetDatabaseName(kAlias);
  // Opening the table is the whole check; its rows are not looked at.
  check.SetSQL("select * from veltosys");
  try {
    check.Open();
  } catch (...) {
    // Closes the database on the failing path too, then lets the error travel on to the
    // constructor's RunUserAction.
    Database1.Close();
    throw;
  }
  check.Close();
  Database1.Close();
}

void TMAIN::Choose(const QString& item) {
  plat::ui::RunUserAction([&] {
    if (item == QLatin1String("m_exit")) {
      // Goes through closeEvent, so leaving by the menu shows the backup reminder as well.
      close();
    } else if (const auto page = ShellPages().find(item); page != ShellPages().end()) {
      OpenShellPage(page->second);
    } else if (PrepareOpen(item)) {
      OpenWindow(item);
    }
  });
}

bool TMAIN::PrepareOpen(const QString& item) {
  if (item == QLatin1String("m_instock") || item == QLatin1String("mout_stock")) {
    // Set before the test for an open trade window, so a refused choice changes it too: with
    // trade_open true, mout_stock leaves trade_mode at 1, shows the box and opens nothing.
    trade_mode = item == QLatin1String("m_instock") ? kTradeIntake : kTradeSale;
    if (!trade_open) return true;
    ShowMessage(kCloseTradeFirst);
    return false;
  }
  if (item == QLatin1String("m_rent") && rent_open) {
    RestoreOpen("TRent");
    return false;
  }
  // N57 and N39 share part_mode, N29 and N44 share rep_mode; each must be set before OpenWindow
  // runs the opener, and the last choice stays in force.
  if (item == QLatin1String("N57")) part_mode = "1";
  if (item == QLatin1String("N39")) part_mode = "0";
  if (item == QLatin1String("N29")) rep_mode = "0";
  if (item == QLatin1String("N44")) rep_mode = "1";
  return true;
}

void TMAIN::OpenWindow(const QString& item) {
  const auto opener = openers_.find(item);
  // An entry may hold an empty function, and calling that would throw; it counts as having no
  // window.
  if (opener != openers_.end() && opener->second) {
    opener->second(*this);
    return;
  }
  QString caption = item;
  // Without an action the item's name stands in for the caption. The "&" marks a mnemonic letter
  // in Qt and would show up as a stray character in the status bar.
  if (const QAction* action = MenuAction(item)) caption = action->text().remove(QLatin1Char('&'));
  statusBar()->showMessage(QString::fromUtf16(kNoWindowYet).arg(caption));
}

void TMAIN::closeEvent(QCloseEvent* event) {
  ShowMessage(kBackupReminder);
  MainFrame::closeEvent(event);
}

}  // namespace app
