#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/stream.h"

namespace rz {

// Storage growth shared by the growable arrays: grows by a step that doubles
// up to a maximum, and gives storage back only once enough of it is unused.
struct TRZGrowthSteps {
  int64_t grow;
  int64_t shrink;
  int64_t maximum;

  // The number of slots to hold for a new size n, given the count in use and
  // the slots held now; raises EIntOverflow when the steps overflow.
  int64_t Allocation(int64_t n, int64_t count, int64_t allocated);
};

class TRZIntegerArray {
 public:
  TRZIntegerArray(int32_t initial_size, int32_t step, int32_t maximum_step);

  void SetSize(int32_t n);
  void Append(int32_t value);
  // index must be below Count().
  void Delete(int32_t index);
  bool Contains(int32_t value) const;

  int32_t Count() const { return count_; }
  int32_t Allocated() const { return static_cast<int32_t>(items_.size()); }
  int32_t& operator[](int32_t index) { return items_[static_cast<size_t>(index)]; }
  int32_t operator[](int32_t index) const { return items_[static_cast<size_t>(index)]; }

 private:
  std::vector<int32_t> items_;  // one element per allocated slot
  int32_t count_ = 0;
  TRZGrowthSteps steps_;
};

// The 20-byte header in front of each block of a compressed BLOB chain.
struct TRZCompressedBlockHeader {
  int32_t compressed_size = 0;
  int32_t uncompressed_size = 0;
  uint32_t crc32 = 0;
  int64_t distance = 0;  // from this header to the next one
};

class TRZCompressedStreamBlockHeadersArray {
 public:
  TRZCompressedStreamBlockHeadersArray();

  void SetSize(int64_t n);
  void Append(const TRZCompressedBlockHeader& header, int64_t position);
  // The last block whose header position is not above position, clamped to
  // 0 .. Count() - 1; 0 without blocks.
  int64_t FindBlockByPosition(int64_t position) const;

  int64_t Count() const { return count_; }
  int64_t Allocated() const { return static_cast<int64_t>(positions_.size()); }
  TRZCompressedBlockHeader& Header(int64_t index) { return headers_[static_cast<size_t>(index)]; }
  int64_t& Position(int64_t index) { return positions_[static_cast<size_t>(index)]; }
  int64_t Position(int64_t index) const { return positions_[static_cast<size_t>(index)]; }

 private:
  std::vector<TRZCompressedBlockHeader> headers_;
  std::vector<int64_t> positions_;
  int64_t count_ = 0;
  TRZGrowthSteps steps_{10, 10, 10000};
};

// Bits with a running count of the set ones, and the mapping between a bit
// and its ordinal among the set bits. Bits past the size are always clear.
//
// The bits are kept in blocks, a block made at its first set bit: a record
// bitmap is sized to its whole table, and one that a point read fills with
// a few records costs those records' blocks, not a clearing of the table's
// size on every statement.
class TRZBitsArray {
 public:
  TRZBitsArray() = default;
  TRZBitsArray(const TRZBitsArray&) = delete;
  TRZBitsArray& operator=(const TRZBitsArray&) = delete;

  void SetSize(int32_t n);
  bool GetBit(int32_t n) const;
  void SetBit(int32_t n, bool value);
  void SetAllBits();
  bool FindFirst(bool value, int32_t& index) const;
  bool FindSetBit(bool first, bool forward, int32_t from_index, int32_t& index) const;
  int32_t IndexOfNthSetBit(int32_t n) const;
  int32_t GetSetBitOrdinal(int32_t n) const;
  // Stored as the bit count, the set count and the bytes of the bits in
  // the order of TestBufferBit.
  void LoadFromStream(plat::TStream& stream);
  void SaveToStream(plat::TStream& stream) const;

  int32_t BitCount() const { return bit_count_; }
  int32_t SetBitCount() const { return set_bit_count_; }

 private:
  static constexpr int32_t kBlockWords = 64;
  static constexpr int32_t kBlockBits = kBlockWords * 64;
  struct Block {
    uint64_t words[kBlockWords] = {};
    int32_t set = 0;
  };

  int32_t BlockCount() const { return static_cast<int32_t>(blocks_.size()); }
  Block& OwnBlock(int32_t block);
  // Clears the block's bits from bit on, its count left as it was.
  static void ClearBitsFrom(Block& block, int32_t bit);
  // Clears the bits from n on in the block holding bit n, and counts.
  void ClearFrom(int32_t n);
  int32_t ByteCount() const { return static_cast<int32_t>((int64_t{bit_count_} + 7) / 8); }

  // Null: every bit of the block is clear.
  std::vector<std::unique_ptr<Block>> blocks_;
  int32_t bit_count_ = 0;
  int32_t set_bit_count_ = 0;
};

// Byte n / 8, mask 1 << (n % 8): the one bit order of all engine bitmaps.
bool TestBufferBit(int32_t n, const uint8_t* buffer);
void SetBufferBit(bool set, int32_t n, uint8_t* buffer);

// prefix followed by a number from 0 to 999999 that no other call of this
// process gives again before a million more: the numbers run on from a
// random start. Temporary tables, temporary indexes and computed columns
// live in one process, so theirs never meet. Names that reach what other
// processes share cannot meet harmfully either: a table renamed aside
// during a restructure is held exclusively and a rename onto a taken name
// is refused; a backup name is tested against the folder while the
// database is held exclusively.
std::string MakeUniqueName(std::string_view prefix);

}  // namespace rz
