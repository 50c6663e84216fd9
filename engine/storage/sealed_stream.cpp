/*
 * Encrypts and decrypts a temporary file's bytes as they pass between caller and file. Both
 * directions go through one XOR routine, which derives its keystream from the byte's file position
 * and a per-stream nonce, so the position must be noted before the file call advances it. Writes
 * first close any gap left by seeking past the end.
 */
#include "engine/storage/sealed_stream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include "engine/base/rz_exception.h"
#include "engine/crypto/page_cipher.h"

namespace rz {
namespace {

// The block size of the seal's cipher.
constexpr int32_t kBlock = 16;
// Zeros written at a time where the file grows over a gap.
constexpr int32_t kFillChunk = 65536;

}  // namespace

std::string RandomSealKey() {
  std::random_device source;
  std::string key(32, '\0');
  for (char& byte : key) byte = static_cast<char>(source());
  return key;
}

TRZSealedStream::TRZSealedStream()
    : file_(MakeTempFileName(), true, kCreate),
      cipher_(CreatePageCipher(kSealCipherCode, RandomSealKey())) {
  std::random_device source;
  // One draw supplies 32 bits, so two make up the 64-bit nonce.
  nonce_ = (uint64_t{source()} << 32) | source();
}

TRZSealedStream::~TRZSealedStream() = default;

void TRZSealedStream::Apply(uint8_t* bytes, int32_t count, int64_t position) {
  std::array<uint8_t, kBlock> stream{};
  // No block is numbered -1, so the first byte always generates a keystream block. For position 20
  // and count 30, blocks 1, 2 and 3 are generated, starting at byte 4 of block 1.
  int64_t block = -1;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t at = position + i;
    if (at / kBlock != block) {
      block = at / kBlock;
      std::memcpy(stream.data(), &nonce_, 8);
      std::memcpy(stream.data() + 8, &block, 8);
      cipher_->EncryptBlock(stream.data());
    }
    bytes[i] ^= stream[static_cast<size_t>(at % kBlock)];
  }
}

int32_t TRZSealedStream::WriteHere(const void* buffer, int32_t count) {
  const int64_t position = file_.Position();
  // Encryption works on a copy because the caller's buffer is const.
  scratch_.assign(static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + count);
  Apply(scratch_.data(), count, position);
  return file_.Write(scratch_.data(), count);
}

void TRZSealedStream::FillTo(int64_t position) {
  const int64_t size = file_.GetSize();
  // Unwritten bytes would go through the XOR on reading and come back as noise instead of zeros.
  // Growing from 100 to 70000 writes chunks of 65536 and 4364.
  if (position <= size) return;
  const int64_t back = file_.Position();
  file_.SetPosition(size);
  const std::vector<uint8_t> zeros(static_cast<size_t>(kFillChunk), 0);
  for (int64_t at = size; at < position;) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(kFillChunk, position - at));
    if (WriteHere(zeros.data(), n) != n) {
      throw ERZException::CreateFmt(10397, "Cannot write to stream. Position = %d", at);
    }
    at += n;
  }
  // Write relies on this: its data must land at the position it had before the fill.
  file_.SetPosition(back);
}

void TRZSealedStream::SetSize(int64_t new_size) {
  if (new_size > file_.GetSize()) {
    FillTo(new_size);
  } else {
    file_.SetSize(new_size);
  }
}

int32_t TRZSealedStream::Read(void* buffer, int32_t count) {
  const int64_t position = file_.Position();
  const int32_t read = file_.Read(buffer, count);
  // Only the bytes actually read are decrypted; the rest of the buffer stays untouched.
  if (read > 0) Apply(static_cast<uint8_t*>(buffer), read, position);
  return read;
}

int32_t TRZSealedStream::Write(const void* buffer, int32_t count) {
  FillTo(file_.Position());
  return WriteHere(buffer, count);
}

int64_t TRZSealedStream::Seek(int64_t offset, plat::SeekOrigin origin) {
  return file_.Seek(offset, origin);
}

std::unique_ptr<TRZTemporaryStream> NewSealedTemporaryStream(bool memory_only) {
  // Each call of the factory makes a stream with its own key and nonce.
  return std::make_unique<TRZTemporaryStream>(
      memory_only, [] { return std::make_unique<TRZSealedStream>(); });
}

}  // namespace rz
