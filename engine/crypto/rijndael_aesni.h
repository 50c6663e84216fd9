#pragma once

#include <cstdint>

// Rijndael on the CPU's AES instructions, over the key schedules that
// TCipher_Rijndael prepares: 4 * (rounds + 1) words per direction, each round
// key in the byte order of the standard (words little-endian), decryption
// keys already in the order and form of the equivalent inverse cipher.
// Results equal the portable code's. Call the routines only when
// AesInstructionsPresent() is true.
namespace rz {

// Checked once at run time: the CPU has the AES and SSE4.1 instructions.
bool AesInstructionsPresent();

void AesNiEncryptBlock(const uint32_t* schedule, int rounds, uint8_t* block);
void AesNiDecryptBlock(const uint32_t* schedule, int rounds, uint8_t* block);

// The cipher's feedback chaining over count full blocks (see TCipher):
// encryption B = E(P xor F), F ^= B; decryption P = D(B) xor F, F ^= B.
// Source and destination may be the same buffer; feedback is updated.
void AesNiEncryptChain(const uint32_t* schedule, int rounds, const uint8_t* source,
                       uint8_t* destination, int32_t count, uint8_t* feedback);
void AesNiDecryptChain(const uint32_t* schedule, int rounds, const uint8_t* source,
                       uint8_t* destination, int32_t count, uint8_t* feedback);

}  // namespace rz
