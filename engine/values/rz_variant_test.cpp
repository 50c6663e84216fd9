/*
 * Checks the engine's typed value holder by driving it through its public calls and comparing
 * types, bytes and native error codes. The cases follow a value's life: setting and converting it,
 * borrowing or owning its block, arithmetic and comparison, exchange with framework variants, and
 * the saved stream form. Each test builds its own variants, so the tests share no state and can
 * run in any order. Operands come from Int and Text, while Saved and Loaded carry a value through
 * a memory stream. Failures are caught by NativeErrorOf or CaughtERZ, so the exact code is part of
 * the expected behaviour.
 */
#include "engine/values/rz_variant.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/rz_stream.h"
#include "engine/base/test_helpers.h"
#include "platform/rtl/exception.h"

namespace rz {
namespace {

using B = BaseFieldType;

TRZVariant Int(int32_t value) {
  TRZVariant v(B::kInteger);
  v.SetAsInteger(value);
  return v;
}

TRZVariant Text(std::string_view text) {
  TRZVariant v(B::kString);
  v.SetAsString(text);
  return v;
}

TEST(TRZVariantTest, SettersKeepTheValuesType) {
  TRZVariant v(B::kInteger);
  EXPECT_TRUE(v.IsNull());
  // The text is converted into the variant's own type instead of turning the variant into a
  // STRING.
  v.SetAsString("42");
  EXPECT_EQ(v.DataType(), B::kInteger);
  EXPECT_EQ(v.GetAsInteger(), 42);
  EXPECT_EQ(v.GetAsString(), "42");
  // Empty text makes the value NULL but leaves the type alone, so the read below fails for lack of
  // a value, while "x" fails in the conversion with ConvertValue's 30051.
  v.SetAsString("");
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.DataType(), B::kInteger);
  EXPECT_EQ(NativeErrorOf([&] { v.GetAsInteger(); }), 30016);
  EXPECT_EQ(NativeErrorOf([&] { v.SetAsString("x"); }), 30051);

  TRZVariant untyped;
  // A variant without a type takes the setter's type, here FLOAT; reading 2.5 as an integer then
  // drops the fraction.
  untyped.SetAsDouble(2.5);
  EXPECT_EQ(untyped.DataType(), B::kFloat);
  EXPECT_EQ(untyped.GetAsExtended(), 2.5L);
  EXPECT_EQ(untyped.GetAsInteger(), 2);

