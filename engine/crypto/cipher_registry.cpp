/*
 * Keeps one process-wide list that pairs each cipher factory with its finished "name=description"
 * text. Both public functions fetch the same registry, built on first use, and hold its mutex
 * while they touch the entries. The factory pointer identifies an entry, so registering it again
 * rewrites the text in place and keeps its position.
 */
#include "engine/crypto/cipher_registry.h"

#include <algorithm>
#include <mutex>

#include "engine/crypto/cipher_rijndael.h"

namespace rz {
namespace {

struct Entry {
  TCipherClass cipher_class;
  std::string text;
};

// Builds a temporary cipher just to read its name, copied before that object dies. Without an
// underscore only the first character is dropped, so the name must not be empty: substr(1) would
// throw.
std::string ClassDisplayName(TCipherClass cipher_class) {
  const std::string class_name = cipher_class()->ClassName();
  const size_t underscore = class_name.find('_');
  return underscore == std::string::npos ? class_name.substr(1) : class_name.substr(underscore + 1);
}

void AddOrReplace(std::vector<Entry>& entries, TCipherClass cipher_class, const std::string& name,
                  const std::string& description) {
  std::string text = (name.empty() ? ClassDisplayName(cipher_class) : name) + "=" + description;
  auto found = std::find_if(entries.begin(), entries.end(),
                            [&](const Entry& e) { return e.cipher_class == cipher_class; });
  if (found != entries.end()) {
    found->text = std::move(text);
  } else {
    entries.push_back({cipher_class, std::move(text)});
  }
}

struct Registry {
  Registry() { AddOrReplace(entries, &NewCipher<TCipher_Rijndael>, "", ""); }

  std::mutex mutex;
  std::vector<Entry> entries;
};

Registry& CipherRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterCipherClass(TCipherClass cipher_class, const std::string& name,
                         const std::string& description) {
  Registry& registry = CipherRegistry();
  std::lock_guard lock(registry.mutex);
  AddOrReplace(registry.entries, cipher_class, name, description);
}

std::vector<std::string> CipherClassList() {
  Registry& registry = CipherRegistry();
  std::lock_guard lock(registry.mutex);
  std::vector<std::string> list;
  for (const Entry& e : registry.entries) list.push_back(e.text);
  return list;
}

}  // namespace rz
