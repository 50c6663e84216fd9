/*
 * Checks how a record's fields are laid out in a byte buffer and how values move in and out of it.
 * Define builds a set of field definitions and computes their offsets; some tests compare the
 * resulting sizes and positions directly. The others go through a fixture that holds one record
 * buffer: Set and Get call the record functions on it, and Slot exposes the raw bytes of a field.
 * A NULL bitmap with one bit per field leads the record, so the first offset depends on the number
 * of fields.
 */
#include "engine/schema/record_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/containers.h"
#include "engine/values/extended_float.h"
#include "engine/base/test_helpers.h"
#include "engine/values/value_bytes.h"

namespace rz {
namespace {

using A = AdvancedFieldType;

struct Column {
  A type;
  int32_t size;
};

// CalcOffsets comes last because every offset depends on the bitmap size, and so on the final
// number of fields.
void Define(TRZFieldDefs& defs, const std::vector<Column>& columns) {
  for (const Column& column : columns) defs.AddFieldDef().SetDataType(column.type, column.size);
  defs.CalcOffsets();
}

// The bitmap takes one byte per eight fields, rounded up. With one-byte fields the record size
// follows directly: 17 fields need 3 + 17 = 20 bytes.
TEST(RecordLayoutTest, NullBitmapSizes) {
  for (auto [fields, bytes] : {std::pair{0, 0}, {1, 1}, {8, 1}, {9, 2}, {17, 3}}) {
    TRZFieldDefs defs;
    Define(defs, std::vector<Column>(fields, {A::kByte, 0}));
    EXPECT_EQ(NullBitmapSize(fields), bytes);
    EXPECT_EQ(defs.GetMemoryRecordSize(), bytes + fields) << fields;
  }
}

TEST(RecordLayoutTest, MemoryAndStoredOffsets) {
  TRZFieldDefs defs;
  Define(defs, {{A::kInteger, 0}, {A::kChar, 10}, {A::kBlob, 0}, {A::kDateTime, 0}});
  std::vector<int32_t> memory, stored;
  for (int32_t i = 0; i < defs.GetCount(); ++i) {
    memory.push_back(defs.GetFieldDef(i).MemoryOffset());
    stored.push_back(defs.GetFieldDef(i).StoredOffset());
  }
  // One bitmap byte, 4 for the integer, 10 + 1 for the text and its terminator, and 10 for the
  // BLOB: 1, 5, 16, 26.
  EXPECT_EQ(memory, (std::vector<int32_t>{1, 5, 16, 26}));
  // Only the BLOB differs from the memory form: it takes 6 bytes here instead of 10, so the date
  // moves from 26 to 22 and the record shrinks by 4.
  EXPECT_EQ(stored, (std::vector<int32_t>{1, 5, 16, 22}));
  EXPECT_EQ(defs.GetMemoryRecordSize(), 34);
  EXPECT_EQ(defs.GetStoredRecordSize(), 30);
}

TEST(RecordLayoutTest, RecordSizesDetectOverflow) {
  TRZFieldDefs defs;
  // Each size fits an int32_t by itself (2147483632 of at most 2147483647), but the sum of the two
  // does not. Defining the fields must therefore succeed, and the error has to come from the
  // summing.
  for (int i = 0; i < 2; ++i) defs.AddFieldDef().SetDataType(A::kBytes, 0x7FFFFFF0);
  EXPECT_THROW(defs.GetMemoryRecordSize(), plat::EIntOverflow);
  EXPECT_THROW(defs.CalcOffsets(), plat::EIntOverflow);
}

// A record of nine fields, one more than a single bitmap byte covers, so field 8 has its NULL bit
// in the second byte. The tests address fields by their position in this list.
class RecordValuesTest : public testing::Test {
 protected:
  RecordValuesTest() {
    Define(defs_, {{A::kShortint, 0},
                   {A::kCardinal, 0},
                   {A::kSingle, 0},
                   {A::kExtended, 0},
                   {A::kInteger, 0},
                   {A::kString, 5},
                   {A::kWideString, 3},
                   {A::kDateTime, 0},
                   {A::kMemo, 0}});
    // Sized only after Define has run. The zeros also clear the bitmap, so no field starts as
    // NULL.
    record_.assign(defs_.GetMemoryRecordSize(), 0);
  }