  TRZVariant stamp(B::kDateTime);
  // The whole part -1 selects the day and the fraction counts forward from its midnight whatever
  // the sign: 0.25 * 86400000 = 21600000 ms. Day 693593 is thus the one before the double's day 0.
  stamp.SetAsDateTime(-1.25);
  EXPECT_EQ(stamp.GetAsTimeStamp().date, 693593);
  EXPECT_EQ(stamp.GetAsDateTime(), -1.25);
  EXPECT_EQ(stamp.GetAsTimeStamp().time, 21600000);
  TRZVariant narrow(B::kInteger);
  // A LARGEINT put into an INTEGER keeps its low 32 bits, and those of INT64_MIN are all zero.
  narrow.SetAsLargeint(INT64_MIN);
  EXPECT_EQ(narrow.GetAsInteger(), 0);
  TRZVariant wide(B::kWideString);
  wide.SetAsWideString(u"abc");
  // The length counts characters, not bytes, and -1 answers both for a NULL text and for a value
  // that is no text.
  EXPECT_EQ(wide.GetStringLength(), 3);
  EXPECT_EQ(wide.GetAsString(), "abc");
  EXPECT_EQ(TRZVariant(B::kString).GetStringLength(), -1);
  EXPECT_EQ(Int(5).GetStringLength(), -1);
}

TEST(TRZVariantTest, BuffersAndReferences) {
  TRZVariant source = Int(7);
  TRZVariant copy;
  // With false the copy only refers to the source's bytes. The write that follows must give it a
  // block of its own first, or the source would change from 7 to 9.
  copy.Assign(source, false);
  EXPECT_FALSE(copy.IsOwned());
  copy.SetAsInteger(9);
  EXPECT_EQ(source.GetAsInteger(), 7);
  EXPECT_EQ(copy.GetAsInteger(), 9);
  EXPECT_TRUE(copy.IsOwned());

  int32_t outside = 11;
  TRZVariant borrowed;
  // Memory lent by a caller follows the same rule: setting 12 leaves the caller's 11 in place.
  borrowed.SetDataBuffer(&outside, 4, false, B::kInteger);
  borrowed.SetAsInteger(12);
  EXPECT_EQ(outside, 11);

  char small[2];
  // Two bytes cannot take a four-byte INTEGER, so the call raises instead of copying a part. A
  // size of -1 switches that check off, and a NULL value answers false.
  EXPECT_EQ(NativeErrorOf([&] { source.GetDataBuffer(small, 2); }), 20056);
  int32_t out = 0;
  EXPECT_TRUE(source.GetDataBuffer(&out, -1));
  EXPECT_EQ(out, 7);
  EXPECT_FALSE(TRZVariant(B::kInteger).GetDataBuffer(&out, 4));

  // Bytes are copied with their length; they never turn into NULL.
  TRZVariant bytes(B::kVarBytes);
  bytes.SetValue("\x01\x00\x02", B::kVarBytes, 3);
  EXPECT_FALSE(bytes.IsNull());
  EXPECT_EQ(bytes.Size(), 3);
  EXPECT_EQ(std::memcmp(bytes.Data(), "\x01\x00\x02", 3), 0);

  TRZVariant memo;
  // A MEMO's three bytes come without a terminator; as a STRING the value must have one, hence the
  // size of 4 afterwards.
  memo.SetDataBuffer("abc", 3, true, B::kMemo);
  memo.ConvertTo(B::kString);
  EXPECT_EQ(memo.GetAsString(), "abc");
  EXPECT_EQ(memo.Size(), 4);

  TRZVariant failing = Text("abc");
  // Changing the type of a value that cannot be converted gives a NULL of the new type without an
  // error. ConvertTo on the same text raises instead, so the two calls are not interchangeable.
  failing.SetDataType(B::kInteger);
  EXPECT_TRUE(failing.IsNull());
  EXPECT_EQ(failing.DataType(), B::kInteger);
  EXPECT_EQ(NativeErrorOf([&] { Text("abc").ConvertTo(B::kInteger); }), 30051);
}

// A variant read row after row writes each value over the block it kept:
// every value must come out whole, with its own size, whatever came before.
TEST(TRZVariantTest, ValuesReadOneAfterAnotherKeepTheirOwnBytes) {
  const std::string long_text(300, 'k'), longer_text(2000, 'm');
  TRZVariant v;
  // The lengths go up and down on purpose: the sizes with terminator are 4, 301, 2, 2001 and 3, so
  // a short text follows a long one and the block must also grow twice.
  for (const std::string& text : {std::string("abc"), long_text, std::string("x"), longer_text,
                                  std::string("yz")}) {
    v.Clear();
    v.SetValue(text.c_str(), B::kString, static_cast<int32_t>(text.size()) + 1);
    EXPECT_EQ(v.GetAsString(), text);
    EXPECT_EQ(v.Size(), static_cast<int32_t>(text.size()) + 1);
  }
  v.Clear();
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.Data(), nullptr);
  // A STRING that consists of its terminator alone counts as NULL, as an empty text given to a
  // setter does.
  v.SetValue("", B::kString, 1);
  EXPECT_TRUE(v.IsNull());

