#pragma once

// The trade scenario's shop rows for tests: VAT shop (TYPE_VAT "1"), heads
// ORDR and SALE, breaks 1, 3, 50, 100, 500, items P001 and P002, customer
// C0001, supplier S0001, sales person S01; and a second copy of the shop
// holding a document line; not part of the library.

#include <string>

#include "app/shop/testing/shop_database_test_support.h"
#include "app/trade/trade_document_store.h"
#include "engine/components/rz_table.h"

namespace app {

// "ร้านหนังสือดี", "ลูกค้าดี จำกัด", "ผู้ขายดี", "สมชาย", "ชิ้น",
// "หนังสือการ์ตูน", "ปากกา"
inline const std::string kShopName = "\xc3\xe9\xd2\xb9\xcb\xb9\xd1\xa7\xca\xd7\xcd\xb4\xd5";
inline const std::string kCustomerName = "\xc5\xd9\xa1\xa4\xe9\xd2\xb4\xd5 \xa8\xd3\xa1\xd1\xb4";
inline const std::string kSupplierName = "\xbc\xd9\xe9\xa2\xd2\xc2\xb4\xd5";
inline const std::string kSalesName = "\xca\xc1\xaa\xd2\xc2";
inline const std::string kPieces = "\xaa\xd4\xe9\xb9";
inline const std::string kComicName = "\xcb\xb9\xd1\xa7\xca\xd7\xcd\xa1\xd2\xc3\xec\xb5\xd9\xb9";
inline const std::string kPenName = "\xbb\xd2\xa1\xa1\xd2";

inline void AddScenarioRows(FreshShopDatabase& shop, const std::string& type_vat = "1") {
  shop.Exec(
      "INSERT INTO veltosys (OF_NAME, OF_ADD1, OF_ADD2, OF_ADD4, OF_ZIP, OF_TAXID, OF_TEL, "
      "OF_EMAIL, TYPE_VAT, LINE1, LINE4, LINE5, VIEW1, PRN_TOP, PRN_LEFT) VALUES ('" +
      kShopName +
      "', '12 Ratchada Rd.', 'Huai Khwang', 'Bangkok', '10310', '0105551234567', "
      "'02-111-2222', 'shop@example.com', '" +
      type_vat + "', '1', '1', '1', '0', 6, 5)");
  shop.Exec(
      "INSERT INTO rent_sys (PREFIX1, PREFIX2, PREFIX3, PREFIX4) "
      "VALUES ('RENT', 'RETN', 'ORDR', 'SALE')");
  shop.Exec(
      "INSERT INTO scale (AUTO, SCALE1, SCALE2, SCALE3, SCALE4, SCALE5) "
      "VALUES ('1', 1, 3, 50, 100, 500)");
  shop.Exec(
      "INSERT INTO product (PRO_NO, PRO_NAME, PRO_TOTAL, PRO_BPRICE, PRO_SPRICE, PRO_SP2, "
      "PRO_SP3, PRO_SP4, PRO_SP5, PRO_UNIT, F_VAT, TAX_RATE, CUT_STOCK) VALUES ('P001', '" +
      kComicName + "', 0, 40, 60, 53.5, 0, 0, 0, '" + kPieces + "', '1', 7, '1')");
  shop.Exec(
      "INSERT INTO product (PRO_NO, PRO_NAME, PRO_TOTAL, PRO_BPRICE, PRO_SPRICE, PRO_SP2, "
      "PRO_SP3, PRO_SP4, PRO_SP5, PRO_UNIT, F_VAT, TAX_RATE, CUT_STOCK) VALUES ('P002', '" +
      kPenName + "', 5, 30, 53.5, 0, 0, 0, 0, '" + kPieces + "', '1', 7, '1')");
  for (const char* table : {"customer", "supply"}) {
    const bool customer = std::string(table) == "customer";
    shop.Exec(std::string("INSERT INTO ") + table +
              " (CUST_NO, CUST_NAME, CUST_ADD1, CUST_ADD2, CUST_ADD4, CUST_ZIP, CUST_TEL, "
              "CUST_FAX, CUST_CRE, CUST_DISC) VALUES ('" +
              (customer ? "C0001" : "S0001") + "', '" + (customer ? kCustomerName : kSupplierName) +
              "', '99/1 Sukhumvit Rd.', 'Khlong Toei', 'Bangkok', '10110', '02-333-4444', "
              "'02-333-4445', '30 \xc7.', 0)");
  }
  shop.Exec("INSERT INTO sale (SALE_NO, SALE_NAME) VALUES ('S01', '" + kSalesName + "')");
}

// A new document's header for `party` on `term`, dated `date`.
inline TradeHeader NewHeader(int32_t kind, const std::string& vat_mode, const std::string& party,
                             const std::string& date, const std::string& term) {
  TradeHeader header = NewTradeHeader(kind, vat_mode, date);
  header.Set("CUST_NO", party);
  header.Set("CUST_CRE", term);
  header.Set("SALE_NO", "S01");
  return header;
}

// Another copy of the shop, as a second workstation, holding invoice1's
// first line for editing while it lives.
class HeldDocumentLine {
 public:
  explicit HeldDocumentLine(const FreshShopDatabase& shop) {
    shop.Connect(other_copy_, "other_copy");
    lines_.SetDatabaseName("other_copy");
    lines_.SetTableName("invoice1");
    lines_.Open();
    lines_.Edit();  // holds the record lock
  }
  ~HeldDocumentLine() {
    lines_.Cancel();
    lines_.Close();
    other_copy_.Close();
  }
  HeldDocumentLine(const HeldDocumentLine&) = delete;
  HeldDocumentLine& operator=(const HeldDocumentLine&) = delete;

 private:
  rz::TRZDatabase other_copy_;
  rz::TRZTable lines_;
};

}  // namespace app
