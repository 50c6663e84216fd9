/*
 * Keeps, copies and streams the constraints of a table. The base class handles the three
 * references through a layout that fixes the width of the name length and the error code of each
 * read and write; CHECK adds its bounds and UNIQUE and PRIMARY KEY their columns.
 * TRZConstraintDefs puts a type byte before each constraint and uses it on loading to create the
 * right kind before that object reads its own part. Saving and loading must go through the fields
 * in the same order, since the stream carries no field names.
 */
#include "engine/schema/constraint_def.h"

#include <algorithm>

#include "engine/base/rz_exception.h"
#include "engine/schema/schema_stream.h"

namespace rz {

// The native codes of the references' fields, per reference.
struct TRZRefCodes {
  int32_t id[TRZConstraintDef::kRefCount];
  int32_t length[TRZConstraintDef::kRefCount];
  int32_t image[TRZConstraintDef::kRefCount];
};

// A reference name is stored as its length m = name length + 1 (one byte
// or four), then the m-byte name image (length byte and characters).
struct TRZConstraintStreamLayout {
  int length_width;
  TRZRefCodes write;
  TRZRefCodes read;
};

namespace {

// The values are the length width, the write codes and the read codes, each set as IDs, lengths
// and images by reference index. Writing the subject, index 2, thus uses 10242, 10247 and 10248.
// Constraints keep a reference to their layout, so these objects must last as long as the program.
constexpr TRZConstraintStreamLayout kNotNullLayout = {
    1,
    {{10240, 10241, 10242}, {10243, 10245, 10247}, {10244, 10246, 10248}},
    {{10249, 10250, 10251}, {10252, 10254, 10256}, {10253, 10255, 10257}},
};
constexpr TRZConstraintStreamLayout kCheckLayout = {
    1,
    {{10227, 10228, 10229}, {10221, 10223, 10225}, {10222, 10224, 10226}},
    {{10230, 10231, 10232}, {10233, 10235, 10237}, {10234, 10236, 10238}},
};
constexpr TRZConstraintStreamLayout kUniqueLayout = {
    4,
    {{30313, 30314, 30318}, {30315, 30317, 30323}, {30316, 30318, 30324}},
    {{30303, 30304, 30317}, {30305, 30307, 30321}, {30306, 30308, 30322}},
};

// With a one-byte length the image itself may be at most 255 bytes long.
int32_t MaxRefNameLength(int length_width) {
  // The image is one byte longer than the name. A name of 254 characters gives an image of 255,
  // the most one byte can state, so the one-byte form allows one character less.
  return length_width == 1 ? kMaxStoredNameLength - 1 : kMaxStoredNameLength;
}

void WriteSizedImage(std::string_view name, int length_width, plat::TStream& stream,
                     int32_t length_code, int32_t image_code) {
  // The name "ID" is written as the image size 3, then the bytes 2, 'I' and 'D'. An empty name
  // still has an image of one zero byte. Names over the limit are cut here, so the length always
  // fits its byte.
  const auto length =
      std::min<int32_t>(static_cast<int32_t>(name.size()), MaxRefNameLength(length_width));
  const int32_t image_size = length + 1;
  if (length_width == 1) {
    WriteField(static_cast<uint8_t>(image_size), stream, length_code);
  } else {
    WriteField(image_size, stream, length_code);
  }
  std::string image(1, static_cast<char>(length));
  image.append(name.substr(0, length));
  WriteStreamChecked(image.data(), image_size, stream, image_code);
}

std::string ReadSizedImage(plat::TStream& stream, int length_width, int32_t length_code,
                           int32_t image_code) {
  const int32_t image_size = length_width == 1 ? ReadField<uint8_t>(stream, length_code)
                                               : ReadField<int32_t>(stream, length_code);
  // No name image is longer than a length byte and 255 characters.
  if (image_size < 0 || image_size > kMaxStoredNameLength + 1) {
    const int64_t position = stream.Position();
    throw ERZException::CreateFmt(image_code, kStreamReadFailedText, position, stream.GetSize(),
                                  image_size, int32_t{0});
  }
  std::string image(image_size, '\0');
  ReadStreamChecked(image.data(), image_size, stream, image_code);
  if (image.empty()) return image;
  // The length byte is not allowed to reach past the image: with an image size of 3 and a length
  // byte of 9, two characters are returned.
  const size_t length = std::min<size_t>(static_cast<uint8_t>(image[0]), image.size() - 1);
  return image.substr(1, length);
}

// The type may come straight from a stream byte, so a value outside the enumeration, such as 1, is
// possible and gives null. Callers turn that null into their own error.
std::unique_ptr<TRZConstraintDef> CreateConstraintDef(TRZConstraintType type) {
  switch (type) {
    case TRZConstraintType::kPrimaryKey:
      return std::make_unique<TRZConstraintDefPrimary>();
    case TRZConstraintType::kUnique:
      return std::make_unique<TRZConstraintDefUnique>();
    case TRZConstraintType::kNotNull:
      return std::make_unique<TRZConstraintDefNotNull>();
    case TRZConstraintType::kCheck:
      return std::make_unique<TRZConstraintDefCheck>();
  }
  return nullptr;
}

}  // namespace

// The layout is held by reference and stays with the object for life, which also rules out plain
// copy assignment. Contents are copied with Assign, which leaves the type and layout alone.
TRZConstraintDef::TRZConstraintDef(TRZConstraintType type, int32_t object_id,
                                   const TRZConstraintStreamLayout& layout)
    : TRZMetaObjectDef(object_id), type_(type), layout_(layout) {}

void TRZConstraintDef::SetRef(int index, std::string_view name, int32_t object_id) {
  CheckListIndex(index, kRefCount);
  // Longer names are cut when stored, like every other name, except where
  // the one-byte length of the image could not hold their length.
  const int32_t max_length = MaxRefNameLength(layout_.length_width);
  if (layout_.length_width == 1 && static_cast<int64_t>(name.size()) > max_length) {
    throw ERZException::CreateFmt(layout_.write.length[index],
                                  "Name '%s' is too long for the constraint: at most %d characters",
                                  name, max_length);
  }
  // With the four-byte layout the full name is kept in memory and cut only on writing, so a name
  // of 300 characters comes back from the stream with 255.
  refs_[index] = {std::string(name), object_id};
}

void TRZConstraintDef::Assign(const TRZMetaObjectDef& source) {
  TRZMetaObjectDef::Assign(source);
  const auto* constraint = dynamic_cast<const TRZConstraintDef*>(&source);
  if (constraint == nullptr || constraint == this) return;
  for (int i = 0; i < kRefCount; ++i) {
    // Going through SetRef applies the limit of the receiving kind: a 255-character name from a
    // UNIQUE constraint is refused by a CHECK.
    SetRef(i, constraint->refs_[i].name, constraint->refs_[i].object_id);
  }
}

void TRZConstraintDef::SaveToStream(plat::TStream& stream) const {
  TRZMetaObjectDef::SaveToStream(stream);
  const TRZRefCodes& codes = layout_.write;
  // All three IDs come first, then the three names, each as a length and an image. LoadFromStream
  // relies on this grouping.
  for (int i = 0; i < kRefCount; ++i) WriteField(refs_[i].object_id, stream, codes.id[i]);
  for (int i = 0; i < kRefCount; ++i) {
    WriteSizedImage(refs_[i].name, layout_.length_width, stream, codes.length[i], codes.image[i]);
  }
}

void TRZConstraintDef::LoadFromStream(plat::TStream& stream) {
  TRZMetaObjectDef::LoadFromStream(stream);
  const TRZRefCodes& codes = layout_.read;
  for (int i = 0; i < kRefCount; ++i) {
    refs_[i].object_id = ReadField<int32_t>(stream, codes.id[i]);
  }
  for (int i = 0; i < kRefCount; ++i) {
    // SetRef is bypassed, but its limit still holds: a one-byte image size is at most 255, which
    // leaves no more than 254 characters.
    refs_[i].name = ReadSizedImage(stream, layout_.length_width, codes.length[i], codes.image[i]);
  }
}

TRZConstraintDefNotNull::TRZConstraintDefNotNull()
    : TRZConstraintDef(TRZConstraintType::kNotNull, 0, kNotNullLayout) {}

TRZConstraintDefCheck::TRZConstraintDefCheck()
    : TRZConstraintDef(TRZConstraintType::kCheck, 0, kCheckLayout) {}

void TRZConstraintDefCheck::Assign(const TRZMetaObjectDef& source) {
  TRZConstraintDef::Assign(source);
  const auto* check = dynamic_cast<const TRZConstraintDefCheck*>(&source);
  // A source of another kind has no bounds to give, so only the shared part is copied and the
  // present bounds stay.
  if (check == nullptr || check == this) return;
  min_value_.Assign(check->min_value_, true);
  max_value_.Assign(check->max_value_, true);
}

void TRZConstraintDefCheck::SaveToStream(plat::TStream& stream) const {
  TRZConstraintDef::SaveToStream(stream);
  min_value_.SaveToStream(stream);
  max_value_.SaveToStream(stream);
}

void TRZConstraintDefCheck::LoadFromStream(plat::TStream& stream) {
  TRZConstraintDef::LoadFromStream(stream);
  min_value_.LoadFromStream(stream);
  max_value_.LoadFromStream(stream);
}

TRZConstraintDefUnique::TRZConstraintDefUnique(TRZConstraintType type)
    : TRZConstraintDef(type, -1, kUniqueLayout) {}

void TRZConstraintDefUnique::Assign(const TRZMetaObjectDef& source) {
  TRZConstraintDef::Assign(source);
  // A PRIMARY KEY is a TRZConstraintDefUnique too, so columns can be copied between the two kinds
  // in either direction.
  const auto* unique = dynamic_cast<const TRZConstraintDefUnique*>(&source);
  if (unique == nullptr || unique == this) return;
  columns_ = unique->columns_;
}

void TRZConstraintDefUnique::SaveToStream(plat::TStream& stream) const {
  TRZConstraintDef::SaveToStream(stream);
  WriteField(static_cast<int32_t>(columns_.size()), stream, 30319);
  for (const TRZObjectRef& column : columns_) {
    // Column names use the four-byte length, like the references of this kind, and are cut at 255
    // characters on writing.
    WriteField(column.object_id, stream, 30320);
    WriteSizedImage(column.name, 4, stream, 30321, 30322);
  }
}

void TRZConstraintDefUnique::LoadFromStream(plat::TStream& stream) {
  TRZConstraintDef::LoadFromStream(stream);
  const int32_t count = ReadField<int32_t>(stream, 30309);
  columns_.clear();
  // One at a time: a count the stream does not back ends at a short read.
  for (int32_t i = 0; i < count; ++i) {
    TRZObjectRef column;
    column.object_id = ReadField<int32_t>(stream, 30310);
    column.name = ReadSizedImage(stream, 4, 30311, 30312);
    columns_.push_back(std::move(column));
  }
}

void TRZConstraintDefs::Assign(const TRZMetaObjectDefs& source) {
  // Without this test, assigning a list to itself would clear the source before anything was
  // copied.
  if (&source == this) return;
  Clear();
  for (int32_t i = 0; i < source.GetCount(); ++i) {
    const auto* constraint = dynamic_cast<const TRZConstraintDef*>(&source.GetItem(i));
    std::unique_ptr<TRZConstraintDef> copy =
        constraint ? CreateConstraintDef(constraint->ConstraintType()) : nullptr;
    // This covers both an item that is not a constraint and a type with no class. Past it,
    // constraint cannot be null, so it may be dereferenced.
    if (!copy) throw ERZException(30035, "Not implemented yet");
    copy->Assign(*constraint);
    Add(std::move(copy));
  }
}

void TRZConstraintDefs::SaveToStream(plat::TStream& stream) const {
  WriteField(GetCount(), stream, 10158);
  for (int32_t i = 0; i < GetCount(); ++i) {
    const TRZConstraintDef& constraint = GetConstraintDef(i);
    WriteField(static_cast<uint8_t>(constraint.ConstraintType()), stream, 10219);
    constraint.SaveToStream(stream);
  }
}

void TRZConstraintDefs::LoadFromStream(plat::TStream& stream) {
  for (int32_t i = ClearAndReadCount(stream); i > 0; --i) {
    const uint8_t type = ReadField<uint8_t>(stream, 10220);
    std::unique_ptr<TRZConstraintDef> constraint =
        CreateConstraintDef(static_cast<TRZConstraintType>(type));
    if (!constraint) {
      throw ERZException::CreateFmt(30316, "Unknown Constraint Type: '%d'", int32_t{type});
    }
    // The type byte has been used up by now, and the new object reads the rest in place, through
    // the reference that Add returns.
    Add(std::move(constraint)).LoadFromStream(stream);
  }
}

// A NOT NULL on the field Title of the table Books gives "$C_NotNull$Books$Title". The subject
// must be set beforehand, as its name forms the last part.
std::string ColumnConstraintName(const TRZConstraintDef& constraint, std::string_view table_name) {
  const TRZConstraintType type = constraint.ConstraintType();
  if (type != TRZConstraintType::kNotNull && type != TRZConstraintType::kCheck) return "";
  return std::string(type == TRZConstraintType::kNotNull ? "$C_NotNull$" : "$C_Check$") +
         std::string(table_name) + "$" + constraint.Subject().name;
}

}  // namespace rz
