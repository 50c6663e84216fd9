/*
 * Checks the stored form of index definitions, their column lists and copying, and the search for
 * an index that gives a requested order. IndexImage and ColumnImage describe the expected fields
 * one by one, so the stream test does not take its expectation from SaveToStream itself. The
 * search tests share a fixture of two fields and four indexes, and the object IDs 10 to 13 tell
 * which index was found. The search takes the first index that fits, so the order in which the
 * fixture adds them is part of what the tests expect.
 */
#include "engine/schema/index_def.h"

#include <gtest/gtest.h>

#include "engine/schema/field_def.h"
#include "engine/schema/stream_form_test_support.h"
#include "engine/base/test_helpers.h"

namespace rz {
namespace {

using Texts = std::vector<std::string>;

TRZIndexDef& AddIndex(TRZIndexDefs& defs, const char* name, int32_t id, const Texts& fields,
                      const Texts& directions, const Texts& case_options) {
  // The list holds its items through unique_ptr, so this reference stays good while more indexes
  // are added.
  TRZIndexDef& index = defs.AddIndexDef();
  index.SetName(name);
  index.SetObjectId(id);
  index.SetColumns(fields, directions, case_options);
  return index;
}

FieldImage& IndexImage(FieldImage& image, std::string_view name, int32_t id, bool unique,
                       int32_t root_page, int32_t column_count) {
  // The order is that of the stream: name and object ID from the base class, then the index's own
  // fields, with the column count before the root page and the columns after both. The codes
  // beside each value are for writing and for reading; the base class passes 10168 and 10169 for
  // the object ID, for example.
  image.Name(name, 10164, 10165, 10166, 10167)
      .Value<int32_t>(id, 10168, 10169)
      .Value<uint8_t>(0, 10344, 10349)  // kind
      .Value<uint8_t>(unique, 10345, 10350)
      .Value<uint8_t>(0, 10346, 10351)  // primary
      .Value<int32_t>(column_count, 10347, 10352);
  return image.Value<int32_t>(root_page, 10348, 10353);
}

FieldImage& ColumnImage(FieldImage& image, std::string_view name, bool descending,
                        bool case_insensitive) {
  image.Name(name, 10354, 10355, 10358, 10359)
      .Value<uint8_t>(descending, 10356, 10360)
      .Value<uint8_t>(case_insensitive, 10357, 10361);
  // The length is 20 because SetColumns gives its columns kDefaultColumnMaxLength.
  return image.Value<int32_t>(20, 20169, 20168);
}

TEST(TRZIndexDefsTest, StreamFormLeavesTemporaryIndexesOut) {
  TRZIndexDefs defs;
  AddIndex(defs, "IDX_NAME", 3, {"NAME", "CUST_NO"}, {"ASC", "DESC"}, {"NO_CASE", "CASE"})
      .SetUnique(true);
  defs.GetIndexDef(0).SetRootPage(12);
  // Placed between the two lasting indexes, so that leaving it out must also close the gap:
  // IDX_CODE is third here but second once loaded.
  TRZIndexDef& temporary = AddIndex(defs, "TEMPORARY_INDEX_5", 4, {"CITY"}, {"ASC"}, {"CASE"});
  temporary.SetTemporary(true);
  temporary.SetCreatorSessionId(2);
  AddIndex(defs, "IDX_CODE", 5, {"CODE"}, {"ASC"}, {"CASE"});

  FieldImage image;
  // Two of the three indexes are counted. A count of 3 would make loading look for an item that
  // was not written.
  image.Value<int32_t>(2, 10343, 10159);
  IndexImage(image, "IDX_NAME", 3, true, 12, 2);
  ColumnImage(image, "NAME", false, true);
  ColumnImage(image, "CUST_NO", true, false);
  // IDX_CODE never had a root page set, so the default of -1 is what gets stored.
  IndexImage(image, "IDX_CODE", 5, false, -1, 1);
  ColumnImage(image, "CODE", false, false);
  TRZIndexDefs loaded;
  ExpectStreamForm(
      image, [&](plat::TStream& s) { defs.SaveToStream(s); },
      [&](plat::TStream& s) { loaded.LoadFromStream(s); });
  ASSERT_EQ(loaded.GetCount(), 2);
  const TRZIndexDef& first = loaded.GetIndexDef(0);
  EXPECT_FALSE(first.Temporary());
  EXPECT_TRUE(first.Unique());
  EXPECT_EQ(first.RootPage(), 12);
  ASSERT_EQ(first.GetColumnCount(), 2);
  EXPECT_EQ(first.GetColumn(1).field_name, "CUST_NO");
  EXPECT_TRUE(first.GetColumn(1).descending);
  EXPECT_TRUE(first.GetColumn(0).case_insensitive);
  EXPECT_EQ(first.GetColumn(0).max_length, 20);
  EXPECT_EQ(loaded.GetIndexDef(1).Name(), "IDX_CODE");
}

TEST(TRZIndexDefTest, ColumnsAndAssign) {
  TRZIndexDef index;
  EXPECT_EQ(index.ObjectId(), 0);
  EXPECT_EQ(index.RootPage(), -1);
  EXPECT_EQ(index.CreatorSessionId(), -1);
  // Each list is measured against the field names: one direction for two names gives 10278, one
  // case option for two names gives 10279.
  EXPECT_EQ(NativeErrorOf([&] { index.SetColumns({"A", "B"}, {"ASC"}, {"CASE", "CASE"}); }), 10278);
  const ERZException error = CaughtERZ([&] {
    index.SetColumns({"A", "B"}, {"ASC", "ASC"}, {"CASE"});
  });
  EXPECT_EQ(error.NativeError(), 10279);
  EXPECT_EQ(error.Message(),
            "Error - different lists length. L1 = 2, L2 = 1 - Native error: 10279");

  // The options are matched exactly: "desc" and "no_case" in lower case leave the column ascending
  // and case-sensitive.
  index.SetColumns({"A", "B", "C"}, {"DESC", "desc", ""}, {"NO_CASE", "no_case", "CASE"});
  EXPECT_TRUE(index.GetColumn(0).descending);
  EXPECT_FALSE(index.GetColumn(1).descending);
  EXPECT_TRUE(index.GetColumn(0).case_insensitive);
  EXPECT_FALSE(index.GetColumn(1).case_insensitive);
  // Shrinking to 1 drops B and C for good. Growing back to 2 appends a fresh column with no name
  // and length 0, not the 20 that SetColumns gives.
  index.SetColumnCount(1);
  index.SetColumnCount(2);
  EXPECT_EQ(index.GetColumn(1).field_name, "");
  EXPECT_EQ(index.GetColumn(1).max_length, 0);
  EXPECT_THROW(index.GetColumn(2), plat::Exception);

  // Assign keeps the temporary flag, unlike the stream form, where a loaded index is not
  // temporary.
  index.SetTemporary(true);
  index.SetChangeStamp(9);
  TRZIndexDef copy;
  copy.Assign(index);
  EXPECT_EQ(copy.GetColumnCount(), 2);
  EXPECT_EQ(copy.GetColumn(0).field_name, "A");
  EXPECT_TRUE(copy.Temporary());
  EXPECT_EQ(copy.ChangeStamp(), 9);
}

class FindIndexIdByFieldsTest : public testing::Test {
 protected:
  FindIndexIdByFieldsTest() {
    fields_.AddFieldDef().SetName("NAME");
    // 30 characters are more than the 20 bytes a key keeps, so this text is cut in its keys. The
    // test of earlier files' indexes relies on that.
    fields_.GetFieldDef(0).SetDataType(AdvancedFieldType::kString, 30);
    fields_.AddFieldDef().SetName("CUST_NO");
    fields_.GetFieldDef(1).SetDataType(AdvancedFieldType::kInteger, 0);
    AddIndex(indexes_, "BY_NAME_CI", 10, {"NAME"}, {"ASC"}, {"NO_CASE"});
    // The field name is in lower case to show that the search ignores case in names: a request for
    // "NAME" finds this index.
    AddIndex(indexes_, "BY_NAME_NO", 11, {"name", "CUST_NO"}, {"ASC", "DESC"}, {"CASE", "CASE"});
    AddIndex(indexes_, "BY_NO_DESC", 12, {"CUST_NO"}, {"DESC"}, {"CASE"});
    TRZIndexDef& temporary =
        AddIndex(indexes_, "TEMPORARY_INDEX_1", 13, {"CUST_NO"}, {"ASC"}, {"NO_CASE"});
    temporary.SetTemporary(true);
    temporary.SetCreatorSessionId(1);
    // A new definition has kind 0, which is kCutByPrefixOrder. Without this loop the indexes on
    // NAME would serve no order at all.
    for (int32_t i = 0; i < indexes_.GetCount(); ++i) {
      indexes_.GetIndexDef(i).SetIndexKind(TRZIndexDef::kCutByWholeValues);
    }
  }

