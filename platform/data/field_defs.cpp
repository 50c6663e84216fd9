#include "platform/data/field_defs.h"

#include "platform/data/database_error.h"
#include "platform/data/dataset.h"
#include "platform/text/collation.h"

namespace plat {
namespace {

// In the locale's order every printable ASCII character is one element of
// its own, equal only to itself and (ignoring case) to its other case. So
// two such names are the same exactly when their upper-cased forms are;
// field_defs_test checks this against SameText. 0 for any other name.
constexpr uint64_t kNotAscii = 0;

uint64_t AsciiNameHash(const std::string& name) {
  uint64_t hash = 14695981039346656037ULL;
  for (char c : name) {
    if (c < 0x20 || c > 0x7e) return kNotAscii;
    hash ^= static_cast<uint64_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    hash *= 1099511628211ULL;
  }
  return hash == kNotAscii ? 1 : hash;
}

}  // namespace

std::unique_ptr<TField> TFieldDef::CreateField() const {
  std::unique_ptr<TField> field = CreateFieldOfType(DataType);
  field->SetFieldName(Name);
  if (Size > 0) field->SetSize(Size);
  field->SetRequired(Required);
  field->SetFieldNo(FieldNo);
  return field;
}

TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType type, int32_t size, bool required) {
  if (IndexOf(name) >= 0) DatabaseErrorFmt("Duplicate field name '%s'", {name});
  auto def = std::make_unique<TFieldDef>();
  def->Name = name;
  def->DataType = type;
  def->Size = size;
  def->Required = required;
  def->FieldNo = Count() + 1;
  name_hashes_.push_back(AsciiNameHash(def->Name));
  defs_.push_back(std::move(def));
  return *defs_.back();
}

int32_t TFieldDefs::IndexOf(const std::string& name) const {
  const uint64_t hash = AsciiNameHash(name);
  for (int32_t i = 0; i < Count(); ++i) {
    const bool may_match =
        hash == kNotAscii || name_hashes_[i] == hash || name_hashes_[i] == kNotAscii;
    if (may_match && SameText(defs_[i]->Name, name, true)) return i;
  }
  return -1;
}

TFieldDef& TFieldDefs::Find(const std::string& name) {
  int32_t index = IndexOf(name);
  if (index < 0) DatabaseErrorFmt("Field '%s' not found", {name});
  return *defs_[index];
}

void TFieldDefs::Clear() {
  defs_.clear();
  name_hashes_.clear();
}

void TFieldDefs::Assign(const TFieldDefs& source) {
  if (&source == this) return;
  Clear();
  for (const auto& def : source.defs_) defs_.push_back(std::make_unique<TFieldDef>(*def));
  name_hashes_ = source.name_hashes_;
}

void TFieldDefs::Update() {
  if (!updated_ && dataset_ != nullptr) dataset_->InitFieldDefs();
}

}  // namespace plat
