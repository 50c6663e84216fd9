#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/crypto/cipher.h"

namespace rz {

// A cipher class: makes a new, unkeyed object of the class.
using TCipherClass = std::unique_ptr<TCipher> (*)();

template <class C>
std::unique_ptr<TCipher> NewCipher() {
  return std::make_unique<C>();
}

// Adds the class to the process-wide list, or replaces its entry. An empty
// name is the class name without "T" and everything up to the first "_"
// (TCipher_Rijndael gives Rijndael). The list starts with TCipher_Rijndael.
void RegisterCipherClass(TCipherClass cipher_class, const std::string& name,
                         const std::string& description);
// The entries as "name=description", in registration order.
std::vector<std::string> CipherClassList();

}  // namespace rz
