/*
 * Links protections into a chain that has no cycles and hands each step of an action on to the
 * next link, if there is one.
 */
#include "engine/crypto/protection.h"

namespace rz {

void TProtection::SetProtection(std::shared_ptr<TProtection> protection) {
  // The walk starts at the new protection itself, so an object cannot protect itself either; null
  // skips the loop and clears the chain.
  for (const TProtection* link = protection.get(); link != nullptr;
       link = link->protection_.get()) {
    if (link == this) {
      throw EProtection("Circular Protection detected, Protection Object is invalid.");
    }
  }
  protection_ = std::move(protection);
}

void TProtection::BeginAction(TPAction action) {
  if (protection_) protection_->BeginAction(action);
}

void TProtection::EndAction(TPAction action) {
  if (protection_) protection_->EndAction(action);
}

void TProtection::ProcessBuffer(uint8_t* buffer, int32_t size, TPAction action) {
  if (protection_) protection_->ProcessBuffer(buffer, size, action);
}

}  // namespace rz
