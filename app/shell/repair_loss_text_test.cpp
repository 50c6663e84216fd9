// The repair's account in Thai: each table it made again named once, with
// what it now holds, and the original's kept name in Thai also when nothing
// was lost.
#include "app/shell/repair_loss_text.h"

#include <gtest/gtest.h>

#include <QString>

#include "platform/ui/qt_text.h"

namespace app {
namespace {

std::string Cp874(const char* utf8) { return plat::ui::ToCp874(QString::fromUtf8(utf8)); }

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

constexpr char kKept[] = "The original database is kept as '/data/dat_rent.abs.bak1'.\r\n";

TEST(RepairLossTextTest, EachRemadeTableIsNamedOnceWithWhatItHolds) {
  RemadeShopTables remade;
  remade.tables = {"veltosys", "rent_sys", "market", "pbill"};
  remade.first_rows = {"veltosys", "rent_sys", "market"};
  const std::string text = RepairLossText(kKept, remade);
  const std::string account = text.substr(text.find(Cp874("ซ่อมแฟ้มข้อมูลแล้ว")));
  for (const char* table : {"veltosys", "rent_sys", "market", "pbill"}) {
    EXPECT_EQ(Occurrences(account, table), 1u) << table << "\n" << account;
  }
  EXPECT_NE(account.find(Cp874("จึงตั้งใหม่เป็นค่าเริ่มต้นของร้านใหม่: ") + "veltosys, rent_sys, market"),
            std::string::npos)
      << account;
  EXPECT_NE(account.find(Cp874("ตารางที่กู้ไม่ได้และสร้างขึ้นใหม่ (ว่าง): ") + "pbill\r\n"),
            std::string::npos)
      << account;

  // Only settings made again: no table is said to be empty.
  remade.tables = {"veltosys", "rent_sys", "market"};
  EXPECT_EQ(RepairLossText(kKept, remade).find(Cp874("(ว่าง)")), std::string::npos);
}

TEST(RepairLossTextTest, ARepairThatLostNothingSaysWhereTheOriginalIsInThai) {
  const std::string done = Cp874("เสร็จแล้ว ...");
  EXPECT_EQ(RepairDoneText(done, kKept),
            done + "\r\n" + Cp874("แฟ้มเดิมก่อนซ่อมเก็บไว้ที่:") + "\r\n/data/dat_rent.abs.bak1");
}

}  // namespace
}  // namespace app
