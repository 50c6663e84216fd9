#pragma once

// Damage to one record page of a shop file, as a disk fault or a stray
// write leaves it, for the tests of what windows show then. The file's
// layout: 4096-byte pages from byte 380, each with a 40-byte header whose
// bytes 8-9 hold the page type (10: records). Not part of the library.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/shop/database/shop_error_text.h"
#include "app/shop/database/sql_statement.h"
#include "app/shop/testing/shop_database_test_support.h"
#include "platform/ui/data_aware/user_action.h"

namespace app::testing {

inline std::vector<uint8_t> FileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::string& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The file offsets of the record pages whose data holds text, in file order.
inline std::vector<int64_t> RecordPagesHolding(const std::string& file, const std::string& text) {
  constexpr int64_t kFirstPage = 380, kPageSize = 4096, kHeader = 40;
  const std::vector<uint8_t> bytes = FileBytes(file);
  std::vector<int64_t> pages;
  for (int64_t at = kFirstPage; at + kPageSize <= static_cast<int64_t>(bytes.size());
       at += kPageSize) {
    const auto data = bytes.begin() + at + kHeader;
    if (bytes[at + 8] == 10 && bytes[at + 9] == 0 &&
        std::search(data, bytes.begin() + at + kPageSize, text.begin(), text.end()) !=
            bytes.begin() + at + kPageSize) {
      pages.push_back(at);
    }
  }
  return pages;
}

// Flips the bits of mask in the file's bytes from offset on.
inline void FlipFileBits(const std::string& file, int64_t offset,
                         const std::vector<uint8_t>& mask) {
  std::vector<uint8_t> bytes = FileBytes(file);
  for (size_t i = 0; i < mask.size(); ++i) bytes.at(offset + i) ^= mask[i];
  WriteFileBytes(file, bytes);
}

// The two kinds of damage a page may take: to its header (its type, which
// no checksum covers) and to its records (values, which the page's
// checksum covers).
struct PageDamage {
  const char* what;
  int32_t offset;  // in the page
  std::vector<uint8_t> mask;
};
inline const std::vector<PageDamage>& PageDamages() {
  static const std::vector<PageDamage> damages = {
      {"page type", 8, {0x01, 0x01}},
      {"record bytes", 40 + 700, std::vector<uint8_t>(16, 0x40)},
  };
  return damages;
}

// Adds 200 rental lines of items C0 to C4 in turn, one rented each, with
// slips numbered "DMG...", in one transaction; closes the shop's database
// and gives the file offsets of the record pages that hold them.
inline std::vector<int64_t> AddMarkedRentalLines(FreshShopDatabase& shop) {
  rz::TRZQuery insert;
  insert.SetDatabaseName(shop.Database().DatabaseName());
  shop.Database().StartTransaction();
  for (int line = 0; line < 200; ++line) {
    ExecStatement(insert,
                  {"insert into v_rent (v_bill, v_code, v_name, qty, stk_post) values (:b, :c, "
                   "'Many', 1, 1)"},
                  {SqlParam::Text("b", "DMG" + std::to_string(1000 + line)),
                   SqlParam::Text("c", "C" + std::to_string(line % 5))});
  }
  shop.Database().Commit(true);
  insert.Close();
  shop.Database().Close();
  return RecordPagesHolding(shop.FileName(), "DMG");
}

// Runs show once for each kind of damage done to the page at the offset,
// with the file restored after each.
inline void WithEachPageDamage(const std::string& file, int64_t page,
                               const std::function<void()>& show) {
  const std::vector<uint8_t> intact = FileBytes(file);
  for (const PageDamage& damage : PageDamages()) {
    SCOPED_TRACE(damage.what);
    FlipFileBits(file, page + damage.offset, damage.mask);
    show();
    WriteFileBytes(file, intact);
  }
}

// While it lives, boxes are worded as the program words them.
class ShopErrorTexts {
 public:
  ShopErrorTexts() { plat::ui::SetErrorTextRule(&ShopErrorText); }
  ~ShopErrorTexts() { plat::ui::SetErrorTextRule(nullptr); }
  ShopErrorTexts(const ShopErrorTexts&) = delete;
  ShopErrorTexts& operator=(const ShopErrorTexts&) = delete;
};

// The boxes shown (UTF-8) are the one Thai message that the figures cannot
// be read, naming the table.
inline void ExpectToldUnreadFigures(const std::vector<std::string>& boxes,
                                    const std::string& table) {
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].starts_with("อ่านข้อมูลได้ไม่ครบ จึงไม่แสดงตัวเลข")) << boxes[0];
  EXPECT_NE(boxes[0].find(table), std::string::npos) << boxes[0];
}

}  // namespace app::testing
