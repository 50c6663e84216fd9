/*
 * Checks the saved byte form of a constraint list, the name limits of its references and the
 * copying of each kind of constraint. DefineConstraints fills a list and ConstraintListImage
 * spells out by hand the bytes expected for that same list, so the two must change together.
 * StreamForm hands both to ExpectStreamForm and then inspects a second list filled by the load
 * callback. The tests reach constraints by position, so the order of the Add calls is part of what
 * they rely on.
 */
#include "engine/schema/constraint_def.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/schema/field_def.h"
#include "engine/schema/stream_form_test_support.h"
#include "engine/base/test_helpers.h"

namespace rz {
namespace {

using T = TRZConstraintType;

// NOT NULL on CUST_NO (field 7); CHECK on PRICE (field 8) from 0 with no
// upper bound; PRIMARY KEY enforced by index IDX_PK (3) over CUST_NO.
void DefineConstraints(TRZConstraintDefs& defs) {
  // The order of these calls fixes the positions used later: 0 is NOT NULL, 1 is CHECK and 2 is
  // PRIMARY KEY.
  TRZConstraintDefNotNull& not_null = defs.AddNotNull();
  not_null.SetName("NN_CUST");
  not_null.SetObjectId(11);
  not_null.SetSubject("CUST_NO", 7);
  // No object ID is set for the CHECK, and the image expects 0 for it. A new UNIQUE constraint
  // reports -1 instead, as AssignCopiesEachKind shows.
  TRZConstraintDefCheck& check = defs.AddCheck();
  check.SetName("CK_PRICE");
  check.SetSubject("PRICE", 8);
  check.MinValue().SetAsInteger(0);
  TRZConstraintDefPrimary& primary = defs.AddPrimary();
  primary.SetName("PK_CUST");
  primary.SetObjectId(12);
  primary.SetSubject("IDX_PK", 3);
  // The braces take the name first and the ID second, while the stream holds a column's ID before
  // its name.
  primary.Columns().push_back({"CUST_NO", 7});
}

std::string Image(std::string_view name) {
  // One length byte, then the characters: "CUST_NO" gives 8 bytes, a 7 and seven letters, and ""
  // gives a single 0 byte. That is why an empty reference has image length 1 and not 0. The cast
  // keeps one byte, so a name passed here must not exceed 255 characters.
  return static_cast<char>(name.size()) + std::string(name);
}

FieldImage ConstraintListImage() {
  FieldImage image;
  // The list starts with its count. The two numbers after a value are the error codes for failing
  // to write it and failing to read it.
  image.Value<int32_t>(3, 10158, 10159);

  // The type byte comes before the name, so a reader can pick the class first. The three reference
  // IDs stand together, followed by three pairs of length and image, with the subject last in both
  // groups.
  image
      .Value<uint8_t>(3, 10219, 10220)  // NOT NULL
      .Name("NN_CUST", 10164, 10165, 10166, 10167)
      .Value<int32_t>(11, 10168, 10169)
      .Value<int32_t>(0, 10240, 10249)  // the reserved references, then the field
      .Value<int32_t>(0, 10241, 10250)
      .Value<int32_t>(7, 10242, 10251)
      .Value<uint8_t>(1, 10243, 10252)  // one-byte image lengths
      .Chars(Image(""), 10244, 10253)
      .Value<uint8_t>(1, 10245, 10254)
      .Chars(Image(""), 10246, 10255)
      .Value<uint8_t>(8, 10247, 10256)
      .Chars(Image("CUST_NO"), 10248, 10257);

  // The references are laid out as for NOT NULL but carry their own error codes. A bound that is
  // set takes a type, a null flag, a size and a value; a null bound ends after the flag 255, with
  // no size or value behind it.
  image
      .Value<uint8_t>(4, 10219, 10220)  // CHECK
      .Name("CK_PRICE", 10164, 10165, 10166, 10167)
      .Value<int32_t>(0, 10168, 10169)
      .Value<int32_t>(0, 10227, 10230)
      .Value<int32_t>(0, 10228, 10231)
      .Value<int32_t>(8, 10229, 10232)
      .Value<uint8_t>(1, 10221, 10233)
      .Chars(Image(""), 10222, 10234)
      .Value<uint8_t>(1, 10223, 10235)
      .Chars(Image(""), 10224, 10236)
      .Value<uint8_t>(6, 10225, 10237)
      .Chars(Image("PRICE"), 10226, 10238)
      .Value<uint8_t>(7, 10179, 10183)  // minimum INTEGER 0
      .Value<uint8_t>(0, 10180, 10184)
      .Value<int32_t>(4, 10181, 10185)
      .Value<int32_t>(0, 10182, 10185)
      .Value<uint8_t>(0, 10179, 10183)  // no maximum
      .Value<uint8_t>(255, 10180, 10184);

  // The same lengths as above, 1 for "" and 7 for "IDX_PK", take four bytes each here. The column
  // count follows the references, and the 8 in the column is "CUST_NO" plus its length byte.
  image
      .Value<uint8_t>(0, 10219, 10220)  // PRIMARY KEY
      .Name("PK_CUST", 10164, 10165, 10166, 10167)
      .Value<int32_t>(12, 10168, 10169)
      .Value<int32_t>(0, 30313, 30303)
      .Value<int32_t>(0, 30314, 30304)
      .Value<int32_t>(3, 30318, 30317)
      .Value<int32_t>(1, 30315, 30305)  // four-byte image lengths
      .Chars(Image(""), 30316, 30306)
      .Value<int32_t>(1, 30317, 30307)
      .Chars(Image(""), 30318, 30308)
      .Value<int32_t>(7, 30323, 30321)
      .Chars(Image("IDX_PK"), 30324, 30322)
      .Value<int32_t>(1, 30319, 30309)  // columns: ID, image length, image
      .Value<int32_t>(7, 30320, 30310)
      .Value<int32_t>(8, 30321, 30311)
      .Chars(Image("CUST_NO"), 30322, 30312);
  return image;
}

TEST(TRZConstraintDefsTest, StreamForm) {
  TRZConstraintDefs defs;
  DefineConstraints(defs);
  TRZConstraintDefs loaded;
  const FieldImage image = ConstraintListImage();
  ExpectStreamForm(
      image, [&](plat::TStream& s) { defs.SaveToStream(s); },
      [&](plat::TStream& s) { loaded.LoadFromStream(s); });
  // ASSERT stops the test here on a wrong count, before the positions below are used.
  ASSERT_EQ(loaded.GetCount(), 3);
  EXPECT_EQ(loaded.GetConstraintDef(0).ConstraintType(), T::kNotNull);
  EXPECT_EQ(loaded.GetConstraintDef(0).Subject().name, "CUST_NO");
  EXPECT_EQ(loaded.GetConstraintDef(0).Subject().object_id, 7);
  // A cast to a reference throws std::bad_cast when the object is of another class, so this line
  // also checks which class the load created.
  auto& check = dynamic_cast<TRZConstraintDefCheck&>(loaded.GetConstraintDef(1));
  EXPECT_EQ(check.MinValue().GetAsInteger(), 0);
  EXPECT_TRUE(check.MaxValue().IsNull());
  auto& primary = dynamic_cast<TRZConstraintDefPrimary&>(loaded.GetConstraintDef(2));
  EXPECT_EQ(primary.ConstraintType(), T::kPrimaryKey);
  EXPECT_EQ(primary.Subject().name, "IDX_PK");
  ASSERT_EQ(primary.Columns().size(), 1u);
  EXPECT_EQ(primary.Columns()[0].name, "CUST_NO");
  EXPECT_EQ(primary.GetRef(0).name, "");
}

TEST(TRZConstraintDefsTest, UnknownTypesAndImpossibleLengths) {
  FieldImage unknown;
  // A count of 1, then type byte 1, which is none of the bytes 3, 4 and 0 in the image above. The
  // error codes are 0 because only the bytes are used.
  unknown.Value<int32_t>(1, 0, 0).Value<uint8_t>(1, 0, 0);
  TRZConstraintDefs defs;
  TRZMemoryStream stream;
  LoadBytes(stream, unknown.Bytes(), unknown.Bytes().size());
  const ERZException error = CaughtERZ([&] { defs.LoadFromStream(stream); });
  EXPECT_EQ(error.NativeError(), 30316);
  EXPECT_EQ(error.Message(), "Unknown Constraint Type: '1' - Native error: 30316");

  // A four-byte image length beyond any name is refused before reading.
  for (int32_t length : {-1, 257, 0x7FFFFFFF}) {
    FieldImage bad;
    bad.Value<int32_t>(1, 0, 0).Value<uint8_t>(2, 0, 0).Name("UQ", 0, 0, 0, 0);
    bad.Value<int32_t>(0, 0, 0).Value<int32_t>(0, 0, 0).Value<int32_t>(0, 0, 0);
    bad.Value<int32_t>(length, 0, 0).Chars(std::string(300, 'x'), 0, 0);
    TRZMemoryStream bad_stream;
    LoadBytes(bad_stream, bad.Bytes(), bad.Bytes().size());
    EXPECT_EQ(NativeErrorOf([&] { defs.LoadFromStream(bad_stream); }), 30306) << length;
  }
}

TEST(TRZConstraintDefTest, ReferenceNamesFitTheirLengthField) {
  // The image adds a length byte, so 254 characters make 255, the largest value a one-byte length
  // field holds; 255 characters would need 256.
  const std::string longest_short(254, 'N');
  const std::string too_long(255, 'N');
  TRZConstraintDefs defs;
  TRZConstraintDefNotNull& not_null = defs.AddNotNull();
  not_null.SetSubject(longest_short, 1);
  // The name is refused when it is set, not at the save, yet the code is the one for writing the
  // length of the subject's image.
  const ERZException error = CaughtERZ([&] { not_null.SetSubject(too_long, 1); });
  EXPECT_EQ(error.NativeError(), 10247);
  EXPECT_EQ(error.Message(), "Name '" + too_long +
                                 "' is too long for the constraint: at most 254 characters"
                                 " - Native error: 10247");
  // A refused name leaves the previous subject in place.
  EXPECT_EQ(not_null.Subject().name, longest_short);
  // 10221 is the write code for the CHECK's first image length. The CHECK stays in the list
  // although SetRef raises, so the UNIQUE added next is at position 2.
  EXPECT_EQ(NativeErrorOf([&] { defs.AddCheck().SetRef(0, too_long, 0); }), 10221);
  // Four-byte lengths hold any name the base part can.
  defs.AddUnique().SetSubject(too_long, 2);
  // This name is longer than a length byte can state, and it comes back below as its first 255
  // characters.
  defs.GetConstraintDef(2).SetRef(1, std::string(300, 'R'), 0);

  TRZMemoryStream stream;
  defs.SaveToStream(stream);
  stream.SetPosition(0);
  TRZConstraintDefs loaded;
  loaded.LoadFromStream(stream);
  // The load has to consume exactly what the save produced; a leftover byte would shift whatever
  // follows in a longer stream.
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(loaded.GetConstraintDef(0).Subject().name, longest_short);
  EXPECT_EQ(loaded.GetConstraintDef(2).Subject().name, too_long);
  EXPECT_EQ(loaded.GetConstraintDef(2).GetRef(1).name, std::string(255, 'R'));
}

TEST(TRZConstraintDefsTest, AssignCopiesEachKind) {
  TRZConstraintDefs defs;
  DefineConstraints(defs);
  defs.AddUnique().Columns().push_back({"CODE", 9});
  TRZConstraintDefs copy;
  copy.Assign(defs);
  auto& check = dynamic_cast<TRZConstraintDefCheck&>(defs.GetConstraintDef(1));
  // The source is changed after the copy, so the 0 expected below shows that the copy has a bound
  // of its own.
  check.MinValue().SetAsInteger(100);
  ASSERT_EQ(copy.GetCount(), 4);
  EXPECT_EQ(dynamic_cast<TRZConstraintDefNotNull&>(copy.GetConstraintDef(0)).Subject().name,
            "CUST_NO");
  auto& check_copy = dynamic_cast<TRZConstraintDefCheck&>(copy.GetConstraintDef(1));
  EXPECT_EQ(check_copy.MinValue().GetAsInteger(), 0);
  auto& primary = dynamic_cast<TRZConstraintDefPrimary&>(copy.GetConstraintDef(2));
  EXPECT_EQ(primary.ObjectId(), 12);
  EXPECT_EQ(primary.Columns()[0].object_id, 7);
  auto& unique = dynamic_cast<TRZConstraintDefUnique&>(copy.GetConstraintDef(3));
  EXPECT_EQ(unique.ConstraintType(), T::kUnique);
  EXPECT_EQ(unique.ObjectId(), -1);
  EXPECT_EQ(unique.Columns()[0].name, "CODE");

  TRZFieldDefs fields;
  fields.AddFieldDef();
  // The field list holds an item, and it is refused as a source because it is another kind of
  // list.
  EXPECT_EQ(NativeErrorOf([&] { copy.Assign(fields); }), 30035);
  // A constraint list has no single class to create, so the general method raises, and callers use
  // AddNotNull, AddCheck, AddPrimary or AddUnique.
  const ERZException error = CaughtERZ([&] { copy.InternalAddCreated(); });
  EXPECT_EQ(error.Message(),
            "The method 'InternalAddCreated' not overrided in class 'TRZConstraintDefs' - Native "
            "error: 30339");
}

}  // namespace
}  // namespace rz
