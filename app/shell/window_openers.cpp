/*
 * Builds the table from which a chosen main menu item finds its window's opener.
 */
#include "app/shell/window_openers.h"

#include "app/shell/about_box.h"
#include "app/shell/data_folder_window.h"
#include "app/shell/data_tools_window.h"
#include "app/shell/login_window.h"
#include "app/shell/shop_settings_window.h"

namespace app {

WindowOpeners ShellOpeners() {
  // The keys must match the menu items' names exactly, since the map compares case.
  return {
      {QStringLiteral("N21"), &OpenPasswd},
      {QStringLiteral("GALLOWIND1"), &OpenAboutMe},
      {QStringLiteral("N20"), &OpenShopSettings},
      {QStringLiteral("m_ChooseDatabase"), &OpenDataFolder},
      {QStringLiteral("N42"), &OpenDataTools},
  };
}

}  // namespace app
