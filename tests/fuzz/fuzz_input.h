#pragma once

// What the fuzz targets share: the input as an engine stream, the input
// split into a few leading parameters and the rest, and the way a broken
// property is reported (an abort the fuzzer saves as a crasher).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/base/rz_stream.h"

namespace rz::fuzz {

// The bytes at the stream's start, positioned there.
inline std::unique_ptr<TRZMemoryStream> StreamOf(const uint8_t* data, size_t size) {
  auto stream = std::make_unique<TRZMemoryStream>();
  if (size > 0) stream->Write(data, static_cast<int32_t>(size));
  stream->SetPosition(0);
  return stream;
}

// Reads leading parameters off the input; past its end they read as zero.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  template <typename T>
  T Take() {
    T value{};
    const size_t count = sizeof value < size_ ? sizeof value : size_;
    if (count > 0) std::memcpy(&value, data_, count);
    data_ += count;
    size_ -= count;
    return value;
  }
  const uint8_t* Rest() const { return data_; }
  size_t RestSize() const { return size_; }
  std::string_view RestText() const { return {reinterpret_cast<const char*>(data_), size_}; }

 private:
  const uint8_t* data_;
  size_t size_;
};

// A property every input must keep; a broken one is a finding.
inline void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

// Two streams of the same contents; for round trips of stream forms.
inline void RequireSameContents(const TRZMemoryStream& a, const TRZMemoryStream& b,
                                const char* what) {
  Require(
      a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.Memory(), b.Memory(), a.Size()) == 0),
      what);
}

}  // namespace rz::fuzz