  const uint8_t* Slot(int32_t field_no) const {
    return record_.data() + defs_.GetFieldDef(field_no).MemoryOffset();
  }
  void Set(int32_t field_no, const void* value) {
    SetFieldDataInRecord(field_no, defs_, value, record_.data());
  }
  bool Get(int32_t field_no, void* value) {
    return GetFieldDataFromRecord(field_no, defs_, value, record_.data());
  }

  TRZFieldDefs defs_;
  std::vector<uint8_t> record_;
};

// Callers pass wider types than the slots hold: int16_t for a one-byte field, int64_t for an
// unsigned 32-bit one, double for single and extended. Each value is checked in its slot and again
// after the way back.
TEST_F(RecordValuesTest, FrameworkRepresentations) {
  const int16_t shortint = -5;
  const int64_t cardinal = 4294967295;
  const double single = 1.5, extended = -2.5;
  const int32_t integer = 123456;
  Set(0, &shortint);
  Set(1, &cardinal);
  Set(2, &single);
  Set(3, &extended);
  Set(4, &integer);
  EXPECT_EQ(LoadValue<int8_t>(Slot(0)), -5);
  EXPECT_EQ(LoadValue<uint32_t>(Slot(1)), 4294967295u);
  EXPECT_EQ(LoadValue<float>(Slot(2)), 1.5f);
  // Little-endian extended: -2.5 is -1.25 * 2^1, so the mantissa's top byte is 0xA0 (binary 1.01),
  // and the exponent 16383 + 1 = 0x4000 with the sign bit gives 0xC000.
  const uint8_t minus_two_and_a_half[] = {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0};
  EXPECT_EQ(std::memcmp(Slot(3), minus_two_and_a_half, kExtendedSize), 0);

  int16_t shortint_out = 0;
  int64_t cardinal_out = 0;
  double single_out = 0, extended_out = 0;
  int32_t integer_out = 0;
  EXPECT_TRUE(Get(0, &shortint_out));
  EXPECT_TRUE(Get(1, &cardinal_out));
  EXPECT_TRUE(Get(2, &single_out));
  EXPECT_TRUE(Get(3, &extended_out));
  EXPECT_TRUE(Get(4, &integer_out));
  EXPECT_EQ(shortint_out, -5);
  EXPECT_EQ(cardinal_out, 4294967295);
  EXPECT_EQ(single_out, 1.5);
  EXPECT_EQ(extended_out, -2.5);
  EXPECT_EQ(integer_out, 123456);
}

TEST_F(RecordValuesTest, NullBits) {
  // A fresh record has every bit clear; a field without a value, or set to
  // empty text, becomes NULL and keeps its bytes.
  const int32_t integer = 7;
  Set(4, &integer);
  // A null output pointer only asks whether the field has a value.
  EXPECT_TRUE(Get(4, nullptr));
  Set(4, nullptr);
  EXPECT_TRUE(TestBufferBit(4, record_.data()));
  EXPECT_EQ(LoadValue<int32_t>(Slot(4)), 7);
  int32_t untouched = -1;
  EXPECT_FALSE(Get(4, &untouched));
  EXPECT_EQ(untouched, -1);

  Set(5, "abc");
  Set(5, "");
  EXPECT_FALSE(Get(5, nullptr));
  Set(6, u"");
  EXPECT_TRUE(TestBufferBit(6, record_.data()));
  Set(8, nullptr);
  EXPECT_TRUE(TestBufferBit(8, record_.data()));
  // Field n uses bit n % 8 of byte n / 8: 0x10 + 0x20 + 0x40 = 0x70 here, and field 8 falls on bit
  // 0 of byte 1.
  EXPECT_EQ(record_[0], 0x70);  // fields 4, 5, 6
  EXPECT_EQ(record_[1], 0x01);  // field 8
}

TEST_F(RecordValuesTest, TextStaysInsideItsField) {
  // The caller's buffers have exactly their text's size, so the sanitizer
  // sees any read or write past them.
  auto short_text = std::make_unique<char[]>(3);
  std::memcpy(short_text.get(), "ab", 3);
  Set(5, short_text.get());
  EXPECT_EQ(std::memcmp(Slot(5), "ab\0\0\0\0", 6), 0);

  auto long_text = std::make_unique<char[]>(8);
  std::memcpy(long_text.get(), "abcdefgh", 8);  // not terminated within the field
  Set(5, long_text.get());
  EXPECT_EQ(std::memcmp(Slot(5), "abcde\0", 6), 0);

  auto wide_text = std::make_unique<char16_t[]>(5);
  std::memcpy(wide_text.get(), u"wxyz", 8);  // unterminated
  Set(6, wide_text.get());
  // Three characters of the field plus the terminator; the z of the input is cut.
  char16_t wide_out[4];
  EXPECT_TRUE(Get(6, wide_out));
  EXPECT_EQ(std::u16string(wide_out), u"wxy");

  // A slot whose terminator was overwritten still gives terminated text.
  record_[defs_.GetFieldDef(5).MemoryOffset() + 5] = 'Z';
  char text_out[6];
  EXPECT_TRUE(Get(5, text_out));
  EXPECT_EQ(std::memcmp(text_out, "abcde\0", 6), 0);
}

TEST_F(RecordValuesTest, BlobsAndRawBytes) {
  const uint8_t reference[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Set(8, reference);
  EXPECT_EQ(std::memcmp(Slot(8), reference, 10), 0);
  uint8_t out[10] = {};
  // The result is true because the NULL bit is clear, yet out keeps its zeros.
  EXPECT_TRUE(Get(8, out));  // BLOB data come through BLOB streams
  EXPECT_EQ(out[0], 0);
  const uint8_t stamp[8] = {0x19, 0x96, 0x0A, 0, 0x10, 0x27, 0, 0};
  Set(7, stamp);
  uint8_t stamp_out[8];
  EXPECT_TRUE(Get(7, stamp_out));
  EXPECT_EQ(std::memcmp(stamp_out, stamp, 8), 0);
}

TEST_F(RecordValuesTest, Errors) {
  int32_t value = 0;
  // Fields run from 0 to 8, so 9 is the first invalid number. Reading and writing report it with
  // different codes, 10000 and 10004.
  ERZException error = CaughtERZ([&] { Get(9, &value); });
  EXPECT_EQ(error.Message(),
            "Invalid field number - FieldNo = 9, FieldCount = 9 - Native error: 10000");
  EXPECT_EQ(NativeErrorOf([&] { Set(9, &value); }), 10004);
  EXPECT_EQ(NativeErrorOf([&] { Set(-1, &value); }), 10004);
  EXPECT_EQ(NativeErrorOf([&] { GetFieldDataFromRecord(0, defs_, &value, nullptr); }), 10003);

  // Without CalcOffsets the offset stays 0, where the bitmap lies, so no field can really start
  // there and the read is refused.
  TRZFieldDefs without_offsets;
  without_offsets.AddFieldDef().SetDataType(A::kInteger, 0);
  error = CaughtERZ([&] { GetFieldDataFromRecord(0, without_offsets, &value, record_.data()); });
  EXPECT_EQ(error.Message(),
            "Error getting field data - FieldNo = 0, MemoryOffset = 0, MemoryDataSize = 4 - "
            "Native error: 10002");
}

// The buffers differ only in their third byte, so the length decides the result. Each null
// argument has its own code.
TEST(SameBuffersTest, ComparesBytes) {
  const uint8_t a[] = {1, 2, 3}, b[] = {1, 2, 4};
  EXPECT_TRUE(SameBuffers(a, b, 2));
  EXPECT_FALSE(SameBuffers(a, b, 3));
  EXPECT_EQ(NativeErrorOf([&] { SameBuffers(nullptr, b, 3); }), 10122);
  EXPECT_EQ(NativeErrorOf([&] { SameBuffers(a, nullptr, 3); }), 10123);
}

}  // namespace
}  // namespace rz
