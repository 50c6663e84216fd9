/*
 * Checks the control's state through its public setters, without showing it: defaults, check
 * digits, angles, counting, copying, captions and the width measurement. Each test gets a fresh
 * control from the fixture. That control is a QWidget, so a QApplication must exist before the
 * fixture is built.
 */
#include "barcode/qt/ean_control.h"

#include <gtest/gtest.h>

#include "platform/rtl/exception.h"

namespace barcode {
namespace {

class EanControlTest : public ::testing::Test {
 protected:
  TEan ean_;
};

TEST_F(EanControlTest, NewControlIsTheDefaultEan13WideEnoughForPdf417) {
  EXPECT_EQ(ean_.BarCode(), "9771210107001");
  EXPECT_EQ(ean_.TypBarCode(), bcEan13);
  EXPECT_EQ(ean_.height(), 80);
  // An EAN-13 symbol has 95 modules, so the PDF417 width outweighs modules plus 20.
  EXPECT_EQ(ean_.width(), 239);
  EXPECT_EQ(ean_.LastPaintError(), erOK);
  EXPECT_EQ(ean_.Font().family(), "Arial");
  EXPECT_EQ(ean_.Font().pointSize(), 16);
}

TEST_F(EanControlTest, CodeTakesItsCheckDigitAndTypeTakesItsExample) {
  int changes = 0;
  int type_changes = 0;
  ean_.OnChangeBarCode = [&](TCustomEAN*) { ++changes; };
  ean_.OnChangeTypCode = [&](TCustomEAN*) { ++type_changes; };
  ean_.SetBarCode("123456789012");
  // Sum 26 + 3 * 22 = 92, so the check digit is 8.
  EXPECT_EQ(ean_.BarCode(), "1234567890128");
  ean_.SetAutoCheckDigit(false);
  ean_.SetBarCode("1234567890120");
  // The wrong digit 0 is corrected although AutoCheckDigit is off. The call still counts as a
  // change, which with the example code below makes three.
  EXPECT_EQ(ean_.BarCode(), "1234567890128");
  ean_.SetTypBarCode(bcEan8);
  EXPECT_EQ(ean_.BarCode(), "12345670");
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(type_changes, 1);
}

TEST_F(EanControlTest, AngleKeepsQuarterTurnsTowardZero) {
  for (auto [given, kept] :
       {std::pair{100, 90}, {450, 90}, {-100, -90}, {180, 180}, {270, 270}, {360, 0}, {89, 0}}) {
    ean_.SetAngle(given);
    EXPECT_EQ(ean_.Angle(), kept) << given;
  }
}

TEST_F(EanControlTest, IncrementCountsWithinTheCharacterSet) {
  ean_.SetBarCode("1234567890128");
  ean_.IncrementBarCode();
  EXPECT_EQ(ean_.BarCode(), "1234567890135");
  ean_.SetTypBarCode(bcCode39Standard);
  // In "A9%" the last character wraps to 0 and carries, turning 9 into A. "%%" wraps throughout
  // and keeps its length.
  for (auto [from, to] : {std::pair{"A9Z", "A9-"}, {"A9%", "AA0"}, {"%%", "00"}}) {
    ean_.SetBarCode(from);
    ean_.IncrementBarCode();
    EXPECT_EQ(ean_.BarCode(), to) << from;
  }
}

TEST_F(EanControlTest, AssignCopiesTheCodeAsStored) {
  TEan source;
  source.SetTypBarCode(bcCode128);
  source.SetBarCode("abc");
  source.SetAngle(90);
  source.HorzLines().SetLinesCount(2);
  ean_.Assign(source);
  EXPECT_EQ(ean_.TypBarCode(), bcCode128);
  // Going through the type setter would have left the example code here.
  EXPECT_EQ(ean_.BarCode(), "abc");
  EXPECT_EQ(ean_.Angle(), 90);
  EXPECT_EQ(ean_.HorzLines().LinesCount(), 2);
}

TEST_F(EanControlTest, IsbnCaptionReadsFromTheCode) {
  ean_.SetTypBarCode(bcISBN);
  ean_.Caption().SetAutoCaption(true, ean_.BarCode(), ean_.TypBarCode());
  // The 9 is the ISBN-10 check digit: the weighted sum 200 plus 9 is 209, or 19 * 11.
  EXPECT_EQ(ean_.Caption().Text(), "ISBN 80-7226-102-9");
  EXPECT_TRUE(ean_.Caption().Visible());
}

TEST_F(EanControlTest, OnlyPdf417RaisesForACharacterItsModeRejects) {
  ean_.SetTypBarCode(bcCode128);
  ean_.SetBarCode("A\x01\xA1");
  EXPECT_GT(ean_.MinSymbolWidth(), 0);
  ean_.SetTypBarCode(bcPDF417);
  // Set again because the type change put in the example. Storing measures nothing; the exception
  // comes from MinSymbolWidth.
  ean_.SetBarCode("A\x01\xA1");
  EXPECT_THROW(ean_.MinSymbolWidth(), plat::Exception);
}

}  // namespace
}  // namespace barcode
