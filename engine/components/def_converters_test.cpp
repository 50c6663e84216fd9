/*
 * Checks the converters that carry field and index definitions between the framework's form, the
 * advanced form and the engine's form. On the way in, required flags, value bounds and unique
 * indexes become separate constraint objects; on the way back, constraints are matched to fields
 * and folded into flags and bounds again. The early tests pin single conversions and their error
 * codes, and the round trip chains them in the order that creating and reopening a table needs.
 * Two helpers support this: one flattens an index into comparable text, the other hands out the
 * object IDs that the way back relies on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/test_helpers.h"
#include "engine/components/field_def_converters.h"
#include "engine/components/index_def_converters.h"

namespace rz {
namespace {

using plat::TFieldType;

// "name:asc|desc:cs|ci:prefix" per column, joined by ";".
std::string Columns(const TRZIndexDef& index) {
  // Flattening the whole index into one string lets a single comparison cover column order,
  // direction, case handling and prefix length, and a failure prints both sides in full. A
  // descending, case-sensitive column b with prefix 20 reads "b:desc:cs:20".
  std::string text;
  for (int32_t i = 0; i < index.GetColumnCount(); ++i) {
    const TRZIndexColumn& c = index.GetColumn(i);
    if (i > 0) text += ";";
    text += c.field_name + (c.descending ? ":desc" : ":asc") +
            (c.case_insensitive ? ":ci:" : ":cs:") + std::to_string(c.max_length);
  }
  return text;
}

// The fields are integers, so the prefix length of 20 expected for columns without a given length
// does not come from a field size.
plat::TFieldDefs FieldsABC() {
  plat::TFieldDefs defs;
  for (const char* name : {"a", "b", "c"}) defs.Add(name, TFieldType::ftInteger);
  return defs;
}

// Each case varies one input of the index definition. A column is descending or case-insensitive
// when its own list names it, or when the matching option is set while that list is empty, in
// which case the option covers every column.
TEST(FillIndexDef, BuildsColumnsFromTheListsAndOptions) {
  struct Case {
    const char* fields;
    const char* desc;
    const char* case_ins;
    const char* prefixes;
    plat::TIndexOptions options;
    const char* columns;
  };
  // Prefix lengths are matched by position: "10;;30" leaves the middle entry empty, so b falls
  // back to 20, and "5" covers a alone. Names match without regard to case, as "B" marks b; the
  // column keeps the spelling of the field list, so "A" stays "A" although the field is defined as
  // "a".
  const Case cases[] = {
      {"a;b", "b", "", "", 0, "a:asc:cs:20;b:desc:cs:20"},
      {"a;b", "", "", "", plat::ixDescending, "a:desc:cs:20;b:desc:cs:20"},
      {"a, b", "", "", "", 0, "a:asc:cs:20;b:asc:cs:20"},
      {"a;b", "", "B", "", 0, "a:asc:cs:20;b:asc:ci:20"},
      {"a;b", "", "", "", plat::ixCaseInsensitive, "a:asc:ci:20;b:asc:ci:20"},
      {"a;b;c", "", "", "10;;30", 0, "a:asc:cs:10;b:asc:cs:20;c:asc:cs:30"},
      {"a;b;c", "", "", "5", 0, "a:asc:cs:5;b:asc:cs:20;c:asc:cs:20"},
      {"A", "a", "", "", 0, "A:desc:cs:20"},
  };
  const plat::TFieldDefs fields = FieldsABC();
  for (const Case& c : cases) {
    TRZIndexDef index;
    // The argument order is prefixes, case-insensitive, descending, the reverse of the order in
    // Case. All three are plain strings, so a swap would compile and show up only as wrong
    // columns.
    FillIndexDef(index, "IX", c.fields, fields, c.prefixes, c.case_ins, c.desc, false, c.options);
    EXPECT_EQ(Columns(index), c.columns) << c.fields << " desc=" << c.desc;
  }
}

TEST(FillIndexDef, RefusesMissingNameFieldsAndUnknownFields) {
  const plat::TFieldDefs fields = FieldsABC();
  TRZIndexDef index;
  EXPECT_EQ(NativeErrorOf([&] { FillIndexDef(index, "", "a", fields, "", "", "", false, 0); }),
            20048);
  EXPECT_EQ(NativeErrorOf([&] { FillIndexDef(index, "IX", "", fields, "", "", "", false, 0); }),
            20049);
  // The exception itself is caught here, not just its code, because the message must name the
  // missing field. In "a;zz" the first name resolves, so the error has to point at zz.
  const ERZException unknown =
      CaughtERZ([&] { FillIndexDef(index, "IX", "a;zz", fields, "", "", "", false, 0); });
  EXPECT_EQ(unknown.NativeError(), 20050);
  EXPECT_NE(unknown.Message().find("Cannot find index field 'zz'"), std::string::npos);
}

TEST(IndexDefToConstraintDef, PrimaryAndUniqueIndexesMakeNamedConstraints) {
  plat::TFieldDefs fields;
  for (const char* name : {"NAME", "CITY", "a", "b"}) fields.Add(name, TFieldType::ftString, 10);
  TRZConstraintDefs constraints;

  // An index that is neither primary nor unique restricts nothing: the converter returns null and
  // leaves the collection as it was.
  TRZIndexDef plain;
  FillIndexDef(plain, "PLAIN", "NAME", fields, "", "", "", false, 0);
  EXPECT_EQ(IndexDefToConstraintDef(plain, constraints), nullptr);
  EXPECT_EQ(constraints.GetCount(), 0);

  TRZIndexDef unique;
  FillIndexDef(unique, "IX", "NAME;CITY", fields, "", "", "", false, plat::ixUnique);
  // The ID has to be set before the conversion, which copies it into the constraint's subject next
  // to the index name.
  unique.SetObjectId(17);
  TRZConstraintDef* made = IndexDefToConstraintDef(unique, constraints);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->ConstraintType(), TRZConstraintType::kUnique);
  EXPECT_EQ(made->Name(), "C_Unique$NAME$CITY");
  EXPECT_EQ(made->Subject().name, "IX");
  EXPECT_EQ(made->Subject().object_id, 17);
  const auto& columns = static_cast<TRZConstraintDefUnique*>(made)->Columns();
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[1].name, "CITY");
  // The constraint's columns carry names only at this point; their object ID is still 0.
  EXPECT_EQ(columns[1].object_id, 0);

  TRZIndexDef primary;
  // With both options set, primary wins: one primary key constraint results, not a second unique
  // one. The total of 2 below is this one plus the unique constraint made from IX.
  FillIndexDef(primary, "PK", "a;b", fields, "", "", "", false, plat::ixPrimary | plat::ixUnique);
  made = IndexDefToConstraintDef(primary, constraints);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->ConstraintType(), TRZConstraintType::kPrimaryKey);
  EXPECT_EQ(made->Name(), "C_PK$a$b");
  EXPECT_EQ(constraints.GetCount(), 2);
}

TEST(AdvFieldDefsToEngineDefs, ColumnConstraintsUnlessAskedNotTo) {
  TRZAdvFieldDefs adv;
  TRZAdvFieldDef& qty = adv.AddFieldDef();
  qty.name = "QTY";
  qty.data_type = AdvancedFieldType::kInteger;
  qty.required = true;
  qty.default_value.SetAsInteger(1);
  qty.min_value.SetAsInteger(0);
  TRZAdvFieldDef& photo = adv.AddFieldDef();
  photo.name = "PHOTO";
  photo.data_type = AdvancedFieldType::kBlob;
  // The zero block size stands for "not given" and comes out as 102400, while algorithm 2 and mode
  // 6 pass through unchanged.
  photo.blob = {2, 6, 0};

  TRZFieldDefs fields;
  TRZIndexDefs no_indexes;
  TRZConstraintDefs constraints;
  AdvFieldDefsToEngineDefs(adv, fields, no_indexes, false, constraints);
  ASSERT_EQ(fields.GetCount(), 2);
  EXPECT_EQ(fields.GetFieldDef(0).DefaultValue().GetAsInteger(), 1);
  EXPECT_EQ(fields.GetFieldDef(1).Blob().compression_algorithm, 2);
  EXPECT_EQ(fields.GetFieldDef(1).Blob().compression_mode, 6);
  EXPECT_EQ(fields.GetFieldDef(1).Blob().block_size, 102400);
  // Both constraints stem from QTY: required gives the not-null one, and the minimum of 0 gives a
  // check whose maximum stays null. PHOTO sets neither and adds none.
  ASSERT_EQ(constraints.GetCount(), 2);
  EXPECT_EQ(constraints.GetConstraintDef(0).ConstraintType(), TRZConstraintType::kNotNull);
  EXPECT_EQ(constraints.GetConstraintDef(0).Subject().name, "QTY");
  const auto& check = static_cast<const TRZConstraintDefCheck&>(constraints.GetConstraintDef(1));
  EXPECT_EQ(check.Subject().name, "QTY");
  EXPECT_EQ(check.MinValue().GetAsInteger(), 0);
  EXPECT_TRUE(check.MaxValue().IsNull());

  // The same output objects are passed again on purpose. Still 2 fields, and no constraints left,
  // shows that the converter replaces earlier contents instead of appending to them.
  AdvFieldDefsToEngineDefs(adv, fields, no_indexes, true, constraints);
  EXPECT_EQ(fields.GetCount(), 2);
  EXPECT_EQ(constraints.GetCount(), 0);
}

TEST(EngineDefsToFieldDefs, SizesOnlyForTextAndNoRequiredAutoinc) {
  TRZFieldDefs fields;
  // The GUID column is given a size of 38 so that the expected 0 proves the size is dropped for
  // it, not merely absent.
  const std::pair<AdvancedFieldType, int32_t> columns[] = {{AdvancedFieldType::kChar, 10},
                                                           {AdvancedFieldType::kInteger, 0},
                                                           {AdvancedFieldType::kGuid, 38},
                                                           {AdvancedFieldType::kAutoinc, 0}};
  int32_t id = 1;
  for (const auto& [type, size] : columns) {
    TRZFieldDef& def = fields.AddFieldDef();
    def.SetName("F" + std::to_string(id));
    // The increment comes after the name is built, so F1 has ID 1 and F4 has ID 4, which the
    // constraint subjects below refer to.
    def.SetObjectId(id++);
    def.SetDataType(type, size);
  }
  TRZConstraintDefs constraints;
  constraints.AddNotNull().SetSubject("F1", 1);
  constraints.AddNotNull().SetSubject("F4", 4);
  // No field has ID 99. This conversion passes over such a constraint, whereas the one to advanced
  // definitions raises an error for it.
  constraints.AddNotNull().SetSubject("GONE", 99);

  plat::TFieldDefs out;
  EngineDefsToFieldDefs(fields, constraints, out);
  ASSERT_EQ(out.Count(), 4);
  EXPECT_EQ(out[0].DataType, TFieldType::ftFixedChar);
  EXPECT_EQ(out[0].Size, 10);
  EXPECT_TRUE(out[0].Required);
  EXPECT_EQ(out[1].Size, 0);
  EXPECT_EQ(out[2].DataType, TFieldType::ftGuid);
  EXPECT_EQ(out[2].Size, 0);
  EXPECT_EQ(out[3].DataType, TFieldType::ftAutoInc);
  // F4 does have a not-null constraint, yet an autoinc field is not reported as required.
  EXPECT_FALSE(out[3].Required);
}

// A table's fields with the object IDs and positions the table layer gives.
void NumberFields(TRZFieldDefs& fields, TRZConstraintDefs& constraints) {
  for (int32_t i = 0; i < fields.GetCount(); ++i) {
    fields.GetFieldDef(i).SetObjectId(100 + i);
    fields.GetFieldDef(i).SetFieldNo(i);
  }
  for (int32_t i = 0; i < constraints.GetCount(); ++i) {
    TRZConstraintDef& constraint = constraints.GetConstraintDef(i);
    // Subjects are looked up by name because freshly converted constraints do not have the new IDs
    // yet. A constraint made from an index names the index, so normally no field is found and its
    // subject stays as it is.
    const TRZFieldDef* field = fields.FindFieldDef(constraint.Subject().name);
    if (field != nullptr) constraint.SetSubject(field->Name(), field->ObjectId());
  }
}

TEST(EngineDefsToAdvFieldDefs, ViewFieldsGetTheirConstraintsByTablePosition) {
  TRZAdvFieldDefs adv;
  for (const char* name : {"ID", "NAME", "CITY"}) {
    TRZAdvFieldDef& def = adv.AddFieldDef();
    def.name = name;
    def.data_type = AdvancedFieldType::kString;
    def.size = 20;
  }
  adv.GetItem(1).required = true;
  adv.GetItem(2).max_value.SetAsString("ZZZ");
  // A BLOB setting on a string column does not survive: the value read back at the end is 0.
  adv.GetItem(2).blob.compression_algorithm = 7;
  TRZFieldDefs table;
  TRZIndexDefs no_indexes;
  TRZConstraintDefs constraints;
  AdvFieldDefsToEngineDefs(adv, table, no_indexes, false, constraints);
  NumberFields(table, constraints);

  // A view of CITY and NAME, in that order.
  TRZFieldDefs view;
  for (int32_t position : {2, 1}) {
    TRZFieldDef& def = view.AddFieldDef();
    def.Assign(table.GetFieldDef(position));
    // The field number is the position in the table, not in the view: CITY is first in the view
    // but keeps 2. That link leads to the right constraints when the view's order differs from the
    // table's.
    def.SetFieldNo(position);
  }
  TRZAdvFieldDefs out;
  EngineDefsToAdvFieldDefs(view, table, constraints, out);
  ASSERT_EQ(out.GetCount(), 2);
  EXPECT_EQ(out.GetItem(0).name, "CITY");
  EXPECT_EQ(out.GetItem(0).object_id, 102);
  EXPECT_FALSE(out.GetItem(0).required);
  EXPECT_EQ(out.GetItem(0).max_value.GetAsString(), "ZZZ");
  EXPECT_EQ(out.GetItem(0).blob.compression_algorithm, 0);
  EXPECT_TRUE(out.GetItem(1).required);
  EXPECT_TRUE(out.GetItem(1).max_value.IsNull());

  // The table's IDs run from 100 to 102, so 55 matches no field. A not-null and a check constraint
  // report this with different codes, hence the clearing in between to test each alone.
  TRZConstraintDefs dangling;
  dangling.AddNotNull().SetSubject("X", 55);
  EXPECT_EQ(NativeErrorOf([&] { EngineDefsToAdvFieldDefs(view, table, dangling, out); }), 30032);
  dangling.Clear();
  dangling.AddCheck().SetSubject("X", 55);
  EXPECT_EQ(NativeErrorOf([&] { EngineDefsToAdvFieldDefs(view, table, dangling, out); }), 30031);
}

// Creating a table turns framework definitions into engine ones; opening it
// turns them back. What the framework can say survives the trip.
TEST(DefinitionConverters, RoundTripThroughAdvancedAndEngineDefinitions) {
  plat::TFieldDefs fields;
  fields.Add("ID", TFieldType::ftInteger, 0, true);
  fields.Add("NAME", TFieldType::ftString, 30, true);
  fields.Add("CITY", TFieldType::ftString, 20);
  fields.Add("NOTE", TFieldType::ftMemo);
  plat::TIndexDefs indexes;
  indexes.Add("PK", "ID", plat::ixPrimary);
  plat::TIndexDef& by_name = indexes.Add("IX", "NAME;CITY", plat::ixUnique);
  by_name.DescFields = "CITY";
  by_name.CaseInsFields = "NAME";
  indexes.Add("BY_CITY", "CITY", 0);

  TRZAdvFieldDefs adv_fields;
  TRZAdvIndexDefs adv_indexes;
  FieldDefsToAdvFieldDefs(fields, adv_fields);
  IndexDefsToAdvIndexDefs(indexes, adv_indexes);
  TRZIndexDefs engine_indexes;
  TRZFieldDefs engine_fields;
  TRZConstraintDefs constraints;
  // Indexes go first, because the next call reads the engine indexes to derive the primary key and
  // unique constraints.
  AdvIndexDefsToEngineIndexDefs(adv_indexes, engine_indexes, fields);
  AdvFieldDefsToEngineDefs(adv_fields, engine_fields, engine_indexes, false, constraints);

  std::vector<std::string> names;
  for (int32_t i = 0; i < constraints.GetCount(); ++i) {
    names.push_back(constraints.GetConstraintDef(i).Name() + "@" +
                    constraints.GetConstraintDef(i).Subject().name);
  }
  // Column constraints come first and have no name of their own; those from indexes follow, named
  // after their columns. BY_CITY is not unique and adds nothing.
  EXPECT_EQ(names,
            (std::vector<std::string>{"@ID", "@NAME", "C_PK$ID@PK", "C_Unique$NAME$CITY@IX"}));
  EXPECT_EQ(Columns(engine_indexes.GetIndexDef(1)), "NAME:asc:ci:20;CITY:desc:cs:20");

  // The conversions back tie constraints to fields by object ID, so IDs must be in place before
  // them.
  NumberFields(engine_fields, constraints);
  plat::TFieldDefs fields_back;
  EngineDefsToFieldDefs(engine_fields, constraints, fields_back);
  TRZAdvFieldDefs adv_back;
  EngineDefsToAdvFieldDefs(engine_fields, engine_fields, constraints, adv_back);
  ASSERT_EQ(fields_back.Count(), fields.Count());
  ASSERT_EQ(adv_back.GetCount(), fields.Count());
  for (int32_t i = 0; i < fields.Count(); ++i) {
    EXPECT_EQ(fields_back[i].Name, fields[i].Name);
    EXPECT_EQ(fields_back[i].DataType, fields[i].DataType);
    EXPECT_EQ(fields_back[i].Size, fields[i].Size);
    EXPECT_EQ(fields_back[i].Required, fields[i].Required) << fields[i].Name;
    EXPECT_EQ(adv_back.GetItem(i).required, fields[i].Required) << fields[i].Name;
  }

  TRZAdvIndexDefs adv_indexes_back;
  EngineIndexDefsToAdvIndexDefs(engine_indexes, adv_indexes_back);
  // The original index gave no prefix lengths, so the defaults filled in on the way to the engine
  // are now spelled out.
  EXPECT_EQ(adv_indexes_back.GetItem(1).key_prefix_lengths, "20;20");
  plat::TIndexDefs indexes_back;
  AdvIndexDefsToIndexDefs(adv_indexes_back, indexes_back);
  ASSERT_EQ(indexes_back.Count(), indexes.Count());
  for (int32_t i = 0; i < indexes.Count(); ++i) {
    EXPECT_EQ(indexes_back[i].Name, indexes[i].Name);
    EXPECT_EQ(indexes_back[i].Fields, indexes[i].Fields);
    EXPECT_EQ(indexes_back[i].DescFields, indexes[i].DescFields);
    EXPECT_EQ(indexes_back[i].CaseInsFields, indexes[i].CaseInsFields);
    // IX has one descending and one case-insensitive column out of two. Its options must come back
    // as ixUnique alone, with the per-column settings held in the lists.
    EXPECT_EQ(indexes_back[i].Options, indexes[i].Options);
  }
}

TEST(FieldDefsToEngineFieldDefs, RefusesTypesWithoutARow) {
  plat::TFieldDefs fields;
  fields.Add("N", TFieldType::ftString, 8);
  TRZFieldDefs engine;
  FieldDefsToEngineFieldDefs(fields, engine);
  EXPECT_EQ(engine.GetFieldDef(0).AdvancedType(), AdvancedFieldType::kString);
  EXPECT_EQ(engine.GetFieldDef(0).Size(), 8);
  // N still converts, so the error comes from the variant field, a type with no engine
  // counterpart.
  fields.Add("V", TFieldType::ftVariant);
  EXPECT_EQ(NativeErrorOf([&] { FieldDefsToEngineFieldDefs(fields, engine); }), 30289);
}

}  // namespace
}  // namespace rz
