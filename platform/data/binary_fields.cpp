/*
 * Moves byte values between a dataset and strings. The bytes fields go through GetData and SetData
 * with a buffer of DataSize bytes, while the BLOB field asks its dataset for a new stream on every
 * read, write or size query. In both classes AsVariant builds on AsString.
 */
#include "platform/data/binary_fields.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/data/dataset.h"
#include "platform/data/variant_convert.h"

namespace plat {

TBytesField::TBytesField(TComponent* owner, TFieldType type) : TField(owner, type) { SetSize(16); }

// The two extra bytes hold the length prefix: Size 16 gives 18 for ftVarBytes.
int32_t TBytesField::DataSize() const {
  return DataType() == TFieldType::ftVarBytes ? Size() + 2 : Size();
}

std::string TBytesField::AsString() {
  std::vector<char> buffer(DataSize(), '\0');
  if (!GetData(buffer.data())) return "";
  if (DataType() != TFieldType::ftVarBytes) return std::string(buffer.begin(), buffer.end());
  uint16_t length;
  std::memcpy(&length, buffer.data(), 2);
  // Capping the stored length at Size keeps the copy inside the buffer: with Size 16, a prefix of
  // 40 still yields 16 bytes.
  return std::string(buffer.data() + 2, std::min<int32_t>(length, Size()));
}

void TBytesField::SetAsString(const std::string& value) {
  std::vector<char> buffer(DataSize(), '\0');
  uint16_t length = static_cast<uint16_t>(std::min<size_t>(value.size(), Size()));
  size_t start = 0;
  if (DataType() == TFieldType::ftVarBytes) {
    std::memcpy(buffer.data(), &length, 2);
    start = 2;
  }
  // Bytes after the copied ones keep the zeros the buffer was built with.
  std::copy_n(value.begin(), length, buffer.begin() + start);
  SetData(buffer.data());
}

Variant TBytesField::AsVariant() { return IsNull() ? VarNull() : VarFromString(AsString()); }

TBlobField::TBlobField(TComponent* owner, TFieldType type) : TField(owner, type) {}

int64_t TBlobField::BlobSize() {
  return CheckedDataSet().CreateBlobStream(this, TBlobStreamMode::bmRead)->GetSize();
}

std::string TBlobField::AsString() {
  std::unique_ptr<TStream> stream =
      CheckedDataSet().CreateBlobStream(this, TBlobStreamMode::bmRead);
  std::string content(static_cast<size_t>(stream->GetSize()), '\0');
  stream->SetPosition(0);
  int32_t read =
      content.empty() ? 0 : stream->Read(content.data(), static_cast<int32_t>(content.size()));
  // A read that delivers less than GetSize announced shortens the result, so no filler zeros pass
  // as content.
  content.resize(read);
  return content;
}

void TBlobField::SetAsString(const std::string& value) {
  std::unique_ptr<TStream> stream =
      CheckedDataSet().CreateBlobStream(this, TBlobStreamMode::bmWrite);
  if (!value.empty()) stream->Write(value.data(), static_cast<int32_t>(value.size()));
}

Variant TBlobField::AsVariant() {
  std::string content = AsString();
  return content.empty() ? VarNull() : VarFromString(std::move(content));
}

}  // namespace plat
