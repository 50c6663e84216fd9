#include "engine/storage/spill_file.h"

namespace rz {

TRZSpillFile::TRZSpillFile(int32_t slot_size)
    : file_(MakeTempFileName(), true, kCreate), slot_size_(slot_size) {}

int64_t TRZSpillFile::Store(const void* image) {
  int64_t slot = slot_count_;
  if (!free_slots_.empty()) slot = free_slots_.back();
  Write(slot, image, 0, slot_size_);
  if (slot == slot_count_) {
    ++slot_count_;
  } else {
    free_slots_.pop_back();
  }
  return slot;
}

void TRZSpillFile::Read(int64_t slot, void* buffer, int32_t offset, int32_t count) {
  SeekStreamChecked(file_, 10396, slot * slot_size_ + offset);
  ReadStreamChecked(buffer, count, file_, 10396);
}

void TRZSpillFile::Write(int64_t slot, const void* data, int32_t offset, int32_t count) {
  SeekStreamChecked(file_, 10397, slot * slot_size_ + offset);
  WriteStreamChecked(data, count, file_, 10397);
}

}  // namespace rz
