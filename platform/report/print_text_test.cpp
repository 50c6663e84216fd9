/*
 * Pins the exact strings that FieldPrintText, FormatMaskText and TQRExpr give for known values,
 * masks and records. Pattern and mask cases sit in tables, and a failing case prints its mask.
 * Tests that need fields build their own small data set with MakeDataSet, so they share no state.
 */
#include <gtest/gtest.h>

#include "platform/report/edit_mask.h"
#include "platform/report/expr_element.h"
#include "platform/report/report_test_support.h"
#include "platform/report/text_elements.h"
#include "platform/rtl/exception.h"

// How data texts and expressions turn values into printed text: the number
// format patterns of the layouts, edit masks, Null and engine text.
namespace plat::report {
namespace {

using testing::Cp874;
using testing::MakeDataSet;

struct PatternCase {
  const char* mask;
  double value;
  const char* printed;
};

TEST(PrintTextTest, NumberPatternsOfTheLayouts) {
  // The part after the second semicolon is printed for zero; when it is empty, zero falls back to
  // the first part and prints "0.00". A # drops a missing digit where 0 keeps it, so 0.5 prints
  // ".50" under "###,###,###.00".
  const PatternCase kCases[] = {
      {"###,##0.00;;", 0, "0.00"},
      {"###,##0.00;;", 1284.5, "1,284.50"},
      {"###,##0.00;;Zero", 0, "Zero"},
      {"###,##0.00;;Zero", 20, "20.00"},
      {"###,##0.00;;0", 0, "0"},
      {"##,###,##0.00", 1234567.891, "1,234,567.89"},
      {"##,###,##0.00", -20, "-20.00"},
      {"###,###,###.00", 0.5, ".50"},
      {"###,###,###.00", 1250.5, "1,250.50"},
      {"#######0.00", 1250.5, "1250.50"},
      {"##,###,###.##", 12.5, "12.5"},
      {"0", 3, "3"},
      {"", 2.5, "2.5"},
  };
  for (const PatternCase& c : kCases) {
    auto data = MakeDataSet({{"AMOUNT", TFieldType::ftFloat}}, {{VarFromFloat(c.value)}});
    EXPECT_EQ(FieldPrintText(*data->FieldByName("AMOUNT"), c.mask), QString(c.printed))
        << c.mask << " " << c.value;
  }
}

TEST(PrintTextTest, EditMasksLayTextIntoTheirLiterals) {
  struct MaskCase {
    const char* mask;
    const char* text;
    const char* printed;
  };
  // The first mask has 4 + 1 + 6 = 11 places, so the 13 characters of "ABCD2000123XY" overrun it,
  // and the last two are appended rather than lost. A backslash makes the next # a literal:
  // "12345" fills three places, then "#" is printed, then "45".
  const MaskCase kCases[] = {
      {"####-#-######", "ABCD2000123", "ABCD-2-000123"},
      {"####-#-######;0;_", "ABCD2000123", "ABCD-2-000123"},
      {"0-00-00-0-00000", "04204100000", "0-42-04-1-00000"},
      {"(###) \\###", "12345", "(123) #45"},
      {"####-#-######", "ABCD2000123XY", "ABCD-2-000123XY"},
      {"", "AB", "AB"},
  };
  for (const MaskCase& c : kCases) {
    EXPECT_EQ(FormatMaskText(c.mask, c.text), QString(c.printed)) << c.mask;
  }
}

TEST(PrintTextTest, FieldsPrintByTheirKind) {
  // The same mask argument is an edit mask for a string field and a number pattern for an integer
  // one. Null prints as empty text even with a mask, and Cp874 bytes must come back as readable
  // Thai.
  auto data = MakeDataSet(
      {{"INV_NO", TFieldType::ftString, 11},
       {"NAME", TFieldType::ftString, 40},
       {"QTY", TFieldType::ftInteger},
       {"NOTE", TFieldType::ftString, 10}},
      {{VarFromString("ABCD2000123"), VarFromString(Cp874("ปู่ย่า")), VarFromInt(7), VarNull()}});
  EXPECT_EQ(FieldPrintText(*data->FieldByName("INV_NO"), "####-#-######"), "ABCD-2-000123");
  EXPECT_EQ(FieldPrintText(*data->FieldByName("NAME"), ""), "ปู่ย่า");
  EXPECT_EQ(FieldPrintText(*data->FieldByName("QTY"), "0.00"), "7.00");
  EXPECT_EQ(FieldPrintText(*data->FieldByName("QTY"), ""), "7");
  EXPECT_EQ(FieldPrintText(*data->FieldByName("NOTE"), "###"), "");
}

TEST(PrintTextTest, ExpressionsAggregateAndRefuseWhatTheyCannotRead) {
  auto data = MakeDataSet({{"PRICE", TFieldType::ftFloat}},
                          {{VarFromFloat(10.25)}, {VarNull()}, {VarFromFloat(5)}});
  TQRExpr sum("Sum"), count("Count");
  sum.SetExpression("sum( Query1.PRICE )");
  sum.SetMask("##,##0.00");
  count.SetExpression("COUNT");
  // Sum skips the Null price, 10.25 + 5 = 15.25, while COUNT takes in all three records.
  for (data->First(); !data->Eof(); data->Next()) sum.Accumulate(*data), count.Accumulate(*data);
  PrintContext context;
  EXPECT_EQ(sum.PrintText(context), "15.25");
  EXPECT_EQ(count.PrintText(context), "3");
  sum.Reset();
  EXPECT_EQ(sum.PrintText(context), "0.00");
  EXPECT_THROW(sum.SetExpression("PRICE * 2"), plat::Exception);
  // A refused expression must leave the earlier one in place.
  EXPECT_EQ(sum.Expression(), "sum( Query1.PRICE )");
}

}  // namespace
}  // namespace plat::report
