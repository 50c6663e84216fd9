// Document numbers: the next serial under a head, the first-number prompt,
// the refusals, and two processes numbering under one head at once.

#include "app/shop/document_number.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "app/shop/testing/child_process_test_support.h"
#include "app/shop/testing/shop_database_test_support.h"
#include "platform/dialogs/headless_dialogs.h"

namespace app {
namespace {

using Texts = std::vector<std::string>;

// "ต้องเป็นตัวเลข จำนวน 6 หลัก ยกเลิกแล้วเริ่มต้นใหม่ นะ."
const std::string kNotANumber =
    "\xb5\xe9\xcd\xa7\xe0\xbb\xe7\xb9\xb5\xd1\xc7\xe0\xc5\xa2 \xa8\xd3\xb9\xc7\xb9 6 "
    "\xcb\xc5\xd1\xa1 \xc2\xa1\xe0\xc5\xd4\xa1\xe1\xc5\xe9\xc7\xe0\xc3\xd4\xe8\xc1\xb5\xe9\xb9"
    "\xe3\xcb\xc1\xe8 \xb9\xd0.";
// "ไม่ครบ 6 หลัก ยกเลิกแล้วเริ่มต้นใหม่ นะ."
const std::string kNotSixDigits =
    "\xe4\xc1\xe8\xa4\xc3\xba 6 \xcb\xc5\xd1\xa1 \xc2\xa1\xe0\xc5\xd4\xa1\xe1\xc5\xe9\xc7\xe0\xc3"
    "\xd4\xe8\xc1\xb5\xe9\xb9\xe3\xcb\xc1\xe8 \xb9\xd0.";
// "เลขจำนวน 6 หลัก เช่น 001007 ค่าโดยปริยาย 000001"
const std::string kPrompt =
    "\xe0\xc5\xa2\xa8\xd3\xb9\xc7\xb9 6 \xcb\xc5\xd1\xa1 \xe0\xaa\xe8\xb9 001007 "
    "\xa4\xe8\xd2\xe2\xb4\xc2\xbb\xc3\xd4\xc2\xd2\xc2 000001";
// Starts with " ยังไม่สามารถกำหนดเลขที่ใบสำคัญตอนนี้ได้".
const std::string kCannotNumberStart = " \xc2\xd1\xa7\xe4\xc1\xe8\xca\xd2\xc1\xd2\xc3\xb6";

class DocumentNumberTest : public ::testing::Test {
 protected:
  // Numbers a rental slip under head5, writing its first line.
  std::optional<std::string> NextRentalSlip(const std::string& head5) {
    return AssignDocumentNumber(shop_.Database(), DocumentKind::kRentalSlip, head5,
                                [&](const std::string& number) { AddRentalLine(number, ""); });
  }
  void AddRentalLine(const std::string& v_bill, const std::string& r_bill) {
    shop_.Exec("INSERT INTO v_rent (V_BILL, R_BILL, V_CODE, QTY, STK_POST) VALUES ('" + v_bill +
               "', '" + r_bill + "', 'A', 1, 1)");
  }