  // A copy, a buffer and a value read over a block of the same variant.
  TRZVariant source = Text("source text");
  v.Assign(source, true);
  EXPECT_TRUE(v.IsOwned());
  EXPECT_EQ(v.GetAsString(), "source text");
  // The source lies inside the variant's own block: offset 7 skips "source " and the 5 bytes are
  // "text" with its terminator. Releasing or overwriting the block before the copy is done would
  // spoil the value.
  v.SetDataBuffer(v.Data() + 7, 5, true, B::kString);
  EXPECT_EQ(v.GetAsString(), "text");
  v.Clear();
  // Zero bytes make a NULL, even though the pointer given is a real one.
  v.SetDataBuffer("ab", 0, true, B::kBytes);
  EXPECT_TRUE(v.IsNull());
  // Clear can also set the type for the next value; without it the type of the previous value
  // would stay.
  v.Clear(B::kInteger);
  v.SetAsInteger(5);
  EXPECT_EQ(v.GetAsInteger(), 5);

  // A moved-from variant starts again without a block.
  TRZVariant moved(std::move(source));
  EXPECT_EQ(moved.GetAsString(), "source text");
  // Setting a value after the move must allocate afresh, because the old block now belongs to the
  // other variant.
  source.SetValue("again", B::kString, 6);
  EXPECT_EQ(source.GetAsString(), "again");
}

TEST(TRZVariantTest, ArithmeticWrapsAtTheResultWidth) {
  TRZVariant a(B::kByte), b(B::kByte);
  a.SetAsByte(200);
  b.SetAsByte(100);
  // 200 + 100 = 300, and 300 - 256 = 44: the sum stays a BYTE and keeps its low eight bits.
  a.Add(b);
  EXPECT_EQ(a.DataType(), B::kByte);
  EXPECT_EQ(a.GetAsByte(), 44);

  TRZVariant i = Int(INT32_MAX);
  i.Add(Int(1));
  EXPECT_EQ(i.GetAsInteger(), INT32_MIN);
  TRZVariant big(B::kLargeint);
  big.SetAsLargeint(INT64_MAX);
  // Twice INT64_MAX is 2^64 - 2, which reads as -2 in 64 signed bits.
  big.Multiply(Int(2));
  EXPECT_EQ(big.GetAsLargeint(), -2);

  TRZVariant small(B::kShortint), word(B::kWord);
  small.SetAsShortint(-5);
  word.SetAsWord(3);
  // Neither SHORTINT nor WORD holds the other's range, so the left operand changes its type to
  // INTEGER, the meeting type in the result table.
  small.Add(word);
  EXPECT_EQ(small.DataType(), B::kInteger);
  EXPECT_EQ(small.GetAsInteger(), -2);

  // CURRENCY wins on either side.
  for (bool currency_left : {true, false}) {
    TRZVariant money(B::kCurrency);
    money.SetAsCurrency(2.5);
    TRZVariant three = Int(3);
    TRZVariant& left = currency_left ? money : three;
    // The result is written into the left operand, so with three on the left an INTEGER variant
    // has to become CURRENCY.
    left.Multiply(currency_left ? three : money);
    EXPECT_EQ(left.DataType(), B::kCurrency);
    EXPECT_EQ(left.GetAsCurrency(), 7.5);
  }

  TRZVariant t1(B::kTime), t2(B::kTime);
  t1.SetAsTimeMilliseconds(72000000);
  t2.SetAsTimeMilliseconds(21600000);
  // 20 hours plus 6 hours gives 26 hours: a sum of two TIME values is not cut at 86400000 ms.
  t1.Add(t2);
  EXPECT_EQ(t1.GetAsTimeMilliseconds(), 93600000);

  TRZVariant d1(B::kDateTime), d2(B::kDateTime);
  d1.SetAsTimeStamp({10, 72000000});
  d2.SetAsTimeStamp({5, 21600000});
  // With dates the time does carry over: 72000000 + 21600000 = 93600000, less one day of 86400000
  // leaves 7200000, and the days become 10 + 5 + 1 = 16.
  d1.Add(d2);
  EXPECT_EQ(d1.GetAsTimeStamp().date, 16);
  EXPECT_EQ(d1.GetAsTimeStamp().time, 7200000);

  // A date plus a time (in either order) is that date at that time.
  for (bool date_first : {true, false}) {
    TRZVariant date(B::kDate), time(B::kTime);
    date.SetAsDateDays(730000);
    time.SetAsTimeMilliseconds(36000000);
    TRZVariant& left = date_first ? date : time;
    left.Add(date_first ? time : date);
    EXPECT_EQ(left.GetAsTimeStamp().date, 730000) << date_first;
    EXPECT_EQ(left.GetAsTimeStamp().time, 36000000) << date_first;
  }

  TRZVariant s = Text("ab");
  // Add on text concatenates, with the number first turned into its text.
  s.Add(Int(5));
  EXPECT_EQ(s.GetAsString(), "ab5");
  TRZVariant yes(B::kLogical), no(B::kLogical);
  yes.SetAsBoolean(1);
  no.SetAsBoolean(0);
  // The sum of false and true is stored as -1, although the true operand was set with 1.
  no.Add(yes);
  EXPECT_EQ(no.GetAsBoolean(), -1);

  TRZVariant q = Int(-7);
  // Whole-number division truncates toward zero, so -3.5 becomes -3 and not -4. With a FLOAT on
  // the left the fraction is kept.
  q.Divide(Int(2));
  EXPECT_EQ(q.GetAsInteger(), -3);
  TRZVariant fraction(B::kFloat);
  fraction.SetAsDouble(1);
  fraction.Divide(Int(4));
  EXPECT_EQ(fraction.GetAsDouble(), 0.25);
}

