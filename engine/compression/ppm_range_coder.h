#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/rtl/exception.h"

namespace rz {

// Raised inside the PPM coder when decoded output would not fit its buffer
// or the coded data cannot be what the coder wrote; the entry points turn
// it into a result of 0.
class EPpmCoderStop : public plat::Exception {
 public:
  EPpmCoderStop() : plat::Exception("PPM coder stopped") {}
};

// The interval of one coding step: [low, high) out of scale.
struct PpmSubRange {
  uint32_t low = 0;
  uint32_t high = 0;
  uint32_t scale = 0;
};

// Carry-less range coder: a byte leaves low as soon as its top byte can no
// longer change, and a range that gets too small is cut at the next byte
// boundary instead of carrying.
class PpmRangeCoderBase {
 protected:
  static constexpr uint32_t kTop = 1u << 24;
  static constexpr uint32_t kBottom = 1u << 15;

  // Whether another byte must be shifted out; shrinks the range first when
  // it became too small.
  bool NeedsShift() {
    if ((low_ ^ (low_ + range_)) < kTop) return true;
    if (range_ >= kBottom) return false;
    range_ = (0u - low_) & (kBottom - 1);
    return true;
  }
  void Narrow(uint32_t divisor) {
    range_ /= divisor;
    // Only totals beyond what the model can reach get here; the reference
    // coder would spin for ever on the empty range.
    if (range_ == 0) throw EPpmCoderStop();
  }

  uint32_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFF;
};

class PpmRangeEncoder : private PpmRangeCoderBase {
 public:
  PpmRangeEncoder(uint8_t* output, size_t capacity) : output_(output), capacity_(capacity) {}

  void Encode(const PpmSubRange& sub) {
    Narrow(sub.scale);
    Apply(sub);
  }
  // Encode with a scale of 2^shift.
  void EncodeShift(const PpmSubRange& sub, int shift) {
    Narrow(1u << shift);
    Apply(sub);
  }
  void Normalize() {
    while (NeedsShift()) ShiftOut();
  }
  void Flush() {
    for (int i = 0; i < 4; ++i) ShiftOut();
  }
  size_t Size() const { return size_; }

 private:
  void Apply(const PpmSubRange& sub) {
    low_ += sub.low * range_;
    range_ *= sub.high - sub.low;
  }
  // Past the capacity bytes are only counted, so that the caller learns
  // how much room the whole coded form needs.
  void ShiftOut() {
    if (size_ < capacity_) output_[size_] = static_cast<uint8_t>(low_ >> 24);
    ++size_;
    low_ <<= 8;
    range_ <<= 8;
  }

  uint8_t* output_;
  size_t capacity_;
  size_t size_ = 0;
};

class PpmRangeDecoder : private PpmRangeCoderBase {
 public:
  PpmRangeDecoder(const uint8_t* input, size_t size) : input_(input), size_(size) {
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | NextByte();
  }

  // The count the coded data points at, out of scale.
  uint32_t GetCount(uint32_t scale) {
    Narrow(scale);
    return (code_ - low_) / range_;
  }
  uint32_t GetShiftCount(int shift) { return GetCount(1u << shift); }
  void Remove(const PpmSubRange& sub) {
    low_ += range_ * sub.low;
    range_ *= sub.high - sub.low;
  }
  void Normalize() {
    while (NeedsShift()) {
      code_ = (code_ << 8) | NextByte();
      low_ <<= 8;
      range_ <<= 8;
    }
  }

 private:
  // Past the end the coder reads -1, which sets every bit of the code
  // register, as the encoder's flush expects.
  uint32_t NextByte() { return position_ < size_ ? input_[position_++] : 0xFFFFFFFF; }

  const uint8_t* input_;
  size_t size_;
  size_t position_ = 0;
  uint32_t code_ = 0;
};

}  // namespace rz
