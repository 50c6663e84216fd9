#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/schema/meta_object_def.h"
#include "engine/values/data_types.h"

namespace rz {

class TRZFieldDefs;

// One column of an index.
struct TRZIndexColumn {
  std::string field_name;
  bool descending = false;
  bool case_insensitive = false;
  // The most bytes of the column's value that a key holds.
  int32_t max_length = 0;
};

class TRZIndexDef : public TRZMetaObjectDef {
 public:
  // Key prefix length of the columns SetColumns makes.
  static constexpr int32_t kDefaultColumnMaxLength = 20;
  // How the B-tree orders a text kept cut in its keys (key_ref.h): by the
  // cut text's own order, as indexes of earlier files were built, or by the
  // whole values, as every index built now is.
  static constexpr uint8_t kCutByPrefixOrder = 0;
  static constexpr uint8_t kCutByWholeValues = 1;

  TRZIndexDef() : TRZMetaObjectDef(0) {}

  void Assign(const TRZMetaObjectDef& source) override;
  // Temporary indexes are never streamed; a loaded one is not temporary.
  void LoadFromStream(plat::TStream& stream) override;
  void SaveToStream(plat::TStream& stream) const override;

  TRZIndexColumn& GetColumn(int32_t index);
  const TRZIndexColumn& GetColumn(int32_t index) const;
  int32_t GetColumnCount() const { return static_cast<int32_t>(columns_.size()); }
  // Growing appends empty columns; shrinking drops those at the end.
  void SetColumnCount(int32_t count);
  // Column i gets name i, descending for "DESC", case-insensitive for
  // "NO_CASE". Raises 10278 or 10279 when the lists differ in length.
  void SetColumns(const std::vector<std::string>& field_names,
                  const std::vector<std::string>& directions,
                  const std::vector<std::string>& case_options);

  uint8_t IndexKind() const { return index_kind_; }
  void SetIndexKind(uint8_t kind) { index_kind_ = kind; }
  // Whether the index orders the column as comparisons do, given the
  // field's base type and memory size: not so where an earlier file's
  // index keeps a text cut, so that no condition and no sort is served by
  // it until it is built again.
  bool OrdersAsCompared(int32_t column, BaseFieldType base_type, int32_t memory_size) const;
  bool Unique() const { return unique_; }
  void SetUnique(bool unique) { unique_ = unique; }
  bool Primary() const { return primary_; }
  void SetPrimary(bool primary) { primary_ = primary; }
  int32_t RootPage() const { return root_page_; }
  void SetRootPage(int32_t page) { root_page_ = page; }
  bool Temporary() const { return temporary_; }
  void SetTemporary(bool temporary) { temporary_ = temporary; }
  int32_t CreatorSessionId() const { return creator_session_id_; }
  void SetCreatorSessionId(int32_t id) { creator_session_id_ = id; }
  int32_t ChangeStamp() const { return change_stamp_; }
  void SetChangeStamp(int32_t stamp) { change_stamp_ = stamp; }

 private:
  uint8_t index_kind_ = 0;
  std::vector<TRZIndexColumn> columns_;
  bool unique_ = false;
  bool primary_ = false;
  int32_t root_page_ = -1;
  bool temporary_ = false;
  int32_t creator_session_id_ = -1;
  int32_t change_stamp_ = 0;
};

class TRZIndexDefs : public TRZMetaObjectDefsOf<TRZIndexDef> {
 public:
  TRZIndexDefs() : TRZMetaObjectDefsOf("TRZIndexDefs") {}

  TRZIndexDef& InternalAddCreated() override;
  // Only the non-temporary definitions, counted as such.
  void SaveToStream(plat::TStream& stream) const override;

  TRZIndexDef& GetIndexDef(int32_t index) const { return GetItem(index); }
  void SetIndexDef(int32_t index, std::unique_ptr<TRZIndexDef> def) {
    SetItem(index, std::move(def));
  }
  TRZIndexDef& AddIndexDef() { return InternalAddCreated(); }
  TRZIndexDef* FindIndexDef(std::string_view name) const { return FindByName(name); }

  // The object ID of the first index whose leading columns give the order
  // asked for (directions "ASC"/"DESC", case options "CASE"/"NO_CASE"); -1
  // when none does. Temporary indexes of other sessions are passed over.
  // Missing lists raise 10389-10391, lists of other lengths 10276/10277.
  int32_t FindIndexIdByFields(const std::vector<std::string>* field_names,
                              const std::vector<std::string>* directions,
                              const std::vector<std::string>* case_options, int32_t session_id,
                              const TRZFieldDefs* field_defs) const;
};

}  // namespace rz
