/*
 * Gives schema objects their name and ID, and the lists that own them their lookup, editing,
 * copying and streaming. Copying and loading take the same path: the virtual InternalAddCreated
 * appends an item of the list's own kind, then that item's virtual Assign or LoadFromStream fills
 * it. A derived list therefore has to override InternalAddCreated before either can work. Both
 * clear the list first, so earlier references to its items do not survive them.
 */
#include "engine/schema/meta_object_def.h"

#include <algorithm>
#include <utility>

#include "engine/base/rz_exception.h"
#include "engine/schema/schema_stream.h"
#include "platform/rtl/format.h"
#include "platform/text/collation.h"

namespace rz {

void CheckListIndex(int32_t index, int32_t count) {
  if (index < 0 || index >= count) {
    throw plat::Exception(plat::Format("List index out of bounds (%d)", index));
  }
}

void TRZMetaObjectDef::Assign(const TRZMetaObjectDef& source) {
  name_ = source.name_;
  object_id_ = source.object_id_;
}

// LoadFromStream reads the same fields in the same order, so the two must change together.
void TRZMetaObjectDef::SaveToStream(plat::TStream& stream) const {
  WriteNameImage(name_, stream, 10164, 10165);
  WriteField(object_id_, stream, 10168);
}

void TRZMetaObjectDef::LoadFromStream(plat::TStream& stream) {
  name_ = ReadNameImage(stream, 10166, 10167);
  object_id_ = ReadField<int32_t>(stream, 10169);
}

// A linear search from the front, so the first of several equal names wins. The position holds
// only until the list is next edited.
int32_t TRZMetaObjectDefs::IndexOfName(std::string_view name) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    if (plat::SameUpperCase(items_[i]->Name(), name)) return i;
  }
  return -1;
}

int32_t TRZMetaObjectDefs::IndexOfObjectId(int32_t id) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    if (items_[i]->ObjectId() == id) return i;
  }
  return -1;
}

TRZMetaObjectDef& TRZMetaObjectDefs::AddItem(std::unique_ptr<TRZMetaObjectDef> item) {
  items_.push_back(std::move(item));
  return *items_.back();
}

void TRZMetaObjectDefs::InsertItem(int32_t index, std::unique_ptr<TRZMetaObjectDef> item) {
  // One more than the count is allowed, so that an index equal to the count appends: with 3 items,
  // 0 to 3 pass.
  CheckListIndex(index, GetCount() + 1);
  items_.insert(items_.begin() + index, std::move(item));
}

void TRZMetaObjectDefs::SetItemAt(int32_t index, std::unique_ptr<TRZMetaObjectDef> item) {
  CheckListIndex(index, GetCount());
  // The old item is freed here, and pointers to it from a lookup are dead afterwards.
  items_[index] = std::move(item);
}

void TRZMetaObjectDefs::Delete(int32_t index) {
  CheckListIndex(index, GetCount());
  items_.erase(items_.begin() + index);
}

void TRZMetaObjectDefs::Move(int32_t from, int32_t to) {
  CheckListIndex(from, GetCount());
  CheckListIndex(to, GetCount());
  // The target is the position in the finished list: moving 0 to 2 in A, B, C, D gives B, C, A, D.
  // Both indexes are checked before the erase, and the last position then means appending.
  std::unique_ptr<TRZMetaObjectDef> item = std::move(items_[from]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(item));
}

TRZMetaObjectDef& TRZMetaObjectDefs::InternalAddCreated() {
  throw ERZException::CreateFmt(30339, "The method '%s' not overrided in class '%s'",
                                "InternalAddCreated", class_name_);
}

namespace {

// Names that are the same after the locale's upper-casing hash alike.
uint64_t UpperCaseHash(std::string_view name) {
  // This is 64-bit FNV-1a, where the multiplication is meant to wrap around.
  uint64_t hash = 14695981039346656037ULL;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(plat::UpperCaseChar(c));
    hash *= 1099511628211ULL;
  }
  return hash;
}

// The position of the first item whose name an earlier item has; -1 when
// every name is distinct. Lists are copied on every open, so the names
// are compared only within runs of equal hashes, not each with each.
int32_t FirstRepeatedName(const std::vector<std::unique_ptr<TRZMetaObjectDef>>& items) {
  std::vector<std::pair<uint64_t, int32_t>> keyed;
  keyed.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    keyed.emplace_back(UpperCaseHash(items[i]->Name()), static_cast<int32_t>(i));
  }
  // Pairs sort by hash and then by position, so within a run of equal hashes the items stand in
  // list order.
  std::sort(keyed.begin(), keyed.end());
  int32_t first = -1;
  auto name = [&](size_t k) -> const std::string& { return items[keyed[k].second]->Name(); };
  for (size_t run = 0, end = 0; run < keyed.size(); run = end) {
    end = run + 1;
    while (end < keyed.size() && keyed[end].first == keyed[run].first) ++end;
    for (size_t later = run + 1; later < end; ++later) {
      for (size_t earlier = run; earlier < later; ++earlier) {
        // Different names can share a hash, so the names themselves decide.
        if (!plat::SameUpperCase(name(earlier), name(later))) continue;
        // Runs come in hash order, not list order, hence the minimum: for A, B, b, a the repeats
        // are at 3 and 2, and the result is 2.
        if (first < 0 || keyed[later].second < first) first = keyed[later].second;
        break;
      }
    }
  }
  return first;
}

}  // namespace

void TRZMetaObjectDefs::Assign(const TRZMetaObjectDefs& source) {
  // Clearing would otherwise empty the source as well.
  if (&source == this) return;
  Clear();
  const int32_t repeated = FirstRepeatedName(source.items_);
  // On a repeat, the items before it are still copied and stay in the list when the exception
  // leaves: A, B, a yields A and B, then 10424.
  const int32_t copied = repeated < 0 ? source.GetCount() : repeated;
  CopyItems(source, copied);
  if (repeated >= 0) {
    throw ERZException::CreateFmt(10424, "Duplicate field name %s",
                                  source.items_[repeated]->Name());
  }
}

void TRZMetaObjectDefs::AssignDistinct(const TRZMetaObjectDefs& source) {
  if (&source == this) return;
  Clear();
  CopyItems(source, source.GetCount());
}

void TRZMetaObjectDefs::CopyItems(const TRZMetaObjectDefs& source, int32_t count) {
  items_.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) InternalAddCreated().Assign(*source.items_[i]);
}

int32_t TRZMetaObjectDefs::ClearAndReadCount(plat::TStream& stream) {
  Clear();
  return ReadField<int32_t>(stream, 10159);
}

// The count must equal the number of items written, so a list that leaves some out has to override
// this and count them itself.
void TRZMetaObjectDefs::SaveToStream(plat::TStream& stream) const {
  WriteField(GetCount(), stream, 10158);
  for (const auto& item : items_) item->SaveToStream(stream);
}

void TRZMetaObjectDefs::LoadFromStream(plat::TStream& stream) {
  // Items are made one at a time, so a count that the stream does not back
  // ends at the first short read instead of allocating for it.
  for (int32_t i = ClearAndReadCount(stream); i > 0; --i) {
    // A zero or negative count leaves the list empty. Each item joins the list before it is read,
    // so a failed read leaves a partly filled one at the end.
    InternalAddCreated().LoadFromStream(stream);
  }
}

}  // namespace rz
