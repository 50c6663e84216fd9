/*
 * Copies index definitions from one form to another, where per-column settings are either
 * separated text lists or flags on column objects. Towards the schema objects, each definition
 * passes through AdvIndexDefToIndexDef to FillIndexDef, which splits the lists and checks every
 * field against the table's field definitions. On the way back the columns are gathered into lists
 * that JoinFieldNames turns into text. The framework's definitions keep their lists as text too,
 * so those two converters hand the strings over unsplit and unchecked.
 */
#include "engine/components/index_def_converters.h"

#include <algorithm>

#include "engine/base/rz_exception.h"
#include "engine/components/field_def_converters.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/trim.h"
#include "platform/text/collation.h"

namespace rz {
namespace {

// FillIndexDef cuts a longer index name to this many bytes instead of refusing it.
constexpr size_t kMaxNameLength = 255;

std::vector<std::string> FieldList(std::string_view text) {
  std::vector<std::string> list;
  SplitFieldList(list, text);
  return list;
}

// Both sides are upper-cased, so a field named "Title" is found in a list that says "TITLE".
bool Listed(const std::vector<std::string>& names, const std::string& name) {
  const std::string wanted = plat::UpperCase(name);
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& listed) { return plat::UpperCase(listed) == wanted; });
}

// With the lengths "10;;5", columns 0 to 2 get 10, the default and 5; a column 3 gets the default
// too, so the list may be shorter than the field list.
int32_t KeyPrefixLength(const std::vector<std::string>& lengths, size_t column) {
  if (column >= lengths.size() || lengths[column].empty()) {
    return TRZIndexDef::kDefaultColumnMaxLength;
  }
  return plat::StrToInt(lengths[column]);
}

}  // namespace

std::string JoinFieldNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ';';
    text += name;
  }
  return text;
}

void SplitFieldList(std::vector<std::string>& list, std::string_view text) {
  // Without this return an empty text would give one empty entry, since the loop adds a piece
  // before it tests for the end.
  if (text.empty()) return;
  size_t start = 0;
  while (true) {
    const size_t end = text.find_first_of(";,", start);
    // For the last piece `end` is npos, and substr clamps the huge count to what is left. "A; B,"
    // gives "A", "B" and an empty third entry.
    list.emplace_back(plat::Trim(text.substr(start, end - start)));
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

void FillIndexDef(TRZIndexDef& index_def, const std::string& name, const std::string& fields,
                  const plat::TFieldDefs& field_defs, const std::string& key_prefix_lengths,
                  const std::string& case_ins_fields, const std::string& desc_fields,
                  bool temporary, plat::TIndexOptions options) {
  if (name.empty()) throw ERZException::CreateFmt(20048, "Invalid index name '%s'", name);
  if (fields.empty()) throw ERZException::CreateFmt(20049, "Cannot find index field '%s'", fields);
  const std::vector<std::string> names = FieldList(fields);
  const std::vector<std::string> lengths = FieldList(key_prefix_lengths);
  const std::vector<std::string> case_ins = FieldList(case_ins_fields);
  const std::vector<std::string> desc = FieldList(desc_fields);
  index_def.SetName(name.substr(0, kMaxNameLength));
  index_def.SetUnique((options & plat::ixUnique) != 0);
  index_def.SetPrimary((options & plat::ixPrimary) != 0);
  index_def.SetTemporary(temporary);
  index_def.SetColumnCount(static_cast<int32_t>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    // Unlike the two checks at the top, this one runs after index_def has been changed: when it
    // raises, the name, the flags, the column count and the earlier columns are already set.
    if (!FieldDefsContain(field_defs, names[i])) {
      throw ERZException::CreateFmt(20050, "Cannot find index field '%s'", names[i]);
    }
    TRZIndexColumn& column = index_def.GetColumn(static_cast<int32_t>(i));
    column.field_name = names[i];
    column.descending = Listed(desc, names[i]) || (options & plat::ixDescending) != 0;
    column.case_insensitive =
        Listed(case_ins, names[i]) || (options & plat::ixCaseInsensitive) != 0;
    column.max_length = KeyPrefixLength(lengths, i);
  }
}

void AdvIndexDefToIndexDef(const TRZAdvIndexDef& adv_def, TRZIndexDef& index_def,
                           const plat::TFieldDefs& field_defs) {
  FillIndexDef(index_def, adv_def.name, adv_def.fields, field_defs, adv_def.key_prefix_lengths,
               adv_def.case_ins_fields, adv_def.desc_fields, adv_def.temporary, adv_def.options);
}

void AdvIndexDefsToEngineIndexDefs(const TRZAdvIndexDefs& adv_defs, TRZIndexDefs& index_defs,
                                   const plat::TFieldDefs& field_defs) {
  index_defs.Clear();
  for (int32_t i = 0; i < adv_defs.GetCount(); ++i) {
    // The entry is added before it is filled, so a definition that raises leaves its own entry and
    // those converted before it in index_defs.
    AdvIndexDefToIndexDef(adv_defs.GetItem(i), index_defs.AddIndexDef(), field_defs);
  }
}

void EngineIndexDefsToAdvIndexDefs(const TRZIndexDefs& index_defs, TRZAdvIndexDefs& adv_defs) {
  adv_defs.Clear();
  for (int32_t i = 0; i < index_defs.GetCount(); ++i) {
    const TRZIndexDef& source = index_defs.GetIndexDef(i);
    std::vector<std::string> fields, desc, case_ins, lengths;
    for (int32_t c = 0; c < source.GetColumnCount(); ++c) {
      const TRZIndexColumn& column = source.GetColumn(c);
      fields.push_back(column.field_name);
      if (column.descending) desc.push_back(column.field_name);
      if (column.case_insensitive) case_ins.push_back(column.field_name);
      // Written for every column, even at the default, so that entry i keeps belonging to column
      // i.
      lengths.push_back(plat::IntToStr(column.max_length));
    }
    // Direction and case travel as field lists, because ixDescending and ixCaseInsensitive would
    // apply to every column. An index on A ascending and B descending gives the list "B".
    plat::TIndexOptions options = 0;
    if (source.Unique()) options |= plat::ixUnique;
    if (source.Primary()) options |= plat::ixPrimary;
    adv_defs.AddIndexDef(source.Name(), JoinFieldNames(fields), JoinFieldNames(desc),
                         JoinFieldNames(case_ins), JoinFieldNames(lengths), source.Temporary(),
                         options);
  }
}

void AdvIndexDefsToIndexDefs(const TRZAdvIndexDefs& adv_defs, plat::TIndexDefs& index_defs) {
  index_defs.Clear();
  for (int32_t i = 0; i < adv_defs.GetCount(); ++i) {
    const TRZAdvIndexDef& source = adv_defs.GetItem(i);
    plat::TIndexDef& def = index_defs.Add(source.name, source.fields, source.options);
    def.DescFields = source.desc_fields;
    def.CaseInsFields = source.case_ins_fields;
  }
}

void IndexDefsToAdvIndexDefs(const plat::TIndexDefs& index_defs, TRZAdvIndexDefs& adv_defs) {
  adv_defs.Clear();
  for (int32_t i = 0; i < index_defs.Count(); ++i) {
    const plat::TIndexDef& source = index_defs[i];
    // The empty length list makes FillIndexDef fall back to the default prefix for each column.
    adv_defs.AddIndexDef(source.Name, source.Fields, source.DescFields, source.CaseInsFields, "",
                         false, source.Options);
  }
}

}  // namespace rz
