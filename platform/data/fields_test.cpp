/*
 * Exercises fields through a small in-memory dataset with one appended row: Null reading,
 * conversions between types, date storage, display and edit texts, and validation. Each fixture
 * test starts from a fresh dataset, so values and formats set in one do not reach another. Within
 * a test the steps build on each other, and their order matters. The last test needs no dataset
 * and checks the date picture formatter directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/data/boolean_field.h"
#include "platform/data/date_time_fields.h"
#include "platform/data/date_time_format.h"
#include "platform/data/numeric_fields.h"
#include "platform/data/string_fields.h"
#include "platform/data/testing_array_dataset.h"
#include "platform/data/variant_convert.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exception.h"

namespace plat {
namespace {

using testing::ArrayDataSet;

// One row of every kind the tests convert, in edit state.
class FieldsTest : public ::testing::Test {
 protected:
  // The definitions must exist before Open, which makes the fields that F looks up by name. Append
  // then supplies a record to write into. The text sizes are small so that the tests can see
  // values being cut.
  void SetUp() override {
    ds_.FieldDefs().Add("S", TFieldType::ftString, 5);
    ds_.FieldDefs().Add("W", TFieldType::ftWideString, 3);
    ds_.FieldDefs().Add("I", TFieldType::ftInteger);
    ds_.FieldDefs().Add("SM", TFieldType::ftSmallint);
    ds_.FieldDefs().Add("F", TFieldType::ftFloat);
    ds_.FieldDefs().Add("C", TFieldType::ftCurrency);
    ds_.FieldDefs().Add("B", TFieldType::ftBoolean);
    ds_.FieldDefs().Add("D", TFieldType::ftDate);
    ds_.FieldDefs().Add("T", TFieldType::ftTime);
    ds_.FieldDefs().Add("DT", TFieldType::ftDateTime);
    ds_.FieldDefs().Add("VB", TFieldType::ftVarBytes, 4);
    ds_.Open();
    ds_.Append();
  }
  TField* F(const char* name) { return ds_.FieldByName(name); }
  // Returns the message of the exception the action raises, or an empty string when it raises
  // none, so a missing error fails the comparison with the expected text.
  std::string Error(const std::function<void()>& action) {
    try {
      action();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "";
  }
  ArrayDataSet ds_;
};

TEST_F(FieldsTest, NullReadsAsEmptyAndZero) {
  // Nothing has been stored since Append, so these columns are still Null.
  for (const char* name : {"S", "I", "F", "B", "D", "DT"}) {
    EXPECT_TRUE(F(name)->IsNull()) << name;
    EXPECT_EQ(F(name)->AsString(), "") << name;
    EXPECT_TRUE(VarIsNull(F(name)->AsVariant())) << name;
  }
  EXPECT_EQ(F("S")->AsInteger(), 0);
  EXPECT_EQ(F("I")->AsFloat(), 0);
  EXPECT_FALSE(F("B")->AsBoolean());
}

TEST_F(FieldsTest, ConversionsBetweenTypes) {
  F("S")->SetAsString("123456");  // cut to the size
  EXPECT_EQ(F("S")->AsString(), "12345");
  EXPECT_EQ(F("S")->AsInteger(), 12345);
  F("S")->SetAsFloat(2.5);
  EXPECT_EQ(F("S")->AsString(), "2.5");
  F("W")->SetAsString("\xa1\xa2\xa3\xa4");  // Thai letters, cut to 3 characters
  EXPECT_EQ(F("W")->AsString(), "\xa1\xa2\xa3");
  EXPECT_EQ(static_cast<TWideStringField*>(F("W"))->AsWideString(), u"\u0e01\u0e02\u0e03");

  F("I")->SetAsString(" 42 ");
  EXPECT_EQ(F("I")->AsInteger(), 42);
  F("I")->SetAsFloat(2.5);  // half to even
  EXPECT_EQ(F("I")->AsInteger(), 2);
  F("I")->SetAsString("");
  EXPECT_TRUE(F("I")->IsNull());
  // 40000 fits the 32-bit parameter but not a smallint, so the field's own range check must catch
  // it.
  EXPECT_EQ(Error([&] { F("SM")->SetAsInteger(40000); }),
            "40000 is not a valid value for field 'SM'. The allowed range is -32768 to 32767");
  EXPECT_EQ(Error([&] { F("I")->SetAsString("12x"); }), "'12x' is not a valid integer value");
  EXPECT_EQ(Error([&] { F("I")->AsBoolean(); }), "Cannot access field 'I' as type Boolean");

  F("F")->SetAsVariant(VarFromString("1.25"));
  EXPECT_EQ(F("F")->AsFloat(), 1.25);
  EXPECT_EQ(F("F")->AsInteger(), 1);

  F("B")->SetAsString("false");
  EXPECT_FALSE(F("B")->AsBoolean());
  EXPECT_EQ(F("B")->AsString(), "False");
  // The new pair replaces True and False as the field's texts. Input matches without regard to
  // case, so "yes" is accepted and reads back as "Yes", while "maybe" matches neither.
  static_cast<TBooleanField*>(F("B"))->SetDisplayValues("Yes;No");
  F("B")->SetAsString("yes");
  EXPECT_EQ(F("B")->AsString(), "Yes");
  EXPECT_EQ(Error([&] { F("B")->SetAsString("maybe"); }),
            "'maybe' is not a valid boolean value for field 'B'");

  // The explicit length 3 keeps the zero byte in the middle; without it the string would end after
  // "a".
  F("VB")->SetAsString(std::string("a\0b", 3));
  EXPECT_EQ(F("VB")->AsString(), std::string("a\0b", 3));
}

TEST_F(FieldsTest, DatesRoundTripThroughTheirNativeForms) {
  TDateTime day = EncodeDate(2024, 2, 29);
  TDateTime moment = day + EncodeTime(13, 5, 9, 250);
  F("D")->SetAsDateTime(moment);  // a date keeps the day only
  EXPECT_EQ(F("D")->AsDateTime(), day);
  F("T")->SetAsDateTime(moment);
  // Times are fractions of a day, so the tolerance of 1e-9 is under a tenth of a millisecond: it
  // absorbs rounding but would show a lost millisecond.
  EXPECT_NEAR(F("T")->AsDateTime(), EncodeTime(13, 5, 9, 250), 1e-9);
  F("DT")->SetAsDateTime(moment);
  EXPECT_NEAR(F("DT")->AsDateTime(), moment, 1e-9);
  EXPECT_EQ(F("D")->AsString(), "29/02/2024");
  // Text is read day first: this is 1 March, not 3 January.
  F("D")->SetAsString("1/3/2024");
  EXPECT_EQ(F("D")->AsDateTime(), EncodeDate(2024, 3, 1));
  // The zero day is 30/12/1899, so the 29th is -1 and this value is -1.5. Before the zero day the
  // fraction still counts forward from midnight, which makes -1.5 noon of the 29th rather than of
  // the 28th.
  F("DT")->SetAsDateTime(EncodeDate(1899, 12, 29) - 0.5);  // noon, before the zero day
  EXPECT_EQ(F("DT")->AsString(), "29/12/1899 12:00:00");
}

TEST_F(FieldsTest, DisplayAndEditFormats) {
  // These unchecked casts rely on the classes made for ftFloat, ftInteger and ftDateTime; changing
  // a column's type in SetUp means changing them too.
  auto* f = static_cast<TFloatField*>(F("F"));
  auto* i = static_cast<TIntegerField*>(F("I"));
  auto* d = static_cast<TDateTimeField*>(F("DT"));
  struct Case {
    std::function<void()> set;
    TField* field;
    std::string display;
    std::string edit;
  };
  // The rows run in order and each keeps the values and formats left by those before it. In the
  // third, 1234567.891 still displays by "##,##0.00" but edits by "0.0" as 1234567.9. In the
  // fifth, the third section of the picture shows zero as "0", while the edit text stays "0.0". A
  // number without an edit format edits by its display format; a date-time keeps its default text.
  const Case cases[] = {
      {[&] { f->SetAsFloat(1234567.891); }, f, "1234567.891", "1234567.891"},
      {[&] { f->SetDisplayFormat("##,##0.00"); }, f, "1,234,567.89", "1,234,567.89"},
      {[&] { f->SetEditFormat("0.0"); }, f, "1,234,567.89", "1234567.9"},
      {[&] { f->SetAsFloat(0); }, f, "0.00", "0.0"},
      {[&] { f->SetDisplayFormat("###,##0.00;;0"); }, f, "0", "0.0"},
      {[&] { i->SetAsInteger(-1500); }, i, "-1500", "-1500"},
      {[&] { i->SetDisplayFormat("#,##0"); }, i, "-1,500", "-1,500"},
      {[&] { d->SetAsDateTime(EncodeDate(2024, 1, 5) + EncodeTime(7, 3, 0, 0)); }, d,
       "05/01/2024 07:03:00", "05/01/2024 07:03:00"},
      {[&] { d->SetDisplayFormat("d/m/yy hh:nn"); }, d, "5/1/24 07:03", "05/01/2024 07:03:00"},
  };
  for (const Case& c : cases) {
    c.set();
    EXPECT_EQ(c.field->DisplayText(), c.display) << c.field->FieldName();
    EXPECT_EQ(c.field->Text(), c.edit) << c.field->FieldName();
  }
  EXPECT_EQ(f->Alignment(), TAlignment::taRightJustify);
  EXPECT_EQ(F("S")->Alignment(), TAlignment::taLeftJustify);
}

TEST_F(FieldsTest, ValidateSeesTheNewValueAndMayRefuseIt) {
  std::string seen;
  // The handler reads the field itself, so it passes only if the candidate value is visible before
  // it is stored.
  F("S")->OnValidate = [&](TField* field) {
    seen = field->AsString();
    if (seen == "bad") throw EDatabaseError("refused");
  };
  int32_t changes = 0;
  F("S")->OnChange = [&](TField*) { ++changes; };
  F("S")->SetAsString("good");
  EXPECT_EQ(seen, "good");
  EXPECT_EQ(Error([&] { F("S")->SetAsString("bad"); }), "refused");
  // The refused text left the earlier value in place and did not run OnChange, so the count stays
  // at 1.
  EXPECT_EQ(F("S")->AsString(), "good");
  EXPECT_EQ(changes, 1);
  // The appended row is still being edited, which is when a read-only data field refuses writes.
  F("S")->SetReadOnly(true);
  EXPECT_EQ(Error([&] { F("S")->SetAsString("x"); }), "Field 'S' cannot be modified");
}

TEST(DateTimeFormatTest, Pictures) {
  // Single-digit parts show the padding: hour 8 prints as "8" for h and "08" for hh, and 7
  // milliseconds as "007" for zzz. The year 2567 shortens to "67".
  TDateTime value = EncodeDate(2567, 3, 9) + EncodeTime(8, 4, 5, 7);
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", value), "09/03/2567");
  EXPECT_EQ(FormatDateTime("d-m-yy h:n:s.zzz", value), "9-3-67 8:4:5.007");
  // The mm after hh yields minute 04, not month 03, and the quotes themselves are not printed.
  EXPECT_EQ(FormatDateTime("hh:mm 'at' dd", value), "08:04 at 09");
}

}  // namespace
}  // namespace plat
