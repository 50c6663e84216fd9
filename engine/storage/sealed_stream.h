#pragma once

// A temporary file whose bytes are kept encrypted under a key drawn at
// random for it and never written anywhere, at any position, so that rows a
// query or a table's scratch store moves out of memory (result sets,
// sorts, large BLOBs) never reach the disk in clear, whatever database they
// came from. Each byte is combined with a keystream that depends on its
// position alone (a block cipher over a counter), so reads and writes of
// any size at any place cost no more than their own bytes.
//
// The file holds no holes: a write past its end or a SetSize that grows it
// fills the gap with sealed zeros, so every byte reads back as written or
// as zero, as from a plain file. Errors are the file's own (10104 when it
// cannot be made, names the folder and the system's reason).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/rz_stream.h"
#include "engine/crypto/cipher.h"

namespace rz {

// The page cipher set-up a temporary file is sealed with (the one with the
// longest key hash), and a key for one file: drawn at random, never written
// anywhere.
inline constexpr uint8_t kSealCipherCode = 1;
std::string RandomSealKey();

class TRZSealedStream : public TRZStream {
 public:
  // A new temporary file in the system's temporary folder, gone from it at
  // once and from the disk with the stream.
  TRZSealedStream();
  ~TRZSealedStream() override;
  TRZSealedStream(const TRZSealedStream&) = delete;
  TRZSealedStream& operator=(const TRZSealedStream&) = delete;

  int64_t GetSize() override { return file_.GetSize(); }
  void SetSize(int64_t new_size) override;
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, plat::SeekOrigin origin) override;

 private:
  // XORs count bytes that lie at position in the file with the keystream.
  void Apply(uint8_t* bytes, int32_t count, int64_t position);
  // Writes sealed zeros from the end of the file up to position.
  void FillTo(int64_t position);
  int32_t WriteHere(const void* buffer, int32_t count);

  TRZFileStream file_;
  std::unique_ptr<TCipher> cipher_;
  uint64_t nonce_ = 0;
  std::vector<uint8_t> scratch_;
};

// A stream in memory first that moves past 1 MB to a sealed file (or never,
// memory_only): the BLOBs of a table's records on their way in and out.
std::unique_ptr<TRZTemporaryStream> NewSealedTemporaryStream(bool memory_only);

}  // namespace rz
