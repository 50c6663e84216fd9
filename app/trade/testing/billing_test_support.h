#pragma once

// Documents and printouts for the billing tests: sale and intake documents
// through the trade store, documents of a given amount written directly,
// and a printout's PDF read back and kept as a picture; not part of the
// library.

#include <QString>
#include <string>

#include "app/shop/testing/shop_database_test_support.h"
#include "app/shop/text/thai_date.h"
#include "app/trade/billing/bill_printout.h"
#include "app/trade/testing/trade_document_test_support.h"
#include "app/trade/trade_kind.h"
#include "platform/report/pdf_text_test_support.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/testing_application.h"

namespace app {

// The pickers of the billing windows show and take the shop's dates.
inline void UseShopDateTexts() { plat::ui::SetDateTextRules({&ThaiDateStr, &ThaiStrToDate}); }

// A line of `qty` x `price` less `discount` percent (its amounts are
// worked out when it is stored).
inline TradeLine BillingLine(const std::string& inv_no, double qty, double price, double discount) {
  TradeLine line;
  line.inv_no = inv_no;
  line.pro_name = "line";
  line.pro_qty = qty;
  line.unit_price = price;
  line.discount = discount;
  line.v_status = "0";
  return line;
}

// A document of `kind` (1 or 3) for `party` dated `date` on the term
// "30 ว." with its lines (one at least); returns its number.
inline std::string StoredDocument(FreshShopDatabase& shop, int32_t kind, const std::string& party,
                                  const std::string& date, double discount,
                                  const std::vector<TradeLine>& lines) {
  TradeDocumentStore store(shop.Database(), kind);
  TradeHeader header = NewHeader(kind, "0", party, date, "30 \xc7.");
  // The window copies the party's name at the save.
  header.Set("CUST_NAME", IsSaleKind(kind) ? kCustomerName : kSupplierName);
  store.InsertDocument(header, (kind == 1 ? "SALE" : "ORDR") + KindDigit(kind), lines.at(0), "0",
                       discount, "000001");
  const std::string number = header.Text("INV_NO");
  for (size_t i = 1; i < lines.size(); ++i) {
    TradeLine line = lines[i];
    line.inv_no = number;
    store.SaveLine(line, "0", discount);
  }
  return number;
}

// A header of `table` written as it stands, for amounts the trade window
// would not give.
inline void WrittenDocument(FreshShopDatabase& shop, const std::string& table,
                            const std::string& inv_no, const std::string& p_bill,
                            const std::string& due_date, double sum_total) {
  shop.Exec("INSERT INTO " + table +
            " (INV_NO, P_BILL, INV_DATE, DUE_DATE, CUST_NO, CUST_NAME, SUM_TOTAL, FG_OK, FG_BILL) "
            "VALUES ('" +
            inv_no + "', '" + p_bill + "', '01/04/2567', '" + due_date + "', '" + p_bill.substr(6) +
            "', 'x', " + std::to_string(sum_total) + ", 0, 0)");
}

// The printout's PDF as pdftotext reads it; its first page is kept as
// <name>-1.png in the picture folder.
inline QString PrintedText(plat::report::TQuickRep& report, const QString& name) {
  const QString pdf = plat::ui::testing::PictureDir() + "/" + name + ".pdf";
  report.ExportToPdf(pdf);
  plat::report::testing::RunTool("pdftoppm", {"-png", "-r", "70", "-f", "1", "-l", "1", pdf,
                                              plat::ui::testing::PictureDir() + "/" + name});
  return plat::report::testing::PdfText(pdf);
}

inline QString PdfForm(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace app
