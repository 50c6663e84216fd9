#pragma once

// The three kinds of party that trade documents name: trade customers,
// suppliers and sales staff. Their registers and lists are one family; what
// differs between the kinds is told here, as data.

#include <QString>
#include <string>

namespace app {

enum class PartyKind { kCustomer, kSupplier, kStaff };

struct PartyFacts {
  // The window's class and its caption.
  const char* window_class;
  QString caption;
  // The window's own database alias.
  const char* alias;
  const char* table;
  // The columns are the prefix and a suffix: CUST_NO, SALE_NAME, ...
  std::string prefix;
  // What the code and the name are called on the window and in the search.
  QString code_caption;
  QString name_caption;
  // Returns rows while trade documents name the party (:pcode).
  std::string usage_sql;
  QString usage_message;
  // A click in the search grid ends the search as OK does.
  bool click_ends_search;

  std::string Column(const char* suffix) const { return prefix + suffix; }
};

const PartyFacts& FactsOf(PartyKind kind);

}  // namespace app
