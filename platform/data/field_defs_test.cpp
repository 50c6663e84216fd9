#include "platform/data/field_defs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/exception.h"
#include "platform/text/code_page_874.h"
#include "platform/text/collation.h"

namespace plat {
namespace {

// The index of names relies on this: printable ASCII characters are equal
// (without regard to case) exactly when their upper-cased forms are.
TEST(TFieldDefsTest, PrintableAsciiMatchesAsItsUpperCase) {
  for (int a = 0x20; a <= 0x7e; ++a) {
    for (int b = 0x20; b <= 0x7e; ++b) {
      const std::string left(1, static_cast<char>(a));
      const std::string right(1, static_cast<char>(b));
      EXPECT_EQ(SameText(left, right, true), UpperCase(left) == UpperCase(right)) << a << " " << b;
    }
  }
}

// IndexOf against a plain walk of SameText over names of ASCII of both
// cases, control characters, Thai letters and marks: the first match, or
// -1. Add refuses each name the walk finds taken.
TEST(TFieldDefsTest, IndexOfFindsTheFirstNameTheCollationCallsEqual) {
  const std::string alphabet = "aAb_ \x01\x7f" + Utf16ToCp874(u"กข่ั");
  std::vector<std::string> names = {"", "PRO_NAME", "pro_name", "Pro_Name\x01"};
  for (char a : alphabet) {
    names.emplace_back(1, a);
    for (char b : alphabet) names.push_back(std::string{a, b});
  }
  TFieldDefs defs;
  auto walk = [&](const std::string& name) {
    for (int32_t i = 0; i < defs.Count(); ++i) {
      if (SameText(defs[i].Name, name, true)) return i;
    }
    return -1;
  };
  for (const std::string& name : names) {
    const int32_t taken = walk(name);
    ASSERT_EQ(defs.IndexOf(name), taken) << "'" << name << "'";
    if (taken >= 0) {
      EXPECT_THROW(defs.Add(name, TFieldType::ftInteger), Exception);
    } else {
      defs.Add(name, TFieldType::ftInteger);
    }
  }
  EXPECT_GT(defs.Count(), 50);
  // A copy and a cleared list find as the original does.
  TFieldDefs copy;
  copy.Assign(defs);
  for (const std::string& name : names) EXPECT_EQ(copy.IndexOf(name), walk(name));
  copy.Clear();
  EXPECT_EQ(copy.IndexOf("PRO_NAME"), -1);
  copy.Add("PRO_NAME", TFieldType::ftInteger);
  EXPECT_EQ(copy.IndexOf("pro_name"), 0);
}

}  // namespace
}  // namespace plat
