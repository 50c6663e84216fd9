// Which failures of a list's move close the list.

#include "app/shop/unread_figures.h"

#include <gtest/gtest.h>

#include "app/shop/testing/shop_database_test_support.h"
#include "engine/base/rz_exception.h"
#include "engine/sql/query.h"

namespace app {
namespace {

TEST(CloseOnUnreadRowsTest, ClosesTheListOnlyForRowsThatCannotBeRead) {
  FreshShopDatabase shop("unread_rows");
  // One row gives the query something to show before the failure is passed in.
  shop.Exec("INSERT INTO product (PRO_NO) VALUES ('A')");
  const rz::ERZException wrong_page(20153, "Invalid page 269 in table product");
  // The exceptions made inside the braces live as long as `cases`, because the reference members
  // bind to them directly. The same engine exception type appears with both outcomes, so the type
  // alone cannot decide whether to close.
  const struct {
    const char* what;
    const std::exception& failure;
    bool closes;
  } cases[] = {
      {"page of another type", wrong_page, true},
      {"checksum", rz::ERZException(30446, "Check CRC failed. Table: product"), true},
      {"told by the window", EUnreadFigures(wrong_page), true},
      // The clerk may try again: the rows shown are still the list.
      {"lock given up on", plat::Exception("Table is locked by another user"), false},
      {"no free connection", rz::ERZException(20094, "Too many connections"), false},
  };
  for (const auto& failure : cases) {
    SCOPED_TRACE(failure.what);
    // Each case opens its own query, so a list closed by one case cannot affect the next.
    rz::TRZQuery list;
    list.SetDatabaseName(shop.Database().DatabaseName());
    list.SetSQL("select * from product");
    list.Open();
    // The handler is called directly, in place of a grid or navigator reporting a failed move.
    CloseOnUnreadRows(list)(failure.failure);
    EXPECT_EQ(list.Active(), !failure.closes);
  }
}

}  // namespace
}  // namespace app