  int32_t Find(const Texts& names, const Texts& directions, const Texts& case_options,
               int32_t session_id = 0) {
    return indexes_.FindIndexIdByFields(&names, &directions, &case_options, session_id, &fields_);
  }

  TRZFieldDefs fields_;
  TRZIndexDefs indexes_;
};

TEST_F(FindIndexIdByFieldsTest, LeadingColumnsServeTheOrder) {
  // A case-sensitive ascending index serves, though it has more columns.
  EXPECT_EQ(Find({"NAME"}, {"ASC"}, {"CASE"}), 11);
  // An empty case option accepts either kind of column, so index 10 is found before 11, and an
  // empty direction is met by an ascending column.
  EXPECT_EQ(Find({"Name"}, {""}, {""}), 10);
  EXPECT_EQ(Find({"NAME"}, {"DESC"}, {""}), -1);
  EXPECT_EQ(Find({"NAME", "CUST_NO"}, {"ASC", "DESC"}, {"", ""}), 11);
  // Index 11 matches on NAME but has CUST_NO descending, and one column in the wrong direction
  // rules out the whole index.
  EXPECT_EQ(Find({"NAME", "CUST_NO"}, {"ASC", "ASC"}, {"", ""}), -1);
  // "CASE" only matters for text; "NO_CASE" wants a case-insensitive column
  // whatever the type, which only the other session's temporary index has.
  EXPECT_EQ(Find({"CUST_NO"}, {"DESC"}, {"CASE"}), 12);
  // Index 12 is descending and index 13 belongs to session 1, so session 0 finds nothing.
  EXPECT_EQ(Find({"CUST_NO"}, {"ASC"}, {"NO_CASE"}), -1);
  EXPECT_EQ(Find({"CUST_NO"}, {"ASC"}, {"NO_CASE"}, 1), 13);
}

// An earlier file's index orders a text it keeps cut (NAME holds 30
// characters, the keys 20) otherwise than comparisons do: it serves no
// order of that column, while its whole columns still serve.
TEST_F(FindIndexIdByFieldsTest, AnEarlierFilesIndexServesNoOrderOfACutText) {
  // Positions 1 and 2 hold the indexes with IDs 11 and 12. Index 10 keeps its kind but is
  // case-insensitive, so it cannot step in for the "CASE" request below.
  indexes_.GetIndexDef(1).SetIndexKind(TRZIndexDef::kCutByPrefixOrder);
  indexes_.GetIndexDef(2).SetIndexKind(TRZIndexDef::kCutByPrefixOrder);
  EXPECT_EQ(Find({"NAME"}, {"ASC"}, {"CASE"}), -1);
  EXPECT_EQ(Find({"CUST_NO"}, {"DESC"}, {"CASE"}), 12);
  // 31 bytes hold the 30 characters and a terminator, so the key no longer cuts the text and the
  // old kind does no harm.
  indexes_.GetIndexDef(1).GetColumn(0).max_length = 31;
  EXPECT_EQ(Find({"NAME"}, {"ASC"}, {"CASE"}), 11);
}

TEST_F(FindIndexIdByFieldsTest, FieldsMissingFromTheDefinitions) {
  // Taken as not text: "CASE" imposes nothing on them.
  AddIndex(indexes_, "BY_GONE", 14, {"GONE"}, {"ASC"}, {"NO_CASE"});
  EXPECT_EQ(Find({"GONE"}, {"ASC"}, {"CASE"}), 14);
  const Texts names = {"GONE"}, directions = {"ASC"}, case_options = {"NO_CASE"};
  // Without field definitions the search still works from the index columns alone.
  EXPECT_EQ(indexes_.FindIndexIdByFields(&names, &directions, &case_options, 0, nullptr), 14);
  EXPECT_EQ(Find({"OTHER"}, {"ASC"}, {"CASE"}), -1);
}

TEST_F(FindIndexIdByFieldsTest, MissingOrUnevenLists) {
  const Texts one = {"NAME"}, two = {"ASC", "ASC"};
  // What the other lists contain does not matter here, since the missing list raises before they
  // are matched.
  EXPECT_EQ(NativeErrorOf([&] { indexes_.FindIndexIdByFields(nullptr, &one, &one, 0, &fields_); }),
            10389);
  EXPECT_EQ(NativeErrorOf([&] { indexes_.FindIndexIdByFields(&one, nullptr, &one, 0, &fields_); }),
            10390);
  const ERZException error =
      CaughtERZ([&] { indexes_.FindIndexIdByFields(&one, &one, nullptr, 0, &fields_); });
  EXPECT_EQ(error.Message(), "Nil pointer occured - Native error: 10391");
  EXPECT_EQ(NativeErrorOf([&] { Find(one, two, one); }), 10276);
  EXPECT_EQ(NativeErrorOf([&] { Find(one, one, two); }), 10277);
}

}  // namespace
}  // namespace rz
