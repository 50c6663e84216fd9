/*
 * Runs a message digest as a protection over buffers. BeginAction resets the digest, ProcessBuffer
 * may then be called repeatedly, and EndAction closes the run. Calc only feeds the digest; the
 * other actions rewrite the buffer in pieces, and the digest carries state from piece to piece and
 * call to call.
 */
#include "engine/crypto/hash.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/crypto/crypto_utils.h"

namespace rz {

void THash::BeginAction(TPAction action) {
  Reset();
  if (action == TPAction::kWipe) RandomXorFill(TimeSeed(), Digest(), DigestSize());
  TProtection::BeginAction(action);
}

void THash::EndAction(TPAction action) {
  TProtection::EndAction(action);
  // Calc leaves its digest readable through Digest(); the other actions drop their chaining state.
  if (action == TPAction::kCalc) {
    Finish();
  } else {
    Reset();
  }
}

void THash::ProcessBuffer(uint8_t* buffer, int32_t size, TPAction action) {
  const bool own = Performs(action) && buffer != nullptr;
  // Encoding gives the base class the buffer first and decoding gives it last, so the layers come
  // off in reverse order.
  if (action != TPAction::kDecode) TProtection::ProcessBuffer(buffer, size, action);
  if (own) {
    switch (action) {
      case TPAction::kCalc:
        Update(buffer, size);
        break;
      case TPAction::kScramble:
      case TPAction::kWipe:
        ProcessPieces(buffer, size, false);
        break;
      case TPAction::kEncode:
      case TPAction::kDecode:
        ProcessPieces(buffer, size, true);
        break;
    }
  }
  if (action == TPAction::kDecode) TProtection::ProcessBuffer(buffer, size, action);
}

void THash::ProcessPieces(uint8_t* buffer, int32_t size, bool xor_piece) {
  const int32_t digest_size = DigestSize();
  std::vector<uint8_t> previous(digest_size);
  for (int32_t offset = 0; offset < size; offset += digest_size) {
    const int32_t piece = std::min(digest_size, size - offset);
    if (xor_piece) {
      // The digest changes while it is being hashed; hash a copy.
      std::memcpy(previous.data(), Digest(), digest_size);
      // This mode hashes digests and no buffer bytes, so decoding regenerates the same keystream.
      Update(previous.data(), digest_size);
    } else {
      Update(buffer + offset, piece);
    }
    Finish();
    if (xor_piece) {
      XorBytes(buffer + offset, Digest(), piece, buffer + offset);
    } else {
      std::memcpy(buffer + offset, Digest(), piece);
    }
  }
  SecureFill(previous.data(), previous.size(), 0);
}

}  // namespace rz