TEST(TRZVariantTest, NullOperands) {
  // The operands are functions because Add overwrites its left side; each row thus starts with
  // fresh values. A null text means that only the NULL result is checked.
  struct Case {
    TRZVariant (*left)();
    TRZVariant (*right)();
    bool result_null;
    const char* text;
  };
  auto null_int = [] { return TRZVariant(B::kInteger); };
  auto five = [] { return Int(5); };
  auto null_text = [] { return TRZVariant(B::kString); };
  auto abc = [] { return Text("abc"); };
  // An untyped NULL (a parameter without a type) meets no type at all.
  auto null_untyped = [] { return TRZVariant(); };
  auto null_blob = [] { return TRZVariant(B::kBlob); };
  // Two rules meet here: a NULL beside a number makes the result NULL, while a NULL beside text
  // counts as empty text. The type decides even for a NULL, so 5 plus a NULL STRING is "5".
  const Case cases[] = {
      {null_int, five, true, nullptr},     {five, null_int, true, nullptr},
      {null_int, null_int, true, nullptr}, {abc, null_text, false, "abc"},
      {null_text, abc, false, "abc"},      {abc, null_int, false, "abc"},
      {null_int, abc, false, "abc"},       {abc, null_untyped, false, "abc"},
      {null_untyped, abc, false, "abc"},   {abc, null_blob, false, "abc"},
      {five, null_untyped, true, nullptr}, {null_untyped, five, true, nullptr},
      {five, null_text, false, "5"},       {null_text, five, false, "5"},
  };
  for (const Case& c : cases) {
    TRZVariant left = c.left(), right = c.right();
    left.Add(right);
    EXPECT_EQ(left.IsNull(), c.result_null) << (c.text ? c.text : "NULL");
    if (c.text) {
      // Concatenation gives text, whichever side the NULL stood on.
      EXPECT_TRUE(left.IsString()) << c.text;
      EXPECT_EQ(left.GetAsString(), c.text);
    }
  }
  TRZVariant n = null_int();
  n.Multiply(five());
  EXPECT_TRUE(n.IsNull());
  TRZVariant t = abc();
  // The NULL operand is noticed before the types are judged: multiplying two texts that have
  // values raises 30126, but here the result is a NULL that stays a STRING.
  t.Multiply(null_int());
  EXPECT_TRUE(t.IsNull());
  EXPECT_EQ(t.DataType(), B::kString);
}

