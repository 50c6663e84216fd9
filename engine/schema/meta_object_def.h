#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/stream.h"

namespace rz {

// Raises the framework's list error unless 0 <= index < count.
void CheckListIndex(int32_t index, int32_t count);

// The root of the schema objects: a name (compared without regard to case)
// and the numeric object ID the table layer gives it.
class TRZMetaObjectDef {
 public:
  virtual ~TRZMetaObjectDef() = default;
  TRZMetaObjectDef(const TRZMetaObjectDef&) = delete;
  TRZMetaObjectDef& operator=(const TRZMetaObjectDef&) = delete;

  // Copies the name and the object ID.
  virtual void Assign(const TRZMetaObjectDef& source);
  // Name image and object ID.
  virtual void LoadFromStream(plat::TStream& stream);
  virtual void SaveToStream(plat::TStream& stream) const;

  const std::string& Name() const { return name_; }
  void SetName(std::string_view name) { name_ = name; }
  int32_t ObjectId() const { return object_id_; }
  void SetObjectId(int32_t id) { object_id_ = id; }

 protected:
  explicit TRZMetaObjectDef(int32_t object_id) : object_id_(object_id) {}

 private:
  std::string name_;
  int32_t object_id_;
};

// An owning, ordered list of definitions; positions are 0-based.
class TRZMetaObjectDefs {
 public:
  virtual ~TRZMetaObjectDefs() = default;
  TRZMetaObjectDefs(const TRZMetaObjectDefs&) = delete;
  TRZMetaObjectDefs& operator=(const TRZMetaObjectDefs&) = delete;

  int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
  // Inline: record conversion and key comparison reach every field of every
  // record read through here.
  TRZMetaObjectDef& GetItem(int32_t index) const {
    if (index < 0 || index >= GetCount()) CheckListIndex(index, GetCount());
    return *items_[static_cast<size_t>(index)];
  }
  // The first item of that name after the locale's upper-casing; -1 if none.
  int32_t IndexOfName(std::string_view name) const;
  int32_t IndexOfObjectId(int32_t id) const;
  // Frees the item.
  void Delete(int32_t index);
  void Move(int32_t from, int32_t to);
  void Clear() { items_.clear(); }

  // A new item of the list's kind, added at the end. Raises 30339 for a list
  // that has no kind of its own.
  virtual TRZMetaObjectDef& InternalAddCreated();
  // Copies the source's items; raises 10424 when a name comes twice.
  virtual void Assign(const TRZMetaObjectDefs& source);
  // Copies the items of a source whose names Assign has already found
  // distinct, without checking them again.
  void AssignDistinct(const TRZMetaObjectDefs& source);
  // The item count, then each item's stream form.
  virtual void SaveToStream(plat::TStream& stream) const;
  virtual void LoadFromStream(plat::TStream& stream);

 protected:
  explicit TRZMetaObjectDefs(std::string class_name) : class_name_(std::move(class_name)) {}

  TRZMetaObjectDef& AddItem(std::unique_ptr<TRZMetaObjectDef> item);
  void InsertItem(int32_t index, std::unique_ptr<TRZMetaObjectDef> item);
  void SetItemAt(int32_t index, std::unique_ptr<TRZMetaObjectDef> item);
  // Clears the list and reads the stored item count.
  int32_t ClearAndReadCount(plat::TStream& stream);

 private:
  // Appends copies of the source's first count items.
  void CopyItems(const TRZMetaObjectDefs& source, int32_t count);

  std::string class_name_;
  std::vector<std::unique_ptr<TRZMetaObjectDef>> items_;
};

// A list whose items are all of one kind.
template <class Item>
class TRZMetaObjectDefsOf : public TRZMetaObjectDefs {
 public:
  Item& GetItem(int32_t index) const {
    return static_cast<Item&>(TRZMetaObjectDefs::GetItem(index));
  }
  // Frees the item it replaces.
  void SetItem(int32_t index, std::unique_ptr<Item> item) { SetItemAt(index, std::move(item)); }
  Item& Add(std::unique_ptr<Item> item) { return static_cast<Item&>(AddItem(std::move(item))); }
  void Insert(int32_t index, std::unique_ptr<Item> item) { InsertItem(index, std::move(item)); }
  Item* FindByName(std::string_view name) const { return Found(IndexOfName(name)); }
  Item* FindByObjectId(int32_t id) const { return Found(IndexOfObjectId(id)); }

 protected:
  using TRZMetaObjectDefs::TRZMetaObjectDefs;

 private:
  Item* Found(int32_t index) const { return index < 0 ? nullptr : &GetItem(index); }
};

}  // namespace rz
