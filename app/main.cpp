// The program's entry: the engine starts before the application object, the
// desktop takes over the dialog service and the engine's wait window, and the
// main window runs until it is closed. Each menu item opens the window its
// opener names; an item without one opens nothing yet.

#include <QApplication>

#include "app/labels/print_barcode_window.h"
#include "app/rental/find_product_code.h"
#include "app/rental/ref_book_type.h"
#include "app/rental/ref_cust.h"
#include "app/rental/ref_grade.h"
#include "app/rental/ref_part_rent.h"
#include "app/rental/rent_window.h"
#include "app/rental/rental_reports.h"
#include "app/shell/app_values.h"
#include "app/shell/main_window.h"
#include "app/shell/thai_date.h"
#include "app/shell/window_openers.h"
#include "app/trade/billing_window.h"
#include "app/trade/buy_sale_report.h"
#include "app/trade/party_list.h"
#include "app/trade/party_register.h"
#include "app/trade/supplier_bill_window.h"
#include "app/trade/trade_document_window.h"
#include "engine/components/session_list.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/font_substitution.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_wait_window.h"

int main(int argc, char* argv[]) {
  // The engine's start: "MEMORY", "TEMP" and the session "Default".
  rz::SessionList();

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvi Shelfwise30"));
  QApplication::setApplicationDisplayName(QStringLiteral("Corvi Shelfwise30"));
  plat::ui::InstallFontSubstitutions();
  plat::ui::SetDateTextRules({&app::ThaiDateStr, &app::ThaiStrToDate});
  plat::ui::QtDialogs dialogs;

  app::WindowOpeners openers = app::ShellOpeners();
  openers[QStringLiteral("m_barcode")] = &app::OpenPrintBarcode;
  openers[QStringLiteral("N5")] = &app::OpenBookTypes;
  openers[QStringLiteral("N25")] = &app::OpenGrades;
  openers[QStringLiteral("N37")] = &app::OpenMembers;
  openers[QStringLiteral("N39")] = &app::OpenItemRegister;
  openers[QStringLiteral("N57")] = &app::OpenItemSearch;
  openers[QStringLiteral("N36")] = &app::OpenItemList;
  openers[QStringLiteral("N43")] = &app::OpenCustomers;
  openers[QStringLiteral("N61")] = &app::OpenSuppliers;
  openers[QStringLiteral("N71")] = &app::OpenSalesStaff;
  openers[QStringLiteral("m_rent")] = &app::OpenRentalCounter;
  openers[QStringLiteral("N15")] = &app::OpenRentalLinesOut;
  openers[QStringLiteral("N12")] = &app::OpenReturnedOnTime;
  openers[QStringLiteral("N16")] = &app::OpenReturnedLate;
  openers[QStringLiteral("N32")] = &app::OpenOverdueLines;
  openers[QStringLiteral("VDO1")] = &app::OpenPopularItems;
  openers[QStringLiteral("N4")] = &app::OpenMemberList;
  openers[QStringLiteral("N7")] = &app::OpenRentalIncome;
  // The main window sets trade_mode from the item before it opens the window.
  const app::WindowOpener trade = [](plat::ui::MainFrame& f) {
    app::OpenTradeDocuments(f, app::trade_mode);
  };
  openers[QStringLiteral("m_instock")] = trade;
  openers[QStringLiteral("mout_stock")] = trade;
  openers[QStringLiteral("m_R_Bill")] = &app::OpenBilling;
  openers[QStringLiteral("m_P_Bill")] = &app::OpenSupplierBills;
  openers[QStringLiteral("N29")] = &app::OpenPurchaseReport;
  openers[QStringLiteral("N44")] = &app::OpenSaleReport;
  openers[QStringLiteral("N35")] = [](plat::ui::MainFrame&) { app::PreviewCustomerList(); };
  openers[QStringLiteral("N48")] = [](plat::ui::MainFrame&) { app::PreviewSupplierList(); };
  app::TMAIN frame(std::move(openers));
  plat::ui::QtWaitWindow wait_window(&frame);
  frame.showMaximized();
  return QApplication::exec();
}
