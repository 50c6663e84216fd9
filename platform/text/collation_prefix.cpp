#include "platform/text/collation_prefix.h"

#include <array>
#include <memory>

#include "platform/text/collation.h"
#include "platform/text/collation_table.h"

namespace plat {
namespace {

// The least, in the order, of the characters LIKE takes for c; none when
// one of them is not plain. They share c's primary weight; the least one
// is not above any of them on the later levels either.
std::optional<char> LeastMatching(const CollationTable& table, char c, bool like_ignore_case,
                                  bool order_ignore_case) {
  std::optional<char> least;
  for (int b = 1; b < 256; ++b) {
    const char candidate = static_cast<char>(b);
    if (!SameCharacter(candidate, c, like_ignore_case)) continue;
    if (table.PlainElement(static_cast<unsigned char>(candidate)) == nullptr) return std::nullopt;
    if (!least || CompareText({&candidate, 1}, {&*least, 1}, order_ignore_case) < 0) {
      least = candidate;
    }
  }
  return least;
}

// The plain character of the next greater primary weight after the
// given one; none when it is the greatest.
std::optional<char> NextPrimary(const CollationTable& table, uint32_t primary) {
  std::optional<char> next;
  uint32_t next_primary = 0;
  for (int b = 1; b < 256; ++b) {
    const CollationElement* element = table.PlainElement(static_cast<unsigned char>(b));
    if (element == nullptr || (*element)[0] <= primary) continue;
    if (!next || (*element)[0] < next_primary) {
      next = static_cast<char>(b);
      next_primary = (*element)[0];
    }
  }
  return next;
}

// What a prefix's bounds need of each byte, found once: LIKE asks for
// them at every step of a scan. 0 stands for none (no text holds byte 0).
struct PrefixTables {
  // By like_ignore_case * 2 + order_ignore_case.
  std::array<std::array<char, 256>, 4> least{};
  std::array<char, 256> above{};
};

const PrefixTables* Tables() {
  static const std::unique_ptr<const PrefixTables> tables = []() -> std::unique_ptr<PrefixTables> {
    const CollationTable* table = CollationTable::Find();
    if (table == nullptr) return nullptr;
    auto built = std::make_unique<PrefixTables>();
    for (int b = 1; b < 256; ++b) {
      const char c = static_cast<char>(b);
      for (int flags = 0; flags < 4; ++flags) {
        built->least[flags][b] =
            LeastMatching(*table, c, flags / 2 != 0, flags % 2 != 0).value_or(0);
      }
      if (const CollationElement* element = table->PlainElement(static_cast<unsigned char>(c))) {
        built->above[b] = NextPrimary(*table, (*element)[0]).value_or(0);
      }
    }
    return built;
  }();
  return tables.get();
}

}  // namespace

std::optional<PrefixBounds> BoundsOfPrefix(std::string_view prefix, bool like_ignore_case,
                                           bool order_ignore_case) {
  const PrefixTables* tables = Tables();
  if (tables == nullptr || prefix.empty()) return std::nullopt;
  const auto& least = tables->least[like_ignore_case * 2 + order_ignore_case];
  PrefixBounds bounds;
  // A matching text's primaries begin with the prefix's; on equal
  // primaries its later levels are not below the least characters'.
  for (const char c : prefix) {
    const char low = least[static_cast<unsigned char>(c)];
    if (low == 0) return std::nullopt;
    bounds.low += low;
  }
  // Every matching text's primary at the last place is below this one.
  const char above = tables->above[static_cast<unsigned char>(prefix.back())];
  if (above == 0) return std::nullopt;
  bounds.high = std::string(prefix.substr(0, prefix.size() - 1)) + above;
  return bounds;
}

}  // namespace plat
