/*
 * Holds index definitions, saves and loads them, and finds an index that can serve a wanted list
 * of fields. Columns are set by SetColumns or by a load, and FindIndexIdByFields compares them
 * with the request one position at a time. Temporary indexes belong to the session that made them:
 * the list leaves them out when saving, and the search offers them to that session alone.
 */
#include "engine/schema/index_def.h"

#include <algorithm>

#include "engine/base/rz_exception.h"
#include "engine/schema/field_def.h"
#include "engine/schema/schema_stream.h"
#include "platform/text/collation.h"

namespace rz {
namespace {

void CheckSameLength(int32_t code, const std::vector<std::string>& first,
                     const std::vector<std::string>& second) {
  // The lists are parallel, with entry i of each describing the same column, so they are indexed
  // together only after this check. The caller passes its own code to tell which pair differed.
  if (first.size() != second.size()) {
    throw ERZException::CreateFmt(code, "Error - different lists length. L1 = %d, L2 = %d",
                                  static_cast<int64_t>(first.size()),
                                  static_cast<int64_t>(second.size()));
  }
}

void CheckGiven(const void* list, int32_t code) {
  if (list == nullptr) throw ERZException(code, "Nil pointer occured");
}

bool SameName(std::string_view left, std::string_view right) {
  return plat::UpperCase(left) == plat::UpperCase(right);
}

void SaveColumn(const TRZIndexColumn& column, plat::TStream& stream) {
  // LoadColumn must read these four values in the same order.
  WriteNameImage(column.field_name, stream, 10354, 10355);
  WriteFlag(column.descending, stream, 10356);
  WriteFlag(column.case_insensitive, stream, 10357);
  WriteField(column.max_length, stream, 20169);
}

TRZIndexColumn LoadColumn(plat::TStream& stream) {
  TRZIndexColumn column;
  column.field_name = ReadNameImage(stream, 10358, 10359);
  column.descending = ReadFlag(stream, 10360);
  column.case_insensitive = ReadFlag(stream, 10361);
  column.max_length = ReadField<int32_t>(stream, 20168);
  return column;
}

}  // namespace

void TRZIndexDef::Assign(const TRZMetaObjectDef& source) {
  TRZMetaObjectDef::Assign(source);
  const auto* index = dynamic_cast<const TRZIndexDef*>(&source);
  // Any other kind of source gives only its base part.
  if (index == nullptr || index == this) return;
  index_kind_ = index->index_kind_;
  columns_ = index->columns_;
  unique_ = index->unique_;
  primary_ = index->primary_;
  root_page_ = index->root_page_;
  temporary_ = index->temporary_;
  creator_session_id_ = index->creator_session_id_;
  change_stamp_ = index->change_stamp_;
}

TRZIndexColumn& TRZIndexDef::GetColumn(int32_t index) {
  CheckListIndex(index, GetColumnCount());
  return columns_[index];
}

const TRZIndexColumn& TRZIndexDef::GetColumn(int32_t index) const {
  CheckListIndex(index, GetColumnCount());
  return columns_[index];
}

// A negative count is taken as 0. Growing adds default columns, and shrinking drops the last ones.
void TRZIndexDef::SetColumnCount(int32_t count) { columns_.resize(std::max(count, 0)); }

void TRZIndexDef::SetColumns(const std::vector<std::string>& field_names,
                             const std::vector<std::string>& directions,
                             const std::vector<std::string>& case_options) {
  // Both checks come before the clear, so a mismatch leaves the old columns in place.
  CheckSameLength(10278, field_names, directions);
  CheckSameLength(10279, field_names, case_options);
  columns_.clear();
  for (size_t i = 0; i < field_names.size(); ++i) {
    // Only the exact words "DESC" and "NO_CASE" switch these flags on; any other text means
    // ascending and case-sensitive.
    columns_.push_back({field_names[i], directions[i] == "DESC", case_options[i] == "NO_CASE",
                        kDefaultColumnMaxLength});
  }
}

void TRZIndexDef::SaveToStream(plat::TStream& stream) const {
  TRZMetaObjectDef::SaveToStream(stream);
  WriteField(index_kind_, stream, 10344);
  WriteFlag(unique_, stream, 10345);
  WriteFlag(primary_, stream, 10346);
  // The column count comes before the root page, and the columns follow both. The temporary flag,
  // the creator session and the change stamp are not saved.
  WriteField(GetColumnCount(), stream, 10347);
  WriteField(root_page_, stream, 10348);
  for (const TRZIndexColumn& column : columns_) SaveColumn(column, stream);
}

void TRZIndexDef::LoadFromStream(plat::TStream& stream) {
  TRZMetaObjectDef::LoadFromStream(stream);
  index_kind_ = ReadField<uint8_t>(stream, 10349);
  unique_ = ReadFlag(stream, 10350);
  primary_ = ReadFlag(stream, 10351);
  const int32_t column_count = ReadField<int32_t>(stream, 10352);
  root_page_ = ReadField<int32_t>(stream, 10353);
  // The stream has no such flag, and the list never saves temporary indexes, so a loaded index is
  // a permanent one.
  temporary_ = false;
  columns_.clear();
  // One at a time: a count the stream does not back ends at a short read.
  for (int32_t i = 0; i < column_count; ++i) columns_.push_back(LoadColumn(stream));
}

TRZIndexDef& TRZIndexDefs::InternalAddCreated() { return Add(std::make_unique<TRZIndexDef>()); }

void TRZIndexDefs::SaveToStream(plat::TStream& stream) const {
  int32_t stored = 0;
  // The count must cover just the indexes written below, or a reader would take the wrong number
  // of definitions.
  for (int32_t i = 0; i < GetCount(); ++i) stored += GetIndexDef(i).Temporary() ? 0 : 1;
  WriteField(stored, stream, 10343);
  for (int32_t i = 0; i < GetCount(); ++i) {
    if (!GetIndexDef(i).Temporary()) GetIndexDef(i).SaveToStream(stream);
  }
}

bool TRZIndexDef::OrdersAsCompared(int32_t column, BaseFieldType base_type,
                                   int32_t memory_size) const {
  const bool text = IsStringBaseType(base_type) || IsWideStringBaseType(base_type);
  // Text is the only type for which the length matters. If a text field takes 21 bytes in memory,
  // a column length of 21 passes and 20 does not, unless the index is of the kind
  // kCutByWholeValues.
  return index_kind_ == kCutByWholeValues || !text || GetColumn(column).max_length >= memory_size;
}

int32_t TRZIndexDefs::FindIndexIdByFields(const std::vector<std::string>* field_names,
                                          const std::vector<std::string>* directions,
                                          const std::vector<std::string>* case_options,
                                          int32_t session_id,
                                          const TRZFieldDefs* field_defs) const {
  CheckGiven(field_names, 10389);
  CheckGiven(directions, 10390);
  CheckGiven(case_options, 10391);
  CheckSameLength(10276, *field_names, *directions);
  CheckSameLength(10277, *field_names, *case_options);
  const auto wanted = static_cast<int32_t>(field_names->size());

  auto serves = [&](const TRZIndexDef& index) {
    // The wanted fields must match the leading columns in order, and the index may have more. An
    // index on A, B, C serves A, B but not B, C.
    if (index.GetColumnCount() < wanted) return false;
    if (index.Temporary() && index.CreatorSessionId() != session_id) return false;
    for (int32_t i = 0; i < wanted; ++i) {
      const TRZIndexColumn& column = index.GetColumn(i);
      const std::string& name = (*field_names)[i];
      const std::string& direction = (*directions)[i];
      const std::string& case_option = (*case_options)[i];
      if (!SameName(column.field_name, name)) return false;
      // A direction other than "ASC" or "DESC" accepts a column of either order.
      if (direction == "ASC" && column.descending) return false;
      if (direction == "DESC" && !column.descending) return false;
      // A field that is not in the definitions is taken as not text.
      const TRZFieldDef* field = field_defs ? field_defs->FindFieldDef(name) : nullptr;
      const bool text = field != nullptr && IsStringBaseType(field->BaseType());
      // "CASE" rules out a case-insensitive column only when the field is known to be text,
      // whereas "NO_CASE" needs a case-insensitive column for any type.
      if (text && case_option == "CASE" && column.case_insensitive) return false;
      if (case_option == "NO_CASE" && !column.case_insensitive) return false;
      // Without a field definition the type and size are unknown, so this test is skipped.
      if (field != nullptr && !index.OrdersAsCompared(i, field->BaseType(), field->MemorySize())) {
        return false;
      }
    }
    return true;
  };
  for (int32_t i = 0; i < GetCount(); ++i) {
    // The first match in list order wins, even if a later index has fewer extra columns. With
    // empty lists the first index open to the session is returned.
    if (serves(GetIndexDef(i))) return GetIndexDef(i).ObjectId();
  }
  return -1;
}

}  // namespace rz
