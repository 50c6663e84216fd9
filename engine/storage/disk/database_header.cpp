/*
 * Fills a new header as raw bytes, field by field at fixed offsets, and tells whether the bytes
 * held start with the database signature.
 */
#include "engine/storage/disk/database_header.h"

#include <cstring>

#include "engine/base/rz_exception.h"

namespace rz {

void RaiseInvalidDatabaseFormat() { throw ERZException(20237, "Invalid database format"); }

TRZDatabaseHeader::TRZDatabaseHeader() {
  std::memcpy(bytes_.data(), kDatabaseSignature, kDatabaseSignatureSize);
  // The explicit int16_t fixes the stored width: two bytes at 16, right before the version at 18.
  Set<int16_t>(kDatabaseHeaderSize, 16);
  Set(kFormatVersion, 18);
  SetPageSize(4096);
  SetPagesPerExtent(8);
  SetPageCount(0);
  SetLastUsedPage(-1);
  SetCommitCounter(0);
  SetState(kStateConsistent);
}

bool TRZDatabaseHeader::SignatureMatches() const {
  return std::memcmp(bytes_.data(), kDatabaseSignature, kDatabaseSignatureSize) == 0;
}

}  // namespace rz