TEST(TRZVariantTest, ArithmeticErrors) {
  EXPECT_EQ(NativeErrorOf([] { Text("a").Multiply(Text("b")); }), 30126);
  EXPECT_EQ(NativeErrorOf([] { Text("a").Divide(Text("b")); }), 30127);
  TRZVariant blob;
  blob.SetDataBuffer("xy", 2, true, B::kBlob);
  // An INTEGER and a BLOB have no meeting type, so even Add, which accepts text, refuses the pair.
  EXPECT_EQ(NativeErrorOf([&] { Int(1).Add(blob); }), 30124);
  // The whole exception is kept here, since the message is checked along with the code.
  ERZException e = CaughtERZ([] { Int(7).Divide(Int(0)); });
  EXPECT_EQ(e.NativeError(), 30128);
  EXPECT_EQ(e.Message(), "Division error: Division by zero - Native error: 30128");
  TRZVariant one(B::kFloat);
  one.SetAsDouble(1);
  EXPECT_EQ(NativeErrorOf([&] { one.Divide(Int(0)); }), 30128);
  // An overflow is a failure too, not an infinite value.
  TRZVariant huge(B::kFloat), tiny(B::kFloat);
  huge.SetAsDouble(1e308);
  tiny.SetAsDouble(1e-308);
  // The quotient would be about 1e616, far above the largest double of about 1.8e308.
  EXPECT_EQ(NativeErrorOf([&] { huge.Divide(tiny); }), 30128);
}

TEST(TRZVariantTest, Negate) {
  TRZVariant yes(B::kLogical);
  yes.SetAsBoolean(-1);
  // Negating a LOGICAL is a logical not: -1 becomes 0 and then -1 again.
  yes.Negate();
  EXPECT_EQ(yes.GetAsBoolean(), 0);
  yes.Negate();
  EXPECT_EQ(yes.GetAsBoolean(), -1);
  TRZVariant c(B::kCardinal);
  c.SetAsCardinal(0);
  c.Negate();
  EXPECT_EQ(c.GetAsCardinal(), 0u);
  c.SetAsCardinal(1);
  // Only zero has a negative within CARDINAL, so 1 overflows. BYTE behaves differently and wraps:
  // 256 - 5 = 251.
  EXPECT_THROW(c.Negate(), plat::EIntOverflow);
  TRZVariant b(B::kByte);
  b.SetAsByte(5);
  b.Negate();
  EXPECT_EQ(b.GetAsByte(), 251);
  TRZVariant i = Int(INT32_MIN);
  // The positive counterpart of a signed type's smallest number does not fit the type: SHORTINT
  // ends at 127, so -128 overflows while -127 passes.
  EXPECT_THROW(i.Negate(), plat::EIntOverflow);
  TRZVariant s(B::kShortint);
  s.SetAsShortint(-128);
  EXPECT_THROW(s.Negate(), plat::EIntOverflow);
  s.SetAsShortint(-127);
  s.Negate();
  EXPECT_EQ(s.GetAsShortint(), 127);
  TRZVariant day(B::kDate);
  day.SetAsDateDays(-3);
  day.Negate();
  EXPECT_EQ(day.GetAsDateDays(), 3);
  TRZVariant big(B::kLargeint);
  big.SetAsLargeint(INT64_MIN);
  EXPECT_THROW(big.Negate(), plat::EIntOverflow);
  TRZVariant money(B::kCurrency);
  money.SetAsCurrency(2.5);
  money.Negate();
  EXPECT_EQ(money.GetAsCurrency(), -2.5);
  TRZVariant x(B::kExtended);
  x.SetAsExtended(1.5L);
  x.Negate();
  EXPECT_EQ(x.GetAsExtended(), -1.5L);
  EXPECT_EQ(NativeErrorOf([] { Text("a").Negate(); }), 30123);
  TRZVariant null_int(B::kInteger);
  null_int.Negate();
  EXPECT_TRUE(null_int.IsNull());
}