  plat::HeadlessDialogs dialogs_;
  FreshShopDatabase shop_{"numbers"};
};

TEST_F(DocumentNumberTest, NextSerialIsOneAboveTheHighestUnderTheHead) {
  AddRentalLine("RENT2000009", "");
  AddRentalLine("RENT2000003", "");
  AddRentalLine("RENT1000050", "");  // another kind digit does not count
  AddRentalLine("rent2000099", "");  // nor another case of the head's letters
  EXPECT_EQ(NextRentalSlip("RENT2"), "RENT2000010");
  EXPECT_EQ(NextRentalSlip("RENT2"), "RENT2000011");  // the written line counts
  EXPECT_EQ(NextRentalSlip("RENT1"), "RENT1000051");

  // Return slips are read from their own column, under the same head.
  AddRentalLine("RENT2000012", "RENT2000004");
  EXPECT_EQ(FindLastDocumentNumber(shop_.Database(), DocumentKind::kReturnSlip, "RENT2"), "RENT2000004");
  // Trade documents from their header tables.
  shop_.Exec("INSERT INTO invoice (INV_NO) VALUES ('SALE2000041')");
  shop_.Exec("INSERT INTO order0 (INV_NO) VALUES ('SALE4000007')");
  EXPECT_EQ(FindLastDocumentNumber(shop_.Database(), DocumentKind::kSale, "SALE2"), "SALE2000041");
  EXPECT_EQ(FindLastDocumentNumber(shop_.Database(), DocumentKind::kIntake, "SALE4"), "SALE4000007");
  EXPECT_EQ(FindLastDocumentNumber(shop_.Database(), DocumentKind::kIntake, "SALE2"), std::nullopt);
  EXPECT_TRUE(dialogs_.Texts().empty());
}

TEST_F(DocumentNumberTest, HeadTakesItsKindDigitFromTheVatSetting) {
  EXPECT_EQ(DocumentHead(DocumentKind::kRentalSlip, "RENT", "1"), "RENT2");
  EXPECT_EQ(DocumentHead(DocumentKind::kReturnSlip, "RETN", "0"), "RETN1");
  EXPECT_EQ(DocumentHead(DocumentKind::kSale, "SALE", "1"), "SALE2");
  EXPECT_EQ(DocumentHead(DocumentKind::kIntake, "BUY ", "0"), "BUY 3");
  EXPECT_EQ(DocumentHead(DocumentKind::kIntake, "BUY ", "1"), "BUY 4");
  EXPECT_TRUE(dialogs_.Texts().empty());
  for (const char* type_vat : {"", "2", " 1"}) {
    EXPECT_EQ(DocumentHead(DocumentKind::kRentalSlip, "RENT", type_vat), std::nullopt);
  }
  EXPECT_EQ(dialogs_.Texts().size(), 3u);
  // A short head would number every slip as a first one.
  EXPECT_EQ(DocumentHead(DocumentKind::kRentalSlip, "REN", "1"), std::nullopt);
  EXPECT_EQ(dialogs_.Texts().back(), kHeadOfFourCharacters);
}

TEST_F(DocumentNumberTest, FirstNumberIsAskedUntilItHasSixDigits) {
  // Cancel takes the proposed serial.
  dialogs_.QueueInput(std::nullopt);
  EXPECT_EQ(NextRentalSlip("RENT2"), "RENT2000001");
  EXPECT_EQ(dialogs_.Texts(), Texts{kPrompt});

  // Wrong answers are warned about and asked again; nothing is stored.
  plat::HeadlessDialogs answers;
  answers.QueueInput("12a");
  answers.QueueInput("00107");
  answers.QueueInput("1234567");
  answers.QueueInput("001007");
  EXPECT_EQ(NextRentalSlip("RENT1"), "RENT1001007");
  EXPECT_EQ(answers.Texts(), (Texts{kPrompt, kNotANumber, kNotSixDigits, kPrompt, kNotSixDigits,
                                    kPrompt, kNotSixDigits, kPrompt}));
  EXPECT_EQ(shop_.Column("select V_BILL from v_rent order by AUTO"),
            (Texts{"RENT2000001", "RENT1001007"}));
}

TEST_F(DocumentNumberTest, RefusalsShowWhyAndWriteNothing) {
  AddRentalLine("RENT2999999", "");
  AddRentalLine("BAD!20000x1", "");
  bool written = false;
  const auto write = [&](const std::string&) { written = true; };
  // Serial 999999 is the last: no 7-digit serial overflows the column.
  EXPECT_EQ(AssignDocumentNumber(shop_.Database(), DocumentKind::kRentalSlip, "RENT2", write),
            std::nullopt);
  // A stored serial that is not a number.
  EXPECT_EQ(AssignDocumentNumber(shop_.Database(), DocumentKind::kRentalSlip, "BAD!2", write),
            std::nullopt);
  EXPECT_FALSE(written);
  ASSERT_EQ(dialogs_.Texts().size(), 2u);
  EXPECT_NE(dialogs_.Texts()[0].find("999999"), std::string::npos);
  EXPECT_EQ(dialogs_.Texts()[1].rfind(kCannotNumberStart, 0), 0u);

  // A row the caller cannot write passes its error on and leaves the table free.
  AddRentalLine("RENT1000001", "");
  EXPECT_THROW(
      AssignDocumentNumber(shop_.Database(), DocumentKind::kRentalSlip, "RENT1",
                           [](const std::string&) { throw std::runtime_error("refused"); }),
      std::runtime_error);
  rz::TRZDatabase other_window;
  shop_.Connect(other_window, "other_window");
  EXPECT_TRUE(AssignDocumentNumber(other_window, DocumentKind::kRentalSlip, "RENT1",
                                   [&](const std::string&) { written = true; }));
  EXPECT_TRUE(written);
  other_window.Close();
}

// The table a database keeps open for its numbers sees the rows another
// connection writes, lets go of the table when its database closes (so
// that it can be had alone) and opens again with it.
TEST_F(DocumentNumberTest, TheKeptNumbersTableFollowsOtherWritersAndItsDatabase) {
  AddRentalLine("RENT2000005", "");
  EXPECT_EQ(NextRentalSlip("RENT2"), "RENT2000006");
  rz::TRZDatabase other_window;
  shop_.Connect(other_window, "other_window");
  rz::TRZQuery insert;
  insert.SetDatabaseName("other_window");
  insert.SetSQL("INSERT INTO v_rent (V_BILL, V_CODE, QTY, STK_POST) VALUES ('RENT2000041', 'A', 1, 1)");
  insert.ExecSQL();
  EXPECT_EQ(NextRentalSlip("RENT2"), "RENT2000042");

  shop_.Database().Close();
  {
    rz::TRZTable alone;
    alone.SetDatabaseName("other_window");
    alone.SetTableName("v_rent");
    alone.SetExclusive(true);
    EXPECT_NO_THROW(alone.Open());
  }
  shop_.Database().Open();
  EXPECT_EQ(NextRentalSlip("RENT2"), "RENT2000043");
  other_window.Close();
}

// Numbers `count` slips under head5 through a connection of its own, as a
// second copy of the program would; the exit code tells how many it got.
int NumberInChild(const FreshShopDatabase& shop, const std::string& head5, int count) {
  alarm(120);  // a hung child ends itself
  plat::HeadlessDialogs dialogs;
  rz::TRZDatabase database;
  shop.Connect(database, "copy");
  int numbered = 0;
  for (int i = 0; i < count; ++i) {
    const auto number =
        AssignDocumentNumber(database, DocumentKind::kRentalSlip, head5, [&](const std::string& n) {
          rz::TRZQuery insert;
          insert.SetDatabaseName("copy");
          insert.SetSQL("INSERT INTO v_rent (V_BILL, V_CODE, QTY, STK_POST) VALUES ('" + n +
                        "', 'A', 1, 1)");
          insert.ExecSQL();
        });
    if (number) ++numbered;
  }
  database.Close();
  return numbered == count ? 0 : 1;
}

TEST_F(DocumentNumberTest, TwoCopiesNumberingAtOnceNeverShareANumber) {
  constexpr int kSlipsEach = 200;
  shop_.Database().Close();  // the children must not inherit an open file
  std::vector<pid_t> children(2);
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(NumberInChild(shop_, "RENT2", kSlipsEach));
  }
  EXPECT_EQ(WaitForChildren(children, std::chrono::seconds(150)), "");
  const Texts numbers = shop_.Column("select V_BILL from v_rent");
  EXPECT_EQ(numbers.size(), 2u * kSlipsEach);
  const std::set<std::string> distinct(numbers.begin(), numbers.end());
  EXPECT_EQ(distinct.size(), 2u * kSlipsEach);
  EXPECT_EQ(*distinct.rbegin(), "RENT2000400");
}

}  // namespace
}  // namespace app
