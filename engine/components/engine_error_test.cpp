#include "engine/components/engine_error.h"

#include <gtest/gtest.h>

namespace rz {
namespace {

TEST(EngineError, MessageAndTextByResultCode) {
  struct Case {
    int32_t code;
    const char* handed_in;
    const char* text;
  };
  const Case cases[] = {
      {-12, "ignored", "Record is locked"},
      {-13, "", "Table is locked"},
      {-8, "Value of QTY violates CHECK", "Value of QTY violates CHECK"},
      {-99, "ignored", ""},
  };
  for (const Case& c : cases) {
    try {
      RaiseEngineResult(c.code, c.handed_in);
      ADD_FAILURE() << "nothing raised for " << c.code;
    } catch (const ERZEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), c.code);
      EXPECT_EQ(e.ErrorText(), c.text);
      EXPECT_EQ(e.Message(), "Rurazuro Engine Error # " + std::to_string(c.code) + " " + c.text);
    }
  }
  EXPECT_NO_THROW(RaiseEngineResult(0, "anything"));
}

}  // namespace
}  // namespace rz