TEST(TRZVariantTest, Compare) {
  TRZVariant null_int(B::kInteger);
  // The first flag selects separate codes for NULL operands; without it a NULL sorts below every
  // value and two NULLs are equal, even of different types.
  EXPECT_EQ(null_int.Compare(Int(1), false, false, false), CompareCode::kLess);
  EXPECT_EQ(null_int.Compare(Int(1), true, false, false), CompareCode::kLeftNull);
  EXPECT_EQ(Int(1).Compare(null_int, false, false, false), CompareCode::kGreater);
  EXPECT_EQ(null_int.Compare(TRZVariant(B::kString), false, false, false), CompareCode::kEqual);
  EXPECT_EQ(null_int.Compare(null_int, true, false, false), CompareCode::kBothNull);
  // The last flag compares only as far as the right text reaches, so "abcd" matches "ab". The flag
  // before it ignores case.
  EXPECT_EQ(Text("abcd").Compare(Text("ab"), false, false, true), CompareCode::kEqual);
  EXPECT_EQ(Text("abcd").Compare(Text("ab"), false, false, false), CompareCode::kGreater);
  EXPECT_EQ(Text("ABC").Compare(Text("abc"), false, true, false), CompareCode::kEqual);
  TRZVariant money(B::kCurrency);
  money.SetAsCurrency(2.5);
  // The operands meet in CURRENCY on either side; comparing in INTEGER would cut 2.5 to 2 and
  // report them equal.
  EXPECT_EQ(money.Compare(Int(2), false, false, false), CompareCode::kGreater);
  EXPECT_EQ(Int(2).Compare(money, false, false, false), CompareCode::kLess);
}

TEST(TRZVariantTest, FrameworkVariants) {
  plat::Variant in;
  in.type = plat::varBoolean;
  in.integer = -1;
  TRZVariant logical;
  logical.SetAsVariant(in);
  EXPECT_EQ(logical.DataType(), B::kLogical);
  // The framework's true arrives as -1 but is read back as 1.
  EXPECT_EQ(logical.GetAsBoolean(), 1);
  in = plat::Variant{};
  in.type = plat::varString + 2;
  in.text = "42";
  TRZVariant number(B::kInteger);
  number.SetAsVariant(in);
  EXPECT_EQ(number.GetAsInteger(), 42);
  // An empty framework variant clears the value and leaves the type, so the variant can go on
  // taking INTEGER values.
  number.SetAsVariant(plat::Variant{});
  EXPECT_TRUE(number.IsNull());
  EXPECT_EQ(number.DataType(), B::kInteger);
  EXPECT_EQ(number.GetAsVariant().type, plat::varNull);
  in.type = 9;
  EXPECT_EQ(NativeErrorOf([&] { number.SetAsVariant(in); }), 30113);

  TRZVariant card(B::kCardinal);
  card.SetAsCardinal(4000000000u);
  plat::Variant out = card.GetAsVariant();
  // 4000000000 lies above INT32_MAX, so the value must travel as an unsigned type to stay
  // positive.
  EXPECT_EQ(out.type, plat::varLongWord);
  EXPECT_EQ(out.integer, 4000000000);
  TRZVariant date(B::kDate);
  date.SetAsDate(36526.0);
  out = date.GetAsVariant();
  EXPECT_EQ(out.type, plat::varDouble);
  EXPECT_EQ(out.real, 36526.0);
  TRZVariant blob;
  // The size of 3 includes the terminator, which must not show up in the text handed out.
  blob.SetDataBuffer("ab", 3, true, B::kBlob);
  EXPECT_EQ(blob.GetAsVariant().text, "ab");
  TRZVariant bytes;
  bytes.SetDataBuffer("ab", 2, true, B::kBytes);
  EXPECT_EQ(NativeErrorOf([&] { bytes.GetAsVariant(); }), 30114);
}

