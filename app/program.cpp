/*
 * Installs the application-wide rules and builds the table that links main menu items to the
 * functions opening their windows. main calls SetUpApplication once the application object exists
 * and before it builds the main window, so the font, date and error rules are in place when that
 * window appears. ProgramOpeners then hands its table to the main window's constructor; building
 * the table opens nothing.
 */
#include "app/program.h"

#include <QApplication>

#include "app/counter/counter_window.h"
#include "app/labels/print_barcode_window.h"
#include "app/registers/book_type_register.h"
#include "app/registers/grade_register.h"
#include "app/registers/item_list.h"
#include "app/registers/item_register.h"
#include "app/registers/member_register.h"
#include "app/registers/parties/party_list.h"
#include "app/registers/parties/party_register.h"
#include "app/reports/buy_sale_report.h"
#include "app/reports/rental_reports.h"
#include "app/shop/app_values.h"
#include "app/shop/database/lock_wait_sign.h"
#include "app/shop/database/shop_error_text.h"
#include "app/shop/shop_clock.h"
#include "app/shop/text/thai_date.h"
#include "app/trade/billing/billing_window.h"
#include "app/trade/billing/supplier_bill_window.h"
#include "app/trade/trade_document_window.h"
#include "platform/report/run_date.h"
#include "platform/ui/data_aware/user_action.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/font_substitution.h"

namespace app {

void SetUpApplication() {
  // Qt derives default QSettings and QStandardPaths locations from the application name, so a
  // change here can move such files. The display name is the one meant for the user, as in window
  // titles.
  QApplication::setApplicationName(QStringLiteral("Corvi Shelfwise30"));
  QApplication::setApplicationDisplayName(QStringLiteral("Corvi Shelfwise30"));
  plat::ui::InstallFontSubstitutions();
  plat::ui::SetDateTextRules({&ThaiDateStr, &ThaiStrToDate});
  // Printouts are dated by the program's clock, as its windows are.
  plat::report::SetRunDate(&ShopToday);
  plat::ui::SetErrorTextRule(&ShopErrorText);
  WatchLockWaits();
}

WindowOpeners ProgramOpeners() {
  // Starts from the shell's own entries; assigning to a key already in the table replaces its
  // opener. A key that differs from the menu item's name leaves that item without its window.
  WindowOpeners openers = ShellOpeners();
  openers[QStringLiteral("m_barcode")] = &OpenPrintBarcode;
  openers[QStringLiteral("N5")] = &OpenBookTypes;
  openers[QStringLiteral("N25")] = &OpenGrades;
  openers[QStringLiteral("N37")] = &OpenMembers;
  openers[QStringLiteral("N39")] = &OpenItemRegister;
  openers[QStringLiteral("N57")] = &OpenItemSearch;
  openers[QStringLiteral("N36")] = &OpenItemList;
  openers[QStringLiteral("N43")] = &OpenCustomers;
  openers[QStringLiteral("N61")] = &OpenSuppliers;
  openers[QStringLiteral("N71")] = &OpenSalesStaff;
  openers[QStringLiteral("m_rent")] = &OpenRentalCounter;
  openers[QStringLiteral("N15")] = &OpenRentalLinesOut;
  openers[QStringLiteral("N12")] = &OpenReturnedOnTime;
  openers[QStringLiteral("N16")] = &OpenReturnedLate;
  openers[QStringLiteral("N32")] = &OpenOverdueLines;
  openers[QStringLiteral("VDO1")] = &OpenPopularItems;
  openers[QStringLiteral("N4")] = &OpenMemberList;
  openers[QStringLiteral("N7")] = &OpenRentalIncome;
  // The main window sets trade_mode from the item before it opens the window.
  const WindowOpener trade = [](plat::ui::MainFrame& f) { OpenTradeDocuments(f, trade_mode); };
  // Both items can share one opener because it captures nothing and reads trade_mode when it runs,
  // not when the table is built.
  openers[QStringLiteral("m_instock")] = trade;
  openers[QStringLiteral("mout_stock")] = trade;
  openers[QStringLiteral("m_R_Bill")] = &OpenBilling;
  openers[QStringLiteral("m_P_Bill")] = &OpenSupplierBills;
  openers[QStringLiteral("N29")] = &OpenPurchaseReport;
  openers[QStringLiteral("N44")] = &OpenSaleReport;
  // The previews take no frame, so a lambda accepts and drops the argument the opener type
  // requires.
  openers[QStringLiteral("N35")] = [](plat::ui::MainFrame&) { PreviewCustomerList(); };
  openers[QStringLiteral("N48")] = [](plat::ui::MainFrame&) { PreviewSupplierList(); };
  return openers;
}

}  // namespace app
