/*
 * Holds one constant record for each kind of party and hands it out by reference, so that
 * registers and lists can share code and differ by data. The records are built at the first call
 * and live until the program ends, so callers may keep the reference or the pointers in it.
 * Customers and suppliers sit in different tables with the same CUST column prefix, while staff
 * use SALE. The usage statements differ as well: invoices name customers, order0 names suppliers,
 * and either may name staff, hence the union.
 */
#include "app/registers/parties/party_kind.h"

namespace app {

const PartyFacts& FactsOf(PartyKind kind) {
  static const PartyFacts kCustomer = {"TRef_Customer",
                                       QString::fromUtf8(" ทะบียนลูกค้า"),
                                       "d_ref_cust",
                                       "customer",
                                       "CUST",
                                       QString::fromUtf8("รหัสลูกค้า"),
                                       QString::fromUtf8("ชื่อลูกค้า"),
                                       " select cust_no from invoice where cust_no =:pcode ",
                                       QString::fromUtf8("ลบไม่ได้ : มีเอกสารขายที่ใช้ลูกค้ารายนี้อยู่"),
                                       false};
  static const PartyFacts kSupplier = {"TRef_Supply",
                                       QString::fromUtf8(" ทะเบียนผู้ขาย"),
                                       "d_ref_supply",
                                       "supply",
                                       "CUST",
                                       QString::fromUtf8("รหัสผู้ขาย"),
                                       QString::fromUtf8("ชื่อผู้ขาย"),
                                       " select cust_no from order0 where cust_no =:pcode ",
                                       QString::fromUtf8("ลบไม่ได้ : มีเอกสารรับสินค้าที่ใช้ผู้ขายรายนี้อยู่"),
                                       true};
  static const PartyFacts kStaff = {"TRef_Sale",
                                    QString::fromUtf8(" ทะเบียนพนักงาน"),
                                    "d_ref_sale",
                                    "sale",
                                    "SALE",
                                    QString::fromUtf8("รหัสพนักงาน"),
                                    QString::fromUtf8("ชื่อพนักงาน"),
                                    " select sale_no from invoice where sale_no =:pcode "
                                    " union select sale_no from order0 where sale_no =:pcode ",
                                    QString::fromUtf8("ลบไม่ได้ : มีเอกสารที่ใช้พนักงานคนนี้อยู่"),
                                    false};
  // Without a default label a compiler can warn when a new kind is added and not handled here. The
  // customer case leaves the switch for the final return, which also gives a value outside the
  // enumeration a valid record.
  switch (kind) {
    case PartyKind::kSupplier:
      return kSupplier;
    case PartyKind::kStaff:
      return kStaff;
    case PartyKind::kCustomer:
      break;
  }
  return kCustomer;
}

}  // namespace app
