#pragma once

// Helpers for the tests of stream forms; not part of the library.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/base/rz_stream.h"
#include "engine/base/test_helpers.h"

namespace rz {

// The expected bytes of a stream form, written field by field, each field
// with the native codes of its write and of its read.
class FieldImage {
 public:
  struct Field {
    size_t offset;
    int32_t write_code;
    int32_t read_code;
  };

  template <typename T>
  FieldImage& Value(T value, int32_t write_code, int32_t read_code) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    return Raw({p, p + sizeof value}, write_code, read_code);
  }
  FieldImage& Chars(std::string_view text, int32_t write_code, int32_t read_code) {
    return Raw({text.begin(), text.end()}, write_code, read_code);
  }
  // Length byte and characters.
  FieldImage& Name(std::string_view name, int32_t write_length, int32_t write_chars,
                   int32_t read_length, int32_t read_chars) {
    Value(static_cast<uint8_t>(name.size()), write_length, read_length);
    return Chars(name, write_chars, read_chars);
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  const std::vector<Field>& Fields() const { return fields_; }

 private:
  FieldImage& Raw(std::vector<uint8_t> bytes, int32_t write_code, int32_t read_code) {
    // An empty field cannot fail: the next one is the one that does.
    if (!bytes.empty()) fields_.push_back({bytes_.size(), write_code, read_code});
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }

  std::vector<uint8_t> bytes_;
  std::vector<Field> fields_;
};

// A memory stream that takes no more than limit bytes.
class LimitedStream : public plat::TStream {
 public:
  explicit LimitedStream(int64_t limit) : limit_(limit) {}
  void SetSize(int64_t size) override { inner_.SetSize(size); }
  int32_t Read(void* buffer, int32_t count) override { return inner_.Read(buffer, count); }
  int32_t Write(const void* buffer, int32_t count) override {
    const int64_t room = std::max<int64_t>(0, limit_ - inner_.Position());
    return inner_.Write(buffer, static_cast<int32_t>(std::min<int64_t>(count, room)));
  }
  int64_t Seek(int64_t offset, plat::SeekOrigin origin) override {
    return inner_.Seek(offset, origin);
  }

 private:
  TRZMemoryStream inner_;
  int64_t limit_;
};

inline void LoadBytes(TRZMemoryStream& stream, const std::vector<uint8_t>& bytes, size_t count) {
  stream.Write(bytes.data(), static_cast<int32_t>(count));
  stream.SetPosition(0);
}

using StreamAction = std::function<void(plat::TStream&)>;

// The bytes save writes.
inline std::vector<uint8_t> SavedBytes(const StreamAction& save) {
  TRZMemoryStream stream;
  save(stream);
  return {stream.Memory(), stream.Memory() + stream.Size()};
}

// save writes exactly the image; a write that stops at any field fails with
// that field's write code, and a read of the image cut at any field fails
// with its read code. Ends with load having read the whole image, and
// nothing more.
inline void ExpectStreamForm(const FieldImage& image, const StreamAction& save,
                             const StreamAction& load) {
  EXPECT_EQ(SavedBytes(save), image.Bytes());
  for (const FieldImage::Field& field : image.Fields()) {
    SCOPED_TRACE(testing::Message() << "field at offset " << field.offset);
    LimitedStream limited(static_cast<int64_t>(field.offset));
    EXPECT_EQ(NativeErrorOf([&] { save(limited); }), field.write_code);
    TRZMemoryStream cut;
    LoadBytes(cut, image.Bytes(), field.offset);
    EXPECT_EQ(NativeErrorOf([&] { load(cut); }), field.read_code);
  }
  TRZMemoryStream whole;
  LoadBytes(whole, image.Bytes(), image.Bytes().size());
  load(whole);
  EXPECT_EQ(whole.Position(), whole.Size());
}

}  // namespace rz
