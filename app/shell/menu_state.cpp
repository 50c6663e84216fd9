/*
 * Turns a user level into a list of menu item names with enabled flags, read from one fixed rights
 * table; the logged-out state is the same lookup made with a level outside 1 to 5.
 */
#include "app/shell/menu_state.h"

#include <array>

namespace app {
namespace {

struct ItemRights {
  const char16_t* name;
  bool logged_out;
  std::array<bool, 5> levels;  // levels 1 to 5
};

constexpr bool y = true;
constexpr bool n = false;

// clang-format off
constexpr ItemRights kRights[] = {
    //                        out  1  2  3  4  5
    {u"login",            y, {y, y, y, y, y}},
    {u"m_instock",        n, {y, y, y, y, n}},
    {u"mout_stock",       n, {y, y, y, y, y}},
    {u"m_rent",           n, {y, y, y, n, y}},
    {u"m_P_Bill",         n, {y, y, y, n, n}},
    {u"m_R_Bill",         n, {y, y, y, n, n}},
    {u"m_barcode",        n, {y, y, y, n, n}},
    {u"m_ChooseDatabase", n, {y, n, n, n, n}},
    {u"m_exit",           y, {y, y, y, y, y}},
    {u"m_ref",            n, {y, y, y, n, n}},
    {u"m_rep",            n, {y, y, n, n, n}},
    {u"m_about",          y, {y, y, y, y, y}},
};
// clang-format on

}  // namespace

plat::ui::MenuEnableTable LoggedOutMenuState() { return MenuStateForLevel(0); }

plat::ui::MenuEnableTable MenuStateForLevel(int32_t level) {
  const bool logged_in = level >= 1 && level <= 5;
  plat::ui::MenuEnableTable table;
  for (const ItemRights& item : kRights) {
    // Levels count from 1 but the array from 0, so level 3 reads levels[2], which is false for
    // m_rep. The range test guards the index: 0 or 6 would fall outside the array.
    table.emplace_back(QString::fromUtf16(item.name),
                       logged_in ? item.levels[level - 1] : item.logged_out);
  }
  return table;
}

}  // namespace app