// The bytes are copied out because the stream's memory ends with the local stream.
std::vector<uint8_t> Saved(const TRZVariant& v) {
  TRZMemoryStream stream;
  v.SaveToStream(stream);
  return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
}

TRZVariant Loaded(const std::vector<uint8_t>& bytes) {
  TRZMemoryStream stream;
  stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
  // Writing leaves the position at the end, so it must go back before the load. The target starts
  // as a FLOAT to show that the type comes from the stream.
  stream.SetPosition(0);
  TRZVariant v(B::kFloat);
  v.LoadFromStream(stream);
  return v;
}

TEST(TRZVariantTest, StreamForm) {
  // The form is a type byte, a NULL flag, a four-byte size with the low byte first, and then the
  // value's bytes. A text's size counts its terminator, so "ab" has 3.
  EXPECT_EQ(Saved(Int(0x01020304)),
            (std::vector<uint8_t>{7, 0, 4, 0, 0, 0, 0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(Saved(Text("ab")), (std::vector<uint8_t>{3, 0, 3, 0, 0, 0, 'a', 'b', 0}));
  // A value marked NULL keeps its bytes in memory but is saved as NULL.
  TRZVariant marked = Int(5);
  marked.SetNull();
  EXPECT_EQ(Saved(marked), (std::vector<uint8_t>{7, 255}));

  TRZVariant stamp(B::kDateTime);
  stamp.SetAsTimeStamp({730000, 1234});
  TRZVariant back = Loaded(Saved(stamp));
  EXPECT_EQ(back.DataType(), B::kDateTime);
  EXPECT_EQ(back.Compare(stamp, true, false, false), CompareCode::kEqual);
  EXPECT_EQ(Loaded(Saved(Text("abc"))).GetAsString(), "abc");

  // A BLOB value holds its own bytes, as many as it has.
  TRZVariant blob(B::kString);
  blob.SetAsString("default text");
  blob.ConvertTo(B::kBlob);
  TRZVariant blob_back = Loaded(Saved(blob));
  EXPECT_EQ(blob_back.DataType(), B::kBlob);
  EXPECT_EQ(blob_back.GetAsVariant().text, "default text");

  // A flag of 1 loads as NULL too, although saving writes 255; neither form is followed by a size.
  TRZVariant null_loaded = Loaded({7, 1});
  EXPECT_TRUE(null_loaded.IsNull());
  EXPECT_EQ(null_loaded.DataType(), B::kInteger);
}

TEST(TRZVariantTest, StreamFormRefusesImpossibleSizes) {
  const std::vector<uint8_t> bad[] = {
      {7, 0, 0, 0, 0, 0},                      // empty value
      {7, 0, 0xFF, 0xFF, 0xFF, 0xFF},          // negative
      {3, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0},  // more than the stream holds
      {7, 0, 2, 0, 0, 0, 1, 2},                // an INTEGER of two bytes
      {99, 0, 1, 0, 0, 0, 1},                  // a type without a size
  };
  for (const auto& bytes : bad) {
    EXPECT_EQ(NativeErrorOf([&] { Loaded(bytes); }), 10185) << int(bytes[0]);
  }
  // The code tells where the stream broke off: inside the size, before the NULL flag, or before
  // the type byte.
  EXPECT_EQ(NativeErrorOf([] { Loaded({7, 0, 4, 0}); }), 10185);
  EXPECT_EQ(NativeErrorOf([] { Loaded({7}); }), 10184);
  EXPECT_EQ(NativeErrorOf([] { Loaded({}); }), 10183);
}

}  // namespace
}  // namespace rz
