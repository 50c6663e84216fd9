/*
 * Checks the saved form of field definitions, the derived sizes and offsets, and the general list
 * operations, for which a field list serves as the example. The image helpers build expected bytes
 * piece by piece: BasePart, then type and size, BLOB settings where they apply, AutoincDefaults
 * and the default value. DefineFields and FieldListImage describe the same two fields and must be
 * changed together. SizedField uses the same helpers to build streams that a load must refuse.
 */
#include "engine/schema/field_def.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/schema/stream_form_test_support.h"

namespace rz {
namespace {

using A = AdvancedFieldType;
using B = BaseFieldType;

// The default upper limit of an autoincrement field, needed in the expected bytes.
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

// Base part of a definition: name image and object ID.
FieldImage& BasePart(FieldImage& image, std::string_view name, int32_t id) {
  // Returning the image lets the caller chain the values that follow the name and the object ID.
  image.Name(name, 10164, 10165, 10166, 10167);
  return image.Value<int32_t>(id, 10168, 10169);
}

FieldImage& AutoincDefaults(FieldImage& image) {
  // Repeats the defaults of TRZAutoincSettings in stream order: increment 1, initial value 0,
  // minimum 0, the largest maximum and no cycle. A changed default there must be changed here too.
  return image.Value<int64_t>(1, 30412, 30407)
      .Value<int64_t>(0, 30413, 30408)
      .Value<int64_t>(0, 30414, 30409)
      .Value<int64_t>(kInt64Max, 30415, 30410)
      .Value<uint8_t>(0, 30416, 30411);
}

// "CUST_NO" INTEGER, ID 7, default 5; "PHOTO" BLOB, ID 9, zlib mode 6 in
// blocks of 4096 bytes, no default.
void DefineFields(TRZFieldDefs& defs) {
  TRZFieldDef& number = defs.AddFieldDef();
  number.SetName("CUST_NO");
  number.SetObjectId(7);
  number.SetDataType(A::kInteger, 0);
  number.DefaultValue().SetAsInteger(5);
  TRZFieldDef& photo = defs.AddFieldDef();
  photo.SetName("PHOTO");
  photo.SetObjectId(9);
  photo.SetDataType(A::kBlob, 0);
  // The braces fill algorithm, mode and block size in the order of their declaration.
  photo.Blob() = {1, 6, 4096};
}

FieldImage FieldListImage() {
  FieldImage image;
  image.Value<int32_t>(2, 10158, 10159);
  // For INTEGER the storage type and the declared type are both 7; for the BLOB further down they
  // differ, 18 and 31, so that field would show the two bytes swapped.
  BasePart(image, "CUST_NO", 7)
      .Value<uint8_t>(7, 10170, 10187)  // INTEGER
      .Value<uint8_t>(7, 10171, 10188)
      .Value<int32_t>(0, 10172, 10189);
  AutoincDefaults(image)                // no BLOB settings for an INTEGER
      .Value<uint8_t>(7, 10179, 10183)  // default: INTEGER, not NULL, 4 bytes, 5
      .Value<uint8_t>(0, 10180, 10184)
      .Value<int32_t>(4, 10181, 10185)
      .Value<int32_t>(5, 10182, 10185);  // the value's size is checked against the stream
  BasePart(image, "PHOTO", 9)
      .Value<uint8_t>(18, 10170, 10187)  // BLOB
      .Value<uint8_t>(31, 10171, 10188)
      .Value<int32_t>(0, 10172, 10189)
      .Value<uint8_t>(1, 10175, 10192)  // BLOB settings between size and autoincrement
      .Value<uint8_t>(6, 10176, 10193)
      .Value<int32_t>(4096, 10177, 10194);
  // A BLOB field carries the autoincrement defaults as well, since they are saved whatever the
  // type. Its null default value ends after the flag 255.
  AutoincDefaults(image)
      .Value<uint8_t>(0, 10179, 10183)  // default: untyped NULL
      .Value<uint8_t>(255, 10180, 10184);
  return image;
}

TEST(TRZFieldDefsTest, StreamForm) {
  TRZFieldDefs defs;
  DefineFields(defs);
  TRZFieldDefs loaded;
  ExpectStreamForm(
      FieldListImage(), [&](plat::TStream& s) { defs.SaveToStream(s); },
      [&](plat::TStream& s) { loaded.LoadFromStream(s); });
  ASSERT_EQ(loaded.GetCount(), 2);
  const TRZFieldDef& number = loaded.GetFieldDef(0);
  EXPECT_EQ(number.Name(), "CUST_NO");
  EXPECT_EQ(number.ObjectId(), 7);
  EXPECT_EQ(number.DefaultValue().GetAsInteger(), 5);
  // The size is not in the image; it follows from the INTEGER type during the load.
  EXPECT_EQ(number.MemorySize(), 4);
  const TRZFieldDef& photo = loaded.GetFieldDef(1);
  EXPECT_EQ(photo.AdvancedType(), A::kBlob);
  EXPECT_EQ(photo.Blob().compression_mode, 6);
  EXPECT_EQ(photo.Blob().block_size, 4096);
  EXPECT_TRUE(photo.DefaultValue().IsNull());
  // Sizes and offsets are recomputed, not read.
  EXPECT_EQ(photo.MemorySize(), 10);
  // The null bitmap takes 1 byte and CUST_NO 4, so PHOTO starts at 5. Stored, the record is 1 + 4
  // + 6 = 11 bytes.
  EXPECT_EQ(photo.StoredSize(), 6);
  EXPECT_EQ(photo.MemoryOffset(), 5);
  EXPECT_EQ(loaded.GetStoredRecordSize(), 11);
}

TEST(TRZFieldDefsTest, AutoincSettingsAndLongNames) {
  TRZFieldDefs defs;
  TRZFieldDef& field = defs.AddFieldDef();
  field.SetName(std::string(300, 'F'));
  field.SetDataType(A::kAutoincLargeint, 0);
  // Increment, initial value, minimum, maximum and cycle, in that order. Each differs from its
  // default, so a setting lost on the way would show.
  field.Autoinc() = {-2, 100, -1000, 1000, true};
  TRZMemoryStream stream;
  defs.SaveToStream(stream);
  stream.SetPosition(0);
  TRZFieldDefs loaded;
  loaded.LoadFromStream(stream);
  const TRZFieldDef& copy = loaded.GetFieldDef(0);
  EXPECT_EQ(copy.Name(), std::string(255, 'F'));  // cut to what the length byte holds
  EXPECT_EQ(copy.Autoinc().increment, -2);
  EXPECT_EQ(copy.Autoinc().initial_value, 100);
  EXPECT_EQ(copy.Autoinc().min_value, -1000);
  EXPECT_EQ(copy.Autoinc().max_value, 1000);
  EXPECT_TRUE(copy.Autoinc().cycle);
  // The 300-character name must be cut before its length is written; otherwise the load would not
  // end exactly at the end of the stream.
  EXPECT_EQ(stream.Position(), stream.Size());
}

// A field of the base and advanced type with the size, all else default.
FieldImage& SizedField(FieldImage& image, uint8_t base, uint8_t advanced, int32_t size) {
  BasePart(image, "DATA", 3)
      .Value<uint8_t>(base, 10170, 10187)
      .Value<uint8_t>(advanced, 10171, 10188)
      .Value<int32_t>(size, 10172, 10189);
  // The last two bytes are an untyped null default value.
  return AutoincDefaults(image).Value<uint8_t>(0, 10179, 10183).Value<uint8_t>(255, 10180, 10184);
}

TEST(TRZFieldDefsTest, LoadRefusesSizesNoRecordCanHold) {
  // A damaged catalog must not yield a field whose slot record copies
  // overrun, nor a layout whose sizes overflow.
  constexpr int32_t kHalf = 1 << 30;
  struct Case {
    const char* what;
    std::vector<std::pair<uint8_t, int32_t>> fields;  // BYTES or WIDESTRING, size
  };
  // The three cases fail at different steps with the same code. The negative size is refused as
  // soon as it is read, the wide text overflows in CalcSizes, and each of the two byte fields fits
  // alone but 1 + 2^30 + 2^30 passes 2^31 - 1 in CalcOffsets.
  for (const Case& c :
       {Case{"negative", {{23, -5}}}, Case{"wide text of 2^30 characters", {{4, kHalf}}},
        Case{"two texts of 2^30 bytes", {{23, kHalf}, {23, kHalf}}}}) {
    SCOPED_TRACE(c.what);
    FieldImage image;
    image.Value<int32_t>(static_cast<int32_t>(c.fields.size()), 10158, 10159);
    // Storage type 4 goes with declared type 4, and 23 goes with 29.
    for (const auto& [base, size] : c.fields) SizedField(image, base, base == 4 ? 4 : 29, size);
    TRZMemoryStream stream;
    LoadBytes(stream, image.Bytes(), image.Bytes().size());
    TRZFieldDefs loaded;
    EXPECT_EQ(NativeErrorOf([&] { loaded.LoadFromStream(stream); }), 10189);
  }
}

TEST(TRZFieldDefTest, DataTypeAndAssign) {
  TRZFieldDef field;
  EXPECT_EQ(field.ObjectId(), -1);
  const ERZException error = CaughtERZ([&] { field.SetDataType(A::kNone, 0); });
  EXPECT_EQ(error.NativeError(), 30007);
  EXPECT_EQ(error.Message(), "Unsupported data type 'Unknown' - Native error: 30007");
  // A negative size raises the same code as an unsupported type, but only on this path; a load
  // reports it as 10189.
  EXPECT_EQ(NativeErrorOf([&] { field.SetDataType(A::kBytes, -5); }), 30007);

  field.SetName("TITLE");
  // A GUID is kept as text: 38 characters take 39 bytes.
  field.SetDataType(A::kGuid, 38);
  EXPECT_EQ(field.BaseType(), B::kChar);
  EXPECT_EQ(field.MemorySize(), 39);
  field.SetFieldNo(4);
  field.DefaultValue().SetAsString("x");
  TRZFieldDef copy;
  copy.Assign(field);
  // The source is changed after the copy, so the "x" expected below shows that the default value
  // is not shared.
  field.DefaultValue().SetAsString("changed");
  EXPECT_EQ(copy.Name(), "TITLE");
  EXPECT_EQ(copy.AdvancedType(), A::kGuid);
  EXPECT_EQ(copy.StoredSize(), 39);
  EXPECT_EQ(copy.FieldNo(), 0);  // not copied
  EXPECT_EQ(copy.DefaultValue().GetAsString(), "x");
}

TEST(TRZMetaObjectDefsTest, LookupsAndOrder) {
  TRZFieldDefs defs;
  for (const char* name : {"Name", "Code", "Price"}) defs.AddFieldDef().SetName(name);
  defs.GetFieldDef(1).SetObjectId(42);
  // Names are found whatever their case. A miss gives -1 from the index lookups and nullptr from
  // the pointer lookups.
  EXPECT_EQ(defs.IndexOfName("NAME"), 0);
  EXPECT_EQ(defs.FindFieldDef("price"), &defs.GetFieldDef(2));
  EXPECT_EQ(defs.FindFieldDef("Qty"), nullptr);
  EXPECT_EQ(defs.IndexOfObjectId(42), 1);
  EXPECT_EQ(defs.IndexOfObjectId(43), -1);
  EXPECT_EQ(defs.FindByObjectId(43), nullptr);

  // The fields go from Name, Code, Price to Code, Price, Name, so the target is the position after
  // the move.
  defs.Move(0, 2);
  EXPECT_EQ(defs.GetFieldDef(2).Name(), "Name");
  auto inserted = std::make_unique<TRZFieldDef>();
  inserted->SetName("Qty");
  // The list takes ownership of the new field and now holds Qty, Code, Price, Name.
  defs.Insert(0, std::move(inserted));
  auto replacement = std::make_unique<TRZFieldDef>();
  replacement->SetName("Cost");
  defs.SetItem(3, std::move(replacement));  // frees "Name"
  // After the replacement the list is Qty, Code, Price, Cost; removing position 1 drops Code.
  defs.Delete(1);
  std::string names;
  for (int32_t i = 0; i < defs.GetCount(); ++i) names += defs.GetFieldDef(i).Name() + " ";
  EXPECT_EQ(names, "Qty Price Cost ");
  // Three fields are left, so position 3 is just past the end and raises.
  EXPECT_THROW(defs.GetFieldDef(3), plat::Exception);
  defs.Clear();
  EXPECT_EQ(defs.GetCount(), 0);
}

TEST(TRZMetaObjectDefsTest, AssignRefusesDuplicateNames) {
  TRZFieldDefs source;
  source.AddFieldDef().SetName("Name");
  // Names that differ only in case count as duplicates. Adding them is allowed; Assign is what
  // refuses them.
  source.AddFieldDef().SetName("NAME");
  TRZFieldDefs target;
  const ERZException error = CaughtERZ([&] { target.Assign(source); });
  EXPECT_EQ(error.NativeError(), 10424);
  EXPECT_EQ(error.Message(), "Duplicate field name NAME - Native error: 10424");
  // Of several repeated names, the first repeat in list order is named.
  TRZFieldDefs repeats;
  // The "a" at position 3 repeats "A" before the "b" at position 4 repeats "B", so "a" is named,
  // although "B" comes first in the list. The message uses the spelling of the repeat.
  for (const char* name : {"B", "A", "Z", "a", "b"}) repeats.AddFieldDef().SetName(name);
  EXPECT_EQ(CaughtERZ([&] { target.Assign(repeats); }).Message(),
            "Duplicate field name a - Native error: 10424");

  // With the clash gone, the same target accepts the source after two refused calls. A string of
  // 20 characters takes 21 bytes.
  source.GetFieldDef(1).SetName("Code");
  source.GetFieldDef(1).SetDataType(A::kString, 20);
  target.Assign(source);
  ASSERT_EQ(target.GetCount(), 2);
  EXPECT_EQ(target.GetFieldDef(1).MemorySize(), 21);
}

}  // namespace
}  // namespace rz
