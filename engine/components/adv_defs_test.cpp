/*
 * Checks the lists of column and index descriptions: lookup and deletion by name, the defaults of
 * a new entry, and copying one list into another. The lists are filled through their own add
 * methods, and the names are then collected in order, so that one comparison covers the count, the
 * order and which entries survived.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/components/adv_field_defs.h"
#include "engine/components/adv_index_defs.h"

namespace rz {
namespace {

std::vector<std::string> Names(const TRZAdvFieldDefs& defs) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < defs.GetCount(); ++i) names.push_back(defs.GetItem(i).name);
  return names;
}

std::vector<std::string> Names(const TRZAdvIndexDefs& defs) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < defs.GetCount(); ++i) names.push_back(defs.GetItem(i).name);
  return names;
}

TEST(AdvFieldDefs, FindsAndDeletesByNameWithoutRegardToCase) {
  TRZAdvFieldDefs defs;
  defs.AddFieldDef().name = "NAME";
  defs.AddFieldDef().name = "city";
  // Comparing addresses shows that the lookup returns the list's own entry and not a copy.
  EXPECT_EQ(defs.FindFieldDef("name"), &defs.GetItem(0));
  EXPECT_EQ(defs.FindFieldDef("CITY"), &defs.GetItem(1));
  EXPECT_EQ(defs.FindFieldDef("zip"), nullptr);

  const ERZException absent = CaughtERZ([&] { defs.DeleteFieldDef("zip"); });
  EXPECT_EQ(absent.NativeError(), 30349);
  EXPECT_NE(absent.Message().find("Field 'zip' not found"), std::string::npos);
  // The failed deletion must leave both entries in place.
  EXPECT_EQ(Names(defs), (std::vector<std::string>{"NAME", "city"}));

  defs.DeleteFieldDef("Name");
  EXPECT_EQ(Names(defs), (std::vector<std::string>{"city"}));
}

TEST(AdvFieldDefs, NewDefinitionHasTheDefaults) {
  TRZAdvFieldDefs defs;
  const TRZAdvFieldDef& def = defs.AddFieldDef();
  EXPECT_EQ(def.object_id, -1);
  EXPECT_TRUE(def.default_value.IsNull());
  EXPECT_TRUE(def.min_value.IsNull());
  EXPECT_TRUE(def.max_value.IsNull());
  EXPECT_EQ(def.autoinc.increment, 1);
  EXPECT_EQ(def.autoinc.max_value, INT64_MAX);
  EXPECT_EQ(def.blob.block_size, 102400);
}

TEST(AdvFieldDefs, AssignCopiesValuesIndependently) {
  TRZAdvFieldDefs source;
  for (const char* name : {"A", "B"}) {
    TRZAdvFieldDef& def = source.AddFieldDef();
    def.name = name;
    def.default_value.SetAsInteger(7);
    def.max_value.SetAsInteger(9);
    def.autoinc.increment = 5;
  }
  TRZAdvFieldDefs copy;
  // An entry already in the target must vanish, since Assign replaces and does not append.
  copy.AddFieldDef().name = "OLD";
  copy.Assign(source);
  ASSERT_EQ(Names(copy), (std::vector<std::string>{"A", "B"}));

  // Changing the copy's values must not reach the source, which would happen if the two shared
  // their bytes.
  copy.GetItem(0).default_value.SetAsInteger(1);
  copy.GetItem(1).max_value.SetAsInteger(2);
  EXPECT_EQ(source.GetItem(0).default_value.GetAsInteger(), 7);
  EXPECT_EQ(source.GetItem(1).max_value.GetAsInteger(), 9);
  EXPECT_EQ(copy.GetItem(1).default_value.GetAsInteger(), 7);
  EXPECT_EQ(copy.GetItem(1).autoinc.increment, 5);

  // Assigning a list to itself must not clear it before it is read.
  copy.Assign(copy);
  EXPECT_EQ(copy.GetCount(), 2);
}

TEST(AdvIndexDefs, AssignWithSkipDropsTheSessionsOwnIndexes) {
  TRZAdvIndexDefs source;
  source.AddIndexDef("PK", "ID", "", "", "", false, 0);
  // Dropped for its name alone, since its temporary flag is false; SORT below is the opposite
  // case, dropped for its flag alone.
  source.AddIndexDef("Temporary_Index_12", "NAME", "", "", "", false, 0);
  source.AddIndexDef("BY_CITY", "CITY", "CITY", "", "10", false, 0);
  source.AddIndexDef("SORT", "ZIP", "", "", "", true, 0);
  source.AddIndexDef("BY_NAME", "NAME", "", "NAME", "", false, 0);

  TRZAdvIndexDefs copy;
  copy.Assign(source, true);
  EXPECT_EQ(Names(copy), (std::vector<std::string>{"PK", "BY_CITY", "BY_NAME"}));
  EXPECT_EQ(copy.GetItem(1).desc_fields, "CITY");
  EXPECT_EQ(copy.GetItem(1).key_prefix_lengths, "10");

  // Without the skip all five come over, and the three entries from the previous call are
  // replaced, not added to.
  copy.Assign(source, false);
  EXPECT_EQ(copy.GetCount(), 5);

  // Filtering a list into itself keeps what it does not drop.
  copy.Assign(copy, true);
  EXPECT_EQ(Names(copy), (std::vector<std::string>{"PK", "BY_CITY", "BY_NAME"}));
}

}  // namespace
}  // namespace rz
